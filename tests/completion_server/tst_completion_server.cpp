// Visit completion against tolvad running in-process: the completion filing is
// checked whole and filed once, a temporary save is replaced by the visit that
// finishes it, the due appointment is settled, lab orders and enrolment are
// refused or placed as they should be, a discharge note discharges.
#include "rRoutines.h"
#include "uBroker.h"
#include "uExceptions.h"
#include "uObscure.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreClinical.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
using TList = QVector<QPair<QString, QString>>;

// The fixed present of the whole test. initTestCase hands it to recdate and Seed dates its rows
// from it. In the encounter format used below the year counts from 1700, so this moment reads
// 3240314.1000: 2024 - 1700 = 324, then month 03, day 14 and the time 1000.
QDateTime Now() {
    return QDateTime(QDate(2024, 3, 14), QTime(10, 0)); // a Thursday
}
QString Id(qint64 id) {
    return QString::number(id);
}
const QString kDischargeTitle = QStringLiteral("AC DISCHARGE NOTE");
const QString kInterimTitle = QStringLiteral("AC INTERIM NOTE");

// Row ids that Seed fills in; 0 means not yet seeded. Most patients belong to a single test,
// because a filing changes the entry numbers, show rate and appointments the next check would
// read. Due, Temp and Fresh serve several tests, so the order of those tests matters.
struct TSeed {
    qint64 Anna = 0, Nora = 0, Ben = 0, Main = 0, River = 0;
    qint64 Due = 0, Temp = 0, Missed = 0, Fresh = 0, Locked = 0, Leaving = 0, LeavingByRecord = 0, Bad = 0,
           Locale = 0;
};

// Adds a user who can sign on, open the application context and sign notes. The signature code is
// derived from the access code: ANNA123 signs with "Sig-ANNA123", which noteIsStoredWithItsVisit
// relies on.
qint64 NewUser(TStore& store, const QString& name, const QString& access, const QString& verify,
               const QStringList& keys) {
    TUserRow row;
    row.Name = name;
    const qint64 id = AddUser(store, row, Now());
    SetAccessCode(store, id, access);
    // Dated with the real day and not with Now(): sign-on reads the system clock, so a code dated
    // in March 2024 would be judged against today's date.
    SetVerifyCode(store, id, verify, QDate::currentDate());
    SetSignatureCode(store, id, QStringLiteral("Sig-") + access);
    // The same context name that TFilingClient passes to CreateContext; when that call returns
    // false its constructor throws.
    GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
    for (const QString& k : keys)
        GrantKey(store, id, k);
    return id;
}

// Builds the row in memory; Seed stores it with AddClinic. The prefix gives the three encounter
// locations, so "RV" yields "RV CLINIC", "RV PHONE" and "RV NONE", and the order tests name a
// clinic by such a location. An order item of "0" stands for no item.
TClinicRow Clinic(const QString& name, const QString& prefix, const QString& cbcItem, qint64 division) {
    TClinicRow c;
    c.Name = name;
    c.DivisionId = division;
    c.IntakeNoteTitle = QStringLiteral("AC INTAKE NOTE");
    c.InterimNoteTitle = kInterimTitle;
    c.DischargeNoteTitle = kDischargeTitle;
    c.LetterHeading = name;
    c.EncounterLocationVisit = prefix + QStringLiteral(" CLINIC");
    c.EncounterLocationPhone = prefix + QStringLiteral(" PHONE");
    c.EncounterLocationNone = prefix + QStringLiteral(" NONE");
    c.InrOrderItem = QStringLiteral("PT/INR");
    c.CbcOrderItem = cbcItem;
    return c;
}

// An enrolled patient of the clinic, due at `due` (no appointment when invalid).
qint64 Enrolled(TStore& store, const TSeed& s, const QString& name, const QString& ssn,
                const QDateTime& due) {
    TPatientRow p;
    p.Name = name;
    p.Sex = QStringLiteral("F");
    p.Ssn = ssn;
    p.Dob = QDate(1950, 5, 1);
    const qint64 id = AddPatient(store, p, Now().addYears(-2));
    // The record's next draw and the SCHEDULED appointment further down are both taken from `due`,
    // so they agree. An invalid `due` leaves the record without a next draw as well.
    TAcRecord r;
    r.PatientId = id;
    r.ClinicId = s.Main;
    r.InrGoal = QStringLiteral("2.0-3.0");
    r.IndicationText = QStringLiteral("Atrial fibrillation");
    r.IndicationCode = QStringLiteral("I48.91");
    r.NextDraw = due;
    r.StopIndefinite = true;
    SaveAcRecord(store, r, Now().addYears(-1));
    // One earlier entry on 29 February makes the next visit filed for this patient number 2, the
    // number filesTheVisitOnce expects in the reply. Its weekly dose of 35 is the sum of seven
    // daily doses of 5.
    TFlowsheetEntry e;
    e.PatientId = id;
    e.EntryDate = QDate(2024, 2, 29);
    e.InrValue = QStringLiteral("2.5");
    e.PillStrength = QStringLiteral("5");
    e.WeeklyDose = QStringLiteral("35");
    e.DailyMg.fill(QStringLiteral("5"));
    e.EncounterDateTime = QStringLiteral("3240229.0900");
    e.EnteredBy = s.Anna;
    e.Comments = {QStringLiteral("Next draw: 03/14/2024 -AC")};
    AddFlowsheetEntry(store, e, QDateTime(e.EntryDate, QTime(9, 30)));
    // A kept appointment in the past gives a show rate of "100^1" before a test begins: 100
    // percent of one appointment.
    AddAppointment(store, id, s.Main, QDateTime(QDate(2024, 2, 29), QTime(8, 30)), QStringLiteral("KEPT"),
                   s.Anna, Now().addMonths(-1));
    // A SCHEDULED appointment does not enter the show rate until a filing settles it, even when
    // its day has passed. The tests therefore see "100^1" before the visit and a count of 2 after
    // it.
    if (due.isValid())
        AddAppointment(store, id, s.Main, due, QStringLiteral("SCHEDULED"), s.Anna, Now().addDays(-14));
    return id;
}

