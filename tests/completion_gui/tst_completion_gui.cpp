// Completing a visit against the scripted broker server, the other areas of the
// screen played by plain values: each stop with its box, the whole filing under four
// workstation locales, the temporary save, failed filings that keep the visit open,
// the lab orders in both modes, the cosigner dialog, signing and the consult panel.
#include "fCompletion.h"
#include "fCosign.h"
#include "fDialogDriver.h"
#include "fQWControls.h"
#include "mRecordDates.h"
#include "uCallList.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uObscure.h"
#include "uProgramState.h"
#include "uRoutines.h"
#include "uScriptedSession.h"
#include "uTestRegistry.h"
#include "uWire.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
// The fixed day of the visit, 14 March 2024. On the wire it reads 3240314: the year less 1700
// (324), then month and day. The expected strings below are worked out from it by hand, so
// changing it breaks them.
const QDate kToday(2024, 3, 14);

// The rest of the screen as plain values; the two filings it owns call the server
// as the real areas do, so their place in the sequence shows in the messages.
class TFakeSources : public ICompletionSources {
public:
    // Seven daily doses of 5 make the total of 35, and the office visit type is ticked, so an
    // untouched visit passes the dose and visit type checks. A test for a stop then has to spoil
    // just one value.
    explicit TFakeSources(TProgramState& s) : S(s) {
        for (auto& d : Dose.DailyMg)
            d = QStringLiteral("5");
        Dose.TotalMg = QStringLiteral("35");
        Choice.Soffice = true;
    }

    // Fourteen days on is 28 March 2024, which appears as 3240328 in an order and as 03/28/24 in
    // the comment lines.
    QDate NextDraw = kToday.addDays(14);
    bool TimeShown = false;
    QTime Time = QTime(8, 30);
    bool Callback = false, Discharged = false, Complex = false;
    TEntryInr Inr{QStringLiteral("2.4"), kToday};
    bool InrTabStop = true;
    QString Notice = QStringLiteral("Eat greens");
    QStringList Memo{QStringLiteral("Stable")};
    TDoseTexts Dose;
    TOutsideLabValues Outside;
    QString ComplicationsText;
    QDate ComplicationDay = kToday;
    QString Clinic = QStringLiteral("EAST");
    QString Indication = QStringLiteral("Atrial fibrillation");
    QString Goal = QStringLiteral("2-3");
    QString Diagnosis = QStringLiteral("I48.91");
    bool Icd10 = false;
    TVisitTypeChoice Choice;
    // Set to false, this plays a user who backs out of the encounter: FileEncounter then returns
    // false without sending a message.
    bool EncounterOk = true;
    // Call counters, so that a test can tell that a box or a filing was reached even where no
    // server message would show it.
    int ClinicShown = 0, IndicationFocused = 0, Encounters = 0, Records = 0;

    QDate NextDrawDate() const override { return NextDraw; }
    void SetNextDrawDate(const QDate& d) override { NextDraw = d; }
    bool DrawTimeShown() const override { return TimeShown; }
    QTime DrawTime() const override { return Time; }
    bool NextDayCallback() const override { return Callback; }
    bool Discharging() const override { return Discharged; }
    bool ComplexPatient() const override { return Complex; }
    TEntryInr EntryInr() const override { return Inr; }
    void SetEntryInr(const TEntryInr& i) override { Inr = i; }
    void SetInrDateTabStop(bool stop) override { InrTabStop = stop; }
    QString PatientNotice() const override { return Notice; }
    QStringList Comments() const override { return Memo; }
    void SetComments(const QStringList& lines) override { Memo = lines; }
    TDoseTexts Doses() const override { return Dose; }
    void SetWeeklyTotalText(const QString& t) override { Dose.TotalMg = t; }
    TOutsideLabValues OutsideLab() const override { return Outside; }
    QString ComplicationText() const override { return ComplicationsText; }
    QDate ComplicationDate() const override { return ComplicationDay; }
    QString ClinicText() const override { return Clinic; }
    void ShowClinicBox() override { ++ClinicShown; }
    QString IndicationText() const override { return Indication; }
    void FocusIndication() override { ++IndicationFocused; }
    QString GoalText() const override { return Goal; }
    QString DiagnosisCode() const override { return Diagnosis; }
    bool Icd10Active() const override { return Icd10; }
    TVisitTypeChoice VisitTypeChoice() const override { return Choice; }
    // Writes into the same Choice that VisitTypeChoice hands back, so a temporary save that ticks
    // "no encounter" sees its own change, and a test can check whether it was undone.
    void SetNoEncounter(bool checked) override { Choice.None = checked; }
    bool FileEncounter() override {
        // Counted before the EncounterOk check, so a cancelled attempt counts as well. The stop
        // tests rely on this when they expect zero.
        ++Encounters;
        if (!EncounterOk)
            return false;
        // The reply is not looked at here: once the request is sent the encounter counts as filed.
        CallRemote(QString::fromLatin1(rpc::QevSet), {S.PatientId});
        return true;
    }
    // Returns nothing, so a refused filing cannot be reported through this call;
    // failedRecordFilingStops expects the completion to notice it all the same. It also leaves the
    // next draw date in the state in short form, such as 03/28/24.
    void FilePatientRecord() override {
        ++Records;
        CallRemote(QString::fromLatin1(rpc::AddTop), {S.PatientId});
        S.NextDrawText = NextDraw.toString(QStringLiteral("MM/dd/yy"));
    }

private:
    // Held by reference, so the state must outlive the sources; TVisit declares S before Src for
    // that reason.
    TProgramState& S;
};

class TSignature : public ISignatureSource {
public:
    // Empty unless a test sets it; the tests that expect a note to be signed fill it in first.
    QString Code;
    QString SignatureCode() const override { return Code; }
};

// One visit on the scripted server: state, sources, the note machinery and the panel.
struct TVisit {
    // Member order matters here. Members are built from top to bottom and destroyed in reverse, so
    // Notes goes first, then Window with its child widgets, and the signature, sources, state and
    // scripted session are still there while they go.
    TScriptedSession Env{QDateTime(kToday, QTime(10, 0))};
    TProgramState S;
    TFakeSources Src{S};
    TSignature Signature;
    QWidget Window;
    // Owned by Window, its parent, and so never deleted here.
    QWidget* ExitPage = nullptr;
    std::unique_ptr<TProgressNotes> Notes;
    TCompletionPanel* Panel = nullptr;

    TVisit() {
        // The formats are one shared instance that completeVisit switches to other locales, so
        // each visit starts by putting US English back. A test that wants another locale must set
        // it after building its TVisit.
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        S.PatientId = QStringLiteral("100");
        S.UserId = QStringLiteral("12345");
        S.UserInitials = QStringLiteral("AB");
        S.VisitDate = QStringLiteral("03/14/24");
        S.EncounterDateTime = QStringLiteral("3240314.1000");
        S.ClinicKey = QStringLiteral("EAST;9");
        // Filed as item 2 of the entry; a temporary save sends TEMPSAVE there instead.
        S.SaveMode = QStringLiteral("SAVE");
        S.EncounterClass = QStringLiteral("A");
        S.PillStrength = 5;
        // The scheduled draw is today, so the visit is on time and its draw timing code is 0.
        // drawTiming moves this date back to get the other codes.
        S.NextDrawDate = DateSerial(kToday);
        // Becomes the first piece of filed item 3, "35^EAST^^". It happens to equal the default
        // weekly dose but is not tied to it: completeVisit files a total of 37.5 and still sends
        // 35 here.
        S.NoDrawDays = QStringLiteral("35");
        S.LetterTextList = QStringList{QStringLiteral("Dear Ms. One,")};
        TClinicParameters& p = S.ClinicParameters;
        p.ClinicId = QStringLiteral("9");
        p.IntakeNoteTitle = QStringLiteral("ANTICOAGULATION INTAKE NOTE");
        p.InterimNoteTitle = QStringLiteral("ANTICOAGULATION INTERIM NOTE");
        p.VisitCodeSubsequentOffice = QStringLiteral("SO");
        p.VisitCodePhoneSimple = QStringLiteral("PS");
        // One location is picked by visit type: the tests expect CLINIC for the office visit,
        // PHONE for the phone visit and NONCOUNT when no encounter is wanted.
        p.EncounterLocations = {QStringLiteral("CLINIC"), QStringLiteral("PHONE"),
                                QStringLiteral("NONCOUNT")};
        p.InrOrderItem = QStringLiteral("INR1");
        p.CbcOrderItem = QStringLiteral("CBC1");
        p.ConsultsEnabled = 1;
        p.ConsultService = QStringLiteral("ANTICOAGULATION");
        ExitPage = new QWidget(&Window);
        new QVBoxLayout(ExitPage);
        // The notes have to exist before the panel, which is given a reference to them, and they
        // need ExitPage, which was made just above.
        Notes = std::make_unique<TProgressNotes>(S, ExitPage, &Window);
        Notes->SetSignatureSource(&Signature);
        Panel = new TCompletionPanel(S, Src, *Notes, ExitPage);
        // Default answers that let a plain completion run to its end. Each stands for repeated
        // calls of its name, and a test overrides one by calling Reply or Fail again for the same
        // name.
        for (const char* name :
             {rpc::CompTest, rpc::Order, rpc::TErase, rpc::PtEnter, rpc::Unlock, rpc::QevSet, rpc::AddTop})
            Env.Reply(name, {QStringLiteral("1")});
        Env.Reply(rpc::HasKey, {QStringLiteral("1")}); // QWES: the user may order
    }

