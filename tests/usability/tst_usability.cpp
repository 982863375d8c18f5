// Against tolvad on the demo database: closing the window asks before entries that
// are not yet filed are lost (and only then), and the unlock list never offers the
// record the window has open.
#include "fDemGoals.h"
#include "fDosing.h"
#include "fFlowsheet.h"
#include "fHeader.h"
#include "fHelpFile.h"
#include "fInrChart.h"
#include "fMain.h"
#include "fNewEntry.h"
#include "fPageControl.h"
#include "fPrefs.h"
#include "fQWControls.h"
#include "fUtilities.h"
#include "uBroker.h"
#include "uDemo.h"
#include "uMessageBoxScript.h"
#include "uRoutines.h"
#include "uStore.h"
#include "uStoreClinical.h"
#include "uStoreUsers.h"
#include "uTestRegistry.h"
#include "uTolvadInProcess.h"

#include <QAccessible>
#include <QChart>
#include <QCheckBox>
#include <QGraphicsSimpleTextItem>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString kUserName = QStringLiteral("UTEST,CLOSER");
// Access and verify code joined by a semicolon. AddTestUser splits them for the database; the
// broker receives the string whole.
const QString kCodes = QStringLiteral("CLOS1234;CLOS1234!");
const QString kOtherName = QStringLiteral("UTEST,OTHER");
const QString kOtherCodes = QStringLiteral("OTHR1234;OTHR1234!");
const QString kPatient = QStringLiteral("ABBOTT,HAROLD");
const QString kOtherPatient = QStringLiteral("CHEN,WEI");
const QString kCaption = QStringLiteral("Close Without Filing?");
} // namespace

// One server and one demo database serve the whole class. A test opens its window through Open(),
// which signs on and locks the patient's record, and cleanup() drops the broker and both locks, so
// the next test starts with free records.
class TestUsability : public QObject {
    Q_OBJECT
    QTemporaryDir FSettings;
    std::unique_ptr<TTolvadInProcess> FServer;
    qint64 FUser = 0, FOther = 0;
    qint64 FPatientId = 0, FOtherPatientId = 0;

    // Stores the user with both codes and the option for the application context. It writes to the
    // database directly and runs before the server starts.
    qint64 AddTestUser(TStore& store, const QString& name, const QString& codes) {
        TUserRow row;
        row.Name = name;
        const qint64 id = AddUser(store, row, QDateTime::currentDateTime());
        SetAccessCode(store, id, codes.section(QLatin1Char(';'), 0, 0));
        SetVerifyCode(store, id, codes.section(QLatin1Char(';'), 1, 1), QDate::currentDate());
        GrantOption(store, id, QString::fromLatin1(rpc::AppContext));
        return id;
    }

    // Gives the first patient of that name, or 0 if there is none; initTestCase stops on 0, so a
    // renamed demo patient shows up there.
    qint64 PatientIdOf(const QString& name) {
        TStore store(FServer->DbPath());
        for (const TPatientRow& p : ListPatients(store))
            if (p.Name == name)
                return p.Id;
        return 0;
    }

    // Reads the lock from the database, not from the window, so it shows what other users would
    // meet. 0 stands for a free record and also for a patient without one.
    qint64 LockHolder(qint64 patient) {
        TStore store(FServer->DbPath());
        const auto r = FindAcRecord(store, patient);
        return r ? r->LockUserId : 0;
    }

    // Disconnects before deleting, then clears the context and arguments that the next sign-on
    // would otherwise inherit. With no broker the first step is skipped and the delete does
    // nothing.
    void ResetBroker() {
        if (TRPCBroker* b = SharedBroker())
            b->SetConnected(false);
        delete SharedBroker();
        ClearProgramContext();
        ResetBrokerArguments();
    }

