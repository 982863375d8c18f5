#include "fRecordLoad.h"

#include "fFlowsheet.h"
#include "fInrChart.h"
#include "fMain.h"
#include "fPageControl.h"
#include "fQWControls.h"
#include "mFlowsheet.h"
#include "mRecordDates.h"
#include "uCallLayer.h"
#include "uClock.h"
#include "uExceptions.h"
#include "uHelpers.h"
#include "uMessageBox.h"
#include "uPieces.h"
#include "uRoutines.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const QString kConnectionError = QStringLiteral("Connection Error");
const QString kNewPatientInstructions = QStringLiteral(
    "This patient is being added to the anticoagulation file.\n\n"
    "1. Fill in every field marked with * (shown in yellow): indication, INR goal, clinic, "
    "orientation date, expected duration, level of complexity, pill strength and the return date.\n"
    "2. Review the suggested daily dosing on the New Flow Sheet Entry page and change it as needed.\n"
    "3. Check the contact information and the special instructions on the Pt Preferences tab.\n"
    "4. Complete the visit on the Exit tab; Save/Exit and complication filing are available once the "
    "patient is on file.");

// Controls of the other areas are reached by their names: an area not built
// yet simply has nothing to fill.
template <class T> T* Find(QObject* root, const char* name) {
    return root->findChild<T*>(QLatin1String(name));
}

void SetChecked(QObject* root, const char* name, bool checked) {
    if (auto* b = Find<QAbstractButton>(root, name))
        b->setChecked(checked);
}

// Both radio buttons of a group can be left unchecked only outside exclusivity.
void Uncheck(QObject* root, const char* name) {
    auto* b = Find<QAbstractButton>(root, name);
    if (!b || !b->isChecked())
        return;
    QButtonGroup* group = b->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = b->autoExclusive();
    if (group)
        group->setExclusive(false);
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(autoExclusive);
    if (group)
        group->setExclusive(groupExclusive);
}

void SetText(QObject* root, const char* name, const QString& text) {
    QObject* o = root->findChild<QObject*>(QLatin1String(name));
    if (auto* e = qobject_cast<QLineEdit*>(o))
        e->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(o))
        m->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(o))
        t->setPlainText(text);
}

QString Text(QObject* root, const char* name) {
    QObject* o = root->findChild<QObject*>(QLatin1String(name));
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->text();
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    return QString();
}

QStringList MemoLines(QObject* root, const char* name) {
    QObject* o = root->findChild<QObject*>(QLatin1String(name));
    QString text;
    if (auto* m = qobject_cast<QPlainTextEdit*>(o))
        text = m->toPlainText();
    else if (auto* t = qobject_cast<QTextEdit*>(o))
        text = t->toPlainText();
    else
        return {};
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void SetMemoLines(QObject* root, const char* name, const QStringList& lines) {
    QObject* o = root->findChild<QObject*>(QLatin1String(name));
    if (auto* m = qobject_cast<QPlainTextEdit*>(o))
        m->setPlainText(lines.join(QLatin1Char('\n')));
    else if (auto* t = qobject_cast<QTextEdit*>(o))
        t->setPlainText(lines.join(QLatin1Char('\n')));
}

void AddLine(QObject* root, const char* name, const QString& line) {
    QObject* o = root->findChild<QObject*>(QLatin1String(name));
    if (auto* m = qobject_cast<QPlainTextEdit*>(o))
        m->appendPlainText(line);
    else if (auto* t = qobject_cast<QTextEdit*>(o))
        t->append(line);
}

void SetVisible(QObject* root, const char* name, bool visible) {
    if (auto* w = Find<QWidget>(root, name))
        w->setVisible(visible);
}

void SetEnabled(QObject* root, const char* name, bool enabled) {
    if (auto* w = Find<QWidget>(root, name))
        w->setEnabled(enabled);
}

void SetDate(QObject* root, const char* name, const QDate& date) {
    if (auto* d = Find<QDateTimeEdit>(root, name); d && date.isValid())
        d->setDate(date);
}

void SetTabStop(QWidget* w, bool on) {
    const int policy = w->focusPolicy();
    w->setFocusPolicy(Qt::FocusPolicy(on ? (policy | Qt::TabFocus) : (policy & ~Qt::TabFocus)));
}

QString TrimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

QLabel* FormLabelIn(QLayout* layout, QWidget* field) {
    if (!layout)
        return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(layout))
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(field)))
            return l;
    for (int i = 0; i < layout->count(); ++i)
        if (QLabel* l = FormLabelIn(layout->itemAt(i)->layout(), field))
            return l;
    return nullptr;
}