    TVisitCompletion& C() { return *Panel->Completion; }

    // Decodes the raw messages again and keeps the complete requests of one name, oldest first.
    // Messages pile up over the whole visit, so after two clicks the result holds the calls of
    // both attempts.
    QList<TRpcRequest> Requests(const char* rpcName) const {
        QList<TRpcRequest> calls;
        for (const QByteArray& m : Env.Messages()) {
            const TWireResult r = ReadRequest(m);
            if (r.Status == TWireStatus::Complete && r.Message.Request.Name == QLatin1String(rpcName))
                calls << r.Message.Request;
        }
        return calls;
    }
    QStringList Names() const {
        QStringList names;
        for (const QByteArray& n : Env.MessageNames())
            names << QString::fromLatin1(n);
        return names;
    }
    // The items of the last completion filing, in order.
    QStringList Filed() const {
        // A retried filing sends the entry again, so the last call is the one that counts. No
        // filing at all gives an empty list, on which value(n) yields an empty string rather than
        // failing.
        const QList<TRpcRequest> calls = Requests(rpc::CompTest);
        QStringList values;
        if (calls.isEmpty())
            return values;
        int i = 0;
        for (const auto& [sub, value] : calls.last().Params.value(0).Mult) {
            // The subscripts must run 0, 1, 2 and so on without a gap. If one is out of step, the
            // list is replaced by a marker such as "<subscript 7>", so the comparison fails and
            // its message names the culprit.
            if (sub != QString::number(i++))
                return {QStringLiteral("<subscript %1>").arg(sub)};
            values << value;
        }
        return values;
    }
    // Takes the plain Value of each parameter in order. Entries of a list parameter are not
    // included; those are read with Item.
    static QStringList Literals(const TRpcRequest& r) {
        QStringList out;
        for (const TRpcParam& p : r.Params)
            out << p.Value;
        return out;
    }
    static QString Item(const TRpcParam& p, const QString& subscript) {
        for (const auto& [sub, value] : p.Mult)
            if (sub == subscript)
                return value;
        return QStringLiteral("<none>");
    }
};

const QString kEntry = QStringLiteral(
    "3240314^^2.4^KXMC^5^35^5|5|5|5|5|5|5^Eat greens^3240314.1000^12345^Atrial fibrillation^2-3^0");
} // namespace

// Each slot builds its own TVisit, so nothing carries over between tests but shared instances such
// as the formats. A slot with a partner ending in _data runs once per row of it. A
// TMessageBoxScript without an Expect stands for a run in which no box may appear.
class TestCompletionGui : public QObject {
    Q_OBJECT
private slots:
    void panelControls() {
        TVisit v;
        TCompletionPanel& p = *v.Panel;
        QCOMPARE(p.gbxLabs->title(), QStringLiteral("Labs"));
        QCOMPARE(p.ckbINROrder->text(), QStringLiteral("Order Local &INR draw"));
        QCOMPARE(p.ckbCBC->text(), QStringLiteral("Order Local C&BC"));
        QCOMPARE(p.btnComp->text(), QStringLiteral("&Complete visit"));
        QCOMPARE(p.btnComp->toolTip(), QStringLiteral("Click to complete the current visit"));
        QCOMPARE(p.btnTempSave->text(), QStringLiteral("&Temp Save"));
        QCOMPARE(
            p.btnTempSave->toolTip(),
            QStringLiteral("Temporarily saves patient information.  Can be updated, amended, or permanently "
                           "saved (completed) next time it is accessed"));
        // The controls must be findable by object name below the exit page, not just reachable
        // through the panel's pointers.
        for (const char* name : {"gbxLabs", "ckbINROrder", "ckbCBC", "btnComp", "btnTempSave"})
            QVERIFY2(v.ExitPage->findChild<QWidget*>(QLatin1String(name)), name);

        // A letter panel toggles only the letter and note panel; a note button everything.
        QWidget lettNote(v.ExitPage), draw(v.ExitPage), qev(v.ExitPage);
        p.SetExitGroups(&lettNote, &draw, &qev);
        QPushButton letter, intake;
        // Both senders are plain push buttons, so the object name is what tells a letter button
        // from a note button.
        letter.setObjectName(QStringLiteral("btnLetter"));
        intake.setObjectName(QStringLiteral("btnIntakeNote"));
        p.ToggleExitVisible(&letter);
        // The window is never shown, so isVisible would be false for each widget here. isHidden
        // reports just the explicit hide and show, which is what the toggle changes.
        QVERIFY(lettNote.isHidden());
        QVERIFY(!draw.isHidden() && !p.btnComp->isHidden());
        p.ToggleExitVisible(&letter);
        QVERIFY(!lettNote.isHidden());
        p.ToggleExitVisible(&intake);
        // The casts bring the panel's controls to QWidget*, since a braced list in a range-for
        // needs one common element type.
        for (QWidget* w : {&lettNote, &draw, &qev, static_cast<QWidget*>(p.gbxLabs),
                           static_cast<QWidget*>(p.btnTempSave), static_cast<QWidget*>(p.btnComp)})
            QVERIFY(w->isHidden());
        // The second press with the same button brings back what the first one hid.
        p.ToggleExitVisible(&intake);
        QVERIFY(!lettNote.isHidden() && !qev.isHidden() && !p.btnComp->isHidden());
    }