    // The window's creation runs the whole start-up for the patient selected for the user.
    std::unique_ptr<TfrmVoviradudiror> Open(qint64 user, const QString& codes, qint64 patient) {
        {
            // The selection has to be stored before the window exists, because its start-up reads
            // which patient to open. The block closes this store first.
            TStore store(FServer->DbPath());
            SelectPatient(store, user, patient, QDateTime::currentDateTime());
        }
        ResetBroker();
        // Address, port and codes must be in place before the window is constructed, since the
        // constructor already signs on with them.
        SetBrokerArguments({QStringLiteral("S=127.0.0.1"), QStringLiteral("P=%1").arg(FServer->Port())});
        CreateSharedBroker();
        SharedBroker()->SetAccessVerifyCodes(codes);
        auto w = std::make_unique<TfrmVoviradudiror>();
        w->show();
        // What the user saw first; the window takes it at its first activation.
        w->TakeFiledSnapshot();
        return w;
    }

private slots:
    void initTestCase() {
        // Keeps the settings of the machine and the user out of the test, and the test's changes
        // out of theirs.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, FSettings.path() + "/system");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FSettings.path() + "/user");
        TServerOptions options;
        options.LogCalls = false;
        FServer = std::make_unique<TTolvadInProcess>(options);
        // Built for a fixed date, not for the day of the run. The two test users are added
        // afterwards, on top of the demo data.
        CreateDemoDatabase(FServer->DbPath(), QDate(2026, 12, 21));
        {
            TStore store(FServer->DbPath());
            FUser = AddTestUser(store, kUserName, kCodes);
            FOther = AddTestUser(store, kOtherName, kOtherCodes);
        }
        FServer->Start();
        FPatientId = PatientIdOf(kPatient);
        FOtherPatientId = PatientIdOf(kOtherPatient);
        QVERIFY(FPatientId > 0 && FOtherPatientId > 0);
    }
    // Also runs after a failed test, whose window may not have released its record. Without this,
    // a lock left behind would carry over into the next test.
    void cleanup() {
        ResetBroker();
        TStore store(FServer->DbPath());
        for (qint64 p : {FPatientId, FOtherPatientId})
            ReleaseRecordLock(store, p);
    }
    void cleanupTestCase() { FServer.reset(); }