// Writes the users, clinics, titles and patients straight into the database file, before the
// server is started on it. The store closes on return. Users and clinics come first because the
// patients' rows refer to their ids.
TSeed Seed(const QString& path) {
    TStore store(path);
    SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
    TSeed s;
    const qint64 division = AddDivision(store, QStringLiteral("MAIN"), QStringLiteral("500"));
    s.Anna = NewUser(store, "CLINICIAN,ANNA", "ANNA123", "VERIFY123", {"PROVIDER", "QWES"});
    s.Nora = NewUser(store, "NURSE,NORA", "NORA123", "VERIFY456", {});
    s.Ben = NewUser(store, "DOCTOR,BEN", "BEN123", "VERIFY789", {"PROVIDER", "QWES"});
    for (qint64 u : {s.Anna, s.Nora, s.Ben})
        AddUserDivision(store, u, division, true);
    s.Main = AddClinic(
        store, Clinic(QStringLiteral("AC MAIN"), QStringLiteral("AC"), QStringLiteral("CBC"), division));
    // River differs from Main on two points the tests use: it has no CBC item ("0"), and it
    // carries division 0 where Main carries the users' division. newPatientIsEnrolledOnce expects
    // PtEnter, which names no clinic, to choose Main.
    s.River =
        AddClinic(store, Clinic(QStringLiteral("AC RIVER"), QStringLiteral("RV"), QStringLiteral("0"), 0));
    for (const QString& t : {QStringLiteral("AC INTAKE NOTE"), kInterimTitle, kDischargeTitle})
        AddNoteTitle(store, t, true);

    const QDateTime today(QDate(2024, 3, 14), QTime(8, 30));
    s.Due = Enrolled(store, s, "DUE,DORA", "666000001", today);
    s.Temp = Enrolled(store, s, "TEMP,TINA", "666000002", today);
    // Due a week before Now() and still SCHEDULED, the state a missed appointment is in before a
    // visit with draw timing 3 settles it.
    s.Missed = Enrolled(store, s, "MISSED,MAX", "666000003", QDateTime(QDate(2024, 3, 7), QTime(8, 30)));
    s.Locked = Enrolled(store, s, "LOCKED,LENA", "666000004", today);
    // Ben takes the lock at 09:50, ten minutes before Now(), and it is not released here. Anna's
    // filing and order for this patient must then be refused.
    TakeRecordLock(store, s.Locked, s.Ben, Now().addSecs(-600));
    s.Leaving = Enrolled(store, s, "LEAVING,LEO", "666000005", today);
    // A second appointment on 28 March, which the discharge must cancel. The patient discharged by
    // the record line has none, hence the two different status lists in
    // dischargeWithTheCompletion.
    AddAppointment(store, s.Leaving, s.Main, today.addDays(14), QStringLiteral("SCHEDULED"), s.Anna, Now());
    s.LeavingByRecord = Enrolled(store, s, "LEAVING,LIA", "666000006", today);
    s.Bad = Enrolled(store, s, "REFUSED,RAY", "666000007", today);
    // Without a due date there is no appointment to settle, so the four locale runs can file one
    // visit after another for this patient.
    s.Locale = Enrolled(store, s, "LOCALE,LOU", "666000008", QDateTime());
    // Registered as a patient but given no anticoagulation record. The refusal test needs this
    // state and newPatientIsEnrolledOnce ends it, so the refusal test has to run first.
    TPatientRow p;
    p.Name = QStringLiteral("FRESH,FAY");
    p.Sex = QStringLiteral("F");
    p.Ssn = QStringLiteral("666000009");
    s.Fresh = AddPatient(store, p, Now());
    return s;
}

// One user's signed-on connection. An object exists only if sign-on and context both succeeded, so
// tests can call at once. Call does the work, First and Error wrap it, and parameters are cleared
// at the start of a call so nothing carries over from the one before.
class TFilingClient {
public:
    TFilingClient(const TTolvadInProcess& server, const QString& codes)
        : FBroker(std::make_unique<TRPCBroker>()) {
        FBroker->SetServer(server.Host());
        FBroker->SetListenerPort(server.Port());
        FBroker->SetAccessVerifyCodes(codes);
        // Makes a server error arrive as an exception, which Error turns into text. In a test that
        // uses Call or First directly, the exception ends the test function.
        FBroker->SetShowErrorMsgs(TShowErrorMsgs::semRaise);
        FBroker->SetConnected(true);
        // If this throws, the destructor of TFilingClient does not run, as the object was never
        // completed; the unique_ptr member still destroys the broker.
        if (!FBroker->Connected() || !FBroker->CreateContext(QString::fromLatin1(rpc::AppContext)))
            throw std::runtime_error("sign-on failed");
    }
    ~TFilingClient() { FBroker->SetConnected(false); }
    // Literals, and a list parameter at position listAt.
    QStringList Call(const char* name, const QStringList& literals, const TList& list = {}, int listAt = -1) {
        FBroker->SetRemoteProcedure(QString::fromLatin1(name));
        FBroker->Param().Clear();
        int i = 0;
        for (const QString& l : literals) {
            // Leaves the list's position free and moves later literals up by one. CreateRecord
            // passes six literals with listAt 5: the first five take positions 0 to 4, the list
            // takes 5, and the visit string takes 6. With the default -1 nothing is skipped.
            if (i == listAt)
                ++i;
            FBroker->Param()[i].Value = l;
            FBroker->Param()[i].PType = TParamType::literal;
            ++i;
        }
        // The type is set even for an empty list, so the parameter is still sent as a list.
        // Subscripts go out in the order given, which lets a test send them unsorted.
        if (listAt >= 0) {
            FBroker->Param()[listAt].PType = TParamType::list;
            for (const auto& item : list)
                FBroker->Param()[listAt].Mult.Set(item.first, item.second);
        }
        FBroker->Call();
        return FBroker->Results();
    }
    // The first line of the reply, or an empty string when the server sent no lines, since
    // value(0) does not fail on an empty list.
    QString First(const char* name, const QStringList& literals, const TList& list = {}, int listAt = -1) {
        return Call(name, literals, list, listAt).value(0);
    }
    // The server's error text; empty when the call succeeded.
    QString Error(const char* name, const QStringList& literals, const TList& list = {}, int listAt = -1) {
        // An exception with an empty message is returned as "error", so an empty result can mean
        // nothing but success. Exceptions of other types pass through to the caller.
        try {
            Call(name, literals, list, listAt);
        } catch (const EBrokerError& e) {
            return e.Message().isEmpty() ? QStringLiteral("error") : e.Message();
        }
        return QString();
    }

private:
    std::unique_ptr<TRPCBroker> FBroker;
};

// One visit as the client files it; each field can be spoiled by a test row.
struct TVisit {
    // Fields by name, so that a data row can spoil one of them while the rest stay valid. Two
    // further keys are absent by default: "ncount" overrides the comment count and "extra" adds an
    // item after the letter.
    QHash<QString, QString> F;
    QStringList Comments{QStringLiteral("INR in goal. Continue."),
                         QStringLiteral("Next draw: 03/28/2024 -AC")};
    QStringList Letter{QStringLiteral("Dear Ms. Due,"), QStringLiteral("Your INR was 2.4.")};