    // A whole visit, with typed doses in the workstation's own form: the same filing everywhere.
    void completeVisit_data() {
        QTest::addColumn<QString>("locale");
        for (const char* l : {"en_US", "en_GB", "de_DE", "C"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }
    void completeVisit() {
        QFETCH(QString, locale);
        TVisit v;
        // "C" is not a language and country pair, so that locale is taken directly instead of
        // being built from its name.
        const QLocale l = locale == QLatin1String("C") ? QLocale::c() : QLocale(locale);
        // Must follow the TVisit line, whose constructor sets US English.
        TWorkstationFormats::Instance().SetLocale(l);
        // The doses are typed as the workstation would show them, so de_DE enters "7,5" where the
        // others enter "7.5". Six doses of 5 and one of 7.5 make 37.5, so the total agrees, and
        // the filing must carry the point form in each locale.
        v.Src.Dose.DailyMg[1] = l.toString(7.5, 'f', 1);
        v.Src.Dose.TotalMg = l.toString(37.5, 'f', 1);
        v.Src.Memo = QStringList{"Stable", "No bleeding"};
        // Complex and Callback each add a comment line at filing. With the two typed lines and the
        // next draw line that makes five, the count expected in item 5.
        v.Src.Complex = true;
        v.Src.Callback = true;
        v.Panel->ckbINROrder->setChecked(true);
        TMessageBoxScript boxes;
        QSignalSpy ended(&v.C(), &TVisitCompletion::ProgramEndRequested);
        v.Panel->btnComp->click();
        // Put back before the first check, because a failing check returns from the slot at once
        // and would leave the shared formats in the row's locale.
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        VERIFY_BOXES(boxes);
        QCOMPARE(v.C().LastOutcome(), TVisitCompletion::TOutcome::Ended);
        QCOMPARE(ended.count(), 1);
        // The order of the sequence is fixed here: key checks, order, encounter, clinic erase,
        // patient record, entry, and the lock released last. What can be refused or cancelled
        // early comes before the entry is written.
        QCOMPARE(v.Names(),
                 (QStringList{"QWWU HASKEY", "QWWU HASKEY", "QWWU HASKEY", "PLOV ORDER", "PLOVX QEVSET",
                              "PLOV1 TERASE", "PLOV1 ADDTOP", "PLOV1 COMPTEST", "PLOV1 UNLOCK"}));
        // No draw time is shown, so the date goes out bare; with a time it would read like
        // 3240328@17:30, as in orderInUsersName.
        QCOMPARE(TVisit::Literals(v.Requests(rpc::Order).value(0)),
                 (QStringList{"100", "12345", "CLINIC", "INR1", "3240328"}));
        QCOMPARE(TVisit::Literals(v.Requests(rpc::TErase).value(0)), (QStringList{"100", "9"}));
        // The items are the patient, the entry line, the save mode, the clinic piece with any
        // outside HCT, an empty item, the number of comment lines and the lines themselves, then
        // the number of letter lines and those. The counts let the reader find where each block
        // ends, so they must match the lines. The callback date, 03/29, is the day after the 03/28
        // draw.
        QCOMPARE(v.Filed(),
                 (QStringList{"100",
                              "3240314^^2.4^KXMC^5^37.5^5|7.5|5|5|5|5|5^Eat greens^3240314.1000^12345^Atrial "
                              "fibrillation^2-3^0",
                              "SAVE", "35^EAST^^", "", "5", "Stable", "No bleeding", "COMPLEX PATIENT",
                              "Next draw: 03/28/24", "Callback: 03/29/2024 -AB", "1", "Dear Ms. One,"}));
        // The screen shows what was filed.
        QCOMPARE(v.Src.Memo.size(), 5);
        QCOMPARE(v.S.VisitTypeCode, QStringLiteral("SO"));
        QCOMPARE(v.S.FiledIndication, QStringLiteral("Atrial fibrillation"));
        // The ordering path leaves mode 2 behind, while cosignerForNote expects 1 after the dialog
        // was used for a note.
        QCOMPARE(v.S.CosignMode, 2);
    }

    // Each stop shows its box, files nothing and leaves the visit as it was.
    void stops_data() {
        // One row per reason to stop. The setup word picks the value that stops() spoils, captions
        // and answers run side by side, and textPart is matched against the last box.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("textPart");
        // An INR is present, so the no-show question is not asked and the date warning comes
        // alone; missedAppointment covers the case without an INR.
        QTest::newRow("past date, INR shown")
            << "past" << QStringList{"Invalid Date"} << QStringList{"ok"}
            << "The next lab draw date of 3/13/2024 is NOT a future date.\r\n"
               "Please adjust it to complete the update.";
        // The date is neither past nor future but still today's, so the user may keep it.
        // Answering No is what stops the visit.
        QTest::newRow("draw date unchanged")
            << "unchanged" << QStringList{"Draw Date Not Changed"} << QStringList{"no"}
            << "The next lab draw date of 3/14/2024 has not been changed.\r\nIf it is incorrect, click NO "
               "and "
               "change the date\r\nbefore completing the visit.";
        QTest::newRow("no comments")
            << "nocomments" << QStringList{"No Comments Listed"} << QStringList{"no"}
            << "There are no comments listed.  Do you want to file remaining flowsheet data?";
        QTest::newRow("no clinic") << "noclinic" << QStringList{"No Clinic Selected"} << QStringList{"ok"}
                                   << "Must indicate the Clinic which is following this patient.";
        QTest::newRow("no diagnosis")
            << "nodiagnosis" << QStringList{"Incomplete Encounter Information"} << QStringList{"ok"}
            << "Please choose a valid ICD-9-CM indication before proceeding";
        QTest::newRow("no ICD-10 diagnosis")
            << "nodiagnosis10" << QStringList{"Incomplete Encounter Information"} << QStringList{"ok"}
            << "Please choose a valid ICD-10-CM indication before proceeding";
        QTest::newRow("no visit type") << "novisittype" << QStringList{"Incomplete Encounter Information"}
                                       << QStringList{"ok"} << "Please complete QEV Data before proceeding";
        // The spoiled dose is at index 2 and the box names Tuesday, so the seven doses run from
        // Sunday at 0.
        QTest::newRow("dose not a number")
            << "dosetext" << QStringList{"Invalid Dosing Schedule"} << QStringList{"ok"} << "Tuesday";
        // The doses still add up to 35 while the total says 40.
        QTest::newRow("total disagrees")
            << "dosetotal" << QStringList{"Invalid Dosing Schedule"} << QStringList{"ok"} << "does not agree";
        QTest::newRow("INR not a number")
            << "inrtext" << QStringList{"Invalid INR"} << QStringList{"ok"} << "2..4";
        QTest::newRow("historical entry undone") << "historical" << QStringList{"Historical Entry Incomplete"}
                                                 << QStringList{"ok"} << "historical";
    }
    void stops() {
        QFETCH(QString, setup);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, answers);
        QFETCH(QString, textPart);
        TVisit v;
        TFakeSources& src = v.Src;
        if (setup == "past")
            src.NextDraw = kToday.addDays(-1);
        else if (setup == "unchanged")
            src.NextDraw = kToday;
        else if (setup == "nocomments")
            src.Memo.clear();
        else if (setup == "noclinic")
            src.Clinic.clear();
        else if (setup.startsWith("nodiagnosis")) {
            src.Diagnosis.clear();
            // The diagnosis is missing in both rows; this flag just changes which code set the
            // message names.
            src.Icd10 = setup.endsWith("10");
        } else if (setup == "novisittype")
            src.Choice = TVisitTypeChoice();
        else if (setup == "dosetext")
            src.Dose.DailyMg[2] = QStringLiteral(".");
        else if (setup == "dosetotal")
            src.Dose.TotalMg = QStringLiteral("40");
        else if (setup == "inrtext")
            src.Inr.Value = QStringLiteral("2..4");
        else if (setup == "historical")
            v.S.HistoricalEntry = 1; // its outside result was cancelled afterwards
        // A visit on its scheduled day would work out to 0, so starting from 1 shows whether a
        // stopped attempt left a recalculated code behind.
        v.S.DrawTimingCode = 1;
        // With an order ticked, a stop that came too late would show up as a key check or order
        // message below.
        v.Panel->ckbINROrder->setChecked(true);
        TMessageBoxScript boxes;
        // The expected text goes with the last box, since that is the one that ends the attempt;
        // earlier boxes are matched by caption alone.
        for (int i = 0; i < captions.size(); ++i)
            boxes.Expect(captions[i], answers[i] == "no" ? mb::IDNO : mb::IDOK,
                         i == captions.size() - 1 ? textPart : QString());
        v.Panel->btnComp->click();
        VERIFY_BOXES(boxes);
        QCOMPARE(v.C().LastOutcome(), TVisitCompletion::TOutcome::Stopped);
        // Nothing may have gone out, not even a key check: these checks come before the first
        // server call.
        QVERIFY(v.Names().isEmpty());
        QCOMPARE(src.Records + src.Encounters, 0);
        QCOMPARE(v.S.DrawTimingCode, 1);
        // The lines added for filing must not remain in the comments after a stop, or the next
        // attempt would add them twice.
        QCOMPARE(src.Memo, setup == "nocomments" ? QStringList() : QStringList{"Stable"});
        QCOMPARE(src.ClinicShown, setup == "noclinic" ? 1 : 0);
        QCOMPARE(src.IndicationFocused, setup.startsWith("nodiagnosis") ? 1 : 0);
    }

    // Draw date yesterday, no INR: the no-show question, then the date warning; once the
    // date is fixed the entry files the missed appointment on the cleared INR's day.
    void missedAppointment() {
        TVisit v;
        v.Src.NextDraw = kToday.addDays(-1);
        // An empty entry INR together with a past draw date is what brings up the no-show
        // question.
        v.Src.Inr = TEntryInr();
        // The INR the user has cleared. Its date, 02/28/2024, becomes the date of the filed entry,
        // 3240228, while the value 2.9 is not filed.
        v.S.ClearedInrValue = QStringLiteral("2.9");
        v.S.ClearedInrDate = QStringLiteral("02/28/2024");
        {
            // The block ends this script before the next one is set up for the second attempt.
            TMessageBoxScript boxes;
            boxes.Expect("Possible No Show", mb::IDYES, "Record as missed appointment?");
            boxes.Expect("Invalid Date");
            v.C().btnCompClick();
            VERIFY_BOXES(boxes);
        }
        // The answer Yes sets code 3, and it survives the stop that follows. The second attempt
        // files it without asking again, because the draw date then lies in the future and no box
        // is expected.
        QCOMPARE(v.S.DrawTimingCode, 3);
        QVERIFY(!v.Src.InrTabStop);
        QVERIFY(v.Names().isEmpty());
        v.Src.NextDraw = kToday.addDays(14);
        TMessageBoxScript boxes;
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        const QStringList filed = v.Filed();
        // The third piece, the INR, is empty and the last piece is the missed appointment code 3.
        // The other pieces are those of an ordinary visit.
        QCOMPARE(filed.value(1),
                 QStringLiteral("3240228^^^KXMC^5^35^5|5|5|5|5|5|5^Eat greens^3240314.1000^12345^Atrial "
                                "fibrillation^2-3^3"));
        // Item 5 is the line count and item 6 the typed "Stable", so item 7 is the added line. It
        // takes the form "Missed Appt; return:" here instead of "Next draw:".
        QCOMPARE(filed.value(7), QStringLiteral("Missed Appt; return: 03/28/24 -AB"));
        // The header carries the visit's date, the state the entry's.
        QCOMPARE(v.Src.Inr.Date, kToday);
        QVERIFY(v.Src.Inr.Value.isEmpty());
        // The state takes over the entry's date, 28 February, although the visit took place on 14
        // March.
        QCOMPARE(v.S.VisitDate, QStringLiteral("02/28/24"));
    }

    void drawTiming_data() {
        QTest::addColumn<int>("daysAfterSchedule");
        QTest::addColumn<QString>("code");
        QTest::newRow("on the day") << 0 << "0";
        QTest::newRow("one day later") << 1 << "1";
        QTest::newRow("three days later") << 3 << "2";
    }
    void drawTiming() {
        QFETCH(int, daysAfterSchedule);
        QFETCH(QString, code);
        TVisit v;
        // The visit stays on 14 March and the schedule moves back instead: three days late means a
        // draw scheduled for 11 March, which files code 2.
        v.S.NextDrawDate = DateSerial(kToday.addDays(-daysAfterSchedule));
        TMessageBoxScript boxes;
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        // Counting from 0, piece 12 is the last of the entry line and holds the timing code.
        QCOMPARE(v.Filed().value(1).section('^', 12), code);
    }

    // What the outside lab page holds reaches the filing only as an accepted result.
    void labValuesFiled_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("item3");
        // An accepted outside INR replaces KXMC with the lab's name, phone and fax joined by bars.
        // The HCT travels separately in item 3, with its own date and lab name.
        QTest::newRow("outside INR and HCT") << "accepted"
                                             << "City Lab|555-0100|555-0199"
                                             << "35^EAST^^35.5|3240313|City Lab";
        // INR, HCT, phone and fax are still on the page in this row, so leaving them out has to
        // come from the Accepted flag.
        QTest::newRow("cancelled") << "cancelled"
                                   << "KXMC"
                                   << "35^EAST^^";
        // With no outside INR the entry keeps KXMC as its location, although the HCT from the same
        // page is still filed.
        QTest::newRow("HCT only") << "hct"
                                  << "KXMC"
                                  << "35^EAST^^35.5|3240313|City Lab";
    }
    void labValuesFiled() {
        QFETCH(QString, state);
        QFETCH(QString, location);
        QFETCH(QString, item3);
        TVisit v;
        TOutsideLabValues& o = v.Src.Outside;
        o.Accepted = state != "cancelled";
        // Drawn the day before the visit, hence 3240313 beside the HCT.
        o.Drawn = kToday.addDays(-1);
        o.Inr = state == "hct" ? QString() : QStringLiteral("2.6");
        o.Location = QStringLiteral("City Lab");
        o.Phone = QStringLiteral("555-0100");
        o.Fax = QStringLiteral("555-0199");
        o.Hct = QStringLiteral("35.5");
        // The entry then shows the very INR and date accepted on the lab page, as it would after
        // the user takes them over.
        if (state == "accepted")
            v.Src.Inr = {o.Inr, o.Drawn};
        if (state == "cancelled")
            o.Location.clear();
        TMessageBoxScript boxes;
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        const QStringList filed = v.Filed();
        // Counting from 0, piece 3 of the entry is the place the INR was drawn.
        QCOMPARE(filed.value(1).section('^', 3, 3), location);
        QCOMPARE(filed.value(3), item3);
    }

