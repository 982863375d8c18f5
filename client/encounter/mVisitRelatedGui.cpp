/*
 * Shows a Yes and a No box for each condition and keeps the answers consistent. InitAllow must run
 * before InitRelated, which fills only enabled boxes and applies rules that read the stored
 * conditions. Each toggle, by the user or by code, goes through chkClick, which unticks the
 * partner box and then runs ApplyRules. GetRelated finally copies the state of the boxes back into
 * the answers.
 */
#include "mVisitRelatedGui.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const char* const kTag = "tag";

struct TRow {
    TSCCondition Cond;
    const char* Yes;
    const char* No;
    const char* YesCaption;
    const char* NoCaption;
};

// Shown from the top in this order; the captions name the condition for screen readers.
const TRow kRows[] = {
    {scSC, "chkSCYes", "chkSCNo", "Service Connected Condition     Yes", "Service Connected Condition    No"},
    {scCV, "chkCVYes", "chkCVNo", "Combat Vet (Combat Related)     Yes", "Combat Vet (Combat Related)    No"},
    {scAO, "chkAOYes", "chkAONo", "Agent Orange Exposure     Yes", "Agent Orange Exposure    No"},
    {scIR, "chkIRYes", "chkIRNo", "Ionizing Radiation Exposure     Yes", "Ionizing Radiation Exposure    No"},
    {scEC, "chkECYes", "chkECNo", "Southwest Asia Conditions     Yes", "Southwest Asia Conditions     No"},
    {scSHAD, "chkSHDYes", "chkSHDNo", "Shipboard Hazard and Defense     Yes",
     "Shipboard Hazard and Defense     No"},
    {scMST, "chkMSTYes", "chkMSTNo", "MST     Yes", "MST     No"},
    {scHNC, "chkHNCYes", "chkHNCNo", "Head and/or Neck Cancer    Yes", "Head and/or Neck Cancer    No"},
};

// The visible part of a caption: the condition's name beside the "No" box, nothing beside "Yes".
QString VisibleName(const char* noCaption) {
    QString t = QString::fromLatin1(noCaption);
    t.chop(2);
    return t.trimmed();
}
} // namespace

TfraVisitRelated::TfraVisitRelated(QWidget* AOwner) : QWidget(AOwner) {
    setObjectName(QStringLiteral("fraVisitRelated"));
    setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    gbVisitRelatedTo = new QGroupBox(QStringLiteral("Visit Related To"), this);
    gbVisitRelatedTo->setObjectName(QStringLiteral("gbVisitRelatedTo"));
    outer->addWidget(gbVisitRelatedTo);
    auto* grid = new QGridLayout(gbVisitRelatedTo);

    lblSCYes = new QLabel(QStringLiteral("Yes"), gbVisitRelatedTo);
    lblSCYes->setObjectName(QStringLiteral("lblSCYes"));
    lblSCNo = new QLabel(QStringLiteral("No"), gbVisitRelatedTo);
    lblSCNo->setObjectName(QStringLiteral("lblSCNo"));
    for (QLabel* l : {lblSCYes, lblSCNo})
        l->setFixedHeight(13);
    grid->addWidget(lblSCYes, 0, 0);
    grid->addWidget(lblSCNo, 0, 1);

    int row = 1;
    for (const TRow& r : kRows) {
        auto* yes = new QCheckBox(gbVisitRelatedTo);
        auto* no = new QCheckBox(VisibleName(r.NoCaption), gbVisitRelatedTo);
        yes->setObjectName(QLatin1String(r.Yes));
        no->setObjectName(QLatin1String(r.No));
        yes->setAccessibleName(QString::fromLatin1(r.YesCaption));
        no->setAccessibleName(QString::fromLatin1(r.NoCaption));
        // Yes boxes carry 1 to 8 and No boxes 11 to 18, so a pair differs by 10: scAO, with value
        // 1, gets 2 and 12.
        yes->setProperty(kTag, int(r.Cond) + 1);
        no->setProperty(kTag, int(r.Cond) + 11);
        grid->addWidget(yes, row, 0);
        grid->addWidget(no, row, 1);
        ++row;
        // Stored by condition, not by row, because the screen order differs from the enum: scCV is
        // the second row but has the value 6.
        FYes[r.Cond] = yes;
        FNo[r.Cond] = no;
        for (QCheckBox* b : {yes, no})
            connect(b, &QCheckBox::toggled, this, [this, b] { chkClick(b); });
    }
    // ApplyRules uses these named fields, so no box may be ticked before they are set.
    chkSCYes = FYes[scSC], chkSCNo = FNo[scSC];
    chkAOYes = FYes[scAO], chkAONo = FNo[scAO];
    chkIRYes = FYes[scIR], chkIRNo = FNo[scIR];
    chkECYes = FYes[scEC], chkECNo = FNo[scEC];
    chkMSTYes = FYes[scMST], chkMSTNo = FNo[scMST];
    chkHNCYes = FYes[scHNC], chkHNCNo = FNo[scHNC];
    chkCVYes = FYes[scCV], chkCVNo = FNo[scCV];
    chkSHDYes = FYes[scSHAD], chkSHDNo = FNo[scSHAD];
}