    // The numbers select the case in the switch of the test below, so rows and cases have to be
    // changed together.
    void closingWithUnfiledWorkAsks_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("patient notice typed") << 0;
        QTest::newRow("visit comment typed") << 1;
        QTest::newRow("preference ticked") << 2;
        QTest::newRow("reminder text") << 3;
        QTest::newRow("bridging comments") << 4;
    }
    void closingWithUnfiledWorkAsks() {
        QFETCH(int, kind);
        TMessageBoxScript boxes;
        auto w = Open(FUser, kCodes, FPatientId);
        QVERIFY(!w->ProgramEnded());
        // The starting point has to be clean, or the single entry expected after the edit would
        // prove nothing.
        QVERIFY(w->UnfiledWork().isEmpty());
        switch (kind) {
        case 0:
            w->NewEntry->edtPtNote->setText(QStringLiteral("Phoned the patient"));
            break;
        case 1:
            w->NewEntry->memNCom->setPlainText(QStringLiteral("Holds one dose"));
            break;
        case 2:
            // Inverts the box, so it is a change whatever the stored preference was.
            w->Prefs->ckbAMmeds->setChecked(!w->Prefs->ckbAMmeds->isChecked());
            break;
        case 3:
            w->DemGoals->memRemind->setPlainText(QStringLiteral("Ask about the dentist"));
            break;
        case 4:
            // Set in the window's state, not through a control, so unfiled work is also found
            // where no field on the page shows it.
            w->State().BridgingComments = QStringList{QStringLiteral("Enoxaparin before surgery")};
            break;
        }
        // One edit gives one entry; 2 would mean that it also disturbed another part of the
        // window.
        QCOMPARE(w->UnfiledWork().size(), 1);

        // No: the window stays, with its lock.
        boxes.Expect(kCaption, mb::IDNO, QStringLiteral("will be lost"));
        // The answer is queued beforehand because the question comes up inside this call and needs
        // its reply there.
        w->mnuExit->trigger();
        VERIFY_BOXES(boxes);
        // The second button, No, is the default, so pressing Enter by reflex keeps the entries.
        QCOMPARE(boxes.Shown().at(0).Flags, mb::YesNo | mb::IconWarning | mb::DefButton2);
        QVERIFY(w->isVisible());
        QCOMPARE(LockHolder(FPatientId), FUser);

        // Yes: closed the normal way, the lock released.
        boxes.Expect(kCaption, mb::IDYES);
        w->mnuExit->trigger();
        VERIFY_BOXES(boxes);
        QVERIFY(!w->isVisible());
        QCOMPARE(LockHolder(FPatientId), qint64(0));
    }

    // The counterpart of the test above: no answer is queued, and the window must close at the
    // first request.
    void closingWithNothingEnteredDoesNotAsk() {
        TMessageBoxScript boxes;
        auto w = Open(FUser, kCodes, FPatientId);
        // Looking around changes nothing that would be filed.
        w->ShowPage(TPage::Flowsheet);
        w->ShowPage(TPage::Demographics);
        QVERIFY(w->UnfiledWork().isEmpty());
        w->mnuExit->trigger();
        VERIFY_BOXES(boxes);
        QVERIFY(!w->isVisible());
        QCOMPARE(LockHolder(FPatientId), qint64(0));
    }

    // The idle timeout closes without asking (its dialog says unfiled entries are lost).
    void timeoutClosesWithoutAsking() {
        TMessageBoxScript boxes;
        auto w = Open(FUser, kCodes, FPatientId);
        // The same edit as kind 0 above, which does bring up the question when the window is
        // closed from the menu.
        w->NewEntry->edtPtNote->setText(QStringLiteral("Phoned the patient"));
        w->TimeOutAction();
        VERIFY_BOXES(boxes);
        QVERIFY(!w->isVisible());
        QCOMPARE(LockHolder(FPatientId), qint64(0));
    }

    // What a screen reader reads: each control by what a sighted user reads beside it,
    // the chart as a summary and its points, the grid's real rows, no hidden tab.
    void screenReaderView() {
        TMessageBoxScript boxes;
        auto w = Open(FUser, kCodes, FPatientId);
        // A fixed size, because the room on the chart decides how many value marks have to give
        // way further down.
        w->resize(1280, 700);
        w->ShowPage(TPage::Demographics);
        QCoreApplication::processEvents();

        // Names are collected in pairs, tablets at 2d and milligrams at 2d + 1, so index 13 is
        // Saturday's milligrams. Still having 14 after removing duplicates shows that no two
        // fields sound alike.
        QStringList doseNames;
        for (int d = 0; d < 7; ++d)
            doseNames << w->Dosing->edtCT[size_t(d)]->accessibleName()
                      << w->Dosing->edtCM[size_t(d)]->accessibleName();
        QCOMPARE(doseNames.first(), QStringLiteral("Sunday tablets"));
        QCOMPARE(doseNames.at(13), QStringLiteral("Saturday milligrams"));
        doseNames.removeDuplicates();
        QCOMPARE(doseNames.size(), 14);

        // Asks the accessibility interface, not the widget's property, so it gets the name a
        // screen reader is handed.
        auto name = [](QObject* o) {
            return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name);
        };
        QCOMPARE(name(w->Header().GoalBox()), QStringLiteral("INR Goal"));
        QCOMPARE(name(w->Header().ClinicBox()), QStringLiteral("Clinic"));
        QVERIFY(!w->Header().GoalBox()->currentText().isEmpty());

        // The Enter Information tabs without the hidden page's.
        auto* info = w->findChild<TPageControl*>(QStringLiteral("pcInfo"));
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(info->tabBar());
        QStringList tabs;
        // Filtered by role, because Qt also lists the scroll buttons of a tab bar among its
        // children.
        for (int i = 0; i < bar->childCount(); ++i)
            if (bar->child(i)->role() == QAccessible::PageTab)
                tabs << bar->child(i)->text(QAccessible::Name);
        QCOMPARE(tabs, (QStringList{"Enter Outside Lab Data", "New Flow Sheet Entry", "Complications"}));

        auto* chart = w->findChild<TInrChart*>(QStringLiteral("chrtINR"));
        QVERIFY(chart);
        // Redrawn and given a turn of the event loop, so that points and marks are laid out before
        // they are measured.
        chart->Refresh();
        QCoreApplication::processEvents();
        QAccessibleInterface* c = QAccessible::queryAccessibleInterface(chart);
        QCOMPARE(c->role(), QAccessible::Chart);
        const int points = int(chart->Data().Points().size());
        QVERIFY(points > 100); // ten years of visits
        QCOMPARE(c->childCount(), points);
        QVERIFY2(c->text(QAccessible::Name).contains(QStringLiteral("%1 values").arg(points)),
                 qPrintable(c->text(QAccessible::Name)));
        // Children follow the order of the points, so the last child is the newest value. The next
        // check ties it to the INR in the header.
        QCOMPARE(c->child(points - 1)->text(QAccessible::Name), chart->PointText(points - 1));
        QVERIFY(chart->PointText(points - 1).endsWith(QStringLiteral("INR ") + w->Header().InrValue()));

        // Value marks never cover one another; with 200 points some give way, the newest never.
        QList<QRectF> shown;
        int hidden = 0;
        for (QGraphicsItem* item : chart->Chart()->childItems()) {
            // The chart's child items include axes and other graphics; only text items with
            // content are looked at here.
            auto* mark = dynamic_cast<QGraphicsSimpleTextItem*>(item);
            if (!mark || mark->text().isEmpty())
                continue;
            if (!mark->isVisible()) {
                ++hidden;
                continue;
            }
            // Mapped to the chart's coordinates, where marks can be compared. Checking each new
            // mark against those already collected covers every pair once.
            const QRectF r = mark->mapRectToParent(mark->boundingRect());
            for (const QRectF& s : std::as_const(shown))
                QVERIFY(!s.intersects(r));
            shown << r;
        }
        // At this size some marks have to be hidden; with none hidden the overlap check would not
        // have tested the thinning.
        QVERIFY(hidden > 0);
        QVERIFY(chart->MarkShown(points - 1));
        QVERIFY(chart->GoalLow() < chart->GoalHigh());
        // Hovering the newest point finds it (its value and date are then the tooltip).
        const QPointF last = chart->Chart()->mapToPosition(chart->serINR->points().last(), chart->serINR);
        const QPoint at = chart->mapFromScene(chart->Chart()->mapToScene(last));
        QCOMPARE(chart->PointAt(at), points - 1);
        QCOMPARE(chart->PointAt(at + QPoint(0, 40)), -1);

        // One grid row per entry.
        QCOMPARE(w->FlowsheetArea->stgAC->rowCount(), int(w->State().FlowsheetLines.size()));
        VERIFY_BOXES(boxes);
    }

    // The user guide ships beside the built program, covers the program's parts and
    // the demo's users, and Help > Contents opens it.
    void helpOpensTheUserGuide() {
        // Looks in the build folder of the client next to this test's own, so it checks the guide
        // that was put there by the build.
        const QString built =
            QStringLiteral(QT_TESTCASE_BUILDDIR "/../client/") + QLatin1String(DefaultHelpFile);
        QFile guide(built);
        QVERIFY2(guide.open(QIODevice::ReadOnly), qPrintable(built));
        const QString text = QString::fromUtf8(guide.readAll());
        for (const char* section : {"id=\"signon\"", "id=\"record\"", "id=\"visit\"", "id=\"complete\"",
                                    "id=\"letters\"", "id=\"utilities\"", "id=\"demo\""})
            QVERIFY2(text.contains(QLatin1String(section)), section);
        // Ties the guide to the demo data: a user added or changed in DemoUsers() needs the same
        // name and codes in the guide.
        for (const TDemoUser& u : DemoUsers())
            for (const QString& part : {u.Name, u.Access, u.Verify, u.Esig})
                QVERIFY2(text.contains(part), qPrintable(part));

        QList<QUrl> opened;
        // Takes the place of the real opener, so no browser starts and the address is recorded. It
        // refers to the local list and so has to be removed before the function ends.
        SetHelpOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        const QString before = ApplicationHelpFile();
        SetApplicationHelpFile(QFileInfo(built).absoluteFilePath());
        TMessageBoxScript boxes;
        // Created without the start-up, as the help menu needs no patient and this test sets up no
        // broker.
        auto w = std::make_unique<TfrmVoviradudiror>(TfrmVoviradudiror::TStartup::Skip);
        // The window only emits the signal; the handler that opens the guide is connected here.
        QObject::connect(w.get(), &TfrmVoviradudiror::helpRequested, ShowApplicationHelp);
        w->mnuTessalineHelp->trigger();
        VERIFY_BOXES(boxes);
        // Opener and help file are put back before the comparison, which returns at once when it
        // fails.
        SetHelpOpener({});
        SetApplicationHelpFile(before);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(built).absoluteFilePath())});
    }

    // The record this window holds is not in the unlock list; another user's lock is,
    // with its holder.
    void unlockListLeavesOutTheOpenRecord() {
        TMessageBoxScript boxes;
        // This lock has to outlast its session: the second Open() replaces the shared broker, yet
        // the list must still show the record as held by the other user.
        auto other = Open(FOther, kOtherCodes, FOtherPatientId);
        QCOMPARE(LockHolder(FOtherPatientId), FOther);
        auto w = Open(FUser, kCodes, FPatientId);
        QCOMPARE(LockHolder(FPatientId), FUser);
        w->Utilities->btnUnlock->click();
        bool sawOther = false;
        for (int i = 0; i < w->Utilities->orbxPTlU->count(); ++i) {
            const QString line = w->Utilities->orbxPTlU->ItemLine(i);
            // The first piece of a line is the patient's id. The window's own record must be
            // missing from the list, since unlocking it would take the lock from under the open
            // window.
            QVERIFY2(line.section(QLatin1Char('^'), 0, 0) != QString::number(FPatientId), qPrintable(line));
            if (line.section(QLatin1Char('^'), 0, 0) == QString::number(FOtherPatientId)) {
                sawOther = true;
                QVERIFY(w->Utilities->orbxPTlU->itemText(i).contains(kOtherName));
            }
        }
        // Needed because an empty list would pass the check on the window's own record.
        QVERIFY(sawOther);
        VERIFY_BOXES(boxes);
        // Showing the list must not have released the lock of the record that is open.
        QCOMPARE(LockHolder(FPatientId), FUser);
    }
};

TESSALINE_TEST(TestUsability)
#include "tst_usability.moc"
