// The record filing and the goal figures over the real broker protocol: the
// client's broker signs on to tolvad running in-process and sends the filing
// list exactly as the client builds it.
#include "mAddTop.h"
#include "uBroker.h"
#include "uExceptions.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreFiling.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Sends filings and a goal query through a signed-on client broker to a server in the same
// process, then opens the server's database file to see what was stored. initTestCase redirects
// the settings, seeds the database and only then starts the server; each test signs on anew
// through SignedOn(). The ids collected while seeding are shared by all tests. One patient is free
// to be filed, the other stays locked by a second user throughout.
class TestClinicWire : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    // Declared after FSettings, so even without cleanupTestCase the server would go before the
    // directory that holds its settings.
    std::unique_ptr<TTolvadInProcess> FServer;
    qint64 FUser = 0, FOther = 0, FPatient = 0, FLocked = 0, FClinic = 0;
    QString FClinicKey;

    // Adds a patient together with a record, so the filing finds someone enrolled. It reads
    // FClinic, which means the clinic has to be added before the first call.
    qint64 NewPatient(TStore& store, const QString& name, const QString& ssn) {
        TPatientRow p;
        p.Name = name;
        p.Sex = QStringLiteral("M");
        p.Ssn = ssn;
        const qint64 id = AddPatient(store, p, QDateTime::currentDateTime());
        TAcRecord r;
        r.PatientId = id;
        r.ClinicId = FClinic;
        r.InrGoal = QStringLiteral("2.0-3.0");
        SaveAcRecord(store, r, QDateTime::currentDateTime());
        return id;
    }

    // Fills the database through a store of its own, which closes at the end of this function and
    // so before the server is started. Times are real ones, as the clock is not pinned here.
    void Seed(const QString& path) {
        TStore store(path);
        SetServerParam(store, QStringLiteral("CODE HASH LEVEL"), QStringLiteral("min"));
        TUserRow row;
        row.Name = QStringLiteral("CLINICIAN,ANNA");
        FUser = AddUser(store, row, QDateTime::currentDateTime());
        // The access and verify codes must match the pair that SignedOn() sends, or no test gets
        // past its first check.
        SetAccessCode(store, FUser, QStringLiteral("ANNA123"));
        SetVerifyCode(store, FUser, QStringLiteral("VERIFY123"), QDate::currentDate());
        // CreateContext in SignedOn() asks for this option. The second user gets neither codes nor
        // option, being needed only as the owner of a lock.
        GrantOption(store, FUser, QString::fromLatin1(rpc::AppContext));
        row.Name = QStringLiteral("PHARMACIST,OTTO");
        FOther = AddUser(store, row, QDateTime::currentDateTime());
        TClinicRow c;
        c.Name = QStringLiteral("MAIN ANTICOAG");
        c.LetterHeading = QStringLiteral("Anticoagulation Clinic");
        FClinic = AddClinic(store, c);
        FClinicKey = FindClinic(store, FClinic)->ClinicKey;
        FPatient = NewPatient(store, QStringLiteral("PATIENT,ONE"), QStringLiteral("123456789"));
        FLocked = NewPatient(store, QStringLiteral("PATIENT,TWO"), QStringLiteral("987654321"));
        // Never released, so every filing for this patient meets a lock held by someone other than
        // the signed-on user.
        TakeRecordLock(store, FLocked, FOther, QDateTime::currentDateTime());
        TFlowsheetEntry e;
        e.PatientId = FPatient;
        e.EntryDate = QDate::currentDate().addDays(-7);
        e.InrValue = QStringLiteral("2.4");
        e.InrGoal = QStringLiteral("2.0-3.0");
        AddFlowsheetEntry(store, e, QDateTime::currentDateTime());
    }

    // Server, port and codes have to be in place before SetConnected(true), which uses them to
    // connect and sign on. Returns null when the context is denied, so callers check the pointer
    // first.
    std::unique_ptr<TRPCBroker> SignedOn() {
        auto b = std::make_unique<TRPCBroker>();
        b->SetServer(FServer->Host());
        b->SetListenerPort(FServer->Port());
        b->SetAccessVerifyCodes(QStringLiteral("ANNA123;VERIFY123"));
        b->SetConnected(true);
        if (!b->CreateContext(QString::fromLatin1(rpc::AppContext)))
            return nullptr;
        return b;
    }

    // Clears the parameters left by an earlier call, then copies the pairs into one list
    // parameter. The results belong to this call until the broker makes another.
    static QStringList AddTop(TRPCBroker& b, const TAddTopList& list) {
        b.SetRemoteProcedure(QString::fromLatin1(rpc::AddTop));
        b.Param().Clear();
        b.Param()[0].PType = TParamType::list;
        for (const auto& [sub, value] : list)
            b.Param()[0].Mult.Set(sub, value);
        b.Call();
        return b.Results();
    }

    TAddTopData Filing(qint64 patient) const {
        TAddTopData d;
        d.PatientId = QString::number(patient);
        d.Goal = QStringLiteral("2.5-3.5");
        d.Indication = QStringLiteral("Mechanical heart valve");
        d.IcdCode = QStringLiteral("Z95.2");
        // Counted from the real day, so the draw lies ahead whenever the test runs. There is no
        // time part, which is why only the date is compared later.
        d.NextDrawText = QDate::currentDate().addDays(14).toString(QStringLiteral("M/d/yyyy"));
        d.StartDate = QStringLiteral("1/2/2023");
        d.OrientationDate = QStringLiteral("1/9/2023");
        d.MessageCode = QStringLiteral("1");
        d.AmMedsCode = QStringLiteral("0");
        d.UserId = QString::number(FUser);
        d.SpecialInstructions = {QStringLiteral("Call the daughter first."),
                                 QStringLiteral("Hard of hearing.")};
        // Without this flag the instructions would not be meant to replace the stored memo; the
        // tests check these two lines afterwards.
        d.InstructionsChanged = 1;
        d.ClinicKey = FClinicKey;
        return d;
    }