// The label of a required field: the one of that name, else the one laid out
// beside the field.
QLabel* LabelFor(QObject* root, QWidget* field, const char* labelName) {
    if (auto* l = Find<QLabel>(root, labelName))
        return l;
    if (!field || !field->parentWidget())
        return nullptr;
    return FormLabelIn(field->parentWidget()->layout(), field);
}

void PaintRequired(QWidget* w) {
    if (!w)
        return;
    QPalette p = w->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        p.setColor(role, QColor(Qt::yellow));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

const QString kRequired = QStringLiteral("* ");
} // namespace

TRecordArea::TRecordArea(TfrmVoviradudiror& main, TFlowsheetArea& flowsheet)
    : QObject(&main), FMain(main), FFlowsheet(flowsheet) {
    setObjectName(QStringLiteral("RecordArea"));
    QWidget* dem = main.tsDem;
    auto* demLayout = static_cast<QVBoxLayout*>(dem->layout());

    // New-patient instructions, shown only while a patient is being added.
    pnlNewPt = new QFrame(dem);
    pnlNewPt->setObjectName(QStringLiteral("pnlNewPt"));
    pnlNewPt->setFrameShape(QFrame::StyledPanel);
    auto* inst = new QVBoxLayout(pnlNewPt);
    lblNewPtInst = new QLabel(QStringLiteral("New Patient Instructions"), pnlNewPt);
    lblNewPtInst->setObjectName(QStringLiteral("lblNewPtInst"));
    memNewPtInst = new QPlainTextEdit(kNewPatientInstructions, pnlNewPt);
    memNewPtInst->setObjectName(QStringLiteral("memNewPtInst"));
    memNewPtInst->setReadOnly(true);
    memNewPtInst->installEventFilter(this);
    btnCloseInstr = new QPushButton(QStringLiteral("&Close Instructions"), pnlNewPt);
    btnCloseInstr->setObjectName(QStringLiteral("btnCloseInstr"));
    connect(btnCloseInstr, &QPushButton::clicked, this, &TRecordArea::btnCloseInstrClick);
    inst->addWidget(lblNewPtInst);
    inst->addWidget(memNewPtInst, 1);
    inst->addWidget(btnCloseInstr, 0, Qt::AlignRight);
    pnlNewPt->hide();

    chrtINR = new TInrChart(main.SeriesValues, dem);
    chrtINR->setMinimumHeight(260);

    gbxLastHCT = new QGroupBox(QStringLiteral("Last HCT"), dem);
    gbxLastHCT->setObjectName(QStringLiteral("gbxLastHCT"));
    auto* hct = new QVBoxLayout(gbxLastHCT);
    lblHCT = new QLabel(gbxLastHCT);
    lblHCT->setObjectName(QStringLiteral("lblHCT"));
    lblHCTdate = new QLabel(gbxLastHCT);
    lblHCTdate->setObjectName(QStringLiteral("lblHCTdate"));
    hct->addWidget(lblHCT);
    hct->addWidget(lblHCTdate);

    auto* row = new QHBoxLayout;
    row->addWidget(chrtINR, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(gbxLastHCT);
    side->addStretch(1);
    row->addLayout(side);
    demLayout->addWidget(pnlNewPt, 1);
    demLayout->addLayout(row, 3);

    // Contact data.
    main.gbxContactInfo->setTitle(QStringLiteral("Official Contact Information"));
    auto* contact = main.gbxContactInfo->layout();
    auto label = [&](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, main.gbxContactInfo);
        l->setObjectName(QLatin1String(name));
        contact->addWidget(l);
        return l;
    };
    lblSadr1 = label("lblSadr1", QString());
    lblSadr2 = label("lblSadr2", QString());
    lblSadr3 = label("lblSadr3", QString());
    lblCSZ = label("lblCSZ", QString());
    lblHfone = label("lblHfone", QStringLiteral("Home Phone:"));
    lblWfone = label("lblWfone", QStringLiteral("Work Phone:"));
    lblNoDraw = label("lblNoDraw", QString());
}

