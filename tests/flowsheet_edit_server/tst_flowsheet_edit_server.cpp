// The correction of filed flowsheet entries ("PLOV1 LOG") through the routine
// table against a temporary store on a pinned day: edits, complication removal
// and deletion with their audit, and every refusal leaving the file untouched.
#include "rRoutines.h"
#include "rSession.h"
#include "uBroker.h"
#include "uParams.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreFiling.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QDate kToday(2024, 3, 14);

using TList = QVector<QPair<QString, QString>>;

struct TAuditRow {
    // The user comes last here, not second as in the query. Audit() fills the row by position, so
    // a new field must be added at the matching place in both.
    QString Action, OldDate, OldInr, OldNotice, OldComments, NewDate, NewInr, NewNotice, NewComments;
    qint64 UserId = 0;
};

// A store in its own temporary folder, filled afresh for each test, plus the tools to work on it:
// Edit and Request build a call, Run hands it to the routine, Error turns a refusal into text, and
// FlowTT and Audit read back what the file then holds.
struct TFixture {
    // Declared before Store, so on destruction the store is closed before the folder that holds
    // its file is removed.
    QTemporaryDir Dir;
    std::unique_ptr<TStore> Store;
    TSession Session;
    qint64 Anna = 0, Ben = 0, Patient = 0, Other = 0;
    // These are the ids the store gave the rows, not the entry numbers used in the calls. Those
    // count per patient: OtherEntry is number 1 of the second patient.
    qint64 Entry1 = 0, Entry2 = 0, Entry3 = 0, OtherEntry = 0;

    TFixture() {
        // Comes first because the users, patients and entries below are stamped with
        // recdate::Now().
        recdate::SetNowForTests(QDateTime(kToday, QTime(9, 0)));
        Store = std::make_unique<TStore>(Dir.filePath(QStringLiteral("edit.db")));
        const QDateTime now = recdate::Now();
        TUserRow u;
        u.Name = QStringLiteral("CLINICIAN,ANNA");
        u.Initials = QStringLiteral("AC");
        Anna = AddUser(*Store, u, now);
        u.Name = QStringLiteral("NURSE,BEN");
        u.Initials = QStringLiteral("BN");
        Ben = AddUser(*Store, u, now);
        Session.UserId = Anna;

        TClinicRow c;
        c.Name = QStringLiteral("MAIN ANTICOAG");
        c.LetterHeading = QStringLiteral("Anticoagulation Clinic");
        const qint64 clinic = AddClinic(*Store, c);

        TPatientRow p;
        p.Name = QStringLiteral("PATIENT,ONE");
        p.Sex = QStringLiteral("F");
        p.Ssn = QStringLiteral("123456789");
        Patient = AddPatient(*Store, p, now);
        p.Name = QStringLiteral("PATIENT,TWO");
        p.Ssn = QStringLiteral("987654321");
        Other = AddPatient(*Store, p, now);
        for (const qint64 id : {Patient, Other}) {
            TAcRecord r;
            r.PatientId = id;
            r.ClinicId = clinic;
            SaveAcRecord(*Store, r, now);
        }
        // Entry 1 is Ben's, with a complication; entry 2 is Anna's, with a
        // complication filed on its own that the flowsheet shows under it.
        Entry1 = AddEntry(Patient, QDate(2024, 2, 1), QStringLiteral("2.5"), Ben,
                          {QStringLiteral("held dose"), QStringLiteral("Next draw: 02/15/2024")});
        Entry2 = AddEntry(Patient, QDate(2024, 2, 15), QStringLiteral("3.1"), Anna,
                          {QStringLiteral("Next draw: 03/01/2024")});
        Entry3 = AddEntry(Patient, QDate(2024, 3, 1), QStringLiteral("2.0"), Anna, {});
        OtherEntry = AddEntry(Other, QDate(2024, 3, 1), QStringLiteral("2.2"), Anna, {});
        // The caret splits the text into two flowsheet lines, MINOR BLEED and gums, so entry 1
        // counts two complication lines for one complication.
        AddComplication(*Store, Patient, Entry1, QDate(2024, 2, 1), 10, QStringLiteral("MINOR BLEED^gums"),
                        Ben, now);
        // Entry id 0 ties it to no entry. Its day, 02/20, falls after entry 2 of 02/15 and before
        // entry 3 of 03/01, and the flowsheet shows it with entry 2, whose counts are then 1,1.
        AddComplication(*Store, Patient, 0, QDate(2024, 2, 20), 100, QStringLiteral("DVT"), Ben, now);
    }
    ~TFixture() { recdate::SetNowForTests(QDateTime()); }

