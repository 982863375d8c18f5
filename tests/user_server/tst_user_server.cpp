// The start-up routines about the user and the patient, through the routine table
// against a temporary store.
#include "rRoutines.h"
#include "rSession.h"
#include "uPieces.h"
#include "uRoutines.h"
#include "uStoreClinical.h"
#include "uTestRegistry.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Runs the registered routine handlers directly, in the test process, against a store in a
// temporary directory. Each test that calls a routine builds its own TFixture, which seeds a user,
// a clinic, one enrolled patient and one who is not, so rows written by one test do not reach the
// next. Call finds a handler in the routine table and runs it with the fixture's session and
// store. Nothing in Call enforces the sign-on or context set in the table, so a separate test
// compares those two entries.
struct TFixture {
    // Declared before Store, so it is destroyed after it: the database is closed before its
    // directory is removed.
    QTemporaryDir Dir;
    std::unique_ptr<TStore> Store;
    TSession Session;
    qint64 User = 0, Enrolled = 0, Other = 0;
    QString ClinicKey;

    TFixture() {
        Store = std::make_unique<TStore>(Dir.filePath(QStringLiteral("user.db")));
        const QDateTime now = QDateTime::currentDateTime();
        TUserRow u;
        u.Name = QStringLiteral("CLINICIAN,ANNA");
        u.Initials = QStringLiteral("AC");
        User = AddUser(*Store, u, now);
        Session.UserId = User;
        TClinicRow c;
        c.Name = QStringLiteral("MAIN ANTICOAG");
        const qint64 clinic = AddClinic(*Store, c);
        // AddClinic returns just the row id, so the key is read back from the stored clinic for
        // patientLine to compare with.
        ClinicKey = FindClinic(*Store, clinic)->ClinicKey;
        TPatientRow p;
        p.Name = QStringLiteral("PATIENT,ONE");
        p.Sex = QStringLiteral("F");
        p.Ssn = QStringLiteral("123456789");
        Enrolled = AddPatient(*Store, p, now);
        TAcRecord r;
        r.PatientId = Enrolled;
        r.ClinicId = clinic;
        SaveAcRecord(*Store, r, now);
        // The same row object is reused with new values. No anticoagulation record is saved for
        // this patient, and that is what makes Other the one who is not enrolled.
        p.Name = QStringLiteral("PATIENT,TWO");
        p.Sex = QStringLiteral("M");
        p.Ssn = QStringLiteral("987654321");
        Other = AddPatient(*Store, p, now);
    }
    // Turns each literal into one parameter, in order, and returns the handler's reply lines. A
    // name missing from the table throws, because the null definition could not be dereferenced
    // below.
    QStringList Call(const char* name, const QStringList& literals = {}) {
        TRpcRequest req;
        req.Name = QString::fromLatin1(name);
        for (const QString& l : literals) {
            TRpcParam p;
            p.Value = l;
            req.Params << p;
        }
        const TRoutineDef* def = TRoutineTable::Instance().Find(req.Name);
        if (!def)
            throw std::runtime_error("routine not registered");
        TCallContext ctx{Session, *Store, req};
        return def->Handler(ctx);
    }
};
} // namespace