bool TRecordArea::eventFilter(QObject* watched, QEvent* e) {
    if (watched == memNewPtInst && e->type() == QEvent::FocusIn)
        memNewPtInst->moveCursor(QTextCursor::Start);
    return QObject::eventFilter(watched, e);
}

// ---- patient check ----

bool TRecordArea::CheckPatient() {
    TProgramState& s = FMain.State();
    const int answer = PatientCheckAnswer(CallRemoteString(QString::fromLatin1(rpc::PtCheck), {s.PatientId}));
    if (answer == 1) {
        s.NewPatient = 1;
        const int yes = ShowMessageBox(
            QStringLiteral(
                "Patient is NOT in Anticoagulation database.\r\nAdd patient to file and continue?"),
            QStringLiteral("New Anticoagulation Patient"), mb::YesNo | mb::IconQuestion);
        return yes == mb::IDYES;
    }
    if (answer == 99) {
        ShowMessageBox(QStringLiteral("Tessaline parameters must be set\r\nbefore patient data can be added"),
                       QStringLiteral("Configuration Required"), mb::OK | mb::IconError);
        return false;
    }
    return true;
}

// ---- first half ----

void TRecordArea::LoadFirstHalf() {
    TProgramState& s = FMain.State();
    const QString id = s.PatientId;

    const QString hctLine = CallRemoteString(QString::fromLatin1(rpc::Hct), {id});
    lblHCT->setText(Piece(hctLine, 1));
    lblHCTdate->setText(Piece(hctLine, 2));
    if (IsHemoglobinTest(Piece(hctLine, 3))) {
        gbxLastHCT->setTitle(QStringLiteral("Last Hgb"));
        s.HgbInsteadOfHct = true;
    }

    chrtINR->ClearPoints();
    QStringList inrs;
    try {
        CallRemote(QString::fromLatin1(rpc::Inr), {id});
        inrs = WithoutTrailingEmpty(CallResults());
    } catch (const EBrokerError&) {
        ShowMessageBox(QStringLiteral("A problem was encountered communicating with the server."),
                       kConnectionError, mb::OK | mb::IconError);
    }
    for (qsizetype i = inrs.size() - 1; i >= 0; --i)
        chrtINR->AddInrPoint(Piece(inrs.at(i), 1), Piece(inrs.at(i), 4), Piece(inrs.at(i), 3), false);
    const QString newest = inrs.value(0);
    FMain.lblINRval->setText(Piece(newest, 1));
    FMain.lblINRdt->setText(Piece(newest, 3));
    if (FMain.lblINRdt->text().isEmpty())
        SetTabStop(FMain.lblINRdt, false);

    const QString adr = CallRemoteString(QString::fromLatin1(rpc::PtAddress), {id});
    const TPatientAddress a = ParsePatientAddress(adr);
    lblSadr1->setText(a.Sadr1);
    lblSadr2->setText(a.Sadr2);
    lblSadr3->setText(a.Sadr3);
    lblCSZ->setText(a.CSZ);
    if (a.BadAddress)
        ShowMessageBox(QStringLiteral("Patient has a 'Bad Address Indicator' flag.\r\nPlease confirm his/her "
                                      "contact information and\r\ncorrect it if necessary."),
                       QStringLiteral("Bad Address Indicator"), mb::OK | mb::IconWarning);
    if (a.Temporary)
        FMain.gbxContactInfo->setTitle(QStringLiteral("TEMPORARY address:"));

    const QString phones = CallRemoteString(QString::fromLatin1(rpc::PtPhone), {id});
    lblHfone->setText(lblHfone->text() + QLatin1Char(' ') + Piece(phones, 1) + QLatin1Char(' '));
    lblWfone->setText(lblWfone->text() + QLatin1Char(' ') + Piece(phones, 2) + QLatin1Char(' '));
}

// ---- second half ----

