// A record survives a round trip: for every enrolled demo patient, loading the
// record and pressing Save/Exit without touching anything leaves the store as it
// was (the lock aside); and each single change on Pt Preferences is filed, found
// again at the next load, and nothing else moves.
#include "fClinicSettings.h"
#include "fHeader.h"
#include "fMain.h"
#include "fPrefs.h"
#include "fQWControls.h"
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
#include "uStoreClinical.h"
#include "uStoreProbe.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTestToday.h"
#include "uTolvadInProcess.h"
#include "uWireFormats.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// The suite signs on as this user of its own, which initTestCase adds to the demo database. The
// lock, the patient selection and the filing in these tests all run under it.
const QString kUserName = QStringLiteral("ROUND,TRIP");
// Access code and verify code in one string, split at the semicolon. initTestCase stores section
// 0, "RNDT1234", and section 1, "RNDT1234!", separately, while Open hands the broker the whole
// string, so both uses have to keep agreeing.
const QString kCodes = QStringLiteral("RNDT1234;RNDT1234!");
// The demo's patient with every message permission and memo on file.
const QString kEdited = QStringLiteral("FISHER,HELEN");

// An empty memo gives an empty list. Splitting an empty string would give a list holding one empty
// string, and the checks on cleared memos would then fail. "a\nb" gives two lines.
QStringList Lines(const QPlainTextEdit* m) {
    const QString t = m->toPlainText();
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

// One change on Pt Preferences, and what the next load must show of it.
struct TEdit {
    // Becomes the row name in singleEdit_data, so it should be unique and tell a reader which edit
    // failed.
    const char* Name;
    // May be nullptr, which makes an empty std::function; singleEdit tests for that before it
    // calls.
    std::function<void(TStore&, qint64)> Prepare; // the state on file before the change
    // Works on the first window, between the load and Save/Exit. It has to leave a value other
    // than the one on file, since singleEdit fails when the snapshot stays the same.
    std::function<void(TfrmVoviradudiror&)> Change;
    std::function<void(TfrmVoviradudiror&)> Check; // on the reloaded window
};

// Lets the rows name the memo with a plain literal such as "RISKS". An empty list is a legal
// argument: "persons set" uses it to start with nobody on file.
void SetMemo(TStore& store, qint64 patient, const char* kind, const QStringList& lines) {
    SetMemoLines(store, patient, QLatin1String(kind), lines);
}

// The record on file changed before the window opens, so that no edit depends on the demo's draw.
std::function<void(TStore&, qint64)> OnFile(std::function<void(TAcRecord&)> change) {
    // The returned function holds its own copy of change, because it is called long after the
    // lambda passed to OnFile has gone: Edits keeps it for the life of the program.
    return [change](TStore& store, qint64 patient) {
        // Reads the whole record, changes the copy and saves it back, so fields that change leaves
        // alone keep the values on file. The result is dereferenced at once: the patient must be
        // enrolled.
        TAcRecord r = *FindAcRecord(store, patient);
        change(r);
        SaveAcRecord(store, r, TestNow());
    };
}

// The list is built once and returned by reference. singleEdit_data passes only an index into it,
// and singleEdit looks up the same index, so both see the same row.
const QList<TEdit>& Edits() {
    // Each row is filled by position: Name, Prepare, Change, Check. Where the demo might already
    // hold the new value, Prepare first files a different one: the duration goes from 180 to 365,
    // so the edit is a real change.
    static const QList<TEdit> edits = {
        {"start date pending", nullptr, [](TfrmVoviradudiror& w) { w.Prefs->edtSDate->setText("pending"); },
         [](TfrmVoviradudiror& w) { QCOMPARE(w.Prefs->edtSDate->text(), QStringLiteral("pending")); }},
        {"start date refused", nullptr, [](TfrmVoviradudiror& w) { w.Prefs->edtSDate->setText("refused"); },
         [](TfrmVoviradudiror& w) { QCOMPARE(w.Prefs->edtSDate->text(), QStringLiteral("refused")); }},
        {"start date unknown", nullptr, [](TfrmVoviradudiror& w) { w.Prefs->edtSDate->setText("unknown"); },
         [](TfrmVoviradudiror& w) { QCOMPARE(w.Prefs->edtSDate->text(), QStringLiteral("unknown")); }},
        {"start date typed on this workstation", nullptr,
         [](TfrmVoviradudiror& w) {
             // Typed in the workstation's own short form, because the field is read with that form
             // and a fixed "12/11/2023" could mean another day elsewhere.
             w.Prefs->edtSDate->setText(TWorkstationFormats::Instance().FormatShortDate(QDate(2023, 12, 11)));
         },
         [](TfrmVoviradudiror& w) {
             // Compared as a date and not as text, so the row holds under whatever short date
             // format the workstation uses.
             QCOMPARE(TWorkstationFormats::Instance().ParseShortDate(w.Prefs->edtSDate->text()),
                      QDate(2023, 12, 11));
         }},
        {"duration", OnFile([](TAcRecord& r) { r.ExpectedDuration = QStringLiteral("180"); }),
         [](TfrmVoviradudiror& w) { w.Prefs->edtDur->setText("365"); },
         [](TfrmVoviradudiror& w) { QCOMPARE(w.Prefs->edtDur->text(), QStringLiteral("365")); }},
        {"signed agreement withdrawn", OnFile([](TAcRecord& r) { r.SignedAgreement = QStringLiteral("Y"); }),
         [](TfrmVoviradudiror& w) { w.Prefs->ckbSA->setChecked(false); },
         [](TfrmVoviradudiror& w) { QVERIFY(!w.Prefs->ckbSA->isChecked()); }},
        {"complex", OnFile([](TAcRecord& r) { r.Complexity = 0; }),
         [](TfrmVoviradudiror& w) { w.Prefs->rbComp->setChecked(true); },
         [](TfrmVoviradudiror& w) { QVERIFY(w.Prefs->rbComp->isChecked()); }},
        {"answering machine withdrawn", OnFile([](TAcRecord& r) { r.MessagePermission = 2; }),
         [](TfrmVoviradudiror& w) { w.Prefs->ckbMsg->setChecked(false); },
         [](TfrmVoviradudiror& w) { QVERIFY(!w.Prefs->ckbMsg->isChecked()); }},
        {"morning medicine withdrawn", OnFile([](TAcRecord& r) { r.TakesAmMeds = 1; }),
         [](TfrmVoviradudiror& w) { w.Prefs->ckbAMmeds->setChecked(false); },
         [](TfrmVoviradudiror& w) { QVERIFY(!w.Prefs->ckbAMmeds->isChecked()); }},
        {"bridging", OnFile([](TAcRecord& r) { r.BridgingEligible = false; }),
         [](TfrmVoviradudiror& w) { w.Prefs->ckbBridging->setChecked(true); },
         [](TfrmVoviradudiror& w) { QVERIFY(w.Prefs->ckbBridging->isChecked()); }},
        {"instructions set", nullptr,
         [](TfrmVoviradudiror& w) { w.Prefs->memSpInE->setPlainText("Call after 5 pm.\nLives alone."); },
         [](TfrmVoviradudiror& w) {
             QCOMPARE(Lines(w.Prefs->memSpInE), (QStringList{"Call after 5 pm.", "Lives alone."}));
         }},
        {"instructions cleared", [](TStore& s, qint64 p) { SetMemo(s, p, "INSTRUCTIONS", {"Old note"}); },
         [](TfrmVoviradudiror& w) { w.Prefs->memSpInE->clear(); },
         [](TfrmVoviradudiror& w) { QVERIFY(Lines(w.Prefs->memSpInE).isEmpty()); }},
        {"risks set", nullptr, [](TfrmVoviradudiror& w) { w.Prefs->memRisk->setPlainText("Falls risk"); },
         [](TfrmVoviradudiror& w) { QCOMPARE(Lines(w.Prefs->memRisk), QStringList{"Falls risk"}); }},
        {"risks cleared", [](TStore& s, qint64 p) { SetMemo(s, p, "RISKS", {"History of GI bleed"}); },
         [](TfrmVoviradudiror& w) { w.Prefs->memRisk->clear(); },
         [](TfrmVoviradudiror& w) { QVERIFY(Lines(w.Prefs->memRisk).isEmpty()); }},
        {"persons set", [](TStore& s, qint64 p) { SetMemo(s, p, "PERSONS", {}); },
         [](TfrmVoviradudiror& w) {
             w.Prefs->ckbPmsg->setChecked(true);
             w.Prefs->memPeople->setPlainText("Daughter");
         },
         [](TfrmVoviradudiror& w) {
             // Both halves have to come back: the ticked permission and the name that was typed
             // with it.
             QVERIFY(w.Prefs->ckbPmsg->isChecked());
             QCOMPARE(Lines(w.Prefs->memPeople), QStringList{"Daughter"});
         }},
        {"permission for persons withdrawn",
         [](TStore& s, qint64 p) { SetMemo(s, p, "PERSONS", {"Husband"}); },
         [](TfrmVoviradudiror& w) { w.Prefs->ckbPmsg->setChecked(false); },
         [](TfrmVoviradudiror& w) {
             QVERIFY(!w.Prefs->ckbPmsg->isChecked());
             // Withdrawing the permission takes the names with it. Prepare filed "Husband", Change
             // only cleared the check box, and the reloaded memo must still be empty.
             QVERIFY(Lines(w.Prefs->memPeople).isEmpty());
         }},
        {"other goal range typed on this workstation",
         OnFile([](TAcRecord& r) { r.InrGoal = QStringLiteral("2.0-3.0"); }),
         [](TfrmVoviradudiror& w) {
             // The larger number goes into the minimum field and the smaller into the maximum on
             // purpose. 2.8 and 1.8 must come back as the goal "1.8-2.8", put in ascending order.
             // ToShown writes them with the workstation's decimal separator.
             w.ClinicSettings->edtMin->setText(wire::ToShown(QStringLiteral("2.8")));
             w.ClinicSettings->edtMax->setText(wire::ToShown(QStringLiteral("1.8")));
             w.ClinicSettings->btnNGOK->click();
         },
         [](TfrmVoviradudiror& w) { QCOMPARE(w.Header().GoalText(), QStringLiteral("1.8-2.8")); }},
    };
    return edits;
}
} // namespace