class TestUserRoutines : public QObject {
    Q_OBJECT
private slots:
    void registeredInTheApplicationContext() {
        for (const char* name : {rpc::Param, rpc::HasKey, rpc::Patient, rpc::Provider}) {
            const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(name));
            QVERIFY2(def, name);
            QVERIFY(def->NeedsSignOn);
            QCOMPARE(def->Context, QString::fromLatin1(rpc::AppContext));
        }
    }

    void serverParameters() {
        TFixture f;
        QCOMPARE(f.Call(rpc::Param, {QString::fromLatin1(rpc::GuiVersionParam)}), QStringList{"1.0.0.30"});
        // An unknown name gives one empty line, not an error. The withheld parameter below gets
        // the same reply, so the two cases look alike to the caller.
        QCOMPARE(f.Call(rpc::Param, {QStringLiteral("NO SUCH PARAMETER")}), QStringList{QString()});
        // Secrets kept as parameters never leave the server.
        SetServerParam(*f.Store, QStringLiteral("TOKEN SERVICE KEY"), QStringLiteral("00ff"));
        QCOMPARE(f.Call(rpc::Param, {QStringLiteral("TOKEN SERVICE KEY")}), QStringList{QString()});
        QCOMPARE(f.Call(rpc::Param, {QStringLiteral("token service key")}), QStringList{QString()});
    }

    void securityKeys() {
        TFixture f;
        QCOMPARE(f.Call(rpc::HasKey, {QStringLiteral("ZEPROGMODE")}), QStringList{"0"});
        GrantKey(*f.Store, f.User, QStringLiteral("ZEPROGMODE"));
        QCOMPARE(f.Call(rpc::HasKey, {QStringLiteral("ZEPROGMODE")}), QStringList{"1"});
        QCOMPARE(f.Call(rpc::HasKey, {QStringLiteral("NO SUCH KEY")}), QStringList{"0"});
        QCOMPARE(f.Call(rpc::HasKey, {QString()}), QStringList{"0"});
    }

    // The expected patient is given as a word because the ids do not exist until the test body has
    // built its fixture.
    void patientChoice_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("expected"); // "enrolled", "other" or "0"
        QTest::newRow("none asked, none selected") << "" << false << "0";
        QTest::newRow("none asked, selected") << "" << true << "enrolled";
        QTest::newRow("another patient asked") << "other" << true << "other";
        // An id that matches no patient falls back to the one already selected.
        QTest::newRow("unknown patient asked") << "999999" << true << "enrolled";
        QTest::newRow("not a number asked") << "X'; --" << false << "0";
    }
    void patientChoice() {
        QFETCH(QString, asked);
        QFETCH(bool, selected);
        QFETCH(QString, expected);
        TFixture f;
        if (selected)
            SelectPatient(*f.Store, f.User, f.Enrolled, QDateTime::currentDateTime());
        if (asked == QLatin1String("other"))
            asked = QString::number(f.Other);
        const QString line = f.Call(rpc::Patient, {asked}).value(0);
        const QString id = expected == QLatin1String("enrolled") ? QString::number(f.Enrolled)
                           : expected == QLatin1String("other")  ? QString::number(f.Other)
                                                                 : QStringLiteral("0");
        // Piece counts from 1 where a split list counts from 0, so this is the patient id at the
        // front of the line.
        QCOMPARE(Piece(line, QLatin1Char('^'), 1), id);
    }

    void patientLine() {
        TFixture f;
        SelectPatient(*f.Store, f.User, f.Enrolled, QDateTime::currentDateTime());
        // Taken before the call, so the dates in the reply can be checked against it.
        const QDateTime before = QDateTime::currentDateTime();
        const QString line = f.Call(rpc::Patient, {QString()}).value(0);
        const QStringList p = line.split(QLatin1Char('^'));
        QCOMPARE(p.size(), 10);
        QCOMPARE(p[1], QStringLiteral("PATIENT,ONE"));
        QCOMPARE(p[2], QStringLiteral("F"));
        QCOMPARE(p[5], QStringLiteral("123456789"));
        QCOMPARE(p[6].left(8), before.toString(QStringLiteral("MM/dd/yy")));
        QCOMPARE(p[7], f.ClinicKey);
        QCOMPARE(p[8], QStringLiteral("300")); // the server's broker time-out
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{7}\\.\\d{4}$")).match(p[9]).hasMatch(),
                 qPrintable(p[9]));
        // The date part is the year less 1700, then month and day: 14 March 2024 gives 324 and
        // 0314, so 3240314, followed by a dot and four digits.
        QCOMPARE(p[9].left(3).toInt(), before.date().year() - 1700);
        QCOMPARE(p[9].mid(3, 4), before.toString(QStringLiteral("MMdd")));

        // Not enrolled: no clinic yet; the user's own time-out wins.
        f.Store->Prepare("UPDATE users SET timeout_seconds = 900 WHERE id = ?").Bind(1, f.User).Run();
        const QStringList q =
            f.Call(rpc::Patient, {QString::number(f.Other)}).value(0).split(QLatin1Char('^'));
        // The clinic piece is empty but keeps its place, so the time-out is still at index 8.
        QCOMPARE(q[7], QString());
        QCOMPARE(q[8], QStringLiteral("900"));
    }

    void provider() {
        TFixture f;
        QCOMPARE(f.Call(rpc::Provider),
                 QStringList{QString::number(f.User) + QStringLiteral("^CLINICIAN,ANNA^AC")});
        // No user has this id. The routine must raise an error here instead of returning a line
        // with empty pieces.
        f.Session.UserId = 424242;
        QVERIFY_THROWS_EXCEPTION(ERoutineError, f.Call(rpc::Provider));
    }
};

TESSALINE_TEST(TestUserRoutines)
#include "tst_user_server.moc"