bool TRecordArea::LoadSecondHalf() {
    if (FMain.State().NewPatient == 1) {
        ShowNewPatientLayout();
        return true;
    }
    TProgramState& s = FMain.State();
    CallRemote(QString::fromLatin1(rpc::AcData), {s.PatientId, s.EncounterDateTime});
    FLoaded.AcData = ParseAcData(CallResults());
    const TAcData& d = FLoaded.AcData;
    QObject* w = &FMain;

    // Lines in the order 6, 5, 4, 3, 2, 1: the reminder text is complete before
    // the record line decides whether it is due.
    SetChecked(w, "ckbBridging", d.BridgingEligible);
    for (const QString& c : d.BridgingComments) {
        SetVisible(w, "ckbBridgeComments", true);
        s.BridgingComments.append(c);
    }
    FReminderText.clear();
    for (const QString& r : d.Reminder) {
        AddLine(w, "memRemind", r);
        FReminderText += QLatin1Char(' ') + r;
    }
    if (!ApplyRecordLine(d.Record))
        return false;
    for (const QString& p : d.People)
        AddLine(w, "memPeople", p);
    for (const QString& r : d.Risks)
        AddLine(w, "memRisk", r);
    for (const QString& i : d.Instructions)
        AddLine(w, "memSpInE", i);

    CallRemote(QString::fromLatin1(rpc::Lock), {s.PatientId + QLatin1Char('^') + s.UserId});

    if (!d.People.value(0).isEmpty())
        SetChecked(w, "ckbPmsg", true);

    FLoaded.SixYearInrList = FFlowsheet.LoadFlowsheet();
    // A patient on file without any entry keeps the outside-lab, dosing and entry fields as designed.
    if (!s.FlowsheetLines.isEmpty()) {
        ApplyLastEntry();
        if (s.StoredSaveMode == QLatin1String("TEMPSAVE"))
            RestoreTempVisit();
    } else {
        FMain.edtLoc->clear();
    }
    return true;
}

