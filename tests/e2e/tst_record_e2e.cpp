// The patient record load, the Pt Preferences filing and the reminders against
// tolvad on the demo database: what each kind of patient shows at start-up, the
// record lock taken and released, and what Save/Exit and "Exit Now?" file, seen
// through a fresh window and in the store.
#include "fClinicSettings.h"
#include "fComplications.h"
#include "fDemGoals.h"
#include "fDosing.h"
#include "fFlowsheet.h"
#include "fHeader.h"
#include "fInrChart.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fOutsideLab.h"
#include "fPageControl.h"
#include "fPrefs.h"
#include "fQWControls.h"
#include "fRecordLoad.h"
#include "mRecordDates.h"
#include "rRoutines.h"
#include "uBroker.h"
#include "uCallLayer.h"
#include "uClock.h"
#include "uControlAccess.h"
#include "uDemo.h"
#include "uFormats.h"
#include "uMessageBoxScript.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStore.h"
#include "uStoreProbe.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTestToday.h"
#include "uTolvadInProcess.h"
#include "uWireFormats.h"

#include <QChart>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Two users of our own: their verify codes are fresh and they have one division,
// so sign-on asks nothing.
const QString kFirstName = QStringLiteral("ETEST,FIRST");
const QString kFirstCodes = QStringLiteral("FRST1234;FRST1234!");
const QString kSecondName = QStringLiteral("ETEST,SECOND");
const QString kSecondCodes = QStringLiteral("SCND1234;SCND1234!");

// Demo patients by the special case they show.
const QString kLongHistory = QStringLiteral("ABBOTT,HAROLD");
const QString kTempSaved = QStringLiteral("ALVAREZ,ROSA");
const QString kDueReminder = QStringLiteral("BAKER,THOMAS");
const QString kNotEnrolled = QStringLiteral("BELL,MARGARET");
const QString kForPreferences = QStringLiteral("FISHER,HELEN");
const QString kForReminder = QStringLiteral("GARCIA,CARMEN");
const QString kForLocking = QStringLiteral("FOSTER,RICHARD");

QString MemoText(const QPlainTextEdit* m) {
    return m->toPlainText();
}
} // namespace

