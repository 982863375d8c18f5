// Goal statistics, reminders, clinic parameters and the patient record filing,
// through the routine table against a temporary store on a pinned day.
#include "mAddTop.h"
#include "rRoutines.h"
#include "rSession.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreFiling.h"
#include "uTestRegistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Drives each routine the way the server's table would hand it over, then judges both the answer
// and what reached the store. TFixture pins the clock, fills a temporary database with two users,
// two clinics and two patients, and finds handlers by name, running them in the session of the
// first user. Answers come back as caret-separated pieces or as an ERoutineError, which
// QVERIFY_REFUSED turns into a pass. The filing tests start from one valid TAddTopData and spoil
// or change a single part, then read the record, memos and appointments back. Tests share nothing
// but the pinned clock, which the fixture sets and clears.
const QDate kToday(2024, 3, 14);

// Member order matters: Store is declared after Dir, so it is destroyed first and the database is
// closed before the temporary directory is removed.
struct TFixture {
    QTemporaryDir Dir;
    std::unique_ptr<TStore> Store;
    TSession Session;
    // Row ids, zero until the constructor has added the rows. Patient has an anticoagulation
    // record; NewPatient exists as a patient only. Clinic is fully set up, Bare is not.
    qint64 User = 0, OtherUser = 0, Patient = 0, NewPatient = 0, Clinic = 0, Bare = 0;
    QString ClinicKey, BareKey;

    TFixture() {
        // The clock has to be pinned before the first recdate::Now() below, since the rows take
        // their time stamps from it. On the wire this moment is 3240314.0900, which the
        // appointment match returns later.
        recdate::SetNowForTests(QDateTime(kToday, QTime(9, 0)));
        Store = std::make_unique<TStore>(Dir.filePath(QStringLiteral("clinic.db")));
        const QDateTime now = recdate::Now();
        TUserRow u;
        u.Name = QStringLiteral("CLINICIAN,ANNA");
        u.Initials = QStringLiteral("AC");
        User = AddUser(*Store, u, now);
        // The same row object is reused, so only the name and initials change for the second user.
        u.Name = QStringLiteral("PHARMACIST,OTTO");
        u.Initials = QStringLiteral("OP");
        OtherUser = AddUser(*Store, u, now);
        // Handlers therefore act as the first user. The second one never signs on here and matters
        // only as a lock holder and as a wrong filer.
        Session.UserId = User;

        TClinicRow c;
        c.Name = QStringLiteral("MAIN ANTICOAG");
        c.LetterHeading = QStringLiteral("Anticoagulation Clinic");
        c.IntakeNoteTitle = QStringLiteral("ANTICOAGULATION INTAKE");
        c.ClinicPhone = QStringLiteral("555-0100");
        c.ClinicFax = QStringLiteral("555-0101");
        c.DefaultPillStrength = QStringLiteral("5");
        c.DrawTimeMode = QStringLiteral("1");
        c.EncounterLocationVisit = QStringLiteral("11");
        c.EncounterLocationPhone = QStringLiteral("12");
        c.EncounterLocationNone = QStringLiteral("13");
        c.InrOrderItem = QStringLiteral("INR");
        c.ReportFolder = QStringLiteral("reports/");
        c.AutoSecondaryCode = QStringLiteral("Z79.01");
        c.AutoSecondaryText = QStringLiteral("Long-term anticoagulant use");
        Clinic = AddClinic(*Store, c);
        // AddClinic returns just the id, so the key that the client sends is read back from the
        // stored row. The dereference relies on the row having been added one line earlier.
        ClinicKey = FindClinic(*Store, Clinic)->ClinicKey;
        TClinicRow bare;
        bare.Name = QStringLiteral("NEW CLINIC");
        Bare = AddClinic(*Store, bare); // no letter heading: not set up
        BareKey = FindClinic(*Store, Bare)->ClinicKey;

        TPatientRow p;
        p.Name = QStringLiteral("PATIENT,ONE");
        p.Sex = QStringLiteral("F");
        p.Ssn = QStringLiteral("123456789");
        Patient = AddPatient(*Store, p, now);
        TAcRecord r;
        r.PatientId = Patient;
        r.ClinicId = Clinic;
        // Deliberately different from the 2.5-3.5 in Filing(), so a test can tell from the goal
        // alone whether a filing landed.
        r.InrGoal = QStringLiteral("2.0-3.0");
        // These two dates and the no-draw days are not part of what Filing() sets.
        // addTopFilesTheRecord checks that they come through a filing unchanged.
        r.FeeBasisExpires = QDate(2024, 6, 1);
        r.StandingLabExpires = QDate(2024, 9, 1);
        r.NoDrawDays = QStringLiteral("35");
        SaveAcRecord(*Store, r, now);
        // Both memos are seeded so that tests can see them survive or go: Filing() does not mark
        // the instructions as changed, and its bridging flag decides whether the second memo
        // stays.
        SetMemoLines(*Store, Patient, QStringLiteral("INSTRUCTIONS"), {QStringLiteral("Call after 3 pm.")});
        SetMemoLines(*Store, Patient, QStringLiteral("BRIDGING"),
                     {QStringLiteral("Enoxaparin when bridging.")});
        p.Name = QStringLiteral("PATIENT,TWO");
        p.Ssn = QStringLiteral("987654321");
        // No SaveAcRecord follows for this patient, which is what makes the patient "not enrolled"
        // in the reminder test.
        NewPatient = AddPatient(*Store, p, now);
    }
    // The pinned moment lives in recdate and not in the fixture, so it would outlast this object
    // and reach the next test. The null QDateTime replaces it.
    ~TFixture() { recdate::SetNowForTests(QDateTime()); }

