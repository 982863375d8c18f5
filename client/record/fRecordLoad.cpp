/*
 * Loads a patient's record in stages through remote calls and shows it on the Demographics page
 * and in the header. CheckPatient decides whether to go on, LoadFirstHalf fills labs, chart,
 * address and phones, and ReadRecord and ReadFlowsheet parse the replies into FLoaded and the
 * program-wide state, from which ShowRecord and LoadLettersAndOutsideInrs work. The order matters:
 * ReadFlowsheet tests the save mode that ReadRecord stores, and LoadLettersAndOutsideInrs needs
 * both the INR list from ReadFlowsheet and the header date from LoadFirstHalf. Remote errors are
 * caught here only around the two INR list calls; elsewhere they go up to the caller.
 */
#include "fRecordLoad.h"

#include "fElidedLabel.h"

#include "fFlowsheet.h"
#include "fHeader.h"
#include "fInrChart.h"
#include "mFlowsheet.h"
#include "mRecordDates.h"
#include "uCallLayer.h"
#include "uClock.h"
#include "uExceptions.h"
#include "uFormats.h"
#include "uHelpers.h"
#include "uMessageBox.h"
#include "uPieces.h"
#include "uProgramState.h"
#include "uRoutines.h"
#include "uShell.h"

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

// Leading blanks stay, unlike with QString::trimmed. PhonesLine needs this because LoadFirstHalf
// puts a blank behind each number: with no number on file "Work Phone:  " becomes "Work Phone:".
QString TrimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}
} // namespace

// The main window is the QObject parent and so owns this area; the widgets belong to the
// Demographics page or to the header's contact box. The chart gets the caller's series by
// reference.
TRecordArea::TRecordArea(IShell& shell, TFlowsheetArea& flowsheet, QVector<tSeriesValues>& series)
    : QObject(shell.Window()), FMain(shell), FFlowsheet(flowsheet) {
    setObjectName(QStringLiteral("RecordArea"));
    QWidget* dem = shell.Page(TPage::Demographics);
    // The page must already have a QVBoxLayout, as the cast is not checked at run time.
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
    // Sends the memo's events through eventFilter, which puts the cursor back to the top on focus.
    memNewPtInst->installEventFilter(this);
    btnCloseInstr = new QPushButton(QStringLiteral("&Close Instructions"), pnlNewPt);
    btnCloseInstr->setObjectName(QStringLiteral("btnCloseInstr"));
    connect(btnCloseInstr, &QPushButton::clicked, this, &TRecordArea::btnCloseInstrClick);
    inst->addWidget(lblNewPtInst);
    inst->addWidget(memNewPtInst, 1);
    inst->addWidget(btnCloseInstr, 0, Qt::AlignRight);
    pnlNewPt->hide();

    chrtINR = new TInrChart(series, dem);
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
    // When the instructions are shown they share the page's height with the chart row at 1 to 3;
    // while the panel is hidden the layout gives the row all of it.
    demLayout->addWidget(pnlNewPt, 1);
    demLayout->addLayout(row, 3);

    // Contact data.
    QGroupBox* box = shell.Header().ContactBox();
    box->setTitle(QStringLiteral("Official Contact Information"));
    // The header must have given the contact box its layout before this area is constructed.
    auto* contact = box->layout();
    // Address lines may be cut (whole line as tooltip); a phone number never is, as a
    // number missing its last digit reads as a wrong number.
    auto label = [&](const char* name, const QString& caption, bool mayElide) {
        // Both kinds are handled as plain QLabel from here on, so later setText calls need not
        // know which of them may be cut.
        QLabel* l = mayElide ? new TElidedLabel(caption, box) : new QLabel(caption, box);
        l->setObjectName(QLatin1String(name));
        contact->addWidget(l);
        return l;
    };
    lblSadr1 = label("lblSadr1", QString(), true);
    lblSadr2 = label("lblSadr2", QString(), true);
    lblSadr3 = label("lblSadr3", QString(), true);
    lblCSZ = label("lblCSZ", QString(), true);
    lblHfone = label("lblHfone", QStringLiteral("Home Phone:"), false);
    lblWfone = label("lblWfone", QStringLiteral("Work Phone:"), false);
    lblNoDraw = label("lblNoDraw", QString(), true);
    // The address and no-draw labels start out empty, so they are hidden until a text arrives.
    ShowFilledContactLines();
}

bool TRecordArea::eventFilter(QObject* watched, QEvent* e) {
    // The event is only observed: the base class result is returned, so the memo still handles its
    // own focus change.
    if (watched == memNewPtInst && e->type() == QEvent::FocusIn)
        memNewPtInst->moveCursor(QTextCursor::Start);
    return QObject::eventFilter(watched, e);
}

