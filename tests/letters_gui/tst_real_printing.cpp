// A completed visit letter printed through a real CUPS queue. scripts/print-test.sh
// starts a private print server with a queue that writes its jobs to a PDF file and
// names them here; run alone the test is skipped.
#include "fCompletedVisitLetter.h"
#include "fDialogDriver.h"
#include "fReportEngine.h"
#include "uClock.h"
#include "uFormats.h"
#include "uLetterFixture.h"
#include "uTestRegistry.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace letterfixture;

namespace {
// Stands in for the screen that owns the letter form. It hands out the fixture's patient and
// clinic, reports the note editor as empty, and ignores the two interface calls, so the form can
// be driven with no main window.
class THost : public TLetterHost {
public:
    TLetterInputs Inputs = letterfixture::Inputs(ShippedReports());
    TLetterInputs LetterInputs() const override { return Inputs; }
    bool NoteEditorEmpty() const override { return true; }
    void ToggleExitVisible(QObject*) override {}
    void FocusNextAppDate() override {}
};

// Output and error text come back as one string, so a failing tool's complaint ends up in the
// assertion message. The exit code is not returned, so callers judge by the text alone. The wait
// is limited to 30 seconds, and a program that cannot be started gives an empty string.
QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}
} // namespace

class TestRealPrinting : public QObject {
    Q_OBJECT
private slots:
    void letterReachesQueue() {
        const QString queue = qEnvironmentVariable("LETTERS_PRINT_QUEUE");
        const QString out = qEnvironmentVariable("LETTERS_PRINT_OUT");
        if (queue.isEmpty() || out.isEmpty())
            QSKIP("no print queue named: scripts/print-test.sh sets one up and runs this test");
        TClock::SetFixed(QDateTime(QDate(2024, 6, 12), QTime(9, 0)));
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(QPrinterInfo::availablePrinterNames().contains(queue),
                 qPrintable(QPrinterInfo::availablePrinterNames().join(',')));
        // The dialog handler below presses OK without picking a printer, so the test queue has to
        // be the default already.
        QCOMPARE(QPrinterInfo::defaultPrinterName(), queue);

        // The queue holds the job until it has been looked at.
        Run(QStringLiteral("cupsdisable"), {queue});
        THost host;
        // Declared ahead of engine and ca, which both receive its address. Locals are destroyed in
        // reverse order, so the widget outlives them.
        QWidget page;
        TReportEngine engine(&page);
        TCompletedVisitLetter ca(host, engine, &page);
        QStringList status;
        connect(&engine, &TReportEngine::pageStatus, this, [&](const QString& s) { status << s; });
        ca.btnCVClick();
        ca.rbNoMC->setChecked(true);
        bool printerDefault = false;
        QString chosen;
        TDialogDriver::ResetMissed();
        // Has to be registered before the click on btnCVL, since that click returns only once the
        // modal dialog is closed. The findings go into locals and are asserted afterwards, because
        // a failed check inside the lambda would leave only the lambda.
        TDialogDriver::OnNextModal([&](QWidget* d) {
            auto* rb = qobject_cast<QRadioButton*>(TDialogDriver::Child(d, QStringLiteral("rbPrinter")));
            printerDefault = rb && rb->isChecked();
            if (auto* c = qobject_cast<QComboBox*>(TDialogDriver::Child(d, QStringLiteral("cboPrinter"))))
                chosen = c->currentText();
            TDialogDriver::Click(d, QStringLiteral("btnOK"));
        });
        ca.btnCVL->click();
        QVERIFY(!TDialogDriver::Missed());
        QVERIFY(printerDefault);
        QCOMPARE(chosen, queue);
        QCOMPARE(engine.LastOutcome(), TReportOutcome::Printed);
        QCOMPARE(status, QStringList{QStringLiteral("Printing page 1")});

        // lpstat lists a waiting job as the queue name, a dash and the job number, so a queue
        // called "q" shows "q-1".
        const QString held = Run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
        QVERIFY2(held.contains(queue + QStringLiteral("-")), qPrintable(held));
        // The job's title is kept in its control file in the spool.
        bool titled = false;
        const QDir spool(qEnvironmentVariable("LETTERS_PRINT_SPOOL"));
        // CUPS names control files with a leading "c" and document files with a leading "d".
        // Control files are binary, so the title is searched for as raw bytes.
        for (const QString& name : spool.entryList({QStringLiteral("c*")}, QDir::Files)) {
            QFile f(spool.filePath(name));
            titled = titled || (f.open(QIODevice::ReadOnly) && f.readAll().contains("ReportPrinter Report"));
        }
        QVERIFY2(titled,
                 qPrintable(QStringLiteral("no job titled \"ReportPrinter Report\" in ") + spool.path()));
        // Removed while the queue is still stopped, so a file found later can only come from this
        // job.
        QFile::remove(out);
        Run(QStringLiteral("cupsenable"), {queue});
        QElapsedTimer clock;
        clock.start();
        // Ends once no job is waiting and the output file exists, or after about a minute.
        while (clock.elapsed() < 60000 &&
               (!Run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}).trimmed().isEmpty() ||
                !QFile::exists(out)))
            QTest::qWait(200);
        QVERIFY2(QFile::exists(out), "the queue wrote no output");
        QString error;
        const QString text = PdfText(out, &error);
        QVERIFY2(!text.isEmpty(), qPrintable(error));
        // The tablet row shows decimals turned into fractions: the fixture's 1.5, 0.5 and 2.25
        // print as 1½, ½ and 2¼. Its 14:30 appointment prints as "in the afternoon". PdfText
        // reduces whitespace to single spaces, so a table row can be matched as one phrase.
        for (const QString& e :
             {QStringLiteral("TOLVA MEDICAL CENTER"), QStringLiteral("Mr. JOHN Q DOE"),
              QStringLiteral("12 Elm Street"),
              QStringLiteral("Please do not make any changes in your weekly dosages."),
              QString::fromUtf8("Tablets 1 1½ 1 ½ 1 2¼ 1"),
              QStringLiteral("Your next appointment is Wednesday, June 26, 2024 in the afternoon.")})
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in ") + text));
        TClock::SetFixed(QDateTime());
    }
};

TESSALINE_TEST(TestRealPrinting)
#include "tst_real_printing.moc"