    // A historical entry files the past outside INR on its own date.
    void historicalEntry() {
        TVisit v;
        // The flag alone stops the visit, as the historical row of stops shows; the accepted
        // outside result below is what lets it through.
        v.S.HistoricalEntry = 1;
        // No encounter is wanted for a past result, which is why no QEVSET request may appear
        // further down.
        v.Src.Choice.None = true;
        TOutsideLabValues& o = v.Src.Outside;
        o.Accepted = true;
        o.Inr = QStringLiteral("3.1");
        o.Drawn = QDate(2024, 3, 1);
        o.Location = QStringLiteral("City Lab");
        TMessageBoxScript boxes;
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        // The entry carries the lab's date, 1 March, instead of the visit's. Phone and fax were
        // left empty, but their bars stay, giving "City Lab||".
        QVERIFY(v.Filed().value(1).startsWith(QStringLiteral("3240301^^3.1^City Lab||^")));
        QVERIFY(v.Requests(rpc::QevSet).isEmpty());
        // The entry INR of 2.4 set by default has been replaced with the outside one.
        QCOMPARE(v.Src.Inr.Value, QStringLiteral("3.1"));
    }

    // Temporary save: the draw date comes back to today, nothing is ordered or
    // encountered, the comment says the entry is in progress.
    void temporarySave() {
        TVisit v;
        // Ticked on purpose: the message names below must show neither a key check nor an order.
        v.Panel->ckbINROrder->setChecked(true);
        // With the total not to be recorded, "---" is filed in its place and shown in the weekly
        // total as well.
        v.Src.Dose.RecordTotal = false;
        TMessageBoxScript boxes;
        boxes.Expect("Next Appointment Date", mb::IDOK,
                     "Next appointment date is set to TODAY on a temporary save.");
        QSignalSpy ended(&v.C(), &TVisitCompletion::ProgramEndRequested);
        v.Panel->btnTempSave->click();
        VERIFY_BOXES(boxes);
        QCOMPARE(ended.count(), 1);
        // It was 28 March before the save; the box tells the user of the change, and the
        // unchanged-date question does not follow.
        QCOMPARE(v.Src.NextDraw, kToday);
        QVERIFY(v.Src.Choice.None);
        // Compared with a completion, the orders, the encounter and the clinic erase are missing,
        // but the lock is still released.
        QCOMPARE(v.Names(), (QStringList{"PLOV1 ADDTOP", "PLOV1 COMPTEST", "PLOV1 UNLOCK"}));
        const QStringList filed = v.Filed();
        QCOMPARE(filed.value(1).section('^', 5, 5), QStringLiteral("---"));
        QCOMPARE(filed.value(2), QStringLiteral("TEMPSAVE"));
        // Item 5 counts two lines: the typed one and the progress line, which carries the user's
        // initials in lower case.
        QCOMPARE(filed.mid(5, 3), (QStringList{"2", "Stable", "ENTRY IN PROGRESS - ab"}));
        QCOMPARE(v.Src.Dose.TotalMg, QStringLiteral("---"));
    }