    qint64 AddEntry(qint64 patient, const QDate& day, const QString& inr, qint64 user,
                    const QStringList& comments) {
        TFlowsheetEntry e;
        e.PatientId = patient;
        e.EntryDate = day;
        e.InrValue = inr;
        e.PillStrength = QStringLiteral("5");
        // The same 35 that Edit() sends as item 5; any other value there would be refused as a
        // changed weekly dose.
        e.WeeklyDose = QStringLiteral("35");
        e.PatientNotice = QStringLiteral("Phone");
        e.EnteredBy = user;
        e.Comments = comments;
        return AddFlowsheetEntry(*Store, e, recdate::Now());
    }

    // Calls the handler straight from the table, so no sign-on, context or wire is involved;
    // registeredInTheApplicationContext and deletionOverTheBroker look at those.
    QStringList Run(const TRpcRequest& req) {
        const TRoutineDef* def = TRoutineTable::Instance().Find(req.Name);
        // This is not an ERoutineError, so Error() lets it pass: a missing routine fails the test
        // and cannot be taken for a refusal.
        if (!def)
            throw std::runtime_error("routine not registered");
        TCallContext ctx{Session, *Store, req};
        return def->Handler(ctx);
    }
    // The second parameter is the removal flag: "0" strikes the complications, the empty default
    // leaves them.
    static TRpcRequest Request(const TList& list, const QString& removal = QString()) {
        TRpcRequest req;
        req.Name = QString::fromLatin1(rpc::Log);
        TRpcParam p;
        p.PType = TRpcParam::List;
        p.Mult = list;
        req.Params << p;
        TRpcParam r;
        r.Value = removal;
        req.Params << r;
        return req;
    }
    // The list the client sends for an entry.
    TList Edit(qint64 patient, int number, const QString& date, const QString& inr, const QString& notice,
               const QStringList& comments, qint64 user = 0) const {
        // Subscripts run without a gap, so position and subscript agree and tests can alter l[5]
        // to change item 5. With two comments item 7 is "2" and the lines stand at 8 and 9.
        TList l{{"0", QString::number(patient)},
                {"1", QString::number(number)},
                {"2", date},
                {"3", inr},
                {"4", notice},
                {"5", QStringLiteral("35")},
                {"6", QString::number(user ? user : Anna)},
                {"7", QString::number(comments.size())}};
        for (int i = 0; i < comments.size(); ++i)
            l.append({QString::number(8 + i), comments.at(i)});
        return l;
    }
    // Empty text means that the call went through; a test that looks for a message in it then
    // fails. Other exceptions are not caught.
    QString Error(const TRpcRequest& req) {
        try {
            Run(req);
        } catch (const ERoutineError& e) {
            return e.Text;
        }
        return QString();
    }
    QStringList FlowTT(qint64 patient) {
        TRpcRequest req;
        req.Name = QString::fromLatin1(rpc::FlowTT);
        TRpcParam p;
        p.Value = QString::number(patient);
        req.Params << p;
        return Run(req);
    }
    QList<TAuditRow> Audit() {
        TStmt s =
            Store->Prepare("SELECT action, user_id, old_date, old_inr, old_notice, old_comments, new_date, "
                           "new_inr, new_notice, new_comments FROM flowsheet_audit ORDER BY id");
        QList<TAuditRow> out;
        while (s.Step())
            out << TAuditRow{s.Text(0), s.Text(2), s.Text(3), s.Text(4), s.Text(5),
                             s.Text(6), s.Text(7), s.Text(8), s.Text(9), s.Int(1)};
        return out;
    }
    int RemovedComplications() {
        TStmt s = Store->Prepare("SELECT COUNT(*) FROM complications WHERE removed = 1 AND removed_by = ?");
        s.Bind(1, Anna);
        s.Step();
        const int n = int(s.Int(0));
        s.Reset();
        return n;
    }
};
} // namespace