// One server and one database serve the whole suite, so what a test files stays there for the
// next. A test takes a snapshot through the probe, opens a window with Open, leaves it through
// SaveAndExit and compares a second snapshot. Window and server talk through the shared broker,
// which is global to the process; ResetBroker clears it before each load and after each test. The
// store and the probe read the database file directly, beside the running server.
class TestRoundTrip : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;
    qint64 FUser = 0;
    // Name to id for the patients in the demo, including those without an anticoagulation record;
    // loadThenSaveChangesNothing_data filters those out.
    QHash<QString, qint64> FPatients;

    TStoreProbe Probe() const { return TStoreProbe(FServer->DbPath()); }

    // Can be called with no broker at all: the disconnect is guarded and deleting a null pointer
    // does nothing. The disconnect comes before the delete, and the remaining calls clear what the
    // last session left in process-wide state.
    void ResetBroker() {
        if (TRPCBroker* b = SharedBroker())
            b->SetConnected(false);
        delete SharedBroker();
        ClearProgramContext();
        ResetBrokerArguments();
        ResetApplicationTerminating();
    }

    // The window takes no patient and no codes, so all it needs must be in place before it is
    // built: the user's selected patient in the store, then the server arguments, the broker and
    // its codes. Its constructor does the sign-on and the load, and callers check the result
    // straight after.
    std::unique_ptr<TfrmVoviradudiror> Open(qint64 patient) {
        {
            // The inner scope closes this store before the window starts its own session with the
            // server.
            TStore store(FServer->DbPath());
            SelectPatient(store, FUser, patient, QDateTime::currentDateTime());
        }
        ResetBroker();
        SetBrokerArguments({QStringLiteral("S=127.0.0.1"), QStringLiteral("P=%1").arg(FServer->Port())});
        CreateSharedBroker();
        SharedBroker()->SetAccessVerifyCodes(kCodes);
        return std::make_unique<TfrmVoviradudiror>();
    }

    // Save/Exit answered Yes; a discharge's erase may report its own notice.
    static void SaveAndExit(TfrmVoviradudiror& w) {
        // The script must exist before the click, because the click runs the filing with its
        // message boxes and returns only when that is done. ProgramEnded can therefore be checked
        // on the next lines, with the window object still alive.
        TMessageBoxScript script;
        script.Expect(QStringLiteral("Update Preferences & Exit"), mb::IDYES);
        script.Allow(QStringLiteral("Clinic Parameter Undefined"));
        w.Prefs->btnSExit->click();
        VERIFY_BOXES(script);
        QVERIFY(w.ProgramEnded());
    }