namespace {
// A date from the record as the workstation writes dates (the header shows it so, as
// it does a date the user enters); a text that is no date stays as it is.
QString ShownDate(const QString& text) {
    const QDate d = ExternalDate(text);
    return d.isValid() ? TWorkstationFormats::Instance().FormatShortDate(d) : text;
}
} // namespace

// ---- patient check ----

bool TRecordArea::CheckPatient() {
    TProgramState& s = FMain.State();
    // Only two answers stop or question the load: 1 means the patient is not on file and 99 that
    // the parameters are not set. Every other answer lets it continue.
    const int answer = PatientCheckAnswer(CallRemoteString(QString::fromLatin1(rpc::PtCheck), {s.PatientId}));
    if (answer == 1) {
        // Set before the question is asked, so it is 1 after a "No" as well; the return value
        // alone tells the caller whether to go on.
        s.NewPatient = 1;
        // Named, so the user can see it is the patient meant before adding anyone to the file.
        const int yes = ShowMessageBox(
            QStringLiteral(
                "Patient %1 is NOT in Anticoagulation database.\r\nAdd patient to file and continue?")
                .arg(s.PatientName),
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
    // Runs once per window: captions and the temporary-address title are changed in place and not
    // set back here, so a second call would build on the first one's texts.
    TProgramState& s = FMain.State();
    const QString id = s.PatientId;

    const QString hctLine = CallRemoteString(QString::fromLatin1(rpc::Hct), {id});
    lblHCT->setText(Piece(hctLine, 1));
    lblHCTdate->setText(Piece(hctLine, 2));
    // The third piece names the test. For hemoglobin both the box title and the program-wide flag
    // change, so that other code can tell which of the two values lblHCT holds.
    if (IsHemoglobinTest(Piece(hctLine, 3))) {
        gbxLastHCT->setTitle(QStringLiteral("Last Hgb"));
        s.HgbInsteadOfHct = true;
    }

    // Clears the chart before any points are added. LoadLettersAndOutsideInrs adds to the same
    // chart without clearing, so it has to run after this.
    chrtINR->ClearPoints();
    QStringList inrs;
    // A failure here costs only the INR history: after the message the list stays empty and the
    // address and phones are still loaded.
    try {
        CallRemote(QString::fromLatin1(rpc::Inr), {id});
        inrs = WithoutTrailingEmpty(CallResults());
    } catch (const EBrokerError&) {
        ShowMessageBox(QStringLiteral("A problem was encountered communicating with the server."),
                       kConnectionError, mb::OK | mb::IconError);
    }
    // The reply lists the newest INR first, so the loop runs backwards to give the chart its
    // points from oldest to newest. With three results the indexes are 2, 1, 0.
    for (qsizetype i = inrs.size() - 1; i >= 0; --i)
        chrtINR->AddInrPoint(Piece(inrs.at(i), 1), Piece(inrs.at(i), 4), Piece(inrs.at(i), 3), false);
    // value(0) gives an empty text when there are no results, which leaves the header's INR value
    // and date blank. LoadLettersAndOutsideInrs takes a blank date as its cue to use the outside
    // INR.
    const QString newest = inrs.value(0);
    FMain.Header().SetInrValue(Piece(newest, 1));
    FMain.Header().SetInrDate(ShownDate(Piece(newest, 3)));

    const QString adr = CallRemoteString(QString::fromLatin1(rpc::PtAddress), {id});
    const TPatientAddress a = ParsePatientAddress(adr);
    lblSadr1->setText(a.Sadr1);
    lblSadr2->setText(a.Sadr2);
    lblSadr3->setText(a.Sadr3);
    lblCSZ->setText(a.CSZ);
    // Must follow the setText calls, because visibility is worked out from the texts.
    ShowFilledContactLines();
    if (a.BadAddress)
        ShowMessageBox(QStringLiteral("Patient has a 'Bad Address Indicator' flag.\r\nPlease confirm his/her "
                                      "contact information and\r\ncorrect it if necessary."),
                       QStringLiteral("Bad Address Indicator"), mb::OK | mb::IconWarning);
    if (a.Temporary)
        FMain.Header().ContactBox()->setTitle(QStringLiteral("TEMPORARY address:"));

    const QString phones = CallRemoteString(QString::fromLatin1(rpc::PtPhone), {id});
    // The number goes behind the caption set in the constructor: "Home Phone:" becomes "Home
    // Phone: 555-0100 ".
    lblHfone->setText(lblHfone->text() + QLatin1Char(' ') + Piece(phones, 1) + QLatin1Char(' '));
    lblWfone->setText(lblWfone->text() + QLatin1Char(' ') + Piece(phones, 2) + QLatin1Char(' '));
}

// ---- second half ----

bool TRecordArea::ReadRecord() {
    // Returns false when someone else holds the chart. By then the program-wide state has already
    // been filled from the record, so a caller must not take that state as a sign that the chart
    // was opened.
    TProgramState& s = FMain.State();
    CallRemote(QString::fromLatin1(rpc::AcData), {s.PatientId, s.EncounterDateTime});
    FLoaded.AcData = ParseAcData(CallResults());
    const TAcData& d = FLoaded.AcData;
    s.BridgingComments.append(d.BridgingComments);
    // Has to be built before ReadRecordLine, which puts it into the reminder message. Each line
    // gets a leading blank: "Call" and "lab" become " Call lab".
    FReminderText.clear();
    for (const QString& r : d.Reminder)
        FReminderText += QLatin1Char(' ') + r;
    ReadRecordLine(d.Record);

    QString holder;
    if (AcRecordLocked(d.Record, &holder)) {
        ShowMessageBox(QStringLiteral("Chart for ") + s.PatientName +
                           QStringLiteral(" not accessible; in use by ") + holder + QLatin1Char('.'),
                       QStringLiteral("Chart Unavailable"), mb::OK | mb::IconError);
        return false;
    }
    return true;
}

void TRecordArea::ReadRecordLine(const TAcRecord& r) {
    TProgramState& s = FMain.State();
    // An empty or unreadable date leaves the next draw date as it was.
    if (!r.NextDrawDate.isEmpty())
        if (const QDateTime next = ExternalDateTime(r.NextDrawDate); next.isValid())
            s.NextDrawDate = DateSerial(next);
    s.SignedAgreement = r.SignedAgreement;
    // Only levels 0 to 2 are accepted. A blank field or a level such as 3 keeps the complexity
    // already set.
    if (!r.Complexity.trimmed().isEmpty()) {
        const int level = AcRecordInteger(r.Complexity);
        if (level >= 0 && level <= 2)
            s.ComplexityLevel = level;
    }
    s.MessagePermission = AcRecordInteger(r.MessagePermission);
    s.TakesAmMeds = AcRecordInteger(r.AmMeds);
    s.StoredSaveMode = r.SaveMode;
    s.FeeBasis = AcRecordInteger(r.FeeBasis);
    // State 1 means the record has a reminder date, state 2 that it is due and the message is
    // ready. A reminder for today or earlier gives 2; one for tomorrow, or a date that cannot be
    // read, stays at 1.
    if (!r.ReminderDate.isEmpty()) {
        const QDate remind = ExternalDate(r.ReminderDate);
        s.ReminderState = 1;
        if (remind.isValid() && remind <= TClock::Today()) {
            s.ReminderMessage = QStringLiteral("Anticoagulation Reminder message for ") + s.PatientName +
                                QStringLiteral(": ") + QStringLiteral("\r\n") + FReminderText;
            s.ReminderState = 2;
        }
    }
    if (!r.NoDrawDays.isEmpty())
        s.NoDrawDays = r.NoDrawDays;
}

// Shows what ReadRecord parsed, so that has to run first. Empty fields leave the chart's goal and
// the no-draw label unchanged.
void TRecordArea::ShowRecord() {
    const TAcRecord& r = FLoaded.AcData.Record;
    if (!r.InrGoal.isEmpty())
        chrtINR->SetGoal(r.InrGoal);
    // The leading :: is needed because the member NoDrawDaysText hides the free function that
    // turns the stored days into text.
    if (!r.NoDrawDays.isEmpty())
        lblNoDraw->setText(::NoDrawDaysText(r.NoDrawDays));
    ShowFilledContactLines();
}

// Empty address lines would only make the header, and so the window, taller.
void TRecordArea::ShowFilledContactLines() {
    // The phone labels are left out on purpose of this list: they carry captions and stay visible
    // without a number.
    for (QLabel* l : {lblSadr1, lblSadr2, lblSadr3, lblCSZ, lblNoDraw})
        l->setVisible(!l->text().trimmed().isEmpty());
}

void TRecordArea::LockRecord() {
    const TProgramState& s = FMain.State();
    // Takes the lock with one parameter, patient and user joined by "^". ReadRecord only checks
    // for another holder and takes no lock itself.
    CallRemote(QString::fromLatin1(rpc::Lock), {s.PatientId + QLatin1Char('^') + s.UserId});
}

void TRecordArea::ReadFlowsheet() {
    // Kept for LoadLettersAndOutsideInrs, which sends this list to the server to get the outside
    // INRs.
    FLoaded.SixYearInrList = FFlowsheet.LoadFlowsheet();
    const TProgramState& s = FMain.State();
    // A patient on file without any entry keeps the outside-lab, dosing and entry fields as designed.
    if (s.FlowsheetLines.isEmpty())
        return;
    // Goes before ReadTempVisit, which uses the draw timing text found here. Both call last() on
    // the flowsheet lines, which needs the non-empty list checked above.
    ReadLastEntry();
    if (s.StoredSaveMode == QLatin1String("TEMPSAVE"))
        ReadTempVisit();
}

void TRecordArea::ReadLastEntry() {
    TProgramState& s = FMain.State();
    const QString last = s.FlowsheetLines.last();
    FLoaded.LastEntry = last;
    // The fourth piece decides whether the entry has a lab. Without one, the location, phone, fax
    // and clinic-lab fields are not touched.
    FLoaded.EntryHasLab = !Piece(last, 4).isEmpty();
    if (FLoaded.EntryHasLab) {
        FLoaded.LabLocation = FlowEntryLocation(last);
        FLoaded.LabPhone = FlowEntryLabPhone(last);
        FLoaded.LabFax = FlowEntryLabFax(last);
        FLoaded.ClinicLab = IsClinicLab(FLoaded.LabLocation);
    }
    // The dosing panel refines these (strength of an entry without dosing, the day fields).
    s.LastDailyMg = Piece(last, 7);
    // The present strength is passed as the default, so an entry whose fifth piece is not a number
    // does not wipe it out.
    s.PillStrength = float(StrToFloatDefault(Piece(last, 5), s.PillStrength));
    FLoaded.DrawTimingText = FlowEntryDrawTiming(last);
}

void TRecordArea::ReadTempVisit() {
    // Collects a visit saved with "TEMPSAVE" into FLoaded.TempVisit so that it can be resumed;
    // apart from the draw timing code, the program-wide state is only read.
    TProgramState& s = FMain.State();
    TRestoredVisit& v = FLoaded.TempVisit;
    v.Restored = true;
    if (!FLoaded.DrawTimingText.isEmpty())
        s.DrawTimingCode = DrawTimingCodeFor(FLoaded.DrawTimingText);

    v.Comments = s.EntryComments.value(s.LatestEntryIndex);
    // The last comment item is emptied but not removed, so the number of items stays the same:
    // three items remain three, the third one blank.
    if (!v.Comments.isEmpty())
        v.Comments.last().clear();

    const QString last = s.FlowsheetLines.last();
    // value() gives an empty text if the index lies outside the list, where last() would need an
    // existing element.
    const QString latest = s.FlowsheetLines.value(s.LatestEntryIndex);
    const QString location = FlowEntryLocation(last);
    // With no location, or with "KXMC", the restored visit keeps its default location, phone, fax
    // and INR fields; the patient notice is read either way.
    if (!location.isEmpty() && location != QLatin1String("KXMC")) {
        v.Location = location;
        v.LabPhone = FlowEntryLabPhone(last);
        v.LabFax = FlowEntryLabFax(last);
        if (!FlowEntryInr(last).isEmpty()) {
            v.HasInr = true;
            v.InrValue = FlowEntryInr(latest);
            v.InrDate = FlowEntryInrDate(latest);
        }
    }
    v.PatientNotice = FlowEntryNotice(latest);
}

void TRecordArea::ShowNewPatient() {
    // Swaps the flowsheet's sbxComm for the instructions; btnCloseInstrClick later hides the panel
    // but does not bring sbxComm back itself.
    FFlowsheet.sbxComm->hide();
    pnlNewPt->show();
}

QString TRecordArea::PhonesLine() const {
    // The captions are part of the result, for example "Home Phone: 555-0100;  Work Phone:" when
    // there is no work number.
    return TrimRight(lblHfone->text()) + QStringLiteral(";  ") + TrimRight(lblWfone->text());
}

QString TRecordArea::LastHctDate() const {
    return lblHCTdate->text();
}

void TRecordArea::SetLastHct(const QString& value, const QString& date) {
    // Only the value and date change; the box title keeps saying Hct or Hgb as LoadFirstHalf left
    // it.
    lblHCT->setText(value);
    lblHCTdate->setText(date);
}

QString TRecordArea::NoDrawDaysText() const {
    return lblNoDraw->text();
}

void TRecordArea::SetNoDrawDaysText(const QString& text) {
    lblNoDraw->setText(text);
    // Needed because the label is hidden while empty: a new text has to bring it back, and an
    // empty one has to hide it.
    ShowFilledContactLines();
}

void TRecordArea::SetGoal(const QString& goal) {
    chrtINR->SetGoal(goal);
}

void TRecordArea::ToggleVisible() {
    // isHidden reports a widget's own hidden state. isVisible would be false for both whenever
    // another page is in front, and the toggle could then only show them. Each widget flips by its
    // own state, so the two stay in step only if nothing else hides just one.
    for (QWidget* w : {static_cast<QWidget*>(chrtINR), static_cast<QWidget*>(gbxLastHCT)})
        w->setVisible(w->isHidden());
}

QList<QWidget*> TRecordArea::StaticTexts() const {
    return {lblHfone, lblWfone, lblHCT, lblHCTdate, memNewPtInst, chrtINR, lblNewPtInst};
}

QList<QLabel*> TRecordArea::CaptionTexts() const {
    return {lblSadr1, lblSadr2, lblSadr3, lblCSZ, lblNoDraw};
}

void TRecordArea::btnCloseInstrClick() {
    pnlNewPt->hide();
    FMain.ToggleDemVisible();
    chrtINR->setFocus();
}

// ---- letters and outside INRs ----

int TRecordArea::CompareInrDays(const QDate& local, const QDate& outside) {
    // An invalid outside date, or one in the year 1899, counts as missing. The header's date then
    // takes its place, and the header's value and date are also stored as the prior INR, so this
    // comparison can change program-wide state.
    QDate second = outside;
    const QString header = FMain.Header().InrDate();
    if ((!second.isValid() || second.year() == 1899) && !header.isEmpty()) {
        second = ExternalDate(header);
        FMain.State().PriorInrValue = FMain.Header().InrValue();
        FMain.State().PriorInrDate = DateSerial(second);
    }
    return ::CompareInrDays(local, second);
}

void TRecordArea::LoadLettersAndOutsideInrs() {
    TProgramState& s = FMain.State();
    // The salutation comes first because the letter name is built from it. Both are set before the
    // remote call, so letters have them even when that call fails.
    s.Salutation = SalutationFor(s.PatientSex, s.Salutation);
    s.LetterName = LetterNameFor(s.Salutation, s.PatientName);

    // A new patient has no INR list to send, so the call goes out with an empty text.
    const QString list = s.NewPatient == 1 ? QString() : FLoaded.SixYearInrList;
    QStringList outside;
    try {
        CallRemote(QString::fromLatin1(rpc::OutInr), {list});
        outside = WithoutTrailingEmpty(CallResults());
    } catch (const EBrokerError&) {
        ShowMessageBox(QStringLiteral("A problem was encountered communicating with the servers."),
                       kConnectionError, mb::OK | mb::IconError);
        // The chart and the header keep the local INRs from LoadFirstHalf.
        return;
    }
    // The final true marks these as outside results; LoadFirstHalf passes false for the local
    // ones.
    for (qsizetype i = outside.size() - 1; i >= 0; --i)
        chrtINR->AddInrPoint(Piece(outside.at(i), 1), Piece(outside.at(i), 2), Piece(outside.at(i), 3), true);
    if (outside.isEmpty())
        return;
    const QString last = outside.last();
    const QString value = Piece(last, 1);
    // Without a value the header and the stored outside date stay as they are, though the points
    // are already on the chart.
    if (value.isEmpty())
        return;
    const QString dateText = Piece(last, 3);
    const QDate date = ExternalDate(dateText);
    s.OutsideInrDate = DateSerial(date);
    THeader& h = FMain.Header();
    // With no local INR there is nothing to compare: the outside result goes straight into the
    // header, and LastInrSource keeps its earlier value.
    if (h.InrDate().isEmpty()) {
        h.SetInrDate(ShownDate(dateText));
        h.SetInrValue(value);
        return;
    }
    s.LastInrSource = CompareInrDays(ExternalDate(h.InrDate()), DateTimeFromSerial(s.OutsideInrDate).date());
    // Only result 2 replaces the local INR in the header. Value and date are changed together so
    // that they always belong to the same test.
    if (s.LastInrSource == 2) {
        h.SetInrValue(value);
        h.SetInrDate(ShownDate(dateText));
    }
}

QString TRecordArea::LastHct() const {
    return lblHCT->text();
}

std::array<QString, 4> TRecordArea::AddressLines() const {
    return {lblSadr1->text(), lblSadr2->text(), lblSadr3->text(), lblCSZ->text()};
}
