/*
 * Shows a patient's service-connection summary beside the questions that apply to the visit, and
 * stores the answers in an object owned by the caller. The caller runs initialize first, which
 * loads the summary, the conditions and the boxes, and then exec. OK copies the boxes into the
 * answers and checks them against the conditions; a missing answer closes the dialog with mrRetry,
 * and the caller is expected to show it again.
 */
#include "fQEV.h"

#include "rEncounter.h"

#include "fAccess.h"
#include "mVisitRelatedGui.h"
#include "uMessageBox.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The window hints leave a title bar without a close button. Escape still rejects the dialog,
// which gives the same result as Cancel because mrCancel equals QDialog::Rejected.
TfrmQEV::TfrmQEV(TQEVData& Answers, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FAnswers(Answers) {
    setObjectName(QStringLiteral("frmQEV"));
    setWindowTitle(QStringLiteral("Service Connection"));
    setModal(true);

    memSvcConn = new QPlainTextEdit(this);
    memSvcConn->setObjectName(QStringLiteral("memSvcConn"));
    memSvcConn->setReadOnly(true);
    memSvcConn->setFrameShape(QFrame::NoFrame);
    memSvcConn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter lets the dialog see the text box gaining focus without a subclass of its own.
    memSvcConn->installEventFilter(this);

    fraVisitRelated = new TfraVisitRelated(this);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(QStringLiteral("Click to Accept changes"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("Click to Cancel Changes"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmQEV::btnOKClick);
    // Closes without reading the boxes, so this click changes no answers.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto* top = new QHBoxLayout;
    top->addWidget(memSvcConn, 1);
    top->addWidget(fraVisitRelated);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
}

// Needed for each patient or visit, since the dialog is reused and would otherwise keep the
// previous conditions. FSCCond is stored because btnOKClick checks against it and the caller reads
// AskAny from it to decide whether to show the dialog.
void TfrmQEV::initialize(const QString& PtId, const QString& EncDt, const QString& EncLoc) {
    memSvcConn->clear();
    memSvcConn->setPlainText(ServiceConnectedDisabilities(PtId).join(QLatin1Char('\n')));
    const QString line = ServiceConnectionQuestions(PtId, EncDt, EncLoc);
    FSCCond = ParseSCConditions(line);
    fraVisitRelated->InitAllow(FSCCond);
    fraVisitRelated->InitRelated(FAnswers);
}

// Runs at each showing, so the focus is set again after a retry.
void TfrmQEV::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TfrmQEV::FormShow() {
    // With a screen reader the focus starts on the summary, so it can be read before the
    // questions.
    if (ScreenReaderActive()) {
        memSvcConn->setFocus();
        return;
    }
    // The frame itself takes no focus: its first box that can be answered does.
    if (QCheckBox* first = fraVisitRelated->FirstEnabledBox())
        first->setFocus();
    else
        btnOK->setFocus();
}

// Puts the caret at the start of the summary whenever it gains focus, so reading begins at the
// first line.
void TfrmQEV::memSvcConnEnter() {
    QTextCursor c = memSvcConn->textCursor();
    c.movePosition(QTextCursor::Start);
    memSvcConn->setTextCursor(c);
}

bool TfrmQEV::eventFilter(QObject* watched, QEvent* e) {
    if (watched == memSvcConn && e->type() == QEvent::FocusIn)
        memSvcConnEnter();
    // The focus event is passed on, so the text box still handles it.
    return QDialog::eventFilter(watched, e);
}

void TfrmQEV::btnOKClick() {
    // Must come before the table below, whose conditions read the answers through FAnswers as it
    // is built.
    fraVisitRelated->GetRelated(FAnswers);
    const bool scYes = fraVisitRelated->chkSCYes->isChecked();
    struct TRequired {
        bool Missing;
        const char* Text;
        const char* Caption;
    };
    const TSCConditions& c = FSCCond;
    const TQEVData& a = FAnswers;
    // A question is missing when it applies and its answer is still -1. A checked
    // service-connected Yes waives Agent Orange, radiation, Southwest Asia and shipboard hazard,
    // but not MST, head and neck cancer or combat veteran. With AOAllow set and AORelated at -1,
    // Yes lets OK through, while No brings up the Agent Orange message.
    const TRequired checks[] = {
        {c.SCAllow && a.SCRelated() == -1,
         "Need to choose Yes or No for Service Connected Condition to receive QEV credit.",
         "Service Connection Required"},
        {c.AOAllow && a.AORelated() == -1 && !scYes,
         "Need to choose Yes or No for Agent Orange Exposure to receive QEV credit.",
         "Agent Orange Exposure Required"},
        {c.IRAllow && a.IRRelated() == -1 && !scYes,
         "Need to choose Yes or No for Ionizing Radiation to receive QEV credit.",
         "Ionizing Radiation Required"},
        {c.ECAllow && a.ECRelated() == -1 && !scYes,
         "Need to choose Yes or No for Southwest Asia Condition to receive QEV credit.",
         "Southwest Asia Condition Required"},
        {c.MSTAllow && a.MSTRelated() == -1, "Need to choose Yes or No for MST to receive QEV credit.",
         "MST Required"},
        {c.HNCAllow && a.HNCRelated() == -1,
         "Need to choose Yes or No for Head and/or Neck Cancer to receive QEV credit.",
         "Head and/or Neck Cancer Required"},
        {c.CVAllow && a.CVRelated() == -1,
         "Need to choose Yes or No for Combat Veteran to receive QEV credit.", "Service Connection Required"},
        {c.SHDAllow && a.SHADRelated() == -1 && !scYes,
         "Need to choose Yes or No for Shipboard Hazard and Defence to receive QEV credit.",
         "Shipboard Hazard and Defence Required"},
    };
    // Reports the first missing answer in table order and stops, so several gaps take several
    // rounds. The answers given so far are already stored.
    for (const TRequired& r : checks)
        if (r.Missing) {
            ShowMessageBox(QString::fromLatin1(r.Text), QString::fromLatin1(r.Caption),
                           mb::OK | mb::IconWarning);
            done(mrRetry);
            return;
        }
    done(mrOK);
}