    // A temporary save that stops leaves a later "Complete visit" a completion.
    void temporarySaveStopped() {
        TVisit v;
        v.Src.Memo.clear();
        {
            TMessageBoxScript boxes;
            // The date box comes first and the comment question second. Answering No to that one
            // stops the save after its preparations have begun.
            boxes.Expect("Next Appointment Date").Expect("No Comments Listed", mb::IDNO);
            v.C().btnTempSaveClick();
            VERIFY_BOXES(boxes);
        }
        // Both values were changed for the temporary save and must be back, or the completion
        // below would be filed as TEMPSAVE or without an encounter.
        QCOMPARE(v.S.SaveMode, QStringLiteral("SAVE"));
        QVERIFY(!v.Src.Choice.None);
        // The stopped save may have left the draw date at today, which would bring up the "Draw
        // Date Not Changed" question in the completion.
        v.Src.NextDraw = kToday.addDays(14);
        TMessageBoxScript boxes;
        // Yes files the visit without any typed comments, so the attempt goes on.
        boxes.Expect("No Comments Listed", mb::IDYES);
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        QCOMPARE(v.Filed().value(2), QStringLiteral("SAVE"));
    }

    // A filing the server refuses keeps the visit open as entered; trying again files
    // the entry without ordering or encountering twice.
    void failedFilingKeepsVisit_data() {
        QTest::addColumn<bool>("serverError");
        QTest::newRow("server error") << true;
        QTest::newRow("refused") << false;
    }
    void failedFilingKeepsVisit() {
        QFETCH(bool, serverError);
        TVisit v;
        v.Panel->ckbINROrder->setChecked(true);
        // A filing that works would turn the shown total into "---", so the 35 expected after the
        // failure shows that the screen was left alone.
        v.Src.Dose.RecordTotal = false;
        // The two ways a filing can fail: the call itself raises an error, or it returns normally
        // with 0 and a reason after the caret. Both must lead to the same box, with the reason in
        // it.
        if (serverError)
            v.Env.Fail(rpc::CompTest, "The INR date is not a date.");
        else
            v.Env.Reply(rpc::CompTest, {QStringLiteral("0^The record is in use by another user.")});
        QSignalSpy ended(&v.C(), &TVisitCompletion::ProgramEndRequested);
        {
            TMessageBoxScript boxes;
            boxes.Expect("Visit Not Filed", mb::IDOK,
                         serverError ? "The INR date is not a date."
                                     : "The record is in use by another user.");
            v.C().btnCompClick();
            VERIFY_BOXES(boxes);
        }
        QCOMPARE(v.C().LastOutcome(), TVisitCompletion::TOutcome::Failed);
        QCOMPARE(ended.count(), 0);
        // The lock stays held, since the visit is still open and will be tried again.
        QVERIFY(v.Requests(rpc::Unlock).isEmpty());
        // The line added for the failed filing, "Next draw: 03/28/24", must not show in the
        // comments.
        QCOMPARE(v.Src.Memo, QStringList{"Stable"});
        QCOMPARE(v.Src.Dose.TotalMg, QStringLiteral("35"));
        QCOMPARE(v.S.VisitDate, QStringLiteral("03/14/24"));
        // What the refused attempt sent. The retry has to send exactly the same, which fails if
        // comment lines or other changes from the first attempt remain.
        const QStringList first = v.Filed();

        v.Env.Reply(rpc::CompTest, {QStringLiteral("1")});
        TMessageBoxScript boxes;
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(v.Filed(), first);
        // The order and the encounter went through in the first attempt, so the second must skip
        // them; just the entry is sent twice.
        QCOMPARE(v.Requests(rpc::Order).size(), 1);
        QCOMPARE(v.Requests(rpc::QevSet).size(), 1);
        QCOMPARE(v.Requests(rpc::CompTest).size(), 2);
    }

    // A filing before the entry that fails stops the sequence before the entry.
    void failedRecordFilingStops() {
        TVisit v;
        // FilePatientRecord has no result to return, so the completion must learn of this error
        // some other way and then hold back the entry.
        v.Env.Fail(rpc::AddTop, "The record is locked.");
        TMessageBoxScript boxes;
        boxes.Expect("Visit Not Filed", mb::IDOK, "The patient record was not filed");
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        QVERIFY(v.Requests(rpc::CompTest).isEmpty());
        QCOMPARE(v.C().LastOutcome(), TVisitCompletion::TOutcome::Failed);
    }

    // A new patient is enrolled first; without enrolment nothing more is filed.
    void newPatientEnrolled() {
        TVisit v;
        // Turns the enrolment request on; in the visits of known patients it does not appear.
        v.S.NewPatient = 1;
        v.Env.Fail(rpc::PtEnter, "No clinic for the patient.");
        {
            TMessageBoxScript boxes;
            boxes.Expect("Visit Not Filed", mb::IDOK, "No clinic for the patient.");
            v.C().btnCompClick();
            VERIFY_BOXES(boxes);
        }
        // The failed enrolment ends the attempt before the patient record and the entry.
        QVERIFY(v.Requests(rpc::AddTop).isEmpty());
        v.Env.Reply(rpc::PtEnter, {QStringLiteral("1")});
        TMessageBoxScript boxes;
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        // A new patient holds no lock and files no clinic erase.
        QCOMPARE(v.Names().mid(v.Names().lastIndexOf("PLOV1 PTENTER")),
                 (QStringList{"PLOV1 PTENTER", "PLOV1 ADDTOP", "PLOV1 COMPTEST"}));
        QCOMPARE(TVisit::Literals(v.Requests(rpc::PtEnter).last()), QStringList{"100"});
    }

    void encounterCancelledAfterOrders() {
        TVisit v;
        // With just the CBC ticked, the first order request must carry the CBC item.
        v.Panel->ckbCBC->setChecked(true);
        v.Src.EncounterOk = false;
        TMessageBoxScript boxes;
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        // The user's own choice, so the outcome is Stopped and no box appears, unlike a refused
        // filing, which gives Failed.
        QCOMPARE(v.C().LastOutcome(), TVisitCompletion::TOutcome::Stopped);
        // The order had already gone out when the encounter was cancelled, and it is not taken
        // back.
        QCOMPARE(TVisit::Literals(v.Requests(rpc::Order).value(0)).value(3), QStringLiteral("CBC1"));
        QVERIFY(v.Requests(rpc::AddTop).isEmpty());
    }

    void clinicEraseRefused() {
        TVisit v;
        // The text after the caret becomes the first line of the box. Unlike a refused entry, this
        // does not hold the visit up: the outcome below is still Ended.
        v.Env.Reply(rpc::TErase, {QStringLiteral("0^No clinic parameter for EAST")});
        TMessageBoxScript boxes;
        boxes.Expect("Clinic Parameter Undefined", mb::IDOK,
                     "No clinic parameter for EAST\r\nPlease notify your CAC.");
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        QCOMPARE(v.C().LastOutcome(), TVisitCompletion::TOutcome::Ended);
    }

