// Whole visits on the demonstration database, routine by routine in the order
// the client completes a visit: what a new user gets from "tolvad init-demo".
#include "uBroker.h"
#include "uDemo.h"
#include "uExceptions.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QDate kToday(2024, 3, 14);

// A signed-on client that also sends the list parameter of the filings.
class TDemoClient {
public:
    TDemoClient(const TTolvadInProcess& server, const QString& codes) {
        FBroker.SetServer(server.Host());
        FBroker.SetListenerPort(server.Port());
        FBroker.SetAccessVerifyCodes(codes);
        FBroker.SetShowErrorMsgs(TShowErrorMsgs::semRaise);
        FBroker.SetConnected(true);
        if (!FBroker.Connected() || !FBroker.CreateContext(QString::fromLatin1(rpc::AppContext)))
            throw std::runtime_error("sign-on failed");
    }
    ~TDemoClient() { FBroker.SetConnected(false); }
    QStringList Call(const char* name, const QStringList& literals = {}) {
        FBroker.SetRemoteProcedure(QString::fromLatin1(name));
        FBroker.Param().Clear();
        for (int i = 0; i < literals.size(); ++i) {
            FBroker.Param()[i].Value = literals.at(i);
            FBroker.Param()[i].PType = TParamType::literal;
        }
        FBroker.Call();
        return FBroker.Results();
    }
    // One list parameter with the given subscripts and values.
    QStringList Items(const char* name, const QVector<QPair<QString, QString>>& items) {
        FBroker.SetRemoteProcedure(QString::fromLatin1(name));
        FBroker.Param().Clear();
        FBroker.Param()[0].PType = TParamType::list;
        for (const auto& item : items)
            FBroker.Param()[0].Mult.Set(item.first, item.second);
        FBroker.Call();
        return FBroker.Results();
    }
    // One list parameter with the subscripts "0", "1", ...
    QStringList List(const char* name, const QStringList& items) {
        QVector<QPair<QString, QString>> numbered;
        for (int i = 0; i < items.size(); ++i)
            numbered.append({QString::number(i), items[i]});
        return Items(name, numbered);
    }

private:
    TRPCBroker FBroker;
};
} // namespace

class TestCompletionDemo : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;

    // The record line as the client files it, with the next draw and the lock released.
    static QString RecordLine(const QString& patient, const QString& user, const QString& nextDraw,
                              const QString& complexity) {
        return QStringList{patient,    "2.0-3.0", "Atrial fibrillation=I48.91",
                           nextDraw,   "",        "Indefinite",
                           "",         "Y",       "",
                           complexity, "1",       "0",
                           "SAVE",     "0",       "",
                           user,       "",        "",
                           "0",        "0"}
            .join('^');
    }