    TVisit(qint64 patient, qint64 user, qint64 clinic) {
        // These defaults make a visit the server accepts: the weekly 35 is 7 x 5, the encounter is
        // Now(), and "item3" holds the no-draw days, the clinic, an empty piece and room for a
        // hematocrit written as value|date|lab. A test changes just what it is about.
        F = {{"patient", Id(patient)},
             {"date", "03/14/2024"},
             {"piece2", ""},
             {"inr", "2.4"},
             {"lab", "KXMC"},
             {"strength", "5"},
             {"weekly", "35"},
             {"daily", "5|5|5|5|5|5|5"},
             {"notice", "In clinic"},
             {"encounter", "3240314.1000"},
             {"user", Id(user)},
             {"indication", "Atrial fibrillation"},
             {"goal", "2.0-3.0"},
             {"timing", "0"},
             {"mode", "SAVE"},
             {"item3", "35^" + Id(clinic) + "^^"},
             {"comp", ""}};
    }
    // Thirteen pieces joined by carets; a caret inside a field makes a fourteenth, which the
    // "caret in the notice" row uses. The method is const, so F[...] reads a copy and a missing
    // key yields an empty string without being inserted.
    QString Line() const {
        return QStringList{F["date"],       F["piece2"], F["inr"],    F["lab"],       F["strength"],
                           F["weekly"],     F["daily"],  F["notice"], F["encounter"], F["user"],
                           F["indication"], F["goal"],   F["timing"]}
            .join('^');
    }
    // Lays the visit out by position, and the counts tell where comments and letter end. With the
    // defaults, items 0 to 4 are patient, line, mode, item3 and complication, 5 is the count "2",
    // 6 and 7 the comments, 8 the count "2", 9 and 10 the letter.
    TList List() const {
        QStringList items{F["patient"], Line(), F["mode"], F["item3"], F["comp"]};
        // The count normally follows the comments, so changing Comments keeps the filing
        // consistent. A given "ncount" replaces the number without adding or removing lines.
        items << F.value("ncount", QString::number(Comments.size())) << Comments;
        items << QString::number(Letter.size()) << Letter;
        if (F.contains("extra"))
            items << F["extra"];
        TList out;
        for (int i = 0; i < items.size(); ++i)
            out.append({QString::number(i), items[i]});
        return out;
    }
};

// Opens its own connection to the server's database file and reads the first column of the first
// row. An id of 0 means the statement has no parameter to bind. The result -1 means no row came
// back, which keeps a missing record apart from a count of 0.
qint64 Count(const QString& db, const char* sql, qint64 id = 0) {
    TStore store(db);
    TStmt s = store.Prepare(sql);
    if (id)
        s.Bind(1, id);
    return s.Step() ? s.Int(0) : -1;
}
// Returns the first row alone, so a query ordered by entry_number DESC yields the newest entry. No
// row gives an empty string.
QString Text(const QString& db, const char* sql, qint64 id) {
    TStore store(db);
    TStmt s = store.Prepare(sql);
    s.Bind(1, id);
    return s.Step() ? s.Text(0) : QString();
}

// Everything a completion may write for a patient, to show a refusal wrote nothing.
QString Footprint(const QString& db, qint64 patient) {
    TStore store(db);
    // Joins the counts and states into one string to compare before and after. An enrolled patient
    // as seeded starts with "1/0 0 0": one entry, none deleted, no complications, no lab results.
    // The letter count at the end covers the whole table, so nothing else may file letters between
    // two footprints.
    TStmt s = store.Prepare(
        "SELECT (SELECT count(*) || '/' || IFNULL(sum(deleted), 0) FROM flowsheet_entries WHERE patient_id = "
        "?1) "
        "|| ' ' || (SELECT count(*) FROM complications WHERE patient_id = ?1) || ' ' || "
        "(SELECT count(*) FROM lab_results WHERE patient_id = ?1) || ' ' || "
        "IFNULL((SELECT group_concat(status) FROM appointments WHERE patient_id = ?1), '-') || ' ' || "
        "IFNULL((SELECT save_mode || '/' || no_draw_days || '/' || clinic_id || '/' || discharged FROM "
        "ac_records "
        "WHERE patient_id = ?1), '-') || ' ' || (SELECT count(*) FROM visit_letters)");
    // The numbered parameter ?1 stands in several subqueries and a single bind fills them all.
    s.Bind(1, patient);
    return s.Step() ? s.Text(0) : QString();
}

// Path of the tolvad program, taken from the environment. When it is empty adminListsWhatWasFiled
// is skipped.
QString TolvadBin() {
    return qEnvironmentVariable("TOLVAD_BIN");
}
} // namespace

// The tests share one server and one seeded database, and Qt Test runs them in the order they are
// declared. That order matters: refusals need Fresh not yet enrolled, and the command line test at
// the end reads what the visit, order and note tests left behind. Move or rename a test with that
// in mind.
class TestCompletionServer : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;
    TSeed FSeed;

    QString Db() const { return FServer->DbPath(); }
    // Signs on anew at each call; the connection closes when the returned pointer is destroyed. In
    // Anna()->Error(...) that is at the end of the whole expression, after the call has returned.
    std::unique_ptr<TFilingClient> Anna() {
        return std::make_unique<TFilingClient>(*FServer, "ANNA123;VERIFY123");
    }
    std::unique_ptr<TFilingClient> Nora() {
        return std::make_unique<TFilingClient>(*FServer, "NORA123;VERIFY456");
    }
    // Sends the visit as a list in position 0 with no literals. The reply line starts with "1^"
    // and the entry number when the visit was filed; a refusal raises EBrokerError instead.
    QString File(TFilingClient& c, const TVisit& v) { return c.First(rpc::CompTest, {}, v.List(), 0); }
    // The fourth line of the patient's load, cut at the carets. The tests read it by index: 3 is
    // the next draw, 9 the complexity with "2" for inactive, 12 the save mode and 20 the no-draw
    // days. An absent piece reads as an empty string through value().
    QStringList AcRecordLine(TFilingClient& c, qint64 patient) {
        return c.Call(rpc::AcData, {Id(patient), QString()}).value(3).split('^');
    }
    // Counts the orders of all patients, so an order placed for the wrong patient shows up too.
    int Orders() { return int(Count(Db(), "SELECT count(*) FROM lab_orders")); }