    // Orders: in the user's own name with QWELSE and PROVIDER; at the picked time;
    // a refusal is shown and the visit goes on.
    void orderInUsersName() {
        TVisit v;
        v.Panel->ckbINROrder->setChecked(true);
        v.Panel->ckbCBC->setChecked(true);
        // With the draw time shown, 17:30 is added to the order date as 3240328@17:30.
        v.Src.TimeShown = true;
        v.Src.Time = QTime(17, 30);
        // Starts from an empty choice so that the office tick is gone and the phone visit, with
        // its location PHONE, is the one in force.
        v.Src.Choice = TVisitTypeChoice();
        v.Src.Choice.PhoneS = true;
        // Queued replies are used up in the order the requests arrive, ahead of the standing ones:
        // three key checks, then the INR order, then the CBC order. A change in the order of those
        // calls would give the answers to the wrong requests.
        v.Env.Server.Enqueue(TScriptedReply::Text("0")); // QWES
        v.Env.Server.Enqueue(TScriptedReply::Text("1")); // QWELSE
        v.Env.Server.Enqueue(TScriptedReply::Text("1")); // PROVIDER
        v.Env.Server.Enqueue(TScriptedReply::Text("1"));
        v.Env.Server.Enqueue(TScriptedReply::Text("0^CBC is not orderable here"));
        TMessageBoxScript boxes;
        boxes.Expect("Order Failed!", mb::IDOK, "CBC is not orderable here");
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        // The box offers Cancel as well as OK, which the scripted answer alone would not reveal.
        QCOMPARE(boxes.Shown().value(0).Flags, int(mb::OKCancel | mb::IconError));
        const QList<TRpcRequest> keys = v.Requests(rpc::HasKey);
        QCOMPARE(keys.size(), 3);
        // The three one-item lists are joined, so the comparison covers both the names of the keys
        // and the order they are asked in.
        QCOMPARE(TVisit::Literals(keys[0]) + TVisit::Literals(keys[1]) + TVisit::Literals(keys[2]),
                 (QStringList{"QWES", "QWELSE", "PROVIDER"}));
        const QList<TRpcRequest> orders = v.Requests(rpc::Order);
        // Both orders are sent, and the refusal of the CBC does not undo the INR order before it.
        QCOMPARE(orders.size(), 2);
        QCOMPARE(TVisit::Literals(orders[0]),
                 (QStringList{"100", "12345", "PHONE", "INR1", "3240328@17:30"}));
        QCOMPARE(TVisit::Literals(orders[1]).value(3), QStringLiteral("CBC1"));
        QCOMPARE(v.C().LastOutcome(), TVisitCompletion::TOutcome::Ended);
    }

    // Without QWELSE the provider dialog, worded for orders, names the ordering provider;
    // Cancel Order places nothing and the visit is filed all the same.
    void orderThroughProviderDialog_data() {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("defaultProvider");
        QTest::newRow("chosen") << true << "777^DOCTOR,BEN";
        QTest::newRow("cancelled") << false << "777^DOCTOR,BEN";
        QTest::newRow("no default provider") << true << "";
    }
    void orderThroughProviderDialog() {
        QFETCH(bool, choose);
        QFETCH(QString, defaultProvider);
        TVisit v;
        v.Panel->ckbINROrder->setChecked(true);
        v.Panel->ckbCBC->setChecked(true);
        // Overrides the default 1 for each key, so the user may not order in their own name and
        // the dialog has to open.
        v.Env.Reply(rpc::HasKey, {QStringLiteral("0")});
        v.Env.Reply(rpc::GetDefaultCosigner, {defaultProvider});
        v.Env.Reply(rpc::GetCosigners, {"777^DOCTOR,BEN^Cardiology", "778^DOCTOR,CARL^Pharmacy"});
        QString caption, cancelText, top;
        // Set up before the click because btnCompClick does not return until the modal dialog is
        // closed; the steps below run while it waits. The captured locals live in this slot and so
        // outlast the dialog.
        TDialogDriver::OnNextModal([&](QWidget* d) {
            caption = d->windowTitle();
            cancelText = qobject_cast<QPushButton*>(TDialogDriver::Child(d, "butXCoSign"))->text();
            top = qobject_cast<QLabel*>(TDialogDriver::Child(d, "pnlTop"))->text();
            if (!choose) {
                TDialogDriver::Click(d, "butXCoSign");
                return;
            }
            auto* list = qobject_cast<TQWListBox*>(TDialogDriver::Child(d, "lbCoSign"));
            if (list->count() == 0) // nothing offered: the user looks the provider up
                TDialogDriver::SetText(d, "edtCoSign", "DOCTOR");
            // Setting the row from code raises no click in Qt, so the signal is emitted by hand
            // for the dialog to take over the name.
            list->SetItemIndex(0);
            emit list->itemClicked(list->item(0));
            TDialogDriver::Click(d, "butCoSign");
        });
        TMessageBoxScript boxes;
        v.C().btnCompClick();
        // Comes before the text checks: if no dialog had appeared the captured strings would be
        // empty and their failures misleading.
        QVERIFY(!TDialogDriver::Missed());
        VERIFY_BOXES(boxes);
        QCOMPARE(caption, QStringLiteral("Choose a Provider for the Order(s)."));
        QCOMPARE(cancelText, QStringLiteral("&Cancel Order"));
        QCOMPARE(top, QStringLiteral("You must choose a Provider before placing order(s)."));
        const QList<TRpcRequest> orders = v.Requests(rpc::Order);
        if (choose) {
            // The dialog was answered once, and its choice serves both orders.
            QCOMPARE(orders.size(), 2);
            // The second value is the chosen provider, 777, where orderInUsersName sends the
            // user's own 12345.
            QCOMPARE(TVisit::Literals(orders[0]), (QStringList{"100", "777", "CLINIC", "INR1", "3240328"}));
            QCOMPARE(TVisit::Literals(orders[1]).value(1), QStringLiteral("777"));
            QCOMPARE(v.S.ChosenCosignerId, QStringLiteral("777"));
        } else {
            QVERIFY(orders.isEmpty());
            QVERIFY(v.S.ChosenCosignerId.isEmpty());
        }
        QCOMPARE(v.C().LastOutcome(), TVisitCompletion::TOutcome::Ended);
    }

    // Mode 1: the dialog worded for notes, names asked from two letters short of the
    // typed text, Enter takes the first line, the cosigner filed with the note.
    void cosignerForNote() {
        TVisit v;
        v.S.CurrentNoteTitle = v.S.ClinicParameters.InterimNoteTitle;
        v.Env.Reply(rpc::CreateRecord, {QStringLiteral("5001")});
        // Answering 1 makes the new note need a cosigner, which opens the dialog from within
        // CreateNote.
        v.Env.Reply(rpc::RequiresCosignature, {QStringLiteral("1")});
        v.Env.Reply(rpc::GetDefaultCosigner, {QStringLiteral("777^DOCTOR,BEN")});
        v.Env.Reply(rpc::GetCosigners, {"777^DOCTOR,BEN^Cardiology", "779^SMITH,ANN^Medicine"});
        v.Env.Reply(rpc::UpdateRecord, {QStringLiteral("5001")});
        QString caption, cancelText, top;
        TMessageBoxScript boxes;
        boxes.Expect("Select Cosigner", mb::IDOK, "No cosigner is selected.");
        TDialogDriver::OnNextModal([&](QWidget* d) {
            caption = d->windowTitle();
            cancelText = qobject_cast<QPushButton*>(TDialogDriver::Child(d, "butXCoSign"))->text();
            top = qobject_cast<QLabel*>(TDialogDriver::Child(d, "pnlTop"))->text();
            // An unchecked cast: it holds as long as the next modal dialog is the cosigner one. It
            // gives access to the edit field and its handlers, which are called directly here.
            auto* dlg = static_cast<TfrmCosign*>(d);
            dlg->edtCoSign->clear();
            dlg->butCoSignClick(); // nothing named: the dialog stays
            // Inside the lambda a failing check returns from the lambda alone, not from the test
            // slot.
            QVERIFY(dlg->isVisible());
            // Each setText counts as one more keystroke and causes one more request for names,
            // which the list of requests further down checks one by one.
            for (const char* typed : {"S", "SM", "SMI", "SMIT", "SMITH"})
                dlg->edtCoSign->setText(QLatin1String(typed));
            // From here the server offers a single name, so the first line is SMITH,ANN instead of
            // DOCTOR,BEN.
            v.Env.Reply(rpc::GetCosigners, {"779^SMITH,ANN^Medicine"});
            dlg->edtCoSign->setText("SMITHE");
            dlg->edtCoSignKeyPress(); // Enter takes the first line
            QCOMPARE(dlg->edtCoSign->text(), QStringLiteral("SMITH,ANN"));
            QVERIFY(dlg->butCoSign->isEnabled());
            // The first Enter filled in the name and enabled OK. The second closes the dialog,
            // which lets CreateNote go on.
            dlg->edtCoSignKeyPress(); // and again presses OK
        });
        v.Notes->CreateNote({"Line one", "Line\ttwo"});
        QVERIFY(!TDialogDriver::Missed());
        VERIFY_BOXES(boxes);
        QCOMPARE(caption, QStringLiteral("Choose a Co-signer:"));
        QCOMPARE(cancelText, QStringLiteral("&Cancel Note"));
        QCOMPARE(top, QStringLiteral("You must choose a co-signer before signing this document."));
        QCOMPARE(v.S.ProgressNoteId, QStringLiteral("5001"));
        QCOMPARE(v.S.CosignMode, 1);
        const QList<TRpcRequest> create = v.Requests(rpc::CreateRecord);
        QCOMPARE(create.size(), 1);
        // The tab in the second line is filed as spaces, four of them here. Note lines are
        // numbered from 1 in the subscript.
        QCOMPARE(TVisit::Item(create[0].Params.value(5), "\"TEXT\",2,0"), QStringLiteral("Line    two"));
        // SetEClinic ran before: the office visit's location and class.
        QCOMPARE(create[0].Params.value(6).Value, QStringLiteral("CLINIC;3240314.1000;A"));
        // Eight requests in all: one for the default name, one for clearing the field, and six for
        // S to SMITHE. Texts of up to two letters leave nothing once shortened and ask with an
        // empty string; SMI asks with S, and SMITHE with SMIT.
        QStringList asked;
        for (const TRpcRequest& r : v.Requests(rpc::GetCosigners))
            asked << r.Params.value(0).Value;
        // The default's name first, then two letters short of each text typed.
        QCOMPARE(asked, (QStringList{"DOCTOR,BEN", "", "", "", "S", "SM", "SMI", "SMIT"}));
        const QList<TRpcRequest> update = v.Requests(rpc::UpdateRecord);
        QCOMPARE(update.size(), 1);
        // The user's id goes into field 1202 and the chosen cosigner's into 1208. The id 779 comes
        // from the picked line, not from the default 777.
        QCOMPARE(TVisit::Item(update[0].Params.value(1), "(1202)"), QStringLiteral("12345"));
        QCOMPARE(TVisit::Item(update[0].Params.value(1), "(1208)"), QStringLiteral("779"));
    }