bool TRecordArea::ApplyRecordLine(const TAcRecord& r) {
    TProgramState& s = FMain.State();
    QObject* w = &FMain;

    if (!r.InrGoal.isEmpty()) {
        TQWComboBox* goal = FMain.cbxINRGoal;
        goal->SetText(r.InrGoal);
        // A range that is not one of the listed goals is kept, not dropped.
        if (goal->Text() != r.InrGoal && goal->ListItemsOnly()) {
            goal->AddItem(r.InrGoal + QLatin1Char('^') + r.InrGoal);
            goal->SetText(r.InrGoal);
        }
        chrtINR->SetGoal(r.InrGoal);
    }
    if (!r.Indication.isEmpty()) {
        const QString text = IndicationText(r);
        const int at = text.isEmpty() ? -1 : FMain.cbxIndic->FindPrefix(text);
        if (at >= 0)
            FMain.cbxIndic->SetItemIndex(at);
        else
            FMain.cbxIndic->SetText(text);
        if (Text(w, "edtICD9").isEmpty())
            SetText(w, "edtICD9", IndicationCode(r));
    }
    if (!r.NextDrawDate.isEmpty()) {
        const QDateTime next = ExternalDateTime(r.NextDrawDate);
        if (next.isValid()) {
            s.NextDrawDate = DateSerial(next);
            SetDate(w, "dtpNextApp", next.date());
            if (s.ClinicParameters.ApptTimeEnabled && next.time() != QTime(0, 0))
                if (auto* t = Find<QDateTimeEdit>(w, "dtpAppTime"))
                    t->setTime(next.time());
        }
    }
    if (!r.StartDate.isEmpty())
        SetText(w, "edtSDate", r.StartDate);
    if (!r.StopDate.isEmpty())
        SetText(w, "edtStop", r.StopDate);
    if (StopIsIndefinite(r))
        SetChecked(w, "ckbNoStop", true);
    if (StopIsInactive(r)) {
        SetChecked(w, "ckbDC", true);
        FMain.lblComplex->setText(QStringLiteral("Inactive Patient"));
        FMain.lblComplex->show();
    }
    if (!r.Duration.isEmpty())
        SetText(w, "edtDur", r.Duration);
    s.SignedAgreement = r.SignedAgreement;
    if (r.SignedAgreement == QLatin1String("Y"))
        SetChecked(w, "ckbSA", true);
    else if (r.SignedAgreement == QLatin1String("N"))
        FMain.lblSign->setText(QStringLiteral("NO signed agreement."));
    if (!r.OrientationDate.isEmpty())
        SetText(w, "edtODate", r.OrientationDate);
    ApplyComplexity(r.Complexity);
    s.MessagePermission = AcRecordInteger(r.MessagePermission);
    if (s.MessagePermission == 2)
        SetChecked(w, "ckbMsg", true);
    s.TakesAmMeds = AcRecordInteger(r.AmMeds);
    if (s.TakesAmMeds == 1)
        SetChecked(w, "ckbAMmeds", true);
    s.StoredSaveMode = r.SaveMode;
    s.FeeBasis = AcRecordInteger(r.FeeBasis);
    if (s.FeeBasis == 0)
        SetChecked(w, "rbFeeNo", true);
    else if (s.FeeBasis == 1)
        SetChecked(w, "rbFeePrim", true);
    else if (s.FeeBasis == 2)
        SetChecked(w, "rbFeeSec", true);
    SetDate(w, "dtpExp", ExternalDate(r.FeeBasisExpiration));
    SetDate(w, "dtpLAB", ExternalDate(r.LabOrderExpiration));

    if (!r.ReminderDate.isEmpty()) {
        const QDate remind = ExternalDate(r.ReminderDate);
        SetDate(w, "dtpRemind", remind);
        SetText(w, "btnRemind", QStringLiteral("View &Reminder"));
        s.ReminderState = 1;
        if (remind.isValid() && remind <= TClock::Today()) {
            s.ReminderMessage = QStringLiteral("Anticoagulation Reminder message for ") + s.PatientName +
                                QStringLiteral(": ") + QStringLiteral("\r\n") + FReminderText;
            s.ReminderState = 2;
        }
    }

    QString holder;
    if (AcRecordLocked(r, &holder)) {
        ShowMessageBox(QStringLiteral("Chart for ") + s.PatientName +
                           QStringLiteral(" not accessible; in use by ") + holder + QLatin1Char('.'),
                       QStringLiteral("Chart Unavailable"), mb::OK | mb::IconError);
        return false;
    }

    if (!r.NoDrawDays.isEmpty()) {
        const auto days = NoDrawDaysChecked(r.NoDrawDays);
        const char* const boxes[5] = {"ckbRM", "ckbRT", "ckbRW", "ckbRTh", "ckbRF"};
        for (int d = 0; d < 5; ++d)
            if (days[d])
                SetChecked(w, boxes[d], true);
        lblNoDraw->setText(NoDrawDaysText(r.NoDrawDays));
        s.NoDrawDays = r.NoDrawDays;
        SetVisible(w, "pnlNoDraw", true);
        SetVisible(w, "pnlRestrict", true);
        SetText(w, "btnROK", QStringLiteral("&Revise"));
    }
    return true;
}

void TRecordArea::ApplyComplexity(const QString& piece) {
    if (piece.trimmed().isEmpty())
        return;
    TProgramState& s = FMain.State();
    QObject* w = &FMain;
    switch (AcRecordInteger(piece)) {
    case 0:
        FMain.lblComplex->hide();
        SetChecked(w, "rbStand", true);
        s.ComplexityLevel = 0;
        break;
    case 1:
        FMain.lblComplex->setText(QStringLiteral("Complex Patient"));
        FMain.lblComplex->show();
        SetChecked(w, "rbComp", true);
        s.ComplexityLevel = 1;
        break;
    case 2:
        FMain.lblComplex->setText(QStringLiteral("Inactive Patient"));
        FMain.lblComplex->show();
        Uncheck(w, "rbComp");
        Uncheck(w, "rbStand");
        SetVisible(w, "dtpNextApp", false);
        SetVisible(w, "gbxReturnForINR", false);
        SetChecked(w, "ckbDC", true);
        s.ComplexityLevel = 2;
        break;
    default:
        break;
    }
}