    // Looks the handler up by name and calls it directly. The sign-on and context demands of the
    // table entry are not examined on this path, so registeredInTheApplicationContext checks them
    // separately. An ERoutineError from the handler passes through to the test.
    QStringList Run(TRpcRequest& req) {
        const TRoutineDef* def = TRoutineTable::Instance().Find(req.Name);
        // Thrown as a plain runtime_error on purpose of type: QVERIFY_REFUSED catches
        // ERoutineError only, so a routine absent from the table fails the test and is not
        // mistaken for a refusal.
        if (!def)
            throw std::runtime_error("routine not registered");
        TCallContext ctx{Session, *Store, req};
        return def->Handler(ctx);
    }
    // Turns each string into one parameter, in order, and leaves the parameter type at its
    // default. With no literals the routine gets an empty parameter list.
    QStringList Call(const char* name, const QStringList& literals = {}) {
        TRpcRequest req;
        req.Name = QString::fromLatin1(name);
        for (const QString& l : literals) {
            TRpcParam p;
            p.Value = l;
            req.Params << p;
        }
        return Run(req);
    }
    // Sends the whole list as a single parameter of type List, its subscript and value pairs
    // unchanged. The filing takes this form where the other routines take positional literals.
    QStringList CallList(const char* name, const TAddTopList& list) {
        TRpcRequest req;
        req.Name = QString::fromLatin1(name);
        TRpcParam p;
        p.PType = TRpcParam::List;
        p.Mult = list;
        req.Params << p;
        return Run(req);
    }

    // Adds one flowsheet visit for the enrolled patient. The goal is stored with the visit and not
    // taken from the record, so a test can give each visit its own range. An empty INR stands for
    // a visit without a draw.
    void Entry(const QDate& day, const QString& inr, const QString& goal = QStringLiteral("2.0-3.0"),
               bool complex = false, const QString& saveMode = QStringLiteral("SAVE")) {
        TFlowsheetEntry e;
        e.PatientId = Patient;
        e.EntryDate = day;
        e.InrValue = inr;
        e.InrGoal = goal;
        e.SaveMode = saveMode;
        // The comment line is the only thing that marks the visit as complex here; percentInGoal
        // relies on it to tell stable visits from the others.
        if (complex)
            e.Comments << QStringLiteral("COMPLEX PATIENT");
        e.Comments << QStringLiteral("Next draw: 04/01/2024 -AC");
        AddFlowsheetEntry(*Store, e, recdate::Now());
    }

    // A filing as the client builds it for the fixture's patient.
    TAddTopData Filing() const {
        TAddTopData d;
        d.PatientId = QString::number(Patient);
        d.Goal = QStringLiteral("2.5-3.5");
        d.Indication = QStringLiteral("Atrial fibrillation");
        d.IcdCode = QStringLiteral("I48.91");
        // Date and clock time in one text, parted by "@". It has to arrive as 28 March 2024,
        // 08:30, both in the record and in the booked appointment.
        d.NextDrawText = QStringLiteral("3/28/2024@8:30 AM");
        d.StartDate = QStringLiteral("1/2/2023");
        // A word in place of a date: the record then has StopIndefinite set and no valid StopDate.
        d.StopDate = QStringLiteral("Indefinite");
        d.Duration = QStringLiteral("indefinite");
        d.SignedAgreement = true;
        d.OrientationDate = QStringLiteral("1/9/2023");
        // Files as complexity 1 as long as Discharged is unset; with Discharged set the record
        // shows 2 instead.
        d.ComplexityLevel = 1;
        d.MessageCode = QStringLiteral("2");
        d.AmMedsCode = QStringLiteral("1");
        d.UserId = QString::number(User);
        // The date, the state and the text belong together. State 1 files them, and a date whose
        // text is empty is refused.
        d.ReminderDate = QStringLiteral("3/21/2024");
        d.ReminderState = 1;
        d.Reminder = {QStringLiteral("Ask about the dentist."), QStringLiteral("Check the dose.")};
        d.Risks = {QStringLiteral("Falls risk"), QStringLiteral("History of GI bleed")};
        // Marks the risks memo for filing. The matching flag for the instructions is left alone,
        // so the seeded instructions must stay as they are.
        d.RisksChanged = 1;
        d.Bridging = true;
        // The filing names the clinic by its key, while tErase passes the numeric id.
        d.ClinicKey = ClinicKey;
        return d;
    }
};