    // Cancel Note deletes the note; the completion then signs nothing.
    void cancelNoteDeletes() {
        TVisit v;
        v.S.CurrentNoteTitle = v.S.ClinicParameters.InterimNoteTitle;
        v.Env.Reply(rpc::CreateRecord, {QStringLiteral("5001")});
        v.Env.Reply(rpc::RequiresCosignature, {QStringLiteral("1")});
        v.Env.Reply(rpc::GetDefaultCosigner, {QStringLiteral("777^DOCTOR,BEN")});
        // For deleting a record, as for signing one, 0 is the reply that means success, unlike the
        // 1 of most filings.
        v.Env.Reply(rpc::DeleteRecord, {QStringLiteral("0")});
        TDialogDriver::OnNextModal([](QWidget* d) { TDialogDriver::Click(d, "butXCoSign"); });
        // Lives through both the note and the completion, so neither may show a box.
        TMessageBoxScript boxes;
        v.Notes->CreateNote({"Line one"});
        QVERIFY(!TDialogDriver::Missed());
        // An empty note id is how the later steps know there is nothing to sign or to ask about at
        // close.
        QVERIFY(v.S.ProgressNoteId.isEmpty());
        QCOMPARE(TVisit::Literals(v.Requests(rpc::DeleteRecord).value(0)), QStringList{"5001"});
        v.C().btnCompClick();
        VERIFY_BOXES(boxes);
        QVERIFY(v.Requests(rpc::SignRecord).isEmpty());
        QCOMPARE(v.C().LastOutcome(), TVisitCompletion::TOutcome::Ended);
    }

    // Completion signs the note with the scrambled code, which the call log never shows;
    // an intake note offers the pending consult, resolved with the same note.
    void signAndResolveConsult() {
        TVisit v;
        v.S.ProgressNoteId = QStringLiteral("5001");
        v.S.CurrentNoteTitle = v.S.ClinicParameters.IntakeNoteTitle;
        // Left empty so that the location has to be worked out again from the visit type; with no
        // encounter that gives NONCOUNT in fields 1205 and 1211.
        v.S.EncounterLocation.clear();
        v.Src.Choice = TVisitTypeChoice();
        v.Src.Choice.None = true;
        v.Signature.Code = QStringLiteral("Sig-ANNA123");
        v.Env.Reply(rpc::UpdateRecord, {QStringLiteral("5001")});
        v.Env.Reply(rpc::SignRecord, {QStringLiteral("0")});
        // The second piece, 42, is the consult's id, which comes back in the filing and completion
        // requests below.
        v.Env.Reply(rpc::Consult, {QStringLiteral("ANTICOAG^42^03/12/24^Assume warfarin")});
        v.Env.Reply(rpc::GetsEntryData, {QStringLiteral("8925^5001^1405^")});
        v.Env.Reply(rpc::Filer, {QStringLiteral("[Data]")});
        v.Env.Reply(rpc::ConComp, {QStringLiteral("1")});
        QSignalSpy ended(&v.C(), &TVisitCompletion::ProgramEndRequested);
        QSignalSpy close(v.Notes.get(), &TProgressNotes::CloseRequested);
        {
            TMessageBoxScript boxes;
            boxes.Expect(
                "Pending Consult(s)", mb::IDYES,
                "There are pending anticoagulation consults.\r\nDo you want to resolve with the same note?");
            v.C().btnCompClick();
            VERIFY_BOXES(boxes);
        }
        // The visit has been filed, but the program may not end yet: the consult panel is open and
        // the end request is held back.
        QCOMPARE(v.C().LastOutcome(), TVisitCompletion::TOutcome::AwaitingConsult);
        QCOMPARE(ended.count(), 0);
        QVERIFY(!v.Notes->pnlConsult->isHidden());
        const QList<TRpcRequest> update = v.Requests(rpc::UpdateRecord);
        QCOMPARE(TVisit::Item(update.value(0).Params.value(1), "(1205)"), QStringLiteral("NONCOUNT"));
        QCOMPARE(TVisit::Item(update.value(0).Params.value(1), "(1211)"), QStringLiteral("NONCOUNT"));
        const QList<TRpcRequest> sign = v.Requests(rpc::SignRecord);
        const QString sent = TVisit::Literals(sign.value(0)).value(1);
        QCOMPARE(TVisit::Literals(sign.value(0)).value(0), QStringLiteral("5001"));
        // The code must not travel as typed, and turning it back must give exactly the code the
        // user entered.
        QVERIFY(sent != QLatin1String("Sig-ANNA123"));
        QCOMPARE(UnobscureText(sent), QStringLiteral("Sig-ANNA123"));
        // Goes through the whole call log, looking for the typed code as well as its scrambled
        // form, since the scrambled one can be turned back just as UnobscureText does here.
        for (int i = 0; i < CallList().Count(); ++i) {
            const QString record = CallList().Record(i).join('\n');
            QVERIFY(!record.contains(QLatin1String("Sig-ANNA123")));
            QVERIFY(!record.contains(sent));
        }

        TMessageBoxScript boxes;
        boxes.Expect("Consult Complete", mb::IDOK, "Consult completed; alert sent.");
        v.Notes->btnConsult->click(); // one consult: no highlight needed
        VERIFY_BOXES(boxes);
        QVERIFY(v.Notes->pnlConsult->isHidden());
        QCOMPARE(close.count(), 1);
        QVERIFY(v.S.ProgressNoteId.isEmpty());
        // The current value of field 1405 is read before it is changed. The four entries are
        // expected in order of subscript.
        const TRpcParam gets = v.Requests(rpc::GetsEntryData).value(0).Params.value(0);
        QCOMPARE(
            gets.Mult,
            (QVector<QPair<QString, QString>>{
                {"\"FIELDS\"", "1405"}, {"\"FILE\"", "8925"}, {"\"FLAGS\"", "I"}, {"\"IENS\"", "5001"}}));
        const QList<TRpcRequest> filer = v.Requests(rpc::Filer);
        QCOMPARE(filer.value(0).Params.value(0).Value, QStringLiteral("EDIT"));
        // File, field, note id and new value, in that order: field 1405 of note 5001 now points to
        // consult 42.
        QCOMPARE(TVisit::Item(filer.value(0).Params.value(1), "(1)"),
                 QStringLiteral("8925^1405^5001^42;JXV(123,"));
        // The consult, the note that resolves it and the user who completes it.
        QCOMPARE(TVisit::Literals(v.Requests(rpc::ConComp).value(0)), (QStringList{"42", "5001", "12345"}));
    }