void TRecordArea::ApplyLastEntry() {
    TProgramState& s = FMain.State();
    QObject* w = &FMain;
    const QString last = s.FlowsheetLines.last();
    FLoaded.LastEntry = last;

    FMain.edtLoc->clear();
    if (!Piece(last, 4).isEmpty()) {
        FLoaded.LabLocation = FlowEntryLocation(last);
        FLoaded.LabPhone = FlowEntryLabPhone(last);
        FLoaded.LabFax = FlowEntryLabFax(last);
        if (!FLoaded.LabPhone.isEmpty())
            SetText(w, "edtLPhone", FLoaded.LabPhone);
        if (!FLoaded.LabFax.isEmpty())
            SetText(w, "edtLFax", FLoaded.LabFax);
        if (!IsClinicLab(FLoaded.LabLocation)) {
            FMain.edtLoc->setText(FLoaded.LabLocation);
            FMain.pcInfo->setCurrentWidget(FMain.tsOLD);
        }
    }

    // The dosing panel refines these (strength of an entry without dosing, the day fields).
    s.LastDailyMg = Piece(last, 7);
    s.PillStrength = float(StrToFloatDefault(Piece(last, 5), s.PillStrength));
    if (FillDosingFromRecord)
        FillDosingFromRecord(last, false);

    FLoaded.DrawTimingText = FlowEntryDrawTiming(last);
}

void TRecordArea::RestoreTempVisit() {
    TProgramState& s = FMain.State();
    QObject* w = &FMain;
    TRestoredVisit& v = FLoaded.TempVisit;
    v.Restored = true;

    FMain.pcMain->setCurrentWidget(FMain.tsInfo);
    SetVisible(w, "pnlNComm", true);
    FMain.btnNEntry->show();
    if (!FLoaded.DrawTimingText.isEmpty())
        s.DrawTimingCode = DrawTimingCodeFor(FLoaded.DrawTimingText);
    SetText(w, "lblFSentry", QStringLiteral("Flow Sheet Entry in Progress:"));

    v.Comments = s.EntryComments.value(s.LatestEntryIndex);
    if (!v.Comments.isEmpty())
        v.Comments.last().clear();
    SetMemoLines(w, "memNCom", v.Comments);

    FMain.lblTemp->setText(QStringLiteral("Incomplete Entry"));
    FMain.lblTemp->show();

    const QString last = s.FlowsheetLines.last();
    const QString latest = s.FlowsheetLines.value(s.LatestEntryIndex);
    const QString location = FlowEntryLocation(last);
    if (!location.isEmpty() && location != QLatin1String("KXMC")) {
        v.Location = location;
        FMain.edtLoc->setText(location);
        v.LabPhone = FlowEntryLabPhone(last);
        v.LabFax = FlowEntryLabFax(last);
        if (!v.LabPhone.isEmpty())
            SetText(w, "edtLPhone", v.LabPhone);
        if (!v.LabFax.isEmpty())
            SetText(w, "edtLFax", v.LabFax);
        if (!FlowEntryInr(last).isEmpty()) {
            v.InrValue = FlowEntryInr(latest);
            v.InrDate = FlowEntryInrDate(latest);
            SetText(w, "edtNewInr", v.InrValue);
            if (const QDate d = ExternalDate(v.InrDate); d.isValid())
                FMain.dtpINR->setDate(d);
        }
    }
    v.PatientNotice = FlowEntryNotice(latest);
    SetText(w, "edtPtNote", v.PatientNotice);
}