private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        recdate::SetNowForTests(QDateTime(kToday, QTime(9, 5)));
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        CreateDemoDatabase(FServer->DbPath(), kToday);
        {
            // Sign-on reads the system clock: the demo's codes stay good whatever day the test runs.
            TStore store(FServer->DbPath());
            for (const TDemoUser& u : DemoUsers())
                SetVerifyExpires(store, FindUserByNameOrId(store, u.Name)->Id,
                                 QDate::currentDate().addDays(30));
        }
        FServer->Start();
    }
    void cleanupTestCase() {
        FServer.reset();
        recdate::SetNowForTests(QDateTime());
    }

    // The clinics offer the lab orders the client shows: INR and CBC at the main
    // clinic, INR only at Riverside ("0" is no item).
    void clinicsOfferTheirOrderItems() {
        TDemoClient c(*FServer, "CLIN1234;CLIN1234!");
        const QStringList clinics = c.Call(rpc::GetClinics).mid(1); // after the count
        QStringList items;
        for (const QString& clinic : clinics)
            items << Piece(c.Call(rpc::GetClinicParams, {Piece(clinic, 1), QString()}).value(2), 2);
        QCOMPARE(items, (QStringList{"PT/INR|CBC", "PT/INR|0"}));
    }

    // The clinician's patient is due today: she records the visit, orders an INR
    // and completes; the next load shows it, the appointment is kept, no lock is left.
    void clinicianCompletesTheDueVisit() {
        TDemoClient c(*FServer, "CLIN1234;CLIN1234!");
        const QString user = Piece(c.Call(rpc::Provider).value(0), 1);
        const QStringList patientLine = c.Call(rpc::Patient, {QString()}).value(0).split('^');
        const QString patient = patientLine.value(0),
                      clinic = Piece(patientLine.value(7), QLatin1Char(';'), 1);
        const QString encounter = patientLine.value(9);
        QCOMPARE(encounter, QStringLiteral("3240314.0905"));
        QCOMPARE(c.Call(rpc::PtCheck, {patient}), QStringList{"0"});
        const QStringList record = c.Call(rpc::AcData, {patient, encounter}).value(3).split('^');
        QCOMPARE(record.value(3), QStringLiteral("03/14/2024 08:30"));
        QCOMPARE(c.Call(rpc::Lock, {patient + "^" + user}), QStringList{"1"});
        const QString showRate = c.Call(rpc::ShowRate, {patient}).value(0);
        const int kept = qRound(Piece(showRate, 1).toDouble() * Piece(showRate, 2).toInt() / 100.0);

        // Orders, the erase of future draws, the record with the new next draw, the entry.
        QCOMPARE(c.Call(rpc::HasKey, {"PROVIDER"}), QStringList{"1"});
        QVERIFY(
            Piece(c.Call(rpc::Order, {patient, user, "ANTICOAG CLINIC", "PT/INR", "3/21/2024@8:30"}).value(0),
                  1) == "1");
        QCOMPARE(Piece(c.Call(rpc::TErase, {patient, clinic}).value(0), 1), QStringLiteral("1"));
        QCOMPARE(
            c.Items(rpc::AddTop,
                    {{"0", patient}, {"1", RecordLine(patient, user, "3/21/2024@8:30", "0")}, {"8", clinic}}),
            QStringList{"1"});
        const QStringList filing{patient,
                                 "03/14/2024^^2.6^KXMC^5^37.5^5|7.5|5|5|5|5|5^In clinic^" + encounter + "^" +
                                     user + "^Atrial fibrillation^2.0-3.0^0",
                                 "SAVE",
                                 "^" + clinic + "^^",
                                 "",
                                 "2",
                                 "Dose raised on Mondays.",
                                 "Next draw: 03/21/2024@08:30 -MA",
                                 "0"};
        QVERIFY(c.List(rpc::CompTest, filing).value(0).startsWith("1^"));

        TDemoClient other(*FServer, "PHARM1234;PHARM1234!");
        const QStringList flow = other.Call(rpc::FlowTT, {patient});
        QCOMPARE(flow.mid(flow.size() - 3), (QStringList{flow.at(flow.size() - 3), "Dose raised on Mondays.",
                                                         "Next draw: 03/21/2024@08:30 -MA"}));
        QVERIFY2(flow.at(flow.size() - 3).startsWith("2,0|03/14/2024^"),
                 qPrintable(flow.at(flow.size() - 3)));
        QCOMPARE(Piece(flow.at(flow.size() - 3), 6), QStringLiteral("37.5"));
        const QStringList after = other.Call(rpc::AcData, {patient, encounter}).value(3).split('^');
        QCOMPARE(after.value(3), QStringLiteral("03/21/2024 08:30"));
        QCOMPARE(after.value(12), QStringLiteral("SAVE"));
        QCOMPARE(after.value(18), QStringLiteral("0|")); // no lock left
        const QString rate = other.Call(rpc::ShowRate, {patient}).value(0);
        QCOMPARE(Piece(rate, 2).toInt(), Piece(showRate, 2).toInt() + 1);
        QCOMPARE(qRound(Piece(rate, 1).toDouble() * Piece(rate, 2).toInt() / 100.0), kept + 1);
        // The draw booked for next week is on the clinic's load.
        QVERIFY(other.Call(rpc::PtAppt, {clinic}).join('\n').contains("03/21/2024 Thu"));
    }

    // The nurse may not order in her own name and is offered the clinician as
    // cosigner and ordering provider.
    void nurseOrdersThroughAProvider() {
        TDemoClient nurse(*FServer, "NURSE1234;NURSE1234!");
        const QString patient = Piece(nurse.Call(rpc::Patient, {QString()}).value(0), 1);
        const QString own = Piece(nurse.Call(rpc::Provider).value(0), 1);
        QCOMPARE(nurse.Call(rpc::HasKey, {"PROVIDER"}), QStringList{"0"});
        const QString cosigner = nurse.Call(rpc::GetDefaultCosigner).value(0);
        QCOMPARE(Piece(cosigner, 2), QStringLiteral("ANDERSEN,MARIA"));
        QCOMPARE(nurse.Call(rpc::RequiresCosignature, {"ANTICOAGULATION INTERIM NOTE", "0", own}),
                 QStringList{"1"});
        QVERIFY(nurse.Call(rpc::Order, {patient, own, "ANTICOAG CLINIC", "PT/INR", "3/21/2024"})
                    .value(0)
                    .startsWith("0^"));
        QVERIFY(
            nurse.Call(rpc::Order, {patient, Piece(cosigner, 1), "ANTICOAG CLINIC", "PT/INR", "3/21/2024"})
                .value(0)
                .startsWith("1^"));
    }

    // The patient not yet enrolled is enrolled by the completion, and then on file.
    void newPatientIsEnrolledByTheCompletion() {
        TDemoClient c(*FServer, "CLIN1234;CLIN1234!");
        const QString user = Piece(c.Call(rpc::Provider).value(0), 1);
        QString patient;
        // The demo's patients are numbered from 1; the first unknown number ends the walk.
        try {
            for (int id = 1; patient.isEmpty(); ++id)
                if (c.Call(rpc::PtCheck, {QString::number(id)}) == QStringList{"1"})
                    patient = QString::number(id);
        } catch (const EBrokerError&) {
        }
        QVERIFY(!patient.isEmpty());
        QCOMPARE(c.Call(rpc::PtEnter, {patient}), QStringList{"1"});
        QCOMPARE(c.Items(rpc::AddTop,
                         {{"0", patient}, {"1", RecordLine(patient, user, "3/21/2024", "0")}, {"8", "1"}}),
                 QStringList{"1"});
        QVERIFY(c.List(rpc::CompTest, {patient,
                                       "03/14/2024^^1.1^KXMC^5^35^5|5|5|5|5|5|5^In clinic^3240314.0905^" +
                                           user + "^Atrial fibrillation^2.0-3.0^0",
                                       "SAVE", "^1^^", "", "1", "Next draw: 03/21/2024 -MA", "0"})
                    .value(0)
                    .startsWith("1^1"));
        QCOMPARE(c.Call(rpc::PtCheck, {patient}), QStringList{"0"});
        QCOMPARE(c.Call(rpc::FlowTT, {patient}).size(), 2);
    }
};

TESSALINE_TEST(TestCompletionDemo)
#include "tst_completion_demo.moc"