class TestFlowsheetEditServer : public QObject {
    Q_OBJECT
private slots:
    void registeredInTheApplicationContext() {
        const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(rpc::Log));
        QVERIFY(def);
        QVERIFY(def->NeedsSignOn);
        QCOMPARE(def->Context, QString::fromLatin1(rpc::AppContext));
    }

    // Anna corrects Ben's entry: the flowsheet shows the new values, the audit what it was.
    void editOfAnotherClinicianEntryIsAudited() {
        TFixture f;
        const QStringList comments{"held dose", "Edited by: AC - 3/14/2024 9:00:00 AM",
                                   "Next draw: 02/15/2024"};
        QCOMPARE(f.Run(TFixture::Request(f.Edit(f.Patient, 1, "2/2/2024", "2.6", "Letter", comments))),
                 QStringList{"1"});
        const QStringList flow = f.FlowTT(f.Patient);
        // Three comments, as the new lines replace the two old ones; two complication lines,
        // untouched by an edit without the removal flag.
        QCOMPARE(flow.at(0).section('^', 0, 0), QStringLiteral("3,2|02/02/2024"));
        QCOMPARE(flow.at(0).section('^', 2, 2), QStringLiteral("2.6"));
        QCOMPARE(flow.at(0).section('^', 5, 5), QStringLiteral("35"));
        QCOMPARE(flow.at(0).section('^', 7, 7), QStringLiteral("Letter"));
        QCOMPARE(flow.mid(1, 3), comments);
        QCOMPARE(flow.mid(4, 2), (QStringList{"MINOR BLEED", "gums"}));

        const QList<TAuditRow> audit = f.Audit();
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.at(0).Action, QStringLiteral("EDIT"));
        QCOMPARE(audit.at(0).UserId, f.Anna);
        QCOMPARE(audit.at(0).OldDate, QStringLiteral("2024-02-01"));
        QCOMPARE(audit.at(0).OldInr, QStringLiteral("2.5"));
        QCOMPARE(audit.at(0).OldNotice, QStringLiteral("Phone"));
        QCOMPARE(audit.at(0).OldComments, QStringLiteral("held dose\nNext draw: 02/15/2024"));
        QCOMPARE(audit.at(0).NewDate, QStringLiteral("2024-02-02"));
        QCOMPARE(audit.at(0).NewComments, comments.join('\n'));
    }

    // Removal strikes what the flowsheet showed with the entry, also a complication
    // filed on its own; a second removal finds nothing to strike.
    void removingComplications() {
        TFixture f;
        const QStringList comments{"Complication entry deleted by: AC on 3/14/2024",
                                   "Edited by: AC - 3/14/2024 9:00:00 AM", "Next draw: 03/01/2024"};
        // Entry 1 takes five lines: its header, two comments and two complication lines. So entry
        // 2 starts at index 5, and still does after the edit, because entry 1 is not touched.
        QCOMPARE(f.FlowTT(f.Patient).at(5).section('^', 0, 0), QStringLiteral("1,1|02/15/2024"));
        f.Run(TFixture::Request(f.Edit(f.Patient, 2, "02/15/2024", "3.1", "Phone", comments), "0"));
        const QStringList flow = f.FlowTT(f.Patient);
        QCOMPARE(flow.at(5).section('^', 0, 0), QStringLiteral("3,0|02/15/2024"));
        QCOMPARE(flow.at(0).section('^', 0, 0), QStringLiteral("2,2|02/01/2024")); // entry 1 keeps its own
        QCOMPARE(f.RemovedComplications(), 1);
        // One call, two rows: the striking is audited before the edit it came with.
        QCOMPARE(f.Audit().size(), 2);
        QCOMPARE(f.Audit().at(0).Action, QStringLiteral("REMOVE COMPLICATIONS"));
        QCOMPARE(f.Audit().at(1).Action, QStringLiteral("EDIT"));

        QVERIFY(f.Error(TFixture::Request(f.Edit(f.Patient, 2, "02/15/2024", "3.1", "Phone", comments), "0"))
                    .contains("no complications"));
        // Still two: the refused call left no row, not even for the edit that came with it.
        QCOMPARE(f.Audit().size(), 2);
    }

    // A deletion takes the entry off the flowsheet; its values stay in the file and the audit.
    void deletingAnEntry() {
        TFixture f;
        const QStringList lines{"Complication entry deleted by: AC on 3/14/2024",
                                "Entry deleted by: AC on 3/14/2024"};
        TList l = f.Edit(f.Patient, 1, "02/01/2024", "", "", lines);
        l[5].second.clear(); // the weekly dose is sent empty too
        f.Run(TFixture::Request(l, "0"));
        const QStringList flow = f.FlowTT(f.Patient);
        // Entry 2 keeps its number after entry 1 is gone; the numbers do not move up.
        QCOMPARE(flow.at(0).section('^', 1, 1), QStringLiteral("2"));
        QVERIFY(!flow.join('\n').contains("MINOR BLEED"));
        const QList<TAuditRow> audit = f.Audit();
        QCOMPARE(audit.size(), 2);
        QCOMPARE(audit.at(1).Action, QStringLiteral("DELETE"));
        // The empty INR of the call is not filed: a deletion leaves the old value standing, also
        // as the new value in the audit.
        QCOMPARE(audit.at(1).NewInr, QStringLiteral("2.5"));
        // The deletion lines are added behind the old comments, whereas an edit replaces them.
        QCOMPARE(audit.at(1).NewComments,
                 QStringLiteral("held dose\nNext draw: 02/15/2024\n") + lines.join('\n'));
        // Read from the table itself, since the flowsheet no longer shows the entry: the row is
        // marked, not removed.
        TStmt s = f.Store->Prepare("SELECT deleted, inr_value FROM flowsheet_entries WHERE id = ?");
        s.Bind(1, f.Entry1);
        QVERIFY(s.Step());
        QCOMPARE(s.Int(0), qint64(1));
        QCOMPARE(s.Text(1), QStringLiteral("2.5"));
        s.Reset();
        // A deleted entry cannot be corrected again.
        QVERIFY(f.Error(TFixture::Request(f.Edit(f.Patient, 1, "02/01/2024", "2.5", "Phone", {})))
                    .contains("not on file"));
    }

    void refusalsChangeNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        // The position in this table, counted from 0, is the case number in the switch of
        // refusalsChangeNothing. A new case goes at the end of both, or the numbers after it no
        // longer match.
        const char* const cases[][2] = {
            {"not a list", "not sent as a list"},
            {"unknown patient", "not known to this server"},
            {"patient as SQL", "not known to this server"},
            {"entry of another patient", "not on file"},
            {"entry number text", "not a flowsheet entry number"},
            {"another user named", "not the signed-on user"},
            {"comment line missing", "Comment line 2 of 2 is missing"},
            {"item outside the list", "unknown item"},
            {"control character", "control character"},
            {"not a date", "is not a date"},
            {"future date", "lies in the future"},
            {"INR text", "not a number from 0 to 20"},
            {"INR too high", "not a number from 0 to 20"},
            {"weekly dose changed", "weekly dose cannot be changed"},
            {"removal flag", "not a complication removal flag"},
            {"no complications to remove", "no complications"},
            {"record in use", "in use by NURSE,BEN"},
            // refused after the complications were struck: the striking is rolled back
            {"weekly dose changed while striking", "weekly dose cannot be changed"},
        };
        int kind = 0;
        for (const auto& c : cases)
            QTest::newRow(c[0]) << kind++ << QString::fromLatin1(c[1]);
    }
    void refusalsChangeNothing() {
        QFETCH(int, kind);
        QFETCH(QString, error);
        TFixture f;
        const QStringList before = f.FlowTT(f.Patient);
        // The starting point is a complete edit of entry 1 with two comment lines, items 0 to 9;
        // the cases then spoil it or the conditions for it.
        TList l = f.Edit(f.Patient, 1, "2/2/2024", "2.6", "Letter", {"held dose", "Edited by: AC"});
        QString removal;
        TRpcRequest req;
        switch (kind) {
        case 0:
            req = TFixture::Request(l);
            req.Params[0].PType = TRpcParam::Literal;
            break;
        case 1:
            l[0].second = "999999";
            break;
        case 2:
            // The text starts with a number; that it is refused shows that the whole item is
            // judged and not just its leading digits.
            l[0].second = "1 OR 1=1";
            break;
        case 3:
            l[1].second = "4";
            break; // OtherEntry is patient two's entry 1; patient one has no 4
        case 4:
            l[1].second = "1;DROP TABLE";
            break;
        case 5:
            l[6].second = QString::number(f.Ben);
            break;
        case 6:
            l.removeLast();
            break;
        case 7:
            l.append(qMakePair(QStringLiteral("12"), QStringLiteral("stray")));
            break;
        case 8:
            l[8].second = "held\rdose";
            break;
        case 9:
            l[2].second = "02/30/2024";
            break;
        case 10:
            l[2].second = "3/15/2024";
            break;
        case 11:
            l[3].second = "high";
            break;
        case 12:
            l[3].second = "25";
            break;
        case 13:
            l[5].second = "40";
            break;
        case 14:
            removal = "1";
            break;
        case 15:
            // The complication filed on its own is shown with entry 2, so entry 3 has none to
            // strike.
            l[1].second = "3";
            removal = "0";
            break;
        case 16:
            TakeRecordLock(*f.Store, f.Patient, f.Ben, recdate::Now());
            break;
        case 17:
            // Entry 1 has a complication, so the flag is good and the striking comes first; the
            // changed dose then refuses the call, and the count of removed complications must be
            // back at 0.
            l[5].second = "40";
            removal = "0";
            break;
        }
        // Case 0 has built its own request with the wrong parameter type; building it again here
        // would undo that.
        if (kind != 0)
            req = TFixture::Request(l, removal);
        // The message argument may run the refused request a second time, which does no harm only
        // as long as a refusal changes nothing; the checks below come after it.
        QVERIFY2(f.Error(req).contains(error), qPrintable(f.Error(req)));
        QCOMPARE(f.FlowTT(f.Patient), before);
        QVERIFY(f.Audit().isEmpty());
        QCOMPARE(f.RemovedComplications(), 0);
    }

    // The session's own record lock does not stand in the way.
    void ownLockAllowsTheEdit() {
        TFixture f;
        TakeRecordLock(*f.Store, f.Patient, f.Anna, recdate::Now());
        // A value with a comparison sign is accepted as it stands, although plain text such as
        // "high" is refused.
        f.Run(TFixture::Request(f.Edit(f.Patient, 3, "03/01/2024", ">8.0", "Phone", {"Edited by: AC"})));
        // Index 8 is the header of entry 3: five lines for entry 1 and three for entry 2 come
        // before it.
        QCOMPARE(f.FlowTT(f.Patient).at(8).section('^', 2, 2), QStringLiteral(">8.0"));
    }

    // Over the broker an empty value travels as a placeholder character; a
    // deletion with its empty INR, notice and dose must still be read as empty.
    void deletionOverTheBroker() {
        QTemporaryDir settings;
        // Done before the client and the server exist. Where native settings are files, both
        // scopes then lead to the temporary folder, and the user's own settings are neither read
        // nor changed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settings.filePath("system"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.filePath("user"));
        TFixture f;
        SetServerParam(*f.Store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
        SetAccessCode(*f.Store, f.Anna, QStringLiteral("ANNA123"));
        SetVerifyCode(*f.Store, f.Anna, QStringLiteral("VERIFY123"), QDate::currentDate());
        GrantOption(*f.Store, f.Anna, QString::fromLatin1(rpc::AppContext));
        TServerOptions options;
        options.LogCalls = false;
        // The server works on the file the fixture has open, so the outcome can be read back
        // through f.
        options.DbPath = f.Store->Path();
        TTolvadInProcess server(options);
        server.Start();

        TRPCBroker b;
        b.SetServer(server.Host());
        b.SetListenerPort(server.Port());
        b.SetAccessVerifyCodes(QStringLiteral("ANNA123;VERIFY123"));
        b.SetShowErrorMsgs(TShowErrorMsgs::semRaise);
        b.SetConnected(true);
        QVERIFY(b.Connected() && b.CreateContext(QString::fromLatin1(rpc::AppContext)));
        b.SetRemoteProcedure(QString::fromLatin1(rpc::Log));
        b.Param().Clear();
        b.Param()[0].PType = TParamType::list;
        for (const auto& [sub, value] :
             f.Edit(f.Patient, 3, "3/1/2024", "", "", {"Entry deleted by: AC on 3/14/2024"}))
            b.Param()[0].Mult.Set(sub, value);
        // Has to follow the loop, which has just set item 5 to the 35 that Edit() always sends.
        b.Param()[0].Mult.Set(QStringLiteral("5"), QString());
        b.Param()[1].PType = TParamType::literal;
        b.Param()[1].Value = QString();
        b.Call();
        QCOMPARE(b.Results(), QStringList{"1"});
        b.SetConnected(false);
        server.Stop();
        // Five lines of entry 1 and three of entry 2 are left. Without the deletion, the header of
        // entry 3 would make it at least nine.
        QCOMPARE(f.FlowTT(f.Patient).size(), 8); // entry 3 is gone
        QCOMPARE(f.Audit().at(0).Action, QStringLiteral("DELETE"));
    }
};

TESSALINE_TEST(TestFlowsheetEditServer)
#include "tst_flowsheet_edit_server.moc"