private slots:
    void initTestCase() {
        // Has to happen before the server and any broker are created, so that where settings are
        // kept in files they come from the temporary directory and not from the workstation's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        // The server object already knows its database path before Start(), which lets the rows be
        // in place when the first client connects.
        Seed(FServer->DbPath());
        FServer->Start();
    }
    void cleanupTestCase() { FServer.reset(); }

    void filingAndFiguresOverTheWire() {
        auto b = SignedOn();
        QVERIFY(b);
        QCOMPARE(AddTop(*b, AddTopList(Filing(FPatient))), QStringList{"1"});
        {
            // A second connection to the same file shows what was really written, apart from what
            // the server answered. The block closes it before the next call.
            TStore store(FServer->DbPath());
            const TAcRecord r = *FindAcRecord(store, FPatient);
            QCOMPARE(r.InrGoal, QStringLiteral("2.5-3.5"));
            QCOMPARE(r.IndicationCode, QStringLiteral("Z95.2"));
            QCOMPARE(r.NextDraw.date(), QDate::currentDate().addDays(14));
            QCOMPARE(r.FiledBy, FUser);
            QCOMPARE(MemoLines(store, FPatient, QStringLiteral("INSTRUCTIONS")),
                     (QStringList{"Call the daughter first.", "Hard of hearing."}));
        }
        b->SetRemoteProcedure(QString::fromLatin1(rpc::PcGoal));
        b->Param().Clear();
        b->Param()[0].Value = QString::number(FPatient);
        b->Param()[0].PType = TParamType::literal;
        // Selects the stable visits. The single seeded value of 2.4 lies in its own 2.0-3.0, but
        // would be out against the 2.5-3.5 filed a moment ago.
        b->Param()[1].Value = QStringLiteral("1");
        b->Param()[1].PType = TParamType::literal;
        b->Call();
        // The entry's own goal counts, not the one filed since.
        QCOMPARE(b->Results(), QStringList{"100^1"});
        b->SetConnected(false);
    }

    void lockedRecordRefusedOverTheWire() {
        auto b = SignedOn();
        QVERIFY(b);
        // Makes the broker raise its errors, so that the refusal reaches the catch below as an
        // EBrokerError.
        b->SetShowErrorMsgs(TShowErrorMsgs::semRaise);
        try {
            AddTop(*b, AddTopList(Filing(FLocked)));
            QFAIL("a record locked by another user was filed");
        } catch (const EBrokerError& e) {
            // The message has to name the holder of the lock, which shows both why the filing was
            // refused and that the server's text survives the trip to the client.
            QVERIFY2(e.Message().contains(QLatin1String("PHARMACIST,OTTO")), qPrintable(e.Message()));
        }
        TStore store(FServer->DbPath());
        // Goal and instructions in the refused filing both differ from what was seeded, so either
        // would betray a partial write.
        QCOMPARE(FindAcRecord(store, FLocked)->InrGoal, QStringLiteral("2.0-3.0"));
        QVERIFY(MemoLines(store, FLocked, QStringLiteral("INSTRUCTIONS")).isEmpty());
        b->SetConnected(false);
    }
};

TESSALINE_TEST(TestClinicWire)
#include "tst_clinic_wire.moc"
