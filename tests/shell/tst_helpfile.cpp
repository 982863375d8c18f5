/*
 * Checks how the help file is found, copied from the network to a local folder and opened, and
 * what the user is asked when that fails. Before each test, init declares a temporary folder to be
 * the network through the path probe, records opened files in FOpened and empties the local
 * folder. The tests then call EnsureLocalHelpFile for the copy alone, PrepareHelpFile for the copy
 * with its questions, or ShowApplicationHelp for the whole path. The path, the hooks and the abort
 * flag are shared by the whole program, so cleanup sets them back.
 */
#include "fDialogDriver.h"
#include "fHelpFile.h"
#include "fMain.h"
#include "uHelpCopy.h"
#include "uMessageBoxScript.h"
#include "uTestRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {
// Counts the copy progress dialogs that appear.
class TCopyDialogWatch : public QObject {
public:
    // A filter on the application sees the events of dialogs created deep inside the call under
    // test. Create the watch just before the calls it should count.
    TCopyDialogWatch() { qApp->installEventFilter(this); }
    ~TCopyDialogWatch() override { qApp->removeEventFilter(this); }
    int Shown = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("frmHelpDownload"))
            ++Shown;
        // False lets the event go on to its receiver; true would keep the dialog from handling its
        // own show event.
        return false;
    }
};

// The time is set explicitly because the copy is judged current by date-time and size. QVERIFY
// leaves only this helper when it fails, so the calling test goes on after the failure is
// recorded.
void WriteFile(const QString& path, const QByteArray& data, const QDateTime& modified) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

// A file that cannot be opened reads as an empty array, just like an empty file.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestHelpFile : public QObject {
    Q_OBJECT
    QTemporaryDir* FNet = nullptr;
    QTemporaryDir* FDataHome = nullptr;
    QByteArray FPreviousDataHome;
    QString FSource;
    QStringList FOpened;
    // Whole seconds in UTC, so the time survives storage on file systems without finer resolution
    // and does not depend on the local zone.
    const QDateTime FStamp = QDateTime(QDate(2024, 2, 1), QTime(9, 30), Qt::UTC);