private slots:
    void initTestCase() {
        // On Unix this keeps the program's settings in a temporary directory, away from those of
        // the person running the tests. It comes first because setPath does not affect QSettings
        // objects that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        // There are two separate clocks, and both must stand at the same moment; fixing only one
        // would let dates taken from the other drift with the day of the run.
        TClock::SetFixed(TestNow());
        recdate::SetNowForTests(TestNow());
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        CreateDemoDatabase(FServer->DbPath(), TestToday());
        {
            TStore store(FServer->DbPath());
            TUserRow row;
            row.Name = kUserName;
            // Sign-on keeps the real clock: the codes are fresh today.
            FUser = AddUser(store, row, QDateTime::currentDateTime());
            SetAccessCode(store, FUser, kCodes.section(QLatin1Char(';'), 0, 0));
            SetVerifyCode(store, FUser, kCodes.section(QLatin1Char(';'), 1, 1), QDate::currentDate());
            GrantOption(store, FUser, QString::fromLatin1(rpc::AppContext));
        }
        FPatients = Probe().PatientsByName();
        // Without this check a missing name would go unnoticed, since value() on the hash gives 0
        // for it and the tests would go on with patient 0.
        QVERIFY(FPatients.contains(kEdited));
        // Started last, when the demo, the added user and the codes are all in the database.
        FServer->Start();
    }
    // Runs after each data row, passed or failed. A test that stops halfway leaves its patient
    // locked, so the session is dropped first and then the locks of all patients are released for
    // the next row.
    void cleanup() {
        ResetBroker();
        for (qint64 id : std::as_const(FPatients))
            Probe().ReleaseLock(id);
    }
    void cleanupTestCase() {
        FServer.reset();
        TClock::SetFixed(QDateTime());
        recdate::SetNowForTests(QDateTime());
    }

    void loadThenSaveChangesNothing_data() {
        QTest::addColumn<qint64>("patient");
        int enrolled = 0;
        // A QHash has no fixed order, so the rows may come in a different order from run to run;
        // the patient's name in the row is what identifies it.
        for (auto it = FPatients.cbegin(); it != FPatients.cend(); ++it)
            if (Probe().Record(it.value())) {
                QTest::newRow(qPrintable(it.key())) << it.value();
                ++enrolled;
            }
        // Guards against a test that passes because it had almost nothing to do: with 30 rows or
        // fewer the data function itself fails.
        QVERIFY(enrolled > 30);
    }
    void loadThenSaveChangesNothing() {
        QFETCH(qint64, patient);
        Probe().ReleaseLock(patient); // the demo's locked record too
        const QStringList before = Probe().Snapshot(patient);
        // Two empty snapshots would compare as equal and prove nothing.
        QVERIFY(!before.isEmpty());
        // Declared outside the block so that the window outlives the script, which covers the load
        // only; SaveAndExit brings its own.
        std::unique_ptr<TfrmVoviradudiror> w;
        {
            TMessageBoxScript script;
            script.Allow(QStringLiteral("Bad Address Indicator"));
            w = Open(patient);
            VERIFY_BOXES(script);
        }
        QVERIFY(!w->ProgramEnded());
        SaveAndExit(*w);
        const QStringList after = Probe().Snapshot(patient);
        // Goes on to the end of the longer list. value() gives an empty string past the end, so
        // with 12 lines before and 13 after, index 12 compares the added line with "" and the
        // failure shows its text.
        for (int i = 0; i < qMax(before.size(), after.size()); ++i)
            QCOMPARE(after.value(i), before.value(i));
        QCOMPARE(Probe().Record(patient)->LockUserId, qint64(0)); // the filing released the lock
    }

    // The load shows the permissions on file in the header, as Apply words them.
    void loadAppliesThePreferences() {
        TMessageBoxScript script;
        script.Allow(QStringLiteral("Bad Address Indicator"));
        auto w = Open(FPatients.value(kEdited));
        VERIFY_BOXES(script);
        QVERIFY(w->Prefs->ckbPmsg->isChecked());
        QVERIFY(w->Prefs->ckbMsg->isChecked());
        // isHidden looks at the label's own hide flag. isVisible would be false here in any case,
        // as this test never shows the window.
        QVERIFY(!w->Prefs->lblPMsg->isHidden());
        QVERIFY(w->Prefs->lblPMsg->text().startsWith(QLatin1String("OK to leave anticoag message with ")));
        QCOMPARE(Ctl<QLabel>(*w, "lblMSG")->text(),
                 QStringLiteral("OK to leave anticoag information on answering machine. "));
        // The permission of 2 that an edit row files through MessagePermission appears in the
        // window's state as the text "2".
        QCOMPARE(w->State().MessageCode, QStringLiteral("2"));
        QCOMPARE(w->State().AmMedsCode, QStringLiteral("1"));
        TMessageBoxScript closing;
        w->close();
    }

    // An indication the clinic's list lacks (found through "Other" at an earlier
    // visit) loads as it is and is filed back unchanged.
    void indicationOutsideTheListSurvives() {
        const qint64 patient = FPatients.value(kEdited);
        {
            TStore store(FServer->DbPath());
            // OnFile returns a function, which is called at once here with the store and the
            // patient; the edit rows keep theirs for later.
            OnFile([](TAcRecord& r) {
                r.IndicationText = QStringLiteral("Left ventricular thrombus");
                r.IndicationCode = QStringLiteral("I51.3");
            })(store, patient);
        }
        // Taken after the indication is filed, so that it is part of what must survive.
        const QStringList before = Probe().Snapshot(patient);
        TMessageBoxScript script;
        script.Allow(QStringLiteral("Bad Address Indicator"));
        auto w = Open(patient);
        VERIFY_BOXES(script);
        QCOMPARE(w->Header().IndicationText(), QStringLiteral("Left ventricular thrombus"));
        QCOMPARE(w->ClinicSettings->DiagnosisCode(), QStringLiteral("I51.3"));
        SaveAndExit(*w);
        QCOMPARE(Probe().Snapshot(patient), before);
    }

    void singleEdit_data() {
        QTest::addColumn<int>("edit");
        for (int i = 0; i < Edits().size(); ++i)
            QTest::newRow(Edits().at(i).Name) << i;
    }
    // All rows edit the same patient in the same database, one after another. "risks set" leaves
    // "Falls risk" on file, for example, and "risks cleared" then files its own text before
    // clearing it. A new row should set up what it depends on in Prepare in the same way.
    void singleEdit() {
        QFETCH(int, edit);
        const TEdit& e = Edits().at(edit);
        const qint64 patient = FPatients.value(kEdited);
        if (e.Prepare) {
            TStore store(FServer->DbPath());
            e.Prepare(store, patient);
        }
        // Taken after Prepare, so the difference found below comes from the window's filing alone.
        const QStringList before = Probe().Snapshot(patient);
        {
            TMessageBoxScript script;
            script.Allow(QStringLiteral("Bad Address Indicator"));
            auto w = Open(patient);
            VERIFY_BOXES(script);
            QVERIFY(!w->ProgramEnded());
            e.Change(*w);
            SaveAndExit(*w);
        }
        const QStringList after = Probe().Snapshot(patient);
        // Separates an edit that was never filed from one that was filed but loaded wrongly, which
        // Check would report.
        QVERIFY2(after != before, "the change was not filed");
        TMessageBoxScript script;
        script.Allow(QStringLiteral("Bad Address Indicator"));
        // A second window on a new broker: whatever Check finds has come back from the store and
        // is not left over from the first window.
        auto again = Open(patient);
        VERIFY_BOXES(script);
        e.Check(*again);
        // Filed again untouched, it stays as it is.
        SaveAndExit(*again);
        QCOMPARE(Probe().Snapshot(patient), after);
    }
};

// Adds the class to the test program. The moc file is included below because a Q_OBJECT class
// defined in a .cpp needs its generated code in the same translation unit.
TESSALINE_TEST(TestRoundTrip)
#include "tst_roundtrip_e2e.moc"
