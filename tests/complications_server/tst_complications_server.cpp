// The complication report filed on its own ("PLOV3 COMPENT") against tolvad
// running in-process: what is accepted shows in the next flowsheet, what is
// refused leaves nothing on file.
#include "mFlowsheet.h"
#include "rRoutines.h"
#include "uCompSeed.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uSignedOnClient.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
QString Id(qint64 id) {
    return QString::number(id);
}

// Starts with a caret, and the texts below already end in one, so "Minor Bleed^" + kStamp holds an
// empty piece between item and stamp. The date is the day CompSeedNow() gives.
const QString kStamp = QStringLiteral("^         entered: 03/14/2024 -CA");
} // namespace

// The slots share one server and one database and run in the order declared, so a report filed by
// one is still on file for the next.
class TestComplicationsServer : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    // Declared after FSettings and so destroyed before it, even if cleanupTestCase did not reset
    // it.
    std::unique_ptr<TTolvadInProcess> FServer;
    TCompSeed FSeed;

    // Signs on with the codes the seed gives Anna. FServer must exist, so this works only from
    // initTestCase until cleanupTestCase.
    std::unique_ptr<TClient> Anna() {
        return std::make_unique<TClient>(*FServer, QStringLiteral("ANNA123;VERIFY123"));
    }
    TFlowsheet Flowsheet(TClient& c, qint64 patient) {
        return ParseFlowsheet(c.Call(rpc::FlowTT, {Id(patient)}), CompSeedNow());
    }