// Searches in screen order, Yes before No; null when no box is enabled.
QCheckBox* TfraVisitRelated::FirstEnabledBox() const {
    for (const TRow& r : kRows)
        for (QCheckBox* b : {FYes[r.Cond], FNo[r.Cond]})
            if (b->isEnabled())
                return b;
    return nullptr;
}

void TfraVisitRelated::EnablePair(TSCCondition c, bool enable) {
    FYes[c]->setEnabled(enable);
    FNo[c]->setEnabled(enable);
}

// Unticking a ticked box emits toggled, so ApplyRules runs again inside this call.
void TfraVisitRelated::ClearPair(TSCCondition c) {
    FYes[c]->setChecked(false);
    FNo[c]->setChecked(false);
}

// Only the enabling changes here; existing ticks stay as they are.
void TfraVisitRelated::InitAllow(const TSCConditions& SCCond) {
    FSCCond = SCCond;
    for (int c = 0; c < scCount; ++c)
        EnablePair(TSCCondition(c), FSCCond.Allow(TSCCondition(c)));
}

// SC comes first in the enum and the rules run after each condition. With SC and AO both answered
// yes, ticking SC disables the AO pair before its turn, so the AO answer is not shown. An answer
// of -1 leaves both boxes empty.
void TfraVisitRelated::InitRelated(TQEVData& QEVData) {
    for (int i = 0; i < scCount; ++i) {
        const auto c = TSCCondition(i);
        if (FYes[c]->isEnabled()) {
            const int answer = QEVData.Related(c);
            FYes[c]->setChecked(answer == 1);
            FNo[c]->setChecked(answer == 0);
        }
        ApplyRules();
    }
    // A CV question that is allowed but unanswered starts out as Yes.
    if (FSCCond.CVAllow && QEVData.CVRelated() == -1)
        chkCVYes->setChecked(true);
}

// All eight answers are overwritten. A disabled or empty pair gives -1, even if an answer was
// stored before.
void TfraVisitRelated::GetRelated(TQEVData& QEVData) const {
    for (int i = 0; i < scCount; ++i) {
        const auto c = TSCCondition(i);
        int value = -1;
        if (FYes[c]->isEnabled() && FYes[c]->isChecked())
            value = 1;
        else if (FNo[c]->isEnabled() && FNo[c]->isChecked())
            value = 0;
        QEVData.SetRelated(c, value);
    }
}

void TfraVisitRelated::chkClick(QObject* Sender) {
    auto* box = qobject_cast<QCheckBox*>(Sender);
    const int tag = box ? box->property(kTag).toInt() : 0;
    if (box && tag >= 1 && tag <= 18 && box->isChecked()) {
        // For the AO No box, tag 12, the partner is 2 and the condition 12 - 10 - 1 = 1, so
        // FYes[scAO] is unticked. Unticking a box skips this part and only applies the rules.
        const int partner = tag > 10 ? tag - 10 : tag + 10;
        const auto c = TSCCondition((tag > 10 ? tag - 10 : tag) - 1);
        QCheckBox* other = partner > 10 ? FNo[c] : FYes[c];
        if (other != box)
            other->setChecked(false);
    }
    ApplyRules();
}

// The ticks set here call this method again through toggled. That ends because setting a box to
// the state it already has emits nothing.
void TfraVisitRelated::ApplyRules() {
    static const TSCCondition exposures[] = {scAO, scIR, scEC, scSHAD};
    if (chkSCYes->isChecked()) {
        // A service-connected visit is not asked about the exposures.
        for (TSCCondition c : exposures) {
            // The ticks are removed as well as disabled, so old exposure answers do not come back
            // when SC Yes is unticked.
            ClearPair(c);
            EnablePair(c, false);
        }
    } else {
        for (TSCCondition c : {scSC, scAO, scIR, scEC, scSHAD})
            EnablePair(c, FSCCond.Allow(c));
    }
    // These three do not depend on the service-connection answer.
    for (TSCCondition c : {scMST, scHNC, scCV})
        EnablePair(c, FSCCond.Allow(c));
    // A visit related to one of these exposures is filed as not service connected.
    bool exposure = false;
    for (TSCCondition c : exposures)
        exposure = exposure || FYes[c]->isChecked();
    // With SC Yes ticked the exposures were cleared above, so this applies only without it.
    // Unticking SC No while an exposure is ticked sets it again at once. If the SC question is not
    // allowed, its boxes are left alone.
    if (exposure && FSCCond.SCAllow) {
        chkSCYes->setChecked(false);
        chkSCNo->setChecked(true);
    }
}