    // Declining the consults, or failing to complete one, never leaves a signed note to delete.
    void consultPaths_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("declined") << "declined";
        QTest::newRow("not completed") << "incomplete";
        QTest::newRow("cancelled") << "cancelled";
        QTest::newRow("two, none highlighted") << "choose";
    }
    void consultPaths() {
        QFETCH(QString, path);
        TVisit v;
        v.S.ProgressNoteId = QStringLiteral("5001");
        v.S.CurrentNoteTitle = v.S.ClinicParameters.IntakeNoteTitle;
        v.Signature.Code = QStringLiteral("Sig-ANNA123");
        v.Env.Reply(rpc::UpdateRecord, {QStringLiteral("5001")});
        v.Env.Reply(rpc::SignRecord, {QStringLiteral("0")});
        QStringList consults{QStringLiteral("ANTICOAG^42^03/12/24^Assume warfarin")};
        // A second consult takes away the obvious choice: with one, the button needs no highlight,
        // while with two the user has to pick.
        if (path == "choose")
            consults << QStringLiteral("ANTICOAG^43^03/13/24^Second");
        v.Env.Reply(rpc::Consult, consults);
        v.Env.Reply(rpc::GetsEntryData, {QStringLiteral("8925^5001^1405^")});
        v.Env.Reply(rpc::Filer, {QStringLiteral("[Data]")});
        // Applies to the completing call, so the "incomplete" path signs the note and links the
        // consult but then fails at the last step.
        v.Env.Reply(rpc::ConComp, {QStringLiteral("0")});
        QSignalSpy ended(&v.C(), &TVisitCompletion::ProgramEndRequested);
        QSignalSpy close(v.Notes.get(), &TProgressNotes::CloseRequested);
        {
            TMessageBoxScript boxes;
            boxes.Expect("Pending Consult(s)", path == "declined" ? mb::IDNO : mb::IDYES);
            v.C().btnCompClick();
            VERIFY_BOXES(boxes);
        }
        TMessageBoxScript boxes;
        if (path == "declined") {
            // With nothing left to wait for, the end is requested at once and the panel is never
            // needed.
            QCOMPARE(ended.count(), 1);
            QVERIFY(v.S.ProgressNoteId.isEmpty());
        } else if (path == "incomplete") {
            boxes.Expect("Consult Incomplete", mb::IDOK, "Unable to complete consult.");
            v.Notes->btnConsultClick();
            // The panel's work is over even though the consult was not completed, so closing goes
            // ahead.
            QCOMPARE(close.count(), 1);
        } else if (path == "cancelled") {
            v.Notes->btnCanConClick();
            QVERIFY(v.Notes->pnlConsult->isHidden());
            QCOMPARE(close.count(), 1);
        } else {
            boxes.Expect("Choose Consult", mb::IDOK, "Please highlight consult to complete");
            v.Notes->btnConsultClick();
            // Nothing was chosen, so the panel stays open for another try and no close is
            // requested.
            QVERIFY(!v.Notes->pnlConsult->isHidden());
            QCOMPARE(close.count(), 0);
            QVERIFY(v.Requests(rpc::ConComp).isEmpty());
        }
        // The close handling has no note left to offer, so nothing signed is deleted.
        v.Notes->FileNoteOnClose();
        // Checked after the close handling, so a box offering the signed note would be caught here
        // as well.
        VERIFY_BOXES(boxes);
        QVERIFY(v.Requests(rpc::DeleteRecord).isEmpty());
    }

    // At close an unsigned note is offered: No deletes it, Yes signs it.
    void closeQuestion_data() {
        QTest::addColumn<bool>("file");
        QTest::newRow("file it") << true;
        QTest::newRow("delete it") << false;
    }
    void closeQuestion() {
        QFETCH(bool, file);
        TVisit v;
        v.S.ProgressNoteId = QStringLiteral("5001");
        v.S.CurrentNoteTitle = v.S.ClinicParameters.InterimNoteTitle;
        v.Signature.Code = QStringLiteral("Sig-ANNA123");
        v.Env.Reply(rpc::UpdateRecord, {QStringLiteral("5001")});
        v.Env.Reply(rpc::SignRecord, {QStringLiteral("0")});
        v.Env.Reply(rpc::DeleteRecord, {QStringLiteral("0")});
        TMessageBoxScript boxes;
        // The answer decides between two server calls: Yes signs the note, No deletes it, and the
        // checks below allow just one of them.
        boxes.Expect("File Progress Note?", file ? mb::IDYES : mb::IDNO,
                     "You have a progress note, do you want to file it?");
        v.Notes->FileNoteOnClose();
        VERIFY_BOXES(boxes);
        QCOMPARE(v.Requests(rpc::SignRecord).size(), file ? 1 : 0);
        QCOMPARE(v.Requests(rpc::DeleteRecord).size(), file ? 0 : 1);
        // Cleared in both cases, which is what keeps the second call below from asking again.
        QVERIFY(v.S.ProgressNoteId.isEmpty());
        v.Notes->FileNoteOnClose(); // nothing more to ask
    }

    void signatureCheckScrambled() {
        TVisit v;
        v.Env.Reply(rpc::SigCheck, {QStringLiteral("1")});
        QVERIFY(v.Notes->CheckSignatureCode(QStringLiteral("Sig-ANNA123")));
        // As at signing, the code goes out scrambled, and turning it back must give the typed
        // text.
        const QString sent = TVisit::Literals(v.Requests(rpc::SigCheck).value(0)).value(0);
        QVERIFY(sent != QLatin1String("Sig-ANNA123"));
        QCOMPARE(UnobscureText(sent), QStringLiteral("Sig-ANNA123"));
        // A reply of 0 means the code does not match, so the check returns false.
        v.Env.Reply(rpc::SigCheck, {QStringLiteral("0")});
        QVERIFY(!v.Notes->CheckSignatureCode(QStringLiteral("wrong")));
    }

    // The Exit tab asks the notes area for its text only while no note exists.
    void exitTabShown() {
        TVisit v;
        QSignalSpy wanted(&v.C(), &TVisitCompletion::NoteTextWanted);
        v.C().tsExitShow();
        QCOMPARE(wanted.count(), 1);
        // The argument tells the notes area which text to supply: false for a known patient, true
        // for a new one, as the next step shows.
        QCOMPARE(wanted.at(0).at(0).toBool(), false);
        v.S.NewPatient = 1;
        v.C().tsExitShow();
        QCOMPARE(wanted.last().at(0).toBool(), true);
        // Showing the tab also works out the visit type from the choice, before anything is filed.
        QCOMPARE(v.S.VisitTypeCode, QStringLiteral("SO"));
        v.Src.Choice.None = true; // visit type "0": no intake note yet
        v.C().tsExitShow();
        // Still 2, so neither this call nor the next, where a note already exists, has asked for
        // text.
        QCOMPARE(wanted.count(), 2);
        v.S.ProgressNoteId = QStringLiteral("5001");
        v.S.NewPatient = 0;
        v.C().tsExitShow();
        QCOMPARE(wanted.count(), 2);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after the
// declaration, as done below; without it the Q_OBJECT members would not link.
TESSALINE_TEST(TestCompletionGui)
#include "tst_completion_gui.moc"