private slots:
    // The order of the steps matters. The settings paths are turned to the temporary folder before
    // a server or client exists, the clock is fixed before any row is dated, and the database is
    // filled before the server starts.
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        recdate::SetNowForTests(Now());
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        FSeed = Seed(FServer->DbPath());
        FServer->Start();
    }
    void cleanupTestCase() {
        // The server goes first, so it does not live on past the fixed clock, which the next line
        // gives up.
        FServer.reset();
        recdate::SetNowForTests(QDateTime());
    }

    void registeredInTheApplicationContext() {
        // Looks in the routine table itself, without a call. The null check comes first because
        // QVERIFY2 leaves the test on failure, before def is used.
        for (const char* name : {rpc::CompTest, rpc::Order, rpc::PtEnter}) {
            const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(name));
            QVERIFY2(def, name);
            QVERIFY(def->NeedsSignOn);
            QCOMPARE(def->Context, QString::fromLatin1(rpc::AppContext));
        }
    }

    // A row names the field to spoil, the value to put there and a part of the error text
    // expected. Since the rest of the visit is valid, the text shows which check refused it.
    void refusesABadItemAndFilesNothing_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("why");
        QTest::newRow("entry date in the future") << "date"
                                                  << "03/15/2024"
                                                  << "entry date 03/15/2024 lies in the future";
        QTest::newRow("entry date no date") << "date"
                                            << "13/45/2024"
                                            << "is not a date";
        QTest::newRow("piece 2 not empty") << "piece2"
                                           << "7"
                                           << "Piece 2";
        QTest::newRow("INR not a value") << "inr"
                                         << "high"
                                         << "INR \"high\"";
        QTest::newRow("INR zero") << "inr"
                                  << "0"
                                  << "INR \"0\"";
        QTest::newRow("lab without location") << "lab"
                                              << "|555-0100|"
                                              << "lab location";
        QTest::newRow("tablet strength") << "strength"
                                         << "five"
                                         << "tablet strength";
        // The seven default days of 5 add up to 35, so 40 contradicts them.
        QTest::newRow("weekly not the sum of the days") << "weekly"
                                                        << "40"
                                                        << "not the sum of the daily doses";
        // The unit makes this neither a number nor the accepted substitute;
        // newPatientIsEnrolledOnce files "---" as the weekly dose.
        QTest::newRow("weekly not a number") << "weekly"
                                             << "35 mg"
                                             << "neither a number nor";
        QTest::newRow("a day not a number") << "daily"
                                            << "5|5|x|5|5|5|5"
                                            << "daily dose \"x\"";
        QTest::newRow("six days") << "daily"
                                  << "5|5|5|5|5|5"
                                  << "not seven values";
        QTest::newRow("caret in the notice") << "notice"
                                             << "left^message"
                                             << "14 pieces";
        QTest::newRow("encounter not a server time") << "encounter"
                                                     << "03/14/2024 10:00"
                                                     << "encounter time";
        // The "3" is a placeholder: the test body puts Ben's id here, a real user with the
        // PROVIDER key, so the refusal rests on his not being the one signed on.
        QTest::newRow("another filing user") << "user"
                                             << "3"
                                             << "only by the signed-on user";
        QTest::newRow("goal") << "goal"
                              << "high"
                              << "INR goal";
        QTest::newRow("draw timing") << "timing"
                                     << "4"
                                     << "draw timing";
        QTest::newRow("save mode") << "mode"
                                   << "FINAL"
                                   << "save mode";
        // The 1 between the carets is a placeholder for the clinic, replaced by Main's id in the
        // test body, so "67^1^^" fails on its days and not on its clinic. The hematocrit rows use
        // the same placeholder; 999 is left as it is.
        QTest::newRow("no-draw days") << "item3"
                                      << "67^1^^"
                                      << "no-draw days";
        QTest::newRow("unknown clinic") << "item3"
                                        << "^999^^"
                                        << "Clinic \"999\"";
        QTest::newRow("hematocrit value") << "item3"
                                          << "^1^^low|03/14/2024|LAB"
                                          << "hematocrit \"low\"";
        QTest::newRow("hematocrit in the future") << "item3"
                                                  << "^1^^38.5|03/20/2024|LAB"
                                                  << "hematocrit date";
        QTest::newRow("complication score") << "comp"
                                            << "7|03/10/2024^MB:Death^"
                                            << "complication score";
        // The score has to agree with the items listed after the date. filesTheVisitOnce shows an
        // accepted pair: 11 with one MB item and "Minor Bleed".
        QTest::newRow("complication not its score") << "comp"
                                                    << "2|03/10/2024^MB:Death^"
                                                    << "does not match its score";
        // A bare "Nosebleed" is refused, while the same word after the prefix "C:" is accepted as
        // free text in filesTheVisitOnce.
        QTest::newRow("complication unknown item") << "comp"
                                                   << "10|03/10/2024^Nosebleed^"
                                                   << "unknown item";
        QTest::newRow("complication in the future") << "comp"
                                                    << "10|03/20/2024^Minor Bleed^"
                                                    << "date of the complication";
        // Nine comment lines are announced but five items follow the count: two comments, the
        // letter's count and its two lines.
        QTest::newRow("more comments counted than sent") << "ncount"
                                                         << "9"
                                                         << "counts 9 comment lines";
        QTest::newRow("comment count not a number") << "ncount"
                                                    << "two"
                                                    << "must count the comment lines";
        QTest::newRow("an item after the letter") << "extra"
                                                  << "more"
                                                  << "after its letter lines";
        QTest::newRow("unknown patient") << "patient"
                                         << "99999"
                                         << "not known to this server";
        QTest::newRow("patient not enrolled") << "patient"
                                              << "fresh"
                                              << "not in the anticoagulation file";
    }
    void refusesABadItemAndFilesNothing() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, why);
        // The same patient is used for all rows. That works because a refused filing leaves
        // nothing behind, which the footprints below confirm after each row.
        TVisit v(FSeed.Bad, FSeed.Anna, FSeed.Main);
        v.F[field] = value == "fresh" ? Id(FSeed.Fresh) : value;
        if (field == "user")
            v.F[field] = Id(FSeed.Ben);
        if (field == "comp" || field == "item3")
            v.F[field].replace("^1^", "^" + Id(FSeed.Main) + "^");
        // Two footprints are taken: the row "patient not enrolled" aims at Fresh, so comparing Bad
        // alone would not show whether something was written there.
        const QString before = Footprint(Db(), FSeed.Bad), fresh = Footprint(Db(), FSeed.Fresh);
        auto anna = Anna();
        const QString error = anna->Error(rpc::CompTest, {}, v.List(), 0);
        // Checks the reason as well as the refusal; otherwise a visit turned down for an unrelated
        // cause would pass as a success.
        QVERIFY2(error.contains(why), qPrintable(error));
        QCOMPARE(Footprint(Db(), FSeed.Bad), before);
        QCOMPARE(Footprint(Db(), FSeed.Fresh), fresh);
    }

    // A whole visit: entry, comments, letter, complication, hematocrit, the record's
    // days and the kept appointment; sent again, nothing is filed twice.
    void filesTheVisitOnce() {
        auto anna = Anna();
        QCOMPARE(anna->First(rpc::ShowRate, {Id(FSeed.Due)}), QStringLiteral("100^1"));
        // The first line of the clinic's load belongs to 14 March. It is kept to be compared after
        // the filing, when settling the appointment must have changed it.
        const QString dayLoad = anna->Call(rpc::PtAppt, {Id(FSeed.Main)}).value(0);
        QVERIFY2(dayLoad.startsWith("03/14/2024 Thu"), qPrintable(dayLoad));

        TVisit v(FSeed.Due, FSeed.Anna, FSeed.Main);
        v.F["comp"] = "11|03/10/2024^MB:Resulting in hospitalization^Minor Bleed^C:Nosebleed: two days^";
        v.F["item3"] = "35^" + Id(FSeed.Main) + "^^38.5|03/13/2024|VALLEY LAB";
        const QString reply = File(*anna, v);
        QCOMPARE(Piece(reply, 1), QStringLiteral("1"));
        QCOMPARE(Piece(reply, 2), QStringLiteral("2"));
        const QString filed = Footprint(Db(), FSeed.Due);

        // The next load shows it last, with its comments and complication lines.
        const QStringList flow = anna->Call(rpc::FlowTT, {Id(FSeed.Due)});
        // The line begins with the number of comments and the number of complication lines, here 2
        // and 3, followed by the date and entry number 2. The five lines after it are those
        // comments and complications.
        const int at = flow.indexOf(QRegularExpression("^2,3\\|03/14/2024\\^2\\^.*"));
        QVERIFY2(at > 0, qPrintable(flow.join('\n')));
        QCOMPARE(flow.mid(at + 1),
                 (QStringList{"INR in goal. Continue.", "Next draw: 03/28/2024 -AC",
                              "MB:Resulting in hospitalization", "Minor Bleed", "C:Nosebleed: two days"}));
        const QStringList e = flow.at(at).split('^');
        // Skips the date and the number and compares the remaining eleven pieces. Two come back in
        // another form than they were sent: "KXMC" as "KXMC||" with its empty parts, and the
        // user's id as the name.
        QCOMPARE(e.mid(2, 11),
                 (QStringList{"2.4", "KXMC||", "5", "35", "5|5|5|5|5|5|5", "In clinic", "3240314.1000",
                              "CLINICIAN,ANNA", "Atrial fibrillation", "2.0-3.0", "0"}));
        QCOMPARE(Piece(anna->First(rpc::Hct, {Id(FSeed.Due)}), 1), QStringLiteral("38.5"));
        QCOMPARE(AcRecordLine(*anna, FSeed.Due).value(20), QStringLiteral("35"));
        QCOMPARE(AcRecordLine(*anna, FSeed.Due).value(12), QStringLiteral("SAVE"));
        // One row is stored for each letter line, and TVisit has two by default. The join ties
        // them to this patient's entries.
        QCOMPARE(Count(Db(),
                       "SELECT count(*) FROM visit_letters v JOIN flowsheet_entries f ON f.id = v.entry_id "
                       "WHERE f.patient_id = ?",
                       FSeed.Due),
                 qint64(2));
        QCOMPARE(Text(Db(),
                      "SELECT IFNULL(entered_by, 0) FROM flowsheet_entries WHERE patient_id = ? "
                      "ORDER BY entry_number DESC",
                      FSeed.Due),
                 Id(FSeed.Anna));
        // The appointment of the day is kept: show rate and the day's load count it.
        QCOMPARE(anna->First(rpc::ShowRate, {Id(FSeed.Due)}), QStringLiteral("100^2"));
        QVERIFY(anna->Call(rpc::PtAppt, {Id(FSeed.Main)}).value(0) != dayLoad);

        // Sent again (a retry after a lost reply): nothing more is filed.
        QCOMPARE(File(*anna, v), QStringLiteral("1^2^The visit was filed already."));
        QCOMPARE(Footprint(Db(), FSeed.Due), filed);
    }

    // Temp save, temp save again on the next run, then the visit completed: one entry.
    void tempSaveIsReplacedByTheCompletedVisit() {
        auto anna = Anna();
        // Taken before the first save as the base for the later counts: however often the visit is
        // saved, there must be one live entry more than this.
        const qint64 entries = Count(Db(),
                                     "SELECT count(*) FROM flowsheet_entries WHERE patient_id = ? "
                                     "AND deleted = 0",
                                     FSeed.Temp);
        TVisit v(FSeed.Temp, FSeed.Anna, FSeed.Main);
        v.F["mode"] = "TEMPSAVE";
        v.F["comp"] = "100|03/12/2024^Thrombotic event^C:Calf pain^";
        v.Comments = {"Started amiodarone.", "ENTRY IN PROGRESS - ac"};
        QVERIFY(File(*anna, v).startsWith("1^"));
        QCOMPARE(AcRecordLine(*anna, FSeed.Temp).value(12), QStringLiteral("TEMPSAVE"));
        QStringList flow = anna->Call(rpc::FlowTT, {Id(FSeed.Temp)});
        // The load ends with two comments and two complication lines, so the slice starts four
        // from the end and takes the comments.
        QCOMPARE(flow.mid(flow.size() - 4, 2),
                 (QStringList{"Started amiodarone.", "ENTRY IN PROGRESS - ac"}));
        // A temporary save leaves the appointment unsettled. The count rises to 2 at the end of
        // the test, once the visit is filed with SAVE.
        QCOMPARE(anna->First(rpc::ShowRate, {Id(FSeed.Temp)}), QStringLiteral("100^1"));

        // The next run saves temporarily again: it takes the place of the first.
        v.F["encounter"] = "3240314.1130";
        // From here on no complication is sent. The final load must still show the one filed with
        // the first temporary save.
        v.F["comp"] = "";
        v.Comments = {"Started amiodarone 200 mg.", "ENTRY IN PROGRESS - ac"};
        QVERIFY(File(*anna, v).startsWith("1^"));
        QCOMPARE(Count(Db(), "SELECT count(*) FROM flowsheet_entries WHERE patient_id = ? AND deleted = 0",
                       FSeed.Temp),
                 entries + 1);
        flow = anna->Call(rpc::FlowTT, {Id(FSeed.Temp)});
        // QStringList::contains compares whole lines, so the longer line with "200 mg." does not
        // count as a match for the old one.
        QVERIFY2(flow.contains("Started amiodarone 200 mg.") && !flow.contains("Started amiodarone."),
                 qPrintable(flow.join('\n')));

        // Completed: one entry for the visit, the complication filed at the temp save with it.
        v.F["mode"] = "SAVE";
        v.F["encounter"] = "3240314.1400";
        v.Comments = {"Started amiodarone 200 mg.", "Next draw: 03/21/2024 -AC"};
        QVERIFY(File(*anna, v).startsWith("1^"));
        QCOMPARE(Count(Db(), "SELECT count(*) FROM flowsheet_entries WHERE patient_id = ? AND deleted = 0",
                       FSeed.Temp),
                 entries + 1);
        QCOMPARE(Count(Db(),
                       "SELECT count(*) FROM flowsheet_entries WHERE patient_id = ? AND deleted = 0 "
                       "AND save_mode = 'TEMPSAVE'",
                       FSeed.Temp),
                 qint64(0));
        QCOMPARE(AcRecordLine(*anna, FSeed.Temp).value(12), QStringLiteral("SAVE"));
        flow = anna->Call(rpc::FlowTT, {Id(FSeed.Temp)});
        // Five lines from the end stands the visit's own line; "2,2" announces two comments and
        // the two complication lines carried over from the first temporary save.
        QVERIFY2(flow.at(flow.size() - 5).startsWith("2,2|03/14/2024^"), qPrintable(flow.join('\n')));
        QCOMPARE(flow.mid(flow.size() - 4),
                 (QStringList{"Started amiodarone 200 mg.", "Next draw: 03/21/2024 -AC", "Thrombotic event",
                              "C:Calf pain"}));
        QCOMPARE(anna->First(rpc::ShowRate, {Id(FSeed.Temp)}), QStringLiteral("100^2"));
    }

    // Draw timing 3: the scheduled appointment is missed; the visit dated the cleared INR's day.
    void missedAppointmentIsCountedMissed() {
        auto anna = Anna();
        QCOMPARE(anna->First(rpc::ShowRate, {Id(FSeed.Missed)}), QStringLiteral("100^1"));
        TVisit v(FSeed.Missed, FSeed.Anna, FSeed.Main);
        // The visit carries the date of the earlier entry and an empty INR, yet the appointment it
        // settles is that of 7 March; the one kept on 29 February stays as it was.
        v.F["date"] = "02/29/2024";
        v.F["inr"] = "";
        v.F["timing"] = "3";
        v.Comments = {"Missed Appt; return: 03/18/2024 -AC"};
        QVERIFY(File(*anna, v).startsWith("1^"));
        // One appointment kept out of two settled gives 50 percent. Before the filing the overdue
        // one was not counted.
        QCOMPARE(anna->First(rpc::ShowRate, {Id(FSeed.Missed)}), QStringLiteral("50^2"));
        // The inner SELECT sorts by time before group_concat joins the statuses, so the list reads
        // from the oldest appointment to the newest.
        QCOMPARE(Text(Db(),
                      "SELECT group_concat(status) FROM (SELECT status FROM appointments WHERE "
                      "patient_id = ? ORDER BY appt_at)",
                      FSeed.Missed),
                 QStringLiteral("KEPT,MISSED"));
    }

    void refusesARecordLockedByAnotherUser() {
        const QString before = Footprint(Db(), FSeed.Locked);
        const QString error =
            Anna()->Error(rpc::CompTest, {}, TVisit(FSeed.Locked, FSeed.Anna, FSeed.Main).List(), 0);
        // The error has to name the holder of the lock, so the user learns who has the record
        // open.
        QVERIFY2(error.contains("DOCTOR,BEN"), qPrintable(error));
        QCOMPARE(Footprint(Db(), FSeed.Locked), before);
        // The lock also stops orders, but in another form: Order answers with a line starting
        // "0^", where the completion filing raises an error.
        QVERIFY(
            Anna()
                ->First(rpc::Order, {Id(FSeed.Locked), Id(FSeed.Anna), "AC CLINIC", "PT/INR", "03/21/2024"})
                .startsWith("0^"));
    }

    void ordersAreRefusedOrPlacedOnce_data() {
        QTest::addColumn<bool>("byNurse");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("kind"); // empty: refused
        // Orders stay in the database from row to row, so each accepted row must differ from the
        // others in item, day, time or location. A repeat would be answered with the existing
        // order and the count would not rise.
        QTest::newRow("INR in the user's name") << false << "anna"
                                                << "AC CLINIC"
                                                << "PT/INR"
                                                << "03/21/2024@8:30"
                                                << "INR";
        // The draw date may also be given in the server's own form: 3240321 is 21 March 2024.
        QTest::newRow("CBC") << false << "anna"
                             << "AC PHONE"
                             << "CBC"
                             << "3240321"
                             << "CBC";
        QTest::newRow("nurse orders in a provider's name") << true << "anna"
                                                           << "AC CLINIC"
                                                           << "PT/INR"
                                                           << "03/22/2024"
                                                           << "INR";
        QTest::newRow("nurse in her own name") << true << "nora"
                                               << "AC CLINIC"
                                               << "PT/INR"
                                               << "03/21/2024"
                                               << "";
        QTest::newRow("unknown provider") << false << "4242"
                                          << "AC CLINIC"
                                          << "PT/INR"
                                          << "03/21/2024"
                                          << "";
        QTest::newRow("not the clinic's item") << false << "anna"
                                               << "AC CLINIC"
                                               << "CHEST X-RAY"
                                               << "03/21/2024"
                                               << "";
        // Main offers CBC but River does not, so the location decides which clinic's items are
        // allowed.
        QTest::newRow("no CBC item at the clinic") << false << "anna"
                                                   << "RV CLINIC"
                                                   << "CBC"
                                                   << "03/21/2024"
                                                   << "";
        // "0" is what River stores as its CBC item, so a plain comparison with the clinic's items
        // would accept it; the order must be refused all the same.
        QTest::newRow("the none item") << false << "anna"
                                       << "RV CLINIC"
                                       << "0"
                                       << "03/21/2024"
                                       << "";
        // A location that belongs to neither clinic does not stop an INR order. The next row shows
        // that an empty location does.
        QTest::newRow("unknown location") << false << "anna"
                                          << "NOWHERE"
                                          << "PT/INR"
                                          << "03/21/2024"
                                          << "INR";
        QTest::newRow("no location") << false << "anna"
                                     << ""
                                     << "PT/INR"
                                     << "03/21/2024"
                                     << "";
        QTest::newRow("draw date in the past") << false << "anna"
                                               << "AC CLINIC"
                                               << "PT/INR"
                                               << "03/13/2024"
                                               << "";
        QTest::newRow("draw date no date") << false << "anna"
                                           << "AC CLINIC"
                                           << "PT/INR"
                                           << "soon"
                                           << "";
    }
    void ordersAreRefusedOrPlacedOnce() {
        QFETCH(bool, byNurse);
        QFETCH(QString, provider);
        QFETCH(QString, location);
        QFETCH(QString, item);
        QFETCH(QString, when);
        QFETCH(QString, kind);
        auto c = byNurse ? Nora() : Anna();
        // The names "anna" and "nora" stand for seeded ids; any other text, such as 4242, is sent
        // as it is.
        const QString providerId = provider == "anna"   ? Id(FSeed.Anna)
                                   : provider == "nora" ? Id(FSeed.Nora)
                                                        : provider;
        const int before = Orders();
        const QStringList params{Id(FSeed.Due), providerId, location, item, when};
        const QString reply = c->First(rpc::Order, params);
        if (kind.isEmpty()) {
            // A refusal must carry a reason in its second piece, and the return below skips the
            // checks on a stored order.
            QVERIFY2(reply.startsWith("0^") && !Piece(reply, 2).isEmpty(), qPrintable(reply));
            QCOMPARE(Orders(), before);
            return;
        }
        QCOMPARE(Piece(reply, 1), QStringLiteral("1"));
        QCOMPARE(Orders(), before + 1);
        TStore store(Db());
        TStmt s = store.Prepare(
            "SELECT patient_id, provider_id, entered_by, kind, order_item, location, draw_date, "
            "draw_time, status FROM lab_orders WHERE id = ?");
        s.Bind(1, Piece(reply, 2).toLongLong());
        QVERIFY(s.Step());
        QCOMPARE(s.Int(0), FSeed.Due);
        QCOMPARE(Id(s.Int(1)), providerId);
        // The order keeps two users apart: the provider it is placed for and the signed-on user
        // who entered it. For the nurse's accepted order these are Anna and Nora.
        QCOMPARE(s.Int(2), byNurse ? FSeed.Nora : FSeed.Anna);
        QCOMPARE(s.Text(3), kind);
        QCOMPARE(s.Text(4), item);
        QCOMPARE(s.Text(5), location);
        // The part after the "@" becomes the draw time with two-digit hours, so "03/21/2024@8:30"
        // is stored as 08:30. A date without it leaves the time empty.
        QCOMPARE(s.Text(7), when.contains('@') ? QStringLiteral("08:30") : QString());
        QCOMPARE(s.Text(8), QStringLiteral("PENDING"));
        // Ends the open read before the server is called again and may have to write to the same
        // database file.
        s.Reset();
        // A retried completion places it once.
        QCOMPARE(c->First(rpc::Order, params), reply);
        QCOMPARE(Orders(), before + 1);
    }

    // A new patient is enrolled once, then the visit is filed for the enrolled patient.
    void newPatientIsEnrolledOnce() {
        auto anna = Anna();
        // PtCheck answers "1" for a patient not enrolled and "0" once enrolled.
        QCOMPARE(anna->First(rpc::PtCheck, {Id(FSeed.Fresh)}), QStringLiteral("1"));
        QCOMPARE(anna->First(rpc::PtEnter, {Id(FSeed.Fresh)}), QStringLiteral("1"));
        // Joins the time of enrolment and the clinic into one string. Reading it again after the
        // second PtEnter shows that the repeat changed neither.
        const QString enrolled =
            Text(Db(), "SELECT enrolled_at || clinic_id FROM ac_records WHERE patient_id = ?", FSeed.Fresh);
        QCOMPARE(enrolled, QStringLiteral("2024-03-14T10:00:00") + Id(FSeed.Main));
        QCOMPARE(anna->First(rpc::PtCheck, {Id(FSeed.Fresh)}), QStringLiteral("0"));
        // A repeated enrolment is still answered as done, but with text after the "1^"; the first
        // one returned a bare "1".
        QVERIFY(anna->First(rpc::PtEnter, {Id(FSeed.Fresh)}).startsWith("1^"));
        QCOMPARE(Count(Db(), "SELECT count(*) FROM ac_records WHERE patient_id = ?", FSeed.Fresh), qint64(1));
        QCOMPARE(
            Text(Db(), "SELECT enrolled_at || clinic_id FROM ac_records WHERE patient_id = ?", FSeed.Fresh),
            enrolled);
        QVERIFY(!anna->Error(rpc::PtEnter, {"99999"}).isEmpty());

        TVisit v(FSeed.Fresh, FSeed.Anna, FSeed.Main);
        v.F["inr"] = "1.1";
        v.F["weekly"] = "---";
        v.Comments = {"Next draw: 03/21/2024 -AC"};
        // An empty letter is still announced, with a count of "0" as the last item.
        v.Letter.clear();
        QVERIFY(File(*anna, v).startsWith("1^1"));
        // One line for the visit and one for its single comment. A second entry or a stray line
        // would raise the number.
        QCOMPARE(anna->Call(rpc::FlowTT, {Id(FSeed.Fresh)}).size(), 2);
    }

    // A discharge note written for the visit, or the record filed as inactive,
    // discharges the patient: the next load reads an inactive record.
    void dischargeWithTheCompletion_data() {
        QTest::addColumn<bool>("byNote");
        QTest::newRow("discharge note") << true;
        QTest::newRow("record line") << false;
    }
    void dischargeWithTheCompletion() {
        QFETCH(bool, byNote);
        // The two ways use separate patients, because a discharge by one would already leave the
        // record inactive for the other.
        const qint64 patient = byNote ? FSeed.Leaving : FSeed.LeavingByRecord;
        auto anna = Anna();
        QCOMPARE(AcRecordLine(*anna, patient).value(9), QStringLiteral("0"));
        if (byNote) {
            // Neither an interim note of the visit nor a discharge note of another visit discharges.
            const TList text{{"\"TEXT\",1,0", "Patient has moved."}};
            // The visit string holds location, time and class. The first note matches the visit
            // filed next at 09:00 but has the wrong title; the second has the right title but
            // belongs to 10:00 on the day before.
            for (const auto& [title, visit] : {std::pair{kInterimTitle, "AC CLINIC;3240314.0900;A"},
                                               {kDischargeTitle, "AC CLINIC;3240313.1000;A"}})
                QVERIFY(anna->First(rpc::CreateRecord, {Id(patient), title, "", "", "", visit}, text, 5)
                            .toLongLong() > 0);
            // This visit settles today's appointment as kept and must leave the record active. The
            // discharge note for 10:00 is created only afterwards and matches the default
            // encounter of the visit that follows.
            TVisit before(patient, FSeed.Anna, FSeed.Main);
            before.F["encounter"] = "3240314.0900";
            QVERIFY(File(*anna, before).startsWith("1^"));
            QCOMPARE(AcRecordLine(*anna, patient).value(9), QStringLiteral("0"));
            QVERIFY(anna->First(rpc::CreateRecord,
                                {Id(patient), kDischargeTitle, "", "", "", "AC CLINIC;3240314.1000;A"}, text,
                                5)
                        .toLongLong() > 0);
        } else {
            // The record line sets the complexity to "2", leaves the next draw empty and gives the
            // day of discharge where an active record has "Indefinite".
            const QString line = QStringList{Id(patient),
                                             "2.0-3.0",
                                             "Atrial fibrillation=I48.91",
                                             "",
                                             "",
                                             "03/14/2024",
                                             "",
                                             "N",
                                             "",
                                             "2",
                                             "1",
                                             "0",
                                             "SAVE",
                                             "0",
                                             "",
                                             Id(FSeed.Anna),
                                             "",
                                             "",
                                             "0",
                                             "0"}
                                     .join('^');
            QCOMPARE(
                anna->First(rpc::AddTop, {}, {{"0", Id(patient)}, {"1", line}, {"8", Id(FSeed.Main)}}, 0),
                QStringLiteral("1"));
        }
        TVisit v(patient, FSeed.Anna, FSeed.Main);
        v.Comments = {"Patient d/c'd from clinic - AC"};
        QVERIFY(File(*anna, v).startsWith("1^"));
        const QStringList r = AcRecordLine(*anna, patient);
        QCOMPARE(r.value(9), QStringLiteral("2"));
        QCOMPARE(r.value(3), QString()); // no next draw
        QCOMPARE(r.value(5), QStringLiteral("03/14/2024"));
        // In order of time these are 29 February, 14 March and, for the patient with the extra
        // appointment, 28 March, which the discharge cancels.
        QCOMPARE(Text(Db(),
                      "SELECT group_concat(status) FROM (SELECT status FROM appointments WHERE "
                      "patient_id = ? ORDER BY appt_at)",
                      patient),
                 byNote ? QStringLiteral("KEPT,KEPT,CANCELLED") : QStringLiteral("KEPT,KEPT"));
        QCOMPARE(Count(Db(), "SELECT discharged FROM ac_records WHERE patient_id = ?", patient), qint64(1));
    }

    // What the note routines store for a note the client creates.
    void noteIsStoredWithItsVisit() {
        auto anna = Anna();
        // The text lines are sent with subscript 2 before 1, so the stored order shows whether the
        // server sorts by subscript or by arrival. The reply is the note's id, used by the calls
        // below.
        const QString note = anna->First(
            rpc::CreateRecord, {Id(FSeed.Due), kInterimTitle, "", "", "", "AC CLINIC;3240314.1000;A"},
            {{"\"TEXT\",2,0", "second line"}, {"\"TEXT\",1,0", "first line"}}, 5);
        TStore store(Db());
        TStmt s =
            store.Prepare("SELECT title, author_id, encounter_location, encounter_datetime, encounter_class, "
                          "status, (SELECT group_concat(text, '|') FROM (SELECT text FROM note_lines WHERE "
                          "note_id = notes.id ORDER BY seq)) FROM notes WHERE id = ?");
        s.Bind(1, note.toLongLong());
        QVERIFY(s.Step());
        QCOMPARE(s.Text(0), kInterimTitle);
        QCOMPARE(s.Int(1), FSeed.Anna);
        QCOMPARE(s.Text(2), QStringLiteral("AC CLINIC"));
        QCOMPARE(s.Text(3), QStringLiteral("3240314.1000"));
        QCOMPARE(s.Text(4), QStringLiteral("A"));
        QCOMPARE(s.Text(5), QStringLiteral("UNSIGNED"));
        QCOMPARE(s.Text(6), QStringLiteral("first line|second line"));
        s.Reset();
        // Subscript (1208) sets the cosigner, as the check below confirms. It has to come before
        // signing: with a cosigner named, Anna's signature leaves the note UNCOSIGNED.
        QCOMPARE(anna->First(rpc::UpdateRecord, {note},
                             {{"(1202)", Id(FSeed.Anna)}, {"(1208)", Id(FSeed.Ben)}}, 1),
                 note);
        QCOMPARE(Text(Db(), "SELECT cosigner_id FROM notes WHERE id = ?", note.toLongLong()), Id(FSeed.Ben));
        // Only the author's own code signs it.
        QVERIFY(anna->First(rpc::SignRecord, {note, ObscureText("Sig-BEN123")}).startsWith("1^"));
        // For SignRecord "0" is success and "1^" a refusal, the reverse of the completion and
        // order replies.
        QCOMPARE(anna->First(rpc::SignRecord, {note, ObscureText("Sig-ANNA123")}), QStringLiteral("0"));
        QCOMPARE(Text(Db(), "SELECT status FROM notes WHERE id = ?", note.toLongLong()),
                 QStringLiteral("UNCOSIGNED"));
    }

    // The stored rows do not depend on the server's locale.
    void filingIsTheSameInEveryLocale_data() {
        // The rows share one patient, so each has its own encounter time; otherwise the second run
        // could be taken for a repeat of the first and file nothing.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("encounter");
        QTest::newRow("en_US") << "en_US"
                               << "3240314.0801";
        QTest::newRow("en_GB") << "en_GB"
                               << "3240314.0802";
        QTest::newRow("de_DE") << "de_DE"
                               << "3240314.0803";
        QTest::newRow("C") << "C"
                           << "3240314.0804";
    }
    void filingIsTheSameInEveryLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, encounter);
        const QLocale saved;
        // The server runs in this process, so the default locale reaches its code too. de_DE is
        // the telling case, as it writes decimals with a comma.
        QLocale::setDefault(QLocale(locale));
        TVisit v(FSeed.Locale, FSeed.Anna, FSeed.Main);
        v.F["encounter"] = encounter;
        v.F["strength"] = "2.5";
        // Seven days of 3.75 make 26.25, so the check of the sum has to work on fractions in each
        // locale as well.
        v.F["weekly"] = "26.25";
        v.F["daily"] = "3.75|3.75|3.75|3.75|3.75|3.75|3.75";
        v.F["inr"] = "2.35";
        v.F["item3"] = "^" + Id(FSeed.Main) + "^^38.5|03/14/2024|LAB";
        const QString reply = File(*Anna(), v);
        // Restored before the first check, because a failing QVERIFY returns at once and would
        // leave the changed locale to the tests after it.
        QLocale::setDefault(saved);
        QVERIFY(reply.startsWith("1^"));
        // The columns are joined without separators: 2024-03-14, 2.35, 2.5, 26.25 and 3.75. The
        // newest entry comes first, which is the one this row filed.
        QCOMPARE(Text(Db(),
                      "SELECT entry_date || inr_value || pill_strength || weekly_dose || mg_sat "
                      "FROM flowsheet_entries WHERE patient_id = ? ORDER BY entry_number DESC",
                      FSeed.Locale),
                 QStringLiteral("2024-03-142.352.526.253.75"));
        // The same hematocrit with the same date and lab is sent in all four runs, and one row
        // must remain after each, so it is stored once for the patient.
        QCOMPARE(Count(Db(), "SELECT count(*) FROM lab_results WHERE patient_id = ? AND value_num = 38.5",
                       FSeed.Locale),
                 qint64(1));
    }

    // tolvad's command line shows what the visits filed.
    void adminListsWhatWasFiled() {
        if (TolvadBin().isEmpty())
            QSKIP("TOLVAD_BIN is not set");
        // Runs the program to its end, waiting up to 60 seconds, and returns its standard output.
        // The exit code is stored only when the caller passes a pointer.
        auto run = [&](const QStringList& args, int* code = nullptr) {
            QProcess p;
            p.start(TolvadBin(), args);
            p.waitForFinished(60000);
            if (code)
                *code = p.exitCode();
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const QString due = Id(FSeed.Due);
        const QString orders = run({"list-orders", Db(), due});
        QVERIFY2(
            orders.contains("^03/21/2024 08:30^INR^PT/INR^AC CLINIC^CLINICIAN,ANNA^CLINICIAN,ANNA^PENDING^"),
            qPrintable(orders));
        // The provider stands before the user who entered the order, so this is the one the nurse
        // placed in Anna's name.
        QVERIFY2(orders.contains("^CLINICIAN,ANNA^NURSE,NORA^PENDING^"), qPrintable(orders));
        const QString entries = run({"list-entries", Db(), Id(FSeed.Temp)});
        // A replaced temporary save stays in the table marked as deleted: the one of 10:00 is
        // still listed beside the completed visit of 14:00, which shows the complication.
        QVERIFY2(entries.contains("^complete^CLINICIAN,ANNA^3240314.1400^") &&
                     entries.contains("^deleted^CLINICIAN,ANNA^3240314.1000^") &&
                     entries.contains("    Next draw: 03/21/2024 -AC") &&
                     entries.contains("    complication 100 on 03/12/2024: Thrombotic event; C:Calf pain"),
                 qPrintable(entries));
        const QString notes = run({"list-notes", Db(), due, "--text"});
        QVERIFY2(
            notes.contains("^AC INTERIM NOTE^CLINICIAN,ANNA^UNCOSIGNED^DOCTOR,BEN^AC CLINIC^3240314.1000^2 "
                           "lines\n    first line\n    second line\n"),
            qPrintable(notes));
        const QString appts = run({"list-appointments", Db(), due});
        QVERIFY2(appts.contains("^03/14/2024 08:30^AC MAIN^KEPT"), qPrintable(appts));
        int code = 0;
        // An unknown patient and an option the command does not take both end with exit code 2.
        run({"list-orders", Db(), "99999"}, &code);
        QCOMPARE(code, 2);
        run({"list-notes", Db(), due, "--all"}, &code);
        QCOMPARE(code, 2);
    }
};

TESSALINE_TEST(TestCompletionServer)
#include "tst_completion_server.moc"