// The list is taken by value, so the caller's copy is untouched. Order is kept, and a subscript
// that does not occur leaves the list as it was.
TAddTopList WithItem(TAddTopList list, const QString& sub, const QString& value) {
    for (auto& item : list)
        if (item.first == sub)
            item.second = value;
    return list;
}

// Pieces count from 1, so piece 2 of "a^b^c" set to "X" gives "a^X^c". The piece must already
// exist: n has to lie between 1 and the number of pieces, as the index is not checked.
QString WithPiece(const QString& line, int n, const QString& value) {
    QStringList p = line.split(QLatin1Char('^'));
    p[n - 1] = value;
    return p.join(QLatin1Char('^'));
}

// A macro and not a function, so that a failed check returns from the test itself and reports the
// caller's line and the expression's text. Exceptions of other types are not caught and fail the
// test. Commas inside the expression need enclosing parentheses, as in a call; braces alone would
// split the macro argument.
#define QVERIFY_REFUSED(expr)                                                                                \
    do {                                                                                                     \
        bool refused = false;                                                                                \
        try {                                                                                                \
            expr;                                                                                            \
        } catch (const ERoutineError&) {                                                                     \
            refused = true;                                                                                  \
        }                                                                                                    \
        QVERIFY2(refused, #expr);                                                                            \
    } while (0)
} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies rows to the slot of
// the same stem. A slot that needs a store builds its own TFixture, so the order of the slots does
// not matter.
class TestClinicServer : public QObject {
    Q_OBJECT
private slots:
    // Checks the table entries themselves, without a store. The check on def comes first because
    // it returns from the test before a null entry could be dereferenced.
    void registeredInTheApplicationContext() {
        for (const char* name : {rpc::PcGoal, rpc::ShowRate, rpc::Remind, rpc::AddTop, rpc::TErase,
                                 rpc::GetClinics, rpc::GetClinicParams, rpc::Indications, rpc::ApptMatch}) {
            const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(name));
            QVERIFY2(def, name);
            QVERIFY(def->NeedsSignOn);
            QCOMPARE(def->Context, QString::fromLatin1(rpc::AppContext));
        }
    }

    // The answer is percent^count. Selector "1" leaves complex visits out, an empty selector
    // counts them too. Each visit is judged against the goal stored with it, both bounds included.
    void percentInGoal() {
        TFixture f;
        // With no visits the answer is zero of zero, so an empty count must not reach the
        // division.
        QCOMPARE(f.Call(rpc::PcGoal, {QString::number(f.Patient), QStringLiteral("1")}), QStringList{"0^0"});
        f.Entry(kToday.addDays(-70), QStringLiteral("2.0"));                  // lower bound: in
        f.Entry(kToday.addDays(-56), QStringLiteral("3.0"));                  // upper bound: in
        f.Entry(kToday.addDays(-42), QStringLiteral("3.1"));                  // out
        f.Entry(kToday.addDays(-28), QStringLiteral("1.9"));                  // out
        // 8.0 would lie inside 2.0-9.0, so this visit is out only because of the ">" sign. It
        // still adds to the count.
        f.Entry(kToday.addDays(-21), QStringLiteral(">8.0"), "2.0-9.0");      // beyond the limit: out
        f.Entry(kToday.addDays(-14), QStringLiteral("2.5"), "2.0-3.0", true); // complex visit, in
        // 3.2 is above the 2.0-3.0 of the patient's record but inside this visit's own range,
        // which shows which of the two goals is used.
        f.Entry(kToday.addDays(-7), QStringLiteral("3.2"), "2.5-3.5");        // goal at the visit: in
        f.Entry(kToday.addDays(-3), QString());                               // no draw: not counted
        f.Entry(kToday.addDays(-4000), QStringLiteral("2.5"));                // years ago: still counted
        f.Entry(kToday, QStringLiteral("2.5"), "2.0-3.0", false, "TEMPSAVE"); // unfinished
        // Stable: 4 of the 7 stable values; all: 5 of 8 (62.5 rounds up).
        QCOMPARE(f.Call(rpc::PcGoal, {QString::number(f.Patient), QStringLiteral("1")}), QStringList{"57^7"});
        // The complex visit of 14 days ago joins in, so 4 of 7 becomes 5 of 8, or 62.5 percent,
        // reported as 63.
        QCOMPARE(f.Call(rpc::PcGoal, {QString::number(f.Patient), QString()}), QStringList{"63^8"});
        // A selector that is neither "1" nor empty is refused, not read as one of the two.
        QVERIFY_REFUSED(f.Call(rpc::PcGoal, {QString::number(f.Patient), QStringLiteral("X")}));
        QVERIFY_REFUSED(f.Call(rpc::PcGoal, {QStringLiteral("99999"), QStringLiteral("1")}));
    }

    // The answer is percent^count over kept and missed appointments. Without any, the percent
    // piece is empty and not zero, so a patient with no history differs from one who missed every
    // visit.
    void showRate() {
        TFixture f;
        QCOMPARE(f.Call(rpc::ShowRate, {QString::number(f.Patient)}), QStringList{"^0"});
        // Books an appointment at 08:30, the given number of days from the pinned day; negative
        // numbers lie in the past. For day 0 that is half an hour before the pinned 09:00.
        const auto appt = [&](int days, const char* status) {
            AddAppointment(*f.Store, f.Patient, f.Clinic, QDateTime(kToday.addDays(days), QTime(8, 30)),
                           QString::fromLatin1(status), f.User, recdate::Now());
        };
        appt(-60, "KEPT");
        appt(-30, "KEPT");
        appt(-20, "MISSED");
        appt(0, "KEPT");
        appt(-5000, "MISSED");  // years ago: still counted
        appt(-10, "CANCELLED"); // neither kept nor missed
        appt(7, "SCHEDULED");
        // Kept are days -60, -30 and 0, missed are -20 and -5000: 3 of 5 is 60 percent. The
        // cancelled and the scheduled one enter neither number.
        QCOMPARE(f.Call(rpc::ShowRate, {QString::number(f.Patient)}), QStringList{"60^5"});
    }

    // The text travels as one parameter with carets between its lines. The two empty pieces at the
    // end of "Line one^Line two^^" are dropped, so two memo lines are stored.
    void reminderSetAndClear() {
        TFixture f;
        const QString id = QString::number(f.Patient);
        QCOMPARE(
            f.Call(rpc::Remind, {id, QStringLiteral("3/20/2024"), QStringLiteral("Line one^Line two^^")}),
            QStringList{"1"});
        QCOMPARE(FindAcRecord(*f.Store, f.Patient)->ReminderDate, QDate(2024, 3, 20));
        QCOMPARE(MemoLines(*f.Store, f.Patient, QStringLiteral("REMINDER")),
                 (QStringList{"Line one", "Line two"}));
        // Date and text both empty means clear. One of them empty without the other is refused, as
        // the rows of reminderRefused show.
        f.Call(rpc::Remind, {id, QString(), QString()});
        QVERIFY(!FindAcRecord(*f.Store, f.Patient)->ReminderDate.isValid());
        QVERIFY(MemoLines(*f.Store, f.Patient, QStringLiteral("REMINDER")).isEmpty());
    }

    void reminderRefused_data() {
        QTest::addColumn<QString>("patient"); // "enrolled", "new" or an id
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lockedByOther");
        QTest::newRow("not a date") << "enrolled"
                                    << "3/32/2024"
                                    << "Text" << false;
        // A lone caret holds only empty lines, so it counts as no text although the parameter
        // itself is not empty.
        QTest::newRow("date without text") << "enrolled"
                                           << "3/20/2024"
                                           << "^" << false;
        QTest::newRow("text without date") << "enrolled"
                                           << ""
                                           << "Text" << false;
        QTest::newRow("line break in the text") << "enrolled"
                                                << "3/20/2024"
                                                << "One\r\nTwo" << false;
        QTest::newRow("record in use by another user") << "enrolled"
                                                       << "3/20/2024"
                                                       << "Text" << true;
        QTest::newRow("patient not enrolled") << "new"
                                              << "3/20/2024"
                                              << "Text" << false;
        QTest::newRow("unknown patient") << "99999"
                                         << "3/20/2024"
                                         << "Text" << false;
    }
    // Files a good reminder first, so a refused call can be seen to leave the earlier date and
    // text standing and not merely to store nothing.
    void reminderRefused() {
        QFETCH(QString, patient);
        QFETCH(QString, date);
        QFETCH(QString, text);
        QFETCH(bool, lockedByOther);
        TFixture f;
        // Has to come before the lock below, which would refuse this call as well.
        f.Call(rpc::Remind, {QString::number(f.Patient), QStringLiteral("4/1/2024"), QStringLiteral("Kept")});
        if (lockedByOther)
            QVERIFY(TakeRecordLock(*f.Store, f.Patient, f.OtherUser, recdate::Now()));
        // Rows are built before any fixture exists and cannot know the ids, so they carry the
        // words "enrolled" and "new", resolved here. Other text is passed on as an id.
        const QString id = patient == QLatin1String("enrolled") ? QString::number(f.Patient)
                           : patient == QLatin1String("new")    ? QString::number(f.NewPatient)
                                                                : patient;
        QVERIFY_REFUSED(f.Call(rpc::Remind, {id, date, text}));
        // Looks at the enrolled patient even when the row named another one, so a reminder filed
        // under the wrong patient would show up too.
        QCOMPARE(FindAcRecord(*f.Store, f.Patient)->ReminderDate, QDate(2024, 4, 1));
        QCOMPARE(MemoLines(*f.Store, f.Patient, QStringLiteral("REMINDER")), QStringList{"Kept"});
    }

    // The plain successful case: every part of Filing() is followed into the record, the memos and
    // the appointments, with the filer already holding the lock as a client would.
    void addTopFilesTheRecord() {
        TFixture f;
        QVERIFY(TakeRecordLock(*f.Store, f.Patient, f.User, recdate::Now())); // our own lock
        QCOMPARE(f.CallList(rpc::AddTop, AddTopList(f.Filing())), QStringList{"1"});

        // A copy of the record as it stands after the first filing; the second filing further down
        // does not alter it.
        const TAcRecord r = *FindAcRecord(*f.Store, f.Patient);
        QCOMPARE(r.InrGoal, QStringLiteral("2.5-3.5"));
        QCOMPARE(r.IndicationText, QStringLiteral("Atrial fibrillation"));
        QCOMPARE(r.IndicationCode, QStringLiteral("I48.91"));
        QCOMPARE(r.NextDraw, recdate::Wall(QDate(2024, 3, 28), QTime(8, 30))); // the store's wall-clock time
        QCOMPARE(r.StartDate, QDate(2023, 1, 2));
        QVERIFY(r.StopIndefinite);
        QVERIFY(!r.StopDate.isValid());
        QCOMPARE(r.ExpectedDuration, QStringLiteral("indefinite"));
        QCOMPARE(r.SignedAgreement, QStringLiteral("Y"));
        QCOMPARE(r.OrientationDate, QDate(2023, 1, 9));
        QCOMPARE(r.Complexity, 1);
        // Complexity 1 goes with a record that is not discharged;
        // addTopDischargeAndClearedReminder covers the other pairing.
        QVERIFY(!r.Discharged);
        QCOMPARE(r.MessagePermission, 2);
        QCOMPARE(r.TakesAmMeds, 1);
        QCOMPARE(r.SaveMode, QStringLiteral("SAVE"));
        QCOMPARE(r.FiledBy, f.User);
        QCOMPARE(r.ReminderDate, QDate(2024, 3, 21));
        QVERIFY(r.BridgingEligible);
        // What the client does not file keeps its stored value; the filer's lock
        // ends with the filing (the program ends after it without unlocking).
        QCOMPARE(r.FeeBasisExpires, QDate(2024, 6, 1));
        QCOMPARE(r.StandingLabExpires, QDate(2024, 9, 1));
        QCOMPARE(r.NoDrawDays, QStringLiteral("35"));
        // Zero means nobody holds the record. The test took the lock before the filing, so the
        // filing itself must have released it.
        QCOMPARE(r.LockUserId, qint64(0));

        QCOMPARE(MemoLines(*f.Store, f.Patient, QStringLiteral("RISKS")),
                 (QStringList{"Falls risk", "History of GI bleed"}));
        // Filing() has no instructions and no changed flag for them, so this must still be the
        // line the fixture seeded.
        QCOMPARE(MemoLines(*f.Store, f.Patient, QStringLiteral("INSTRUCTIONS")),
                 QStringList{"Call after 3 pm."});
        QCOMPARE(MemoLines(*f.Store, f.Patient, QStringLiteral("BRIDGING")),
                 QStringList{"Enoxaparin when bridging."});
        QCOMPARE(MemoLines(*f.Store, f.Patient, QStringLiteral("REMINDER")),
                 (QStringList{"Ask about the dentist.", "Check the dose."}));

        // The next draw is booked once, also when filed again.
        f.CallList(rpc::AddTop, AddTopList(f.Filing()));
        // Runs after two identical filings. The first Step must find a row and the second must
        // not, which proves that a repeated filing does not book the same draw twice.
        TStmt s = f.Store->Prepare(
            "SELECT appt_at FROM appointments WHERE patient_id = ? AND status = 'SCHEDULED'");
        s.Bind(1, f.Patient);
        QVERIFY(s.Step());
        QCOMPARE(s.Text(0), QStringLiteral("2024-03-28T08:30:00"));
        QVERIFY(!s.Step());
    }

    // Starts from an active patient with a stored reminder and files a discharge, so several
    // values have to be emptied and not just overwritten.
    void addTopDischargeAndClearedReminder() {
        TFixture f;
        f.Call(rpc::Remind, {QString::number(f.Patient), QStringLiteral("4/1/2024"), QStringLiteral("Old")});
        TAddTopData d = f.Filing();
        // Filing() still carries complexity 1 and a next draw on 28 March. The discharge prevails
        // over both: the record ends with complexity 2 and no next draw.
        d.Discharged = true;
        d.StopDate = QStringLiteral("3/14/2024");
        d.ReminderState = 2; // cleared: its memo emptied, filed as empty
        d.Reminder.clear();
        // Unlike the untouched instructions, the bridging memo is emptied when the flag is off,
        // even though the fixture had stored a line in it.
        d.Bridging = false;
        f.CallList(rpc::AddTop, AddTopList(d));
        const TAcRecord r = *FindAcRecord(*f.Store, f.Patient);
        QCOMPARE(r.Complexity, 2);
        QVERIFY(r.Discharged);
        // Equality holds to the second because the clock is pinned and does not advance between
        // the filing and this line.
        QCOMPARE(r.DischargedAt, recdate::Now());
        QCOMPARE(r.StopDate, kToday);
        QVERIFY(!r.NextDraw.isValid());
        QVERIFY(!r.ReminderDate.isValid());
        QVERIFY(MemoLines(*f.Store, f.Patient, QStringLiteral("REMINDER")).isEmpty());
        QVERIFY(MemoLines(*f.Store, f.Patient, QStringLiteral("BRIDGING")).isEmpty());
    }

    // Each row spoils one thing in a filing that is otherwise accepted. Item 1 is the
    // caret-separated record line, where piece selects the part to change; the remaining items are
    // replaced whole.
    void addTopRefused_data() {
        QTest::addColumn<QString>("sub"); // the item changed
        QTest::addColumn<int>("piece");   // for item 1: the piece changed (0: the whole item)
        QTest::addColumn<QString>("value");
        QTest::newRow("goal not a range") << "1" << 2 << "Other";
        QTest::newRow("indication without code") << "1" << 3 << "Atrial fibrillation";
        QTest::newRow("next draw not a date") << "1" << 4 << "13/45/2024";
        QTest::newRow("start date not a date") << "1" << 5 << "soon";
        QTest::newRow("stop date not a date") << "1" << 6 << "soon";
        QTest::newRow("agreement neither Y nor N") << "1" << 8 << "X";
        QTest::newRow("complexity 3") << "1" << 10 << "3";
        QTest::newRow("message code 5") << "1" << 11 << "5";
        QTest::newRow("save mode unknown") << "1" << 13 << "DRAFT";
        // The text is only a marker. The id of the second user is not known until the fixture
        // exists, so addTopRefused puts it in for piece 16.
        QTest::newRow("another filer") << "1" << 16 << "OTHER";
        // Empties the reminder text in item 5 while the record line keeps its reminder date, so
        // the two no longer fit together.
        QTest::newRow("reminder date without text") << "5" << 0 << "";
        QTest::newRow("lock flag set") << "1" << 19 << "1|PHARMACIST,OTTO";
        QTest::newRow("callback flag 2") << "1" << 20 << "2";
        QTest::newRow("record line too short") << "1" << 0 << "1^2.0-3.0";
        // The patient id appears twice, in item 0 and in piece 1 of the record line. This row
        // changes the second and leaves the first, so the two disagree.
        QTest::newRow("record line for another patient") << "1" << 1 << "424242";
        QTest::newRow("patient unknown") << "0" << 0 << "424242";
        QTest::newRow("unknown clinic") << "8" << 0 << "999";
        QTest::newRow("bridging flag 7") << "6" << 0 << "7";
        QTest::newRow("line break in a memo") << "3" << 0 << "One\r\nTwo";
    }
    void addTopRefused() {
        QFETCH(QString, sub);
        QFETCH(int, piece);
        QFETCH(QString, value);
        TFixture f;
        TAddTopList list = AddTopList(f.Filing());
        // The row's value covers one piece, but the list needs a whole record line. It is rebuilt
        // from the same filing with that piece replaced, so nothing else in it can cause the
        // refusal.
        if (sub == QLatin1String("1") && piece > 0)
            value = WithPiece(AddTopRecordLine(f.Filing()), piece, value);
        // Replaces the value made just above. Using the id of a real user shows that the refusal
        // is about filing in another's name, not about an id that cannot be read.
        if (piece == 16)
            value = WithPiece(AddTopRecordLine(f.Filing()), 16, QString::number(f.OtherUser));
        list = WithItem(list, sub, value);
        QVERIFY_REFUSED(f.CallList(rpc::AddTop, list));
        // Nothing of the filing landed.
        const TAcRecord r = *FindAcRecord(*f.Store, f.Patient);
        QCOMPARE(r.InrGoal, QStringLiteral("2.0-3.0"));
        QVERIFY(r.IndicationText.isEmpty());
        QVERIFY(!r.ReminderDate.isValid());
        QVERIFY(MemoLines(*f.Store, f.Patient, QStringLiteral("RISKS")).isEmpty());
        // Counts appointments of all patients. The fixture books none, so anything above zero
        // would come from the refused filing.
        TStmt s = f.Store->Prepare("SELECT COUNT(*) FROM appointments");
        QVERIFY(s.Step());
        QCOMPARE(s.Int(0), qint64(0));
    }

    // The filing is valid in itself, so the lock alone causes the refusal. The holder must still
    // own the lock afterwards: only a successful filing by the holder releases it.
    void addTopOnARecordLockedByAnotherUser() {
        TFixture f;
        QVERIFY(TakeRecordLock(*f.Store, f.Patient, f.OtherUser, recdate::Now()));
        QVERIFY_REFUSED(f.CallList(rpc::AddTop, AddTopList(f.Filing())));
        const TAcRecord r = *FindAcRecord(*f.Store, f.Patient);
        QCOMPARE(r.InrGoal, QStringLiteral("2.0-3.0"));
        QCOMPARE(r.LockUserId, f.OtherUser);
        QVERIFY(MemoLines(*f.Store, f.Patient, QStringLiteral("RISKS")).isEmpty());
    }

    // Cancels a patient's coming appointments at a clinic. Piece 1 of the answer is "1" when done
    // and "0" when the clinic is unknown or not set up; a record locked by someone else raises an
    // error instead.
    void tErase() {
        TFixture f;
        const auto appt = [&](int days) {
            return AddAppointment(*f.Store, f.Patient, f.Clinic,
                                  QDateTime(kToday.addDays(days), QTime(8, 30)), QStringLiteral("SCHEDULED"),
                                  f.User, recdate::Now());
        };
        // Three bookings, on the pinned day and 14 and 42 days later, so the test can see where
        // cancelling begins and that it does not stop after the next one.
        const qint64 today = appt(0), next = appt(14), later = appt(42);
        // Gives an empty text when the row is gone, so a booking that was deleted instead of
        // marked would fail the comparisons below.
        const auto status = [&](qint64 id) {
            TStmt s = f.Store->Prepare("SELECT status FROM appointments WHERE id = ?");
            s.Bind(1, id);
            return s.Step() ? s.Text(0) : QString();
        };
        const QString id = QString::number(f.Patient);
        QCOMPARE(Piece(f.Call(rpc::TErase, {id, QString::number(f.Bare)}).value(0), QLatin1Char('^'), 1),
                 QStringLiteral("0"));
        QCOMPARE(Piece(f.Call(rpc::TErase, {id, QStringLiteral("999")}).value(0), QLatin1Char('^'), 1),
                 QStringLiteral("0"));
        // The two calls answered with "0" must not have touched the bookings.
        QCOMPARE(status(next), QStringLiteral("SCHEDULED"));

        QVERIFY(TakeRecordLock(*f.Store, f.Patient, f.OtherUser, recdate::Now()));
        QVERIFY_REFUSED(f.Call(rpc::TErase, {id, QString::number(f.Clinic)}));
        // The lock belongs to the other user and would refuse the next call as well.
        ReleaseRecordLock(*f.Store, f.Patient);

        QCOMPARE(Piece(f.Call(rpc::TErase, {id, QString::number(f.Clinic)}).value(0), QLatin1Char('^'), 1),
                 QStringLiteral("1"));
        QCOMPARE(status(today), QStringLiteral("SCHEDULED")); // today's visit is the one being recorded
        QCOMPARE(status(next), QStringLiteral("CANCELLED"));
        QCOMPARE(status(later), QStringLiteral("CANCELLED"));
    }

    // The clinic list starts with a count, followed by one id^key line for each clinic. The
    // parameters come as four lines whose pieces are checked by position, since the client reads
    // them by position.
    void clinicParameters() {
        TFixture f;
        const QStringList clinics = f.Call(rpc::GetClinics);
        QCOMPARE(clinics.value(0), QStringLiteral("1")); // the clinic not set up is not offered
        QCOMPARE(Piece(clinics.value(1), QLatin1Char('^'), 1), QString::number(f.Clinic));
        QCOMPARE(Piece(clinics.value(1), QLatin1Char('^'), 2), f.ClinicKey);

        // The second argument is a date and time in wire form: year less 1700, month and day, then
        // the hour, so 3240314.09 is 14 March 2024 at nine.
        const QStringList p = f.Call(rpc::GetClinicParams, {f.ClinicKey, QStringLiteral("3240314.09")});
        QCOMPARE(p.size(), 4);
        // Line and piece both count from 1. A line that is not there reads as empty text, so a
        // short answer fails the comparison and does not run past the list.
        const auto at = [&](int line, int piece) {
            return Piece(p.value(line - 1), QLatin1Char('^'), piece);
        };
        QCOMPARE(at(1, 1), QString::number(f.Clinic));
        QCOMPARE(at(1, 4), QStringLiteral("ANTICOAGULATION INTAKE"));
        QCOMPARE(at(2, 4), QStringLiteral("555-0100|555-0101"));
        QCOMPARE(at(2, 5), QStringLiteral("Anticoagulation Clinic"));
        QCOMPARE(at(2, 6), QStringLiteral("5"));
        QCOMPARE(at(2, 7), QStringLiteral("1"));
        // One piece holds all three encounter locations, parted by bars, in the order visit,
        // phone, none.
        QCOMPARE(at(3, 1), QStringLiteral("11|12|13"));
        QCOMPARE(Piece(at(3, 2), QLatin1Char('|'), 1), QStringLiteral("INR"));
        QCOMPARE(at(3, 8), QStringLiteral("reports/"));
        QCOMPARE(at(3, 11), QStringLiteral("1"));
        QCOMPARE(at(4, 1), QStringLiteral("Z79.01"));
        QCOMPARE(at(4, 2), QStringLiteral("Long-term anticoagulant use"));

        // A clinic not set up: empty letter heading; an unknown one: seventeen carets.
        QVERIFY(Piece(f.Call(rpc::GetClinicParams, {f.BareKey, QString()}).value(1), QLatin1Char('^'), 5)
                    .isEmpty());
        // Seventeen carets part eighteen empty pieces, so a caller that splits the line by
        // position still finds each piece, all of them empty.
        QCOMPARE(f.Call(rpc::GetClinicParams, {QStringLiteral("999;NOWHERE"), QString()}).value(0),
                 QString(17, QLatin1Char('^')));
    }

    void noClinicSetUp() {
        TFixture f;
        // Blanking the heading of every clinic directly in the table makes even the fully
        // configured one count as not set up, and the list shrinks to its count line.
        f.Store->Prepare("UPDATE clinics SET letter_heading = ''").Run();
        QCOMPARE(f.Call(rpc::GetClinics), QStringList{"0"});
    }

    // Two lookups that depend on the day: the indication list picks its codes by the date passed
    // in, and the appointment match looks for a booking on the pinned day.
    void indicationsAndAppointmentMatch() {
        TFixture f;
        QCOMPARE(f.Call(rpc::Indications, {QStringLiteral("3240314")}), QStringList{"0"});
        AddIndication(*f.Store, QStringLiteral("Atrial fibrillation"), QStringLiteral("I48.91"),
                      QStringLiteral("ICD-10-CM"), 1);
        AddIndication(*f.Store, QStringLiteral("Atrial fibrillation"), QStringLiteral("427.31"),
                      QStringLiteral("ICD-9-CM"), 1);
        // Both rows have the same text, and the date chooses between them: 3240314 is in 2024 and
        // gets the ICD-10-CM code, while 3140314 is in 2014 and gets the ICD-9-CM one.
        QCOMPARE(f.Call(rpc::Indications, {QStringLiteral("3240314")}),
                 QStringList{"Atrial fibrillation^I48.91"});
        QCOMPARE(f.Call(rpc::Indications, {QStringLiteral("3140314")}),
                 QStringList{"Atrial fibrillation^427.31"});

        const QString id = QString::number(f.Patient);
        // Nothing is booked yet, so the answer falls back to the current moment, the pinned 09:00.
        // Once an appointment exists that day, its own time of 08:30 is returned.
        QCOMPARE(f.Call(rpc::ApptMatch, {id, f.ClinicKey}), QStringList{"3240314.0900"});
        AddAppointment(*f.Store, f.Patient, f.Clinic, QDateTime(kToday, QTime(8, 30)),
                       QStringLiteral("SCHEDULED"), f.User, recdate::Now());
        QCOMPARE(f.Call(rpc::ApptMatch, {id, f.ClinicKey}), QStringList{"3240314.0830"});
        QVERIFY_REFUSED(f.Call(rpc::ApptMatch, {id, QStringLiteral("999")}));
    }
};

TESSALINE_TEST(TestClinicServer)
#include "tst_clinic_server.moc"