private slots:
    void initTestCase() {
        // Comes before the server is built, because setPath does not affect QSettings objects that
        // already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        // Pins today to 03/14/2024, so the "future date" row, 03/15/2024, is one day ahead
        // whenever the tests run.
        recdate::SetNowForTests(CompSeedNow());
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        // Takes the path from the server object and finishes before Start(). Qt Test calls
        // initTestCase ahead of the _data slots, so the ids are there when
        // refusedReportFilesNothing_data reads them.
        FSeed = SeedCompDatabase(FServer->DbPath());
        FServer->Start();
    }
    void cleanupTestCase() {
        // The server goes first, while the fixed clock is still in force.
        FServer.reset();
        recdate::SetNowForTests(QDateTime());
    }

    void registeredInTheApplicationContext() {
        const TRoutineDef* def = TRoutineTable::Instance().Find(QString::fromLatin1(rpc::CompEnt));
        // QVERIFY leaves the function on failure, which keeps the next lines from dereferencing a
        // null def.
        QVERIFY(def);
        QVERIFY(def->NeedsSignOn);
        QCOMPARE(def->Context, QString::fromLatin1(rpc::AppContext));
    }

    // Filed alone, the report goes with the last entry on or before its day, one
    // flowsheet line per item, the entering stamp last.
    void filedReportShowsInTheFlowsheet() {
        auto c = Anna();
        const QString text =
            QStringLiteral("MB:Death^MB:Resulting in hospitalization^C:Fell at home^") + kStamp;
        // The parameters are patient, user, score, text and date. Score 2 stands for the two MB
        // items; the C line adds nothing to it.
        QCOMPARE(c->Call(rpc::CompEnt, {Id(FSeed.Enrolled), Id(FSeed.Anna), "2", text, "03/10/2024"}),
                 QStringList{"1"});
        const TFlowsheet f = Flowsheet(*c, FSeed.Enrolled);
        // Filing attaches the report to an entry and adds none. 03/10 comes after both seeded
        // days, 02/01 and 03/01, so index 1 gets the report and index 0 stays without.
        QCOMPARE(f.EntryCount(), 2);
        QVERIFY(!f.HasComplications(0));
        const QStringList lines = f.EntryComplications.at(1);
        // value() gives an empty string past the end, so a list that is too short fails the
        // comparison instead of being read out of bounds.
        QCOMPARE(lines.value(0), QStringLiteral("MB:Death"));
        QCOMPARE(lines.value(1), QStringLiteral("MB:Resulting in hospitalization"));
        QCOMPARE(lines.value(2), QStringLiteral("C:Fell at home"));
        // Uses last() and not index 3, because the text has an empty piece ahead of the stamp.
        QCOMPARE(lines.last(), QStringLiteral("         entered: 03/14/2024 -CA"));

        // An event before every entry goes with the first; the filer's own lock does not stand in the way.
        QCOMPARE(c->Call(rpc::Lock, {Id(FSeed.Enrolled) + "^" + Id(FSeed.Anna)}), QStringList{"1"});
        // Score 116 reads digit by digit: 1 thrombotic event, 1 minor bleed, 6 major. Five MB
        // items are listed and the report is still accepted, so the last digit may exceed the
        // items; the "more major items than scored" row covers the reverse.
        QCOMPARE(
            c->Call(rpc::CompEnt, {Id(FSeed.Enrolled), Id(FSeed.Anna), "116",
                                   "MB:Death^MB:Bleed into critical area or organ^MB:Resulting in "
                                   "hospitalization^MB:Drop in hemoglobin of 2gm/dl or more^MB:Requiring "
                                   "transfusion of 2 or more units^Minor Bleed^Thrombotic event^C:x^" +
                                       kStamp,
                                   "1/5/2024"}),
            QStringList{"1"});
        QVERIFY(Flowsheet(*c, FSeed.Enrolled).EntryComplications.at(0).contains("Thrombotic event"));
        // Leaves the record free again, as the seed had it, for the slots that follow.
        QCOMPARE(c->Call(rpc::Unlock, {Id(FSeed.Enrolled)}), QStringList{"1"});
    }

    void refusedReportFilesNothing_data() {
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("error");
        const QString p = Id(FSeed.Enrolled), u = Id(FSeed.Anna);
        // One minor item and the stamp agree with score 10, so a row using this text is refused
        // for one of its other parameters.
        const QString minor = "Minor Bleed^" + kStamp;
        QTest::newRow("unknown patient") << "99999" << u << "10" << minor << "03/10/2024"
                                         << "not known";
        QTest::newRow("not enrolled") << Id(FSeed.NotEnrolled) << u << "10" << minor << "03/10/2024"
                                      << "not in the anticoagulation file";
        QTest::newRow("locked by another user") << Id(FSeed.Held) << u << "10" << minor << "03/10/2024"
                                                << "in use by NURSE,BEN";
        QTest::newRow("another user's number") << p << Id(FSeed.Ben) << "10" << minor << "03/10/2024"
                                               << "signed-on user";
        QTest::newRow("score zero") << p << u << "0" << minor << "03/10/2024"
                                    << "score";
        // 6 in the last digit was accepted above; 7 is one past it.
        QTest::newRow("seven major") << p << u << "7" << minor << "03/10/2024"
                                     << "score";
        // The tens digit counts minor bleeds and may not reach 2; in 216 below, the same holds for
        // the hundreds digit.
        QTest::newRow("two minor") << p << u << "20" << minor << "03/10/2024"
                                   << "score";
        QTest::newRow("score too high") << p << u << "216" << minor << "03/10/2024"
                                        << "score";
        // The second character is the letter O, not a zero.
        QTest::newRow("score not a number") << p << u << "1O" << minor << "03/10/2024"
                                            << "score";
        QTest::newRow("negative score") << p << u << "-10" << minor << "03/10/2024"
                                        << "score";
        QTest::newRow("minor item missing") << p << u << "10"
                                            << "MB:Death^" + kStamp << "03/10/2024"
                                            << "does not match";
        QTest::newRow("thrombotic not scored") << p << u << "10"
                                               << "Minor Bleed^Thrombotic event^" + kStamp << "03/10/2024"
                                               << "does not match";
        QTest::newRow("more major items than scored")
            << p << u << "1"
            << "MB:Death^MB:Resulting in hospitalization^" + kStamp << "03/10/2024"
            << "does not match";
        // Two lines agree with score 2, which leaves the repetition as the reason for refusal.
        QTest::newRow("major item twice") << p << u << "2"
                                          << "MB:Death^MB:Death^" + kStamp << "03/10/2024"
                                          << "twice";
        QTest::newRow("unknown item") << p << u << "10"
                                      << "Minor Bleed^Nosebleed^" + kStamp << "03/10/2024"
                                      << "unknown item";
        QTest::newRow("no entering stamp") << p << u << "10"
                                           << "Minor Bleed^"
                                           << "03/10/2024"
                                           << "stamp";
        QTest::newRow("control character") << p << u << "10"
                                           << "Minor Bleed^C:a\tb^" + kStamp << "03/10/2024"
                                           << "control character";
        QTest::newRow("not a date") << p << u << "10" << minor << "02/30/2024"
                                    << "not a date";
        QTest::newRow("empty date") << p << u << "10" << minor << ""
                                    << "not a date";
        QTest::newRow("future date") << p << u << "10" << minor << "03/15/2024"
                                     << "future";
    }
    void refusedReportFilesNothing() {
        QFETCH(QString, patient);
        QFETCH(QString, user);
        QFETCH(QString, score);
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, error);
        auto c = Anna();
        const QStringList before = c->Call(rpc::FlowTT, {patient == "99999" ? Id(FSeed.Enrolled) : patient});
        const QString e = c->Error(rpc::CompEnt, {patient, user, score, text, date});
        QVERIFY2(e.contains(error), qPrintable(e));
        // Compared with the reading taken before the call and not with an empty report, since the
        // enrolled patient already has complications from the earlier slot.
        QCOMPARE(c->Call(rpc::FlowTT, {patient == "99999" ? Id(FSeed.Enrolled) : patient}), before);
    }
};

TESSALINE_TEST(TestComplicationsServer)
#include "tst_complications_server.moc"