void TRecordArea::ShowNewPatientLayout() {
    TProgramState& s = FMain.State();
    QObject* w = &FMain;

    FMain.pcMain->setCurrentWidget(FMain.tsDem);
    FFlowsheet.sbxComm->hide();
    SetVisible(w, "pnlNComm", true);

    auto required = [&](QWidget* field, const char* labelName, bool onlyWithoutStar) {
        PaintRequired(field);
        if (QLabel* l = LabelFor(w, field, labelName);
            l && !(onlyWithoutStar && l->text().contains(QLatin1Char('*'))))
            l->setText(kRequired + l->text());
    };
    required(FMain.cbxIndic, "lblIndication", true);
    required(FMain.cbxINRGoal, "lblINRGoal", false);
    required(FMain.cbxSite, "lblSiteName", false);
    required(Find<QWidget>(w, "edtODate"), "lblOrientationDate", false);
    required(Find<QWidget>(w, "edtDur"), "lblDuration", false);
    for (const char* name : {"rbStand", "rbComp"})
        if (auto* rb = Find<QAbstractButton>(w, name)) {
            PaintRequired(rb);
            rb->setText(kRequired + rb->text());
        }
    SetChecked(w, "rbStand", true);
    Uncheck(w, "rbComp");
    required(Find<QWidget>(w, "edtSig"), "lblESig", false);
    required(Find<QWidget>(w, "cboPS"), "lblPillStrength", false);
    if (auto* next = Find<QWidget>(w, "dtpNextApp")) {
        PaintRequired(next);
        if (auto* g = Find<QGroupBox>(w, "gbxReturnForINR"))
            g->setTitle(kRequired + g->title());
    }

    SetEnabled(w, "btnSExit", false);
    SetEnabled(w, "btnFileC", false);
    SetChecked(w, "ckbTWD", false);

    pnlNewPt->show();

    const QDate visit = TfrmVoviradudiror::DateFromVisitDate(s.VisitDate);
    SetDate(w, "dtpNextApp", visit);
    SetText(w, "edtODate", s.VisitDate);
    SetText(w, "edtSDate", s.VisitDate);

    if (FillDosingFromRecord)
        FillDosingFromRecord(QString(), true);

    const QString phones = TrimRight(lblHfone->text()) + QStringLiteral(";  ") + TrimRight(lblWfone->text());
    QStringList instructions = MemoLines(w, "memSpInE");
    if (instructions.isEmpty())
        instructions.append(phones);
    else
        instructions[0] = phones;
    SetMemoLines(w, "memSpInE", instructions);

    FMain.ToggleDemVisible();
}

void TRecordArea::btnCloseInstrClick() {
    pnlNewPt->hide();
    FMain.ToggleDemVisible();
    chrtINR->setFocus();
}

// ---- letters and outside INRs ----

int TRecordArea::CompareInrDays(const QDate& local, const QDate& outside) {
    QDate second = outside;
    const QString header = FMain.lblINRdt->text();
    if ((!second.isValid() || second.year() == 1899) && !header.isEmpty()) {
        second = ExternalDate(header);
        FMain.State().PriorInrValue = FMain.lblINRval->text();
        FMain.State().PriorInrDate = DateSerial(second);
    }
    return ::CompareInrDays(local, second);
}

void TRecordArea::LoadLettersAndOutsideInrs() {
    TProgramState& s = FMain.State();
    s.Salutation = SalutationFor(s.PatientSex, s.Salutation);
    s.LetterName = LetterNameFor(s.Salutation, s.PatientName);

    const QString list = s.NewPatient == 1 ? QString() : FLoaded.SixYearInrList;
    QStringList outside;
    try {
        CallRemote(QString::fromLatin1(rpc::OutInr), {list});
        outside = WithoutTrailingEmpty(CallResults());
    } catch (const EBrokerError&) {
        ShowMessageBox(QStringLiteral("A problem was encountered communicating with the servers."),
                       kConnectionError, mb::OK | mb::IconError);
        return;
    }
    for (qsizetype i = outside.size() - 1; i >= 0; --i)
        chrtINR->AddInrPoint(Piece(outside.at(i), 1), Piece(outside.at(i), 2), Piece(outside.at(i), 3), true);
    if (outside.isEmpty())
        return;
    const QString last = outside.last();
    const QString value = Piece(last, 1);
    if (value.isEmpty())
        return;
    const QString dateText = Piece(last, 3);
    const QDate date = ExternalDate(dateText);
    s.OutsideInrDate = DateSerial(date);
    if (FMain.lblINRdt->text().isEmpty()) {
        FMain.lblINRdt->setText(dateText);
        FMain.lblINRval->setText(value);
        return;
    }
    s.LastInrSource =
        CompareInrDays(ExternalDate(FMain.lblINRdt->text()), DateTimeFromSerial(s.OutsideInrDate).date());
    if (s.LastInrSource == 2) {
        FMain.lblINRval->setText(value);
        FMain.lblINRdt->setText(dateText);
    }
}