private slots:
    // Local copies go to a data folder of this run's own, so parallel runs of the
    // tests never share one.
    void initTestCase() {
        FDataHome = new QTemporaryDir;
        FPreviousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDataHome->path()));
        // Stops the run where the variable does not move the folder. This matters because init and
        // cleanup delete LocalHelpFolder with all its contents, and Qt Test runs no test functions
        // after a failure here.
        QVERIFY(LocalHelpFolder().startsWith(FDataHome->path()));
    }
    void cleanupTestCase() {
        // qgetenv gives an empty array for a variable that is unset as well as for one set to
        // nothing; both end up unset.
        if (FPreviousDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FPreviousDataHome);
        delete FDataHome;
    }

    void init() {
        FNet = new QTemporaryDir;
        FSource = FNet->filePath(QStringLiteral("Vedarezi_vazu_zava.chm"));
        const QString net = FNet->path();
        // The folder's path is captured by value, so the probe does not depend on FNet, which
        // cleanup deletes.
        SetNetworkPathProbe([net](const QString& p) { return p.startsWith(net); });
        FOpened.clear();
        SetHelpOpener([this](const QUrl& u) {
            FOpened << u.toLocalFile();
            return true;
        });
        // A current copy left in place would be used again without a dialog and upset the counts.
        QDir(LocalHelpFolder()).removeRecursively();
        // An abort holds for the rest of the run, so without this reset the test after an aborted
        // copy would get no copy.
        ResetHelpCopyAborted();
        TDialogDriver::ResetMissed();
        SetApplicationHelpFile(QString::fromLatin1(DefaultHelpFile));
    }
    void cleanup() {
        tRetrivalThread::SetBlockHook({});
        SetNetworkPathProbe({});
        SetHelpOpener({});
        ResetHelpCopyAborted();
        QDir(LocalHelpFolder()).removeRecursively();
        SetApplicationHelpFile(QString::fromLatin1(DefaultHelpFile));
        delete FNet;
        // Comes last because a failing QVERIFY returns at once and would skip any clean-up after
        // it.
        QVERIFY(!TDialogDriver::Missed());
    }

    void sizeText_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << QStringLiteral("0 bytes");
        QTest::newRow("1 024 bytes") << qint64(1024) << QStringLiteral("1024 bytes");
        // A unit is used only above its limit, not at it: 1024 stays in bytes, while 1025 / 1024 =
        // 1.00098 rounds to two decimals and loses its zeros, giving "1 KB".
        QTest::newRow("1 025 bytes") << qint64(1025) << QStringLiteral("1 KB");
        QTest::newRow("one and a half KB") << qint64(1536) << QStringLiteral("1.5 KB");
        QTest::newRow("exactly 1 MB") << qint64(1048576) << QStringLiteral("1024 KB");
        QTest::newRow("one byte more") << qint64(1048577) << QStringLiteral("1 MB");
        // 1234567 / 1048576 = 1.177, rounded to 1.18.
        QTest::newRow("rounded") << qint64(1234567) << QStringLiteral("1.18 MB");
        QTest::newRow("exactly 1 GB") << qint64(1073741824) << QStringLiteral("1024 MB");
        QTest::newRow("above 1 GB") << qint64(1073741825) << QStringLiteral("1 GB");
        // The qint64 is needed because 5 * 1073741824 does not fit in a 32-bit int. The added
        // 536870912 is half a GB.
        QTest::newRow("5 GB") << qint64(5) * 1073741824 + 536870912 << QStringLiteral("5.5 GB");
    }
    void sizeText() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FormatHelpSize(bytes), text);
    }

    void localFileUsedWhereItIs() {
        QTemporaryDir local;
        const QString path = local.filePath(QStringLiteral("help.chm"));
        WriteFile(path, "local help", FStamp);
        TCopyDialogWatch watch;
        QString used;
        QVERIFY(EnsureLocalHelpFile(path, used));
        QCOMPARE(used, path);
        QCOMPARE(watch.Shown, 0);
        // The file must not be copied as well: its folder is outside the probe's network folder,
        // so the path is used unchanged.
        QVERIFY(!QFileInfo::exists(LocalHelpFolder() + QStringLiteral("help.chm")));
    }

    void networkFileCopiedOnceWhileCurrent() {
        WriteFile(FSource, QByteArray(200000, 'h'), FStamp);
        TCopyDialogWatch watch;
        QString local;
        QVERIFY(EnsureLocalHelpFile(FSource, local));
        QCOMPARE(local, LocalHelpFolder() + QStringLiteral("Vedarezi_vazu_zava.chm"));
        QVERIFY(local.contains(QCoreApplication::applicationName()));
        QCOMPARE(ReadFile(local), ReadFile(FSource));
        // The copy takes over the source's modification time. Without that, the comparison in the
        // next step would find a difference and fetch the file again each time.
        QCOMPARE(QFileInfo(local).lastModified(), FStamp);
        QCOMPARE(watch.Shown, 1);

        // Same date-time and size: used as it is.
        QString again;
        QVERIFY(EnsureLocalHelpFile(FSource, again));
        QCOMPARE(again, local);
        QCOMPARE(watch.Shown, 1);

        // A newer network file of the same size is fetched again.
        WriteFile(FSource, QByteArray(200000, 'n'), FStamp.addDays(1));
        // The size is still 200000 bytes, so the later date alone must trigger the second copy.
        QVERIFY(EnsureLocalHelpFile(FSource, again));
        QCOMPARE(watch.Shown, 2);
        QCOMPARE(ReadFile(local), ReadFile(FSource));
    }

    void missingNetworkFileIsNotUsable() {
        QString local;
        // This path lies on the probe's network but has no file. The next one is a UNC path
        // outside the probe's folder, and it must fail too.
        QVERIFY(!EnsureLocalHelpFile(FSource, local));
        QVERIFY(!EnsureLocalHelpFile(QStringLiteral("\\\\server\\share\\help.chm"), local));
    }

    void abortKeepsNetworkFileForTheRun() {
        WriteFile(FSource, QByteArray(300000, 'a'), FStamp);
        // Each block waits until Abort has been pressed, so the copy is still running.
        tRetrivalThread::SetBlockHook([] {
            QElapsedTimer t;
            t.start();
            // The limit of 5000 ms keeps the test from hanging if the Abort click never takes
            // effect.
            while (!HelpCopyAborted() && t.elapsed() < 5000)
                QThread::msleep(2);
        });
        QString shownText;
        TDialogDriver::OnNextModal([&shownText](QWidget* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Downloading Help File"));
            if (auto* m = d->findChild<QLabel*>(QStringLiteral("Message")))
                shownText = m->text();
            TDialogDriver::Click(d, QStringLiteral("Abort"));
        });
        TMessageBoxScript boxes; // no error box after an abort
        // PrepareHelpFile is expected to leave the application's help file at the network path
        // after the abort, so the path is set first and compared afterwards.
        SetApplicationHelpFile(FSource);
        PrepareHelpFile(FSource);
        VERIFY_BOXES(boxes);
        QVERIFY(HelpCopyAborted());
        QCOMPARE(shownText,
                 QStringLiteral("Retrieving help file for %1\nPress \"ABORT\" to cancel this process")
                     .arg(QCoreApplication::applicationName()));
        QCOMPARE(ApplicationHelpFile(), FSource);
        // Nothing half-copied is left under the help file's name.
        QVERIFY(!QFileInfo::exists(LocalHelpFolder() + QStringLiteral("Vedarezi_vazu_zava.chm")));
        // Covers files of any name, so a partial copy under a temporary name would be found as
        // well.
        QVERIFY(QDir(LocalHelpFolder()).entryList(QDir::Files).isEmpty());

        // Help goes on with the network file, and no copy is offered again.
        tRetrivalThread::SetBlockHook({});
        TCopyDialogWatch watch;
        // The abort flag is still set here. Preparation therefore skips the copy and FSource
        // itself is opened.
        ShowApplicationHelp(0);
        QCOMPARE(watch.Shown, 0);
        QCOMPARE(FOpened, QStringList{FSource});
    }

    void unusableHelpFileAsks_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("helpFileAfter");
        QTest::newRow("abort") << QList<int>{mb::IDABORT} << QString();
        // Qt Test runs this data function before init, which gives FSource a new folder for each
        // row. So the column cannot hold the path: empty means the help file is cleared, and any
        // other text means it stays FSource.
        QTest::newRow("ignore") << QList<int>{mb::IDIGNORE} << QStringLiteral("unchanged");
        QTest::newRow("retry, then ignore")
            << QList<int>{mb::IDRETRY, mb::IDIGNORE} << QStringLiteral("unchanged");
    }
    void unusableHelpFileAsks() {
        QFETCH(QList<int>, answers);
        QFETCH(QString, helpFileAfter);
        TMessageBoxScript boxes;
        // One box is expected for each answer. Retry tries again, finds the file still missing and
        // asks a second time, so that row needs two.
        for (int a : answers)
            boxes.Expect(QStringLiteral("Help File"), a,
                         QStringLiteral("Error while trying to open \"Thin Client\" help."));
        SetApplicationHelpFile(FSource); // on the network, and missing
        PrepareHelpFile(FSource);
        VERIFY_BOXES(boxes);
        for (const TShownBox& b : boxes.Shown())
            QCOMPARE(b.Flags, mb::AbortRetryIgnore | mb::IconError);
        QCOMPARE(ApplicationHelpFile(), helpFileAfter.isEmpty() ? QString() : FSource);
    }

    void helpOpensPreparedFile() {
        WriteFile(FSource, "help pages", FStamp);
        SetApplicationHelpFile(FSource);
        // PrepareHelpFile is not called here: ShowApplicationHelp does the copying itself, and the
        // application's help file then names the local copy.
        ShowApplicationHelp(0);
        const QString local = LocalHelpFolder() + QStringLiteral("Vedarezi_vazu_zava.chm");
        QCOMPARE(FOpened, QStringList{local});
        QCOMPARE(ApplicationHelpFile(), local);
    }

    void helpMissingIsSaidPlainly() {
        // The default help file beside the program: none is installed there.
        const QString beside =
            QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(DefaultHelpFile));
        // A precondition of the test. With a real file beside the program, help would open and no
        // box would appear.
        QVERIFY(!QFileInfo::exists(beside));
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Help File"), mb::IDOK, QStringLiteral("was not found"));
        ShowApplicationHelp(0);
        VERIFY_BOXES(boxes);
        // The message must name the path in the platform's own form, hence the conversion of the
        // separators.
        QVERIFY(boxes.Shown().at(0).Text.contains(QDir::toNativeSeparators(beside)));
        QVERIFY(FOpened.isEmpty());
    }

    void helpThatCannotBeOpenedIsSaid() {
        QTemporaryDir local;
        const QString path = local.filePath(QStringLiteral("help.chm"));
        WriteFile(path, "x", FStamp);
        // Overrides the recording opener from init with one that reports failure. The file exists
        // and is local, so opening it is the step that fails.
        SetHelpOpener([](const QUrl&) { return false; });
        SetApplicationHelpFile(path);
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Help File"), mb::IDOK, QStringLiteral("could not be opened"));
        ShowApplicationHelp(0);
        VERIFY_BOXES(boxes);
    }
};

TESSALINE_TEST(TestHelpFile)
#include "tst_helpfile.moc"