class TestRecordAgainstTolvad : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;
    qint64 FFirst = 0, FSecond = 0;
    QHash<QString, qint64> FPatients;

    qint64 AddTestUser(TStore& store, const QString& name, const QString& codes) {
        TUserRow row;
        row.Name = name;
        const qint64 id = AddUser(store, row, QDateTime::currentDateTime());
        SetAccessCode(store, id, codes.section(QLatin1Char(';'), 0, 0));
        SetVerifyCode(store, id, codes.section(QLatin1Char(';'), 1, 1), QDate::currentDate());
        GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
        return id;
    }

    TStoreProbe Probe() const { return TStoreProbe(FServer->DbPath()); }
    std::optional<TFiledRecord> Record(const QString& patient) const {
        return Probe().Record(FPatients.value(patient));
    }
    QStringList Memo(const QString& patient, const QString& kind) const {
        return Probe().Memo(FPatients.value(patient), kind);
    }
    qint64 LockHolder(const QString& patient) {
        const auto r = Record(patient);
        return r ? r->LockUserId : 0;
    }

    // Opens patient as the user with these codes: the patient is selected for
    // the user, the broker is set up as a silent sign-on leaves it, and the
    // window's creation runs the whole start-up with script answering the boxes.
    std::unique_ptr<TfrmVoviradudiror> Open(const QString& patient, qint64 user, const QString& codes) {
        {
            TStore store(FServer->DbPath());
            SelectPatient(store, user, FPatients.value(patient), QDateTime::currentDateTime());
        }
        ResetBroker();
        SetBrokerArguments({QStringLiteral("S=127.0.0.1"), QStringLiteral("P=%1").arg(FServer->Port())});
        CreateSharedBroker();
        SharedBroker()->SetAccessVerifyCodes(codes);
        return std::make_unique<TfrmVoviradudiror>();
    }
    std::unique_ptr<TfrmVoviradudiror> OpenAsFirst(const QString& patient) {
        return Open(patient, FFirst, kFirstCodes);
    }
    std::unique_ptr<TfrmVoviradudiror> OpenAsSecond(const QString& patient) {
        return Open(patient, FSecond, kSecondCodes);
    }

    void ResetBroker() {
        if (TRPCBroker* b = SharedBroker())
            b->SetConnected(false);
        delete SharedBroker();
        ClearProgramContext();
        ResetBrokerArguments();
    }

    // Presses Save/Exit, answering its question Yes.
    void SaveAndExit(TfrmVoviradudiror& w) {
        TMessageBoxScript script;
        script.Expect(QStringLiteral("Update Preferences & Exit"), mb::IDYES);
        w.Prefs->btnSExit->click();
        QVERIFY2(script.Verify(), qPrintable(script.Failure()));
        QVERIFY(w.ProgramEnded());
    }

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        // The demo and both clocks stand on the run's day, not on the day it runs.
        TClock::SetFixed(TestNow());
        recdate::SetNowForTests(TestNow());
        CreateDemoDatabase(FServer->DbPath(), TestToday());
        {
            TStore store(FServer->DbPath());
            FFirst = AddTestUser(store, kFirstName, kFirstCodes);
            FSecond = AddTestUser(store, kSecondName, kSecondCodes);
        }
        FPatients = Probe().PatientsByName();
        for (const QString& name : {kLongHistory, kTempSaved, kDueReminder, kNotEnrolled, kForPreferences,
                                    kForReminder, kForLocking})
            QVERIFY2(FPatients.contains(name), qPrintable(name));
        FServer->Start();
    }
    void cleanup() {
        ResetBroker();
        // A failed test leaves its window's lock behind; the next test starts free.
        for (const QString& name : {kLongHistory, kTempSaved, kDueReminder, kNotEnrolled, kForPreferences,
                                    kForReminder, kForLocking})
            Probe().ReleaseLock(FPatients.value(name));
    }
    void cleanupTestCase() {
        FServer.reset();
        TClock::SetFixed(QDateTime());
        recdate::SetNowForTests(QDateTime());
    }

    void enrolledPatientLoadsAndLocks() {
        TMessageBoxScript script;
        auto w = OpenAsFirst(kLongHistory);
        VERIFY_BOXES(script);
        QVERIFY(!w->ProgramEnded());
        QCOMPARE(w->CreateProgress(), 99);

        const TStoreProbe probe = Probe();
        const qint64 patient = FPatients.value(kLongHistory);
        const QString ssn = probe.Ssn(patient);
        QCOMPARE(w->State().PatientId, QString::number(patient));
        QCOMPARE(Ctl<QLabel>(*w, "lblPname")->text(), kLongHistory + QLatin1Char(' '));
        QCOMPARE(Ctl<QLabel>(*w, "lblSSN")->text(), ssn.left(3) + '-' + ssn.mid(3, 2) + '-' + ssn.mid(5));
        QCOMPARE(w->State().NewPatient, 0);
        QCOMPARE(w->State().Salutation, QStringLiteral("Mr. "));
        QCOMPARE(w->State().LetterName, QStringLiteral("Mr. HAROLD ABBOTT"));
        const QList<TFiledInr> inrs = probe.Inrs(patient);
        QVERIFY(!inrs.isEmpty());
        QCOMPARE(w->Header().InrValue(), inrs.first().ValueText);
        QCOMPARE(Ctl<QLabel>(*w, "lblINRval")->text(), wire::ToShown(inrs.first().ValueText));
        QCOMPARE(w->Header().InrDay(), inrs.first().Collected.date());
        QCOMPARE(Ctl<QLabel>(*w, "lblINRdt")->text(),
                 TWorkstationFormats::Instance().FormatShortDate(inrs.first().Collected.date()));

        // The flowsheet: one grid row per entry, in entry order, the rows under
        // the last one empty; showing the tab selects the last entry.
        const QList<TFiledEntry> entries = probe.Entries(patient);
        QVERIFY(entries.size() > 20); // ten years of visits
        QCOMPARE(w->State().FlowsheetLines.size(), entries.size());
        TStringGrid* grid = w->FlowsheetArea->stgAC;
        QVERIFY(grid->rowCount() >= entries.size());
        for (int e = 0; e < entries.size(); ++e) {
            QVERIFY2(grid->item(e, 0) && !grid->item(e, 0)->text().isEmpty(), qPrintable(QString::number(e)));
            QCOMPARE(grid->item(e, 1)->text(), entries.at(e).InrValue);
        }
        for (int r = int(entries.size()); r < grid->rowCount(); ++r)
            QVERIFY(!grid->item(r, 0) || grid->item(r, 0)->text().isEmpty());
        w->ShowPage(TPage::Flowsheet);
        QCOMPARE(grid->currentRow(), int(entries.size()) - 1);
        QCOMPARE(MemoText(w->FlowsheetArea->memComm), entries.last().Comments.join(QLatin1Char('\n')));
        w->ShowPage(TPage::Demographics);

        // Chart, goal, clinic and percent in goal.
        QVERIFY(w->RecordArea->chrtINR->Data().Points().size() >= inrs.size()); // every local result
        QVERIFY(!w->SeriesValues.isEmpty());
        const TFiledRecord rec = *probe.Record(patient);
        QCOMPARE(w->Header().GoalBox()->Text(), rec.InrGoal);
        QCOMPARE(w->RecordArea->chrtINR->Chart()->title(),
                 QStringLiteral("INR  (Goal: ") + rec.InrGoal + ')');
        QVERIFY(!w->Header().ClinicBox()->Text().isEmpty());
        QVERIFY(w->Header().ClinicBox()->ItemIndex() >= 0);
        QVERIFY(
            w->Header().IndicationBox()->Text().startsWith(rec.IndicationText.left(10), Qt::CaseInsensitive));
        QCOMPARE(w->ClinicSettings->edtICD9->text(), rec.IndicationCode);
        QVERIFY(w->DemGoals->lblPCgoal->text().endsWith(QLatin1Char('%')));
        QVERIFY(w->DemGoals->lbldenom->text().startsWith(QLatin1String("of ")));

        // Locked by this user until the window closes.
        QCOMPARE(rec.LockUserId, FFirst);
        TMessageBoxScript closing;
        w->close();
        VERIFY_BOXES(closing);
        QCOMPARE(LockHolder(kLongHistory), qint64(0));
    }

    // Two clinicians open the patient at the same moment: the second reads the
    // record while it is still free, and the first locks it before the second's
    // lock arrives. The second sees "Chart Unavailable", and the first keeps it.
    void lockRaceLostShowsChartUnavailable() {
        const qint64 patient = FPatients.value(kForLocking);
        const TRoutineDef original = *TRoutineTable::Instance().Find(QString::fromLatin1(rpc::Lock));
        TRoutineDef racing = original;
        const QString db = FServer->DbPath();
        const qint64 first = FFirst;
        racing.Handler = [original, db, patient, first](TCallContext& ctx) {
            TStoreProbe(db).TakeLock(patient, first);
            return original.Handler(ctx);
        };
        TRoutineTable::Instance().Register(racing);
        TMessageBoxScript script;
        script.Expect(QStringLiteral("Chart Unavailable"), mb::IDOK,
                      QStringLiteral("Chart for ") + kForLocking +
                          QStringLiteral(" not accessible; in use by ") + kFirstName + QLatin1Char('.'));
        auto w = OpenAsSecond(kForLocking);
        TRoutineTable::Instance().Register(original);
        VERIFY_BOXES(script);
        QCOMPARE(script.Shown().size(), 1);
        QVERIFY(w->ProgramEnded());
        w->show();
        QVERIFY(!w->isVisible());
        w->close();
        QCOMPARE(LockHolder(kForLocking), FFirst);
        Probe().ReleaseLock(patient);
    }

    void recordInUseEndsStartupBeforeLocking() {
        QVERIFY(Probe().TakeLock(FPatients.value(kForLocking), FFirst));
        TMessageBoxScript script;
        script.Expect(QStringLiteral("Chart Unavailable"), mb::IDOK,
                      QStringLiteral("Chart for ") + kForLocking +
                          QStringLiteral(" not accessible; in use by ") + kFirstName + QLatin1Char('.'));
        auto w = OpenAsSecond(kForLocking);
        VERIFY_BOXES(script);
        QCOMPARE(script.Shown().at(0).Flags, 16);
        QVERIFY(w->ProgramEnded());
        QVERIFY(w->CreateProgress() < 99);
        w->show();
        QVERIFY(!w->isVisible());
        // Nothing released: the window of an ended start-up does not close the record.
        w->close();
        QCOMPARE(LockHolder(kForLocking), FFirst);

        Probe().ReleaseLock(FPatients.value(kForLocking));
    }

    void newPatientAddedShowsNewPatientLayout() {
        TMessageBoxScript script;
        script.Expect(QStringLiteral("New Anticoagulation Patient"), mb::IDYES,
                      QStringLiteral("Patient ") + kNotEnrolled +
                          QStringLiteral(" is NOT in Anticoagulation database.\r\nAdd patient to file and "
                                         "continue?"));
        auto w = OpenAsFirst(kNotEnrolled);
        VERIFY_BOXES(script);
        QCOMPARE(script.Shown().at(0).Flags, 36);
        QVERIFY(!w->ProgramEnded());
        QCOMPARE(w->CreateProgress(), 99);
        QCOMPARE(w->State().NewPatient, 1);
        QCOMPARE(Ctl<TPageControl>(*w, "pcMain")->currentWidget(), w->Page(TPage::Demographics));
        QVERIFY(!w->RecordArea->pnlNewPt->isHidden());
        QVERIFY(w->RecordArea->chrtINR->isHidden());
        QVERIFY(w->DemGoals->btnRemind->isHidden());
        QVERIFY(!w->Prefs->btnSExit->isEnabled());
        QVERIFY(w->Prefs->rbStand->isChecked());
        QVERIFY(w->Prefs->rbStand->text().startsWith(QLatin1String("* ")));
        // The server's today, shown in the workstation's form.
        const QString visit =
            TWorkstationFormats::Instance().FormatShortDate(wire::ReadDate(w->State().VisitDate));
        QCOMPARE(w->Prefs->edtODate->text(), visit);
        QCOMPARE(w->Prefs->edtSDate->text(), visit);
        QVERIFY(w->ClinicSettings->lblIndication->text().startsWith(QLatin1String("* ")));
        QVERIFY(MemoText(w->Prefs->memSpInE).startsWith(QLatin1String("Home Phone:")));
        QVERIFY(MemoText(w->Prefs->memSpInE).contains(QLatin1String(";  Work Phone:")));
        QCOMPARE(w->Header().InrValue(), QStringLiteral("1.1")); // the referral's INR
        // A new patient is not locked, and its closing unlocks nothing.
        QVERIFY(!Record(kNotEnrolled) || Record(kNotEnrolled)->LockUserId == 0);
        TMessageBoxScript closing;
        w->close();
        VERIFY_BOXES(closing);
    }

    void newPatientRefusedEndsStartup() {
        TMessageBoxScript script;
        script.Expect(QStringLiteral("New Anticoagulation Patient"), mb::IDNO);
        auto w = OpenAsFirst(kNotEnrolled);
        VERIFY_BOXES(script);
        QVERIFY(w->ProgramEnded());
        QCOMPARE(w->CreateProgress(), 40);
        QVERIFY(!Record(kNotEnrolled));
    }

    void temporarilySavedVisitIsRestored() {
        TMessageBoxScript script;
        auto w = OpenAsFirst(kTempSaved);
        VERIFY_BOXES(script);
        QCOMPARE(w->CreateProgress(), 99);

        const QList<TFiledEntry> entries = Probe().Entries(FPatients.value(kTempSaved));
        QVERIFY(!entries.isEmpty());
        const TFiledEntry& last = entries.last();
        QCOMPARE(last.SaveMode, QStringLiteral("TEMPSAVE"));

        QCOMPARE(w->State().StoredSaveMode, QStringLiteral("TEMPSAVE"));
        QCOMPARE(w->State().SaveMode, QStringLiteral("SAVE")); // this visit is not saved yet
        QCOMPARE(Ctl<TPageControl>(*w, "pcMain")->currentWidget(), w->Page(TPage::EnterInformation));
        QVERIFY(!Ctl<QLabel>(*w, "lblTemp")->isHidden());
        QCOMPARE(Ctl<QLabel>(*w, "lblTemp")->text(), QStringLiteral("Incomplete Entry"));
        QVERIFY(!w->NewEntry->btnNEntry->isHidden());
        QCOMPARE(w->State().DrawTimingCode, last.DrawTiming);
        const TRestoredVisit& v = w->RecordArea->Loaded().TempVisit;
        QVERIFY(v.Restored);
        QCOMPARE(v.PatientNotice, last.PatientNotice);
        QStringList comments = last.Comments;
        if (!comments.isEmpty())
            comments.last().clear();
        QCOMPARE(v.Comments, comments);
        if (auto* notice = w->findChild<QLineEdit*>(QStringLiteral("edtPtNote")))
            QCOMPARE(notice->text(), last.PatientNotice);
        QCOMPARE(LockHolder(kTempSaved), FFirst);

        TMessageBoxScript closing;
        w->close();
        VERIFY_BOXES(closing);
        QCOMPARE(LockHolder(kTempSaved), qint64(0));
    }

    void dueReminderShowsOnceAtFirstActivation() {
        TMessageBoxScript script;
        auto w = OpenAsFirst(kDueReminder);
        VERIFY_BOXES(script); // nothing while the window is being created
        QCOMPARE(w->State().ReminderState, 2);
        QCOMPARE(w->DemGoals->btnRemind->text(), QStringLiteral("View &Reminder"));
        QCOMPARE(
            MemoText(w->DemGoals->memRemind),
            QStringLiteral("Colonoscopy planned this month:\nask for the date and plan the warfarin hold."));
        // The no-draw days "35" of the same record: Wednesday and Friday only.
        QVERIFY(w->Prefs->ckbRW->isChecked() && w->Prefs->ckbRF->isChecked());
        QVERIFY(!w->Prefs->ckbRM->isChecked() && !w->Prefs->ckbRT->isChecked() &&
                !w->Prefs->ckbRTh->isChecked());
        QCOMPARE(w->RecordArea->lblNoDraw->text(), QStringLiteral(" Wed Fri"));

        TMessageBoxScript reminder;
        reminder.Expect(QStringLiteral("Reminder"), mb::IDOK);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        VERIFY_BOXES(reminder);
        QCOMPARE(
            reminder.Shown().at(0).Text,
            QStringLiteral("Anticoagulation Reminder message for BAKER,THOMAS: \r\n Colonoscopy planned this "
                           "month: ask for the date and plan the warfarin hold."));
        QCOMPARE(reminder.Shown().at(0).Flags, 64);
        QCOMPARE(w->State().ReminderState, 1);

        TMessageBoxScript again;
        w->FormActivate();
        VERIFY_BOXES(again);

        TMessageBoxScript closing;
        w->close();
        VERIFY_BOXES(closing);
        QCOMPARE(LockHolder(kDueReminder), qint64(0));
    }

    void saveExitFilesPreferences() {
        const TFiledRecord before = *Record(kForPreferences);
        const QString instruction = QStringLiteral("Call the daughter first; patient is hard of hearing.");
        const bool complex = before.Complexity != 1;
        const bool messages = before.MessagePermission != 2;
        bool amMeds = false;
        {
            TMessageBoxScript script;
            auto w = OpenAsFirst(kForPreferences);
            VERIFY_BOXES(script);
            QCOMPARE(w->CreateProgress(), 99);
            QCOMPARE(LockHolder(kForPreferences), FFirst);
            TPrefsArea& p = *w->Prefs;
            w->ShowPage(TPage::Preferences);

            (complex ? p.rbComp : p.rbStand)->setChecked(true);
            p.ckbMsg->setChecked(messages);
            amMeds = !p.ckbAMmeds->isChecked();
            p.ckbAMmeds->setChecked(amMeds);
            p.memSpInE->appendPlainText(instruction);

            // A draw-day restriction is announced for the visit's completion.
            TMessageBoxScript restrict;
            restrict.Expect(QStringLiteral("Changes Applied on Completion"));
            p.ckbRestrict->setChecked(true);
            QVERIFY(!p.pnlRestrict->isHidden());
            p.ckbRM->setChecked(true);
            p.ckbRF->setChecked(true);
            p.btnROK->click();
            VERIFY_BOXES(restrict);
            QCOMPARE(w->State().NoDrawDays, QStringLiteral("15"));

            // The goal through "Other", the range entered the wrong way round.
            TClinicSettings& c = *w->ClinicSettings;
            w->Header().GoalBox()->SetItemIndex(3);
            emit w->Header().GoalBox()->activated(3);
            QVERIFY(!c.gbxINRset->isHidden());
            QVERIFY(Ctl<QGroupBox>(*w, "gbxContactInfo")->isHidden());
            c.edtMin->setText(QStringLiteral("3.5"));
            c.edtMax->setText(QStringLiteral("2.0"));
            c.btnNGOK->click();
            QVERIFY(c.gbxINRset->isHidden());
            QCOMPARE(w->Header().GoalBox()->Text(), QStringLiteral("2.0-3.5"));

            w->ShowPage(TPage::Demographics); // leaving Pt Preferences applies
            QCOMPARE(w->State().ComplexityLevel, complex ? 1 : 0);
            SaveAndExit(*w);
        }

        // Filed, and the filing ended the lock although the window never closed.
        const TFiledRecord after = *Record(kForPreferences);
        QCOMPARE(after.LockUserId, qint64(0));
        QCOMPARE(after.InrGoal, QStringLiteral("2.0-3.5"));
        QCOMPARE(after.Complexity, complex ? 1 : 0);
        QCOMPARE(after.MessagePermission, messages ? 2 : 1);
        QCOMPARE(after.TakesAmMeds, amMeds ? 1 : 0);
        // Save/Exit makes no flowsheet entry; the restriction waits for a completed visit.
        QCOMPARE(after.NoDrawDays, before.NoDrawDays);
        const QStringList lines = Memo(kForPreferences, QStringLiteral("INSTRUCTIONS"));
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.last(), instruction);

        // Another user opens the record at once and sees every change.
        TMessageBoxScript script;
        auto w = OpenAsSecond(kForPreferences);
        VERIFY_BOXES(script);
        QCOMPARE(w->CreateProgress(), 99);
        const TPrefsArea& p = *w->Prefs;
        QCOMPARE(w->Header().GoalBox()->Text(), QStringLiteral("2.0-3.5"));
        QCOMPARE(w->RecordArea->chrtINR->Chart()->title(), QStringLiteral("INR  (Goal: 2.0-3.5)"));
        QCOMPARE(p.rbComp->isChecked(), complex);
        QCOMPARE(p.rbStand->isChecked(), !complex);
        QCOMPARE(Ctl<QLabel>(*w, "lblComplex")->isHidden(), !complex);
        QCOMPARE(p.ckbMsg->isChecked(), messages);
        // The header's sentence is written by Apply, which the load runs only for a permission.
        if (messages)
            QCOMPARE(Ctl<QLabel>(*w, "lblMSG")->text(),
                     QStringLiteral("OK to leave anticoag information on answering machine. "));
        QCOMPARE(p.ckbAMmeds->isChecked(), amMeds);
        QVERIFY(MemoText(p.memSpInE).endsWith(instruction));
        QCOMPARE(w->State().NoDrawDays, before.NoDrawDays);
        QCOMPARE(LockHolder(kForPreferences), FSecond);
        TMessageBoxScript closing;
        w->close();
        VERIFY_BOXES(closing);
    }

    void saveExitRefusedFilesNothing() {
        const TFiledRecord before = *Record(kForPreferences);
        TMessageBoxScript script;
        auto w = OpenAsFirst(kForPreferences);
        VERIFY_BOXES(script);
        const int goal = w->Header().GoalBox()->itemText(0) == before.InrGoal ? 1 : 0;
        w->Header().GoalBox()->SetItemIndex(goal);
        emit w->Header().GoalBox()->activated(goal);
        QVERIFY(w->Header().GoalBox()->Text() != before.InrGoal);
        TMessageBoxScript question;
        question.Expect(QStringLiteral("Update Preferences & Exit"), mb::IDNO);
        w->Prefs->btnSExit->click();
        VERIFY_BOXES(question);
        QVERIFY(!w->ProgramEnded());
        QCOMPARE(Record(kForPreferences)->InrGoal, before.InrGoal);
        QCOMPARE(LockHolder(kForPreferences), FFirst);
        TMessageBoxScript closing;
        w->close();
        VERIFY_BOXES(closing);
        QCOMPARE(LockHolder(kForPreferences), qint64(0));
    }

    void reminderSetWithExitNowThenCleared() {
        const QDate today = TestToday();
        const QDate due = today.addDays(3);
        {
            TMessageBoxScript script;
            auto w = OpenAsFirst(kForReminder);
            VERIFY_BOXES(script);
            QCOMPARE(w->State().ReminderState, 0);
            TDemGoals& g = *w->DemGoals;
            QCOMPARE(g.btnRemind->text(), QStringLiteral("Set &Reminder"));
            g.btnRemind->click();
            QVERIFY(!g.pnlRemind->isHidden());
            QCOMPARE(g.dtpRemind->date(), today);

            TMessageBoxScript refused;
            refused.Expect(QStringLiteral("Reminder Text Needed"));
            refused.Expect(QStringLiteral("Future Dates Only"), mb::IDOK,
                           QStringLiteral("Reminder date must be in the future"));
            g.btnRemOK->click(); // no text yet
            g.memRemind->setPlainText(QStringLiteral("Recheck INR after the antibiotic course.\nAsk about "
                                                     "bruising."));
            g.btnRemOK->click(); // dated today
            VERIFY_BOXES(refused);
            QCOMPARE(w->State().ReminderState, 0);

            TMessageBoxScript set;
            set.Expect(QStringLiteral("Reminder Complete"), mb::IDOK, QStringLiteral("Reminder Set"));
            set.Expect(QStringLiteral("Exit Now?"), mb::IDYES,
                       QStringLiteral("Do you want to EXIT the program at this time?"));
            g.dtpRemind->setDate(due);
            g.btnRemOK->click();
            VERIFY_BOXES(set);
            QCOMPARE(g.btnRemind->text(), QStringLiteral("View &Reminder"));
            QCOMPARE(LockHolder(kForReminder), qint64(0)); // the window closed
        }
        QCOMPARE(Record(kForReminder)->ReminderDate, due);
        QCOMPARE(Memo(kForReminder, QStringLiteral("REMINDER")),
                 (QStringList{QStringLiteral("Recheck INR after the antibiotic course."),
                              QStringLiteral("Ask about bruising.")}));

        // A fresh load shows it, not yet due; clearing it and Save/Exit removes it.
        {
            TMessageBoxScript script;
            auto w = OpenAsFirst(kForReminder);
            VERIFY_BOXES(script);
            TDemGoals& g = *w->DemGoals;
            QCOMPARE(w->State().ReminderState, 1);
            QCOMPARE(g.btnRemind->text(), QStringLiteral("View &Reminder"));
            QCOMPARE(g.dtpRemind->date(), due);
            QCOMPARE(MemoText(g.memRemind),
                     QStringLiteral("Recheck INR after the antibiotic course.\nAsk about bruising."));

            TMessageBoxScript cleared;
            cleared.Expect(QStringLiteral("Reminder Cleared"), mb::IDOK,
                           QStringLiteral("Reminder will be eliminated upon completion."));
            g.btnRemind->click();
            g.btnRemClear->click();
            VERIFY_BOXES(cleared);
            QCOMPARE(g.btnRemind->text(), QStringLiteral("Set &Reminder"));
            QVERIFY(MemoText(g.memRemind).isEmpty());
            // Still on file until something is filed.
            QCOMPARE(Record(kForReminder)->ReminderDate, due);
            SaveAndExit(*w);
        }
        QVERIFY(Record(kForReminder)->ReminderDate.isNull());
        QVERIFY(Memo(kForReminder, QStringLiteral("REMINDER")).isEmpty());
        TMessageBoxScript script;
        auto w = OpenAsFirst(kForReminder);
        VERIFY_BOXES(script);
        QCOMPARE(w->State().ReminderState, 0);
        QCOMPARE(w->DemGoals->btnRemind->text(), QStringLiteral("Set &Reminder"));
        QVERIFY(MemoText(w->DemGoals->memRemind).isEmpty());
        TMessageBoxScript closing;
        w->close();
        VERIFY_BOXES(closing);
    }
};

TESSALINE_TEST(TestRecordAgainstTolvad)
#include "tst_record_e2e.moc"
