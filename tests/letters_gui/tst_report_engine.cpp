// The report engine: each shipped letter rendered to PDF and read back, values printed
// as typed, long letters continued on a new page, faults in project files, and the
// output dialog, status lines and preview.
#include "fDialogDriver.h"
#include "fReportEngine.h"
#include "uClock.h"
#include "uFormats.h"
#include "uLetterFixture.h"
#include "uMessageBoxScript.h"
#include "uTestRegistry.h"

#include <QDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace letterfixture;

namespace {
// Passed to the parameter builders as the letter date, which is why both letters are expected to
// show "June 12, 2024".
const QDate kToday(2024, 6, 12);

// Replaces whatever the file held, with line feeds written unchanged. The file is closed when the
// function returns, so the engine can read it straight after. A failed open marks the test as
// failed but returns only from this helper.
void WriteFile(const QString& path, const QString& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}
} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row. The locale decides how dates
    // are printed, such as 6/10/2024, and clearing the missed flag keeps one test's unanswered
    // dialog from failing the next.
    void init() {
        TWorkstationFormats::Instance().SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        TDialogDriver::ResetMissed();
    }

    void shippedLetters_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("expected");
        // Text that both letters must contain: clinic heading, address block, letter date, signer
        // and next appointment.
        const QStringList common{"TOLVA MEDICAL CENTER",
                                 "Anticoagulation Clinic",
                                 "Tolva Medical Center",
                                 "1200 Harbor Road, Building 3",
                                 "Springfield, OR 97477",
                                 "Phone: (541) 555-0100",
                                 "FAX: (541) 555-0101",
                                 "or call Toll-free: (800) 555-0199",
                                 "Mr. JOHN Q DOE",
                                 "12 Elm Street",
                                 "Apartment 4",
                                 "EUGENE, OR 97401",
                                 "June 12, 2024",
                                 "Maria Andersen, MD",
                                 "Director, Anticoagulation Clinic",
                                 "Wednesday, June 26, 2024 in the afternoon."};
        // The dose rows run from Sunday to Saturday and come from the fixture's two lists. Friday,
        // for example, has 2.25 tablets of 5 mg, printed as 2¼ and 11.25. The INR date appears in
        // two forms, written out in the sentence and short in the closing line.
        QTest::newRow("completed visit")
            << letters::CompletedVisitFile << letters::CompletedVisitReport
            << common + QStringList{"Your last INR was 2.4 taken on Monday, June 10, 2024.",
                                    "Please HOLD (do not take any Warfarin (Coumadin))",
                                    "Your weekly Warfarin (Coumadin) dose is (using a 5 mg tablet):",
                                    "Sunday Monday Tuesday Wednesday Thursday Friday Saturday",
                                    QString::fromUtf8("Tablets 1 1½ 1 ½ 1 2¼ 1"),
                                    "Milligrams 5 7.5 5 2.5 5 11.25 5",
                                    "Please contact us if you have any questions",
                                    "Prepared by ANDERSEN,MARIA",
                                    "INR of 6/10/2024"};
        // Two different dates are at work here: the missed one is the stored draw date, June 5,
        // while the shared list expects the new appointment on June 26.
        QTest::newRow("missed appointment")
            << letters::MissedAppointmentFile << letters::MissedAppointmentReport
            << common + QStringList{"We missed you at your INR appointment on Wednesday, June 5, 2024.",
                                    "Your last INR on record was drawn on 6/10/2024.",
                                    "Please have your INR drawn", "at the main laboratory."};
    }
    void shippedLetters() {
        QFETCH(QString, file);
        QFETCH(QString, report);
        QFETCH(QStringList, expected);
        QTemporaryDir tmp;
        const TLetterInputs in = Inputs(ShippedReports());
        // Selects the parameter builder and, further down, the list of field names. The two must
        // belong to the same letter, or values would be set for fields that the project does not
        // use.
        const bool visit = report == letters::CompletedVisitReport;
        const TLetterParams params =
            visit ? letters::CompletedVisitParameters(in, letters::HoldInstruction(1, kToday),
                                                      letters::HoldContactNote(), kToday)
                  : letters::MissedAppointmentParameters(in, in.StoredNextDrawDate,
                                                         {QStringLiteral("Please have your INR drawn"),
                                                          QStringLiteral("at the main laboratory.")},
                                                         kToday);
        TReportEngine engine;
        // ShippedReports ends in a slash, so the file name can be appended directly.
        engine.SetProjectFile(ShippedReports() + file);
        // The list names the fields the project may use. A field outside it makes Open fail, as
        // the "unknown field" row of openFaults shows.
        QVERIFY(engine.Open(visit ? letters::CompletedVisitParameterNames()
                                  : letters::MissedAppointmentParameterNames()));
        for (const TLetterParam& p : params)
            engine.SetParam(p.first, p.second);
        QStringList status;
        connect(&engine, &TReportEngine::pageStatus, this, [&](const QString& s) { status << s; });
        const QString pdf = tmp.filePath(QStringLiteral("letter.pdf"));
        QVERIFY(engine.SaveReportAsPdf(report, pdf));
        QCOMPARE(engine.LastOutcome(), TReportOutcome::SavedToFile);
        // LETTERS_KEEP_PDF=folder keeps the letters for a look.
        if (!qEnvironmentVariableIsEmpty("LETTERS_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("LETTERS_KEEP_PDF") + QLatin1Char('/') + report + ".pdf");
        // Compared as a whole list, so a second page or a repeated status line would fail here.
        // Output to a file says "Generating", while output to a printer says "Printing".
        QCOMPARE(status, QStringList{QStringLiteral("Generating page 1")});
        QString error;
        const QString text = PdfText(pdf, &error);
        QVERIFY2(!text.isEmpty(), qPrintable(error));
        // PdfText joins wrapped lines with single spaces, so a sentence is found wherever the
        // layout breaks it.
        for (const QString& e : expected)
            QVERIFY2(text.contains(e), qPrintable(QStringLiteral("missing \"%1\" in: %2").arg(e, text)));
        // PdfPages counts the form feeds that pdftotext writes, one at the end of each page.
        QCOMPARE(PdfPages(pdf), 1);
    }

    // Markup characters in a value print as typed, and a field never set prints empty.
    void valuesPrintAsTyped() {
        QTemporaryDir tmp;
        const QString project = tmp.filePath(QStringLiteral("t.rav"));
        // The brackets make an empty value visible: without them, the unset Y would vanish when
        // the whitespace is collapsed.
        WriteFile(project, QStringLiteral("report R\ntext\n  Name: [{X}] [{Y}]\nend\n"));
        TReportEngine engine;
        engine.SetProjectFile(project);
        QVERIFY(engine.Open({QStringLiteral("X"), QStringLiteral("Y")}));
        // The value carries tags, an entity and the name of another field. Filling must be a
        // single pass: if the result were scanned again, the {Y} inside the value would be
        // replaced by Y's empty text.
        engine.SetParam(QStringLiteral("X"), QStringLiteral("<b>O'Brien &amp; Sons</b> {Y} <br>"));
        const QString pdf = tmp.filePath(QStringLiteral("t.pdf"));
        QVERIFY(engine.SaveReportAsPdf(QStringLiteral("R"), pdf));
        // An exact comparison, so stray text anywhere on the page fails as well.
        QCOMPARE(PdfText(pdf), QStringLiteral("Name: [<b>O'Brien &amp; Sons</b> {Y} <br>] []"));
    }

    // A letter longer than a page goes on over the next page, each line once.
    void longTextContinues() {
        QTemporaryDir tmp;
        const QString project = tmp.filePath(QStringLiteral("t.rav"));
        // The table comes after the long text, so its cell also shows that the rest of the report
        // is still printed once the text has run over the page.
        WriteFile(project, QStringLiteral("report R\nmargins 1in\nflow-top 5in\ntext\n  {addinfo}\nend\n"
                                          "table\n  a | b\n  {X} | c\nend\n"));
        QStringList lines;
        for (int i = 1; i <= 90; ++i)
            lines << QStringLiteral("line%1").arg(i);
        TReportEngine engine;
        engine.SetProjectFile(project);
        QVERIFY(engine.Open({QStringLiteral("addinfo"), QStringLiteral("X")}));
        // All 90 lines go in as one value separated by CR LF, so the engine has to break the lines
        // inside a field's value itself.
        engine.SetParam(QStringLiteral("addinfo"), lines.join(QStringLiteral("\r\n")));
        engine.SetParam(QStringLiteral("X"), QStringLiteral("tablecell"));
        QStringList status;
        connect(&engine, &TReportEngine::pageStatus, this, [&](const QString& s) { status << s; });
        const QString pdf = tmp.filePath(QStringLiteral("t.pdf"));
        QVERIFY(engine.SaveReportAsPdf(QStringLiteral("R"), pdf));
        const int pages = PdfPages(pdf);
        // Only a minimum is fixed, as the exact number depends on font and paper. The status lines
        // are then checked against the number found: one for each page, counted from 1.
        QVERIFY(pages >= 2);
        QCOMPARE(status.size(), pages);
        QCOMPARE(status.last(), QStringLiteral("Generating page %1").arg(pages));
        // Split into whole words because a substring search would find "line1" inside "line10" to
        // "line19" as well.
        const QStringList words = PdfText(pdf).split(QLatin1Char(' '));
        // A count of exactly one catches both a line lost at the page break and a line printed on
        // both sides of it.
        for (const QString& l : lines)
            QCOMPARE(words.count(l), 1);
        QVERIFY(words.contains(QStringLiteral("tablecell")));
    }

    void openFaults_data() {
        QTest::addColumn<QString>("content"); // empty: no file; "<dir>": a folder in its place
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QString() << "was not found.";
        // A folder exists under the project's name but cannot be opened as a file, which separates
        // "could not be read" from "was not found" without relying on file permissions.
        QTest::newRow("unreadable") << "<dir>"
                                    << "could not be read";
        QTest::newRow("malformed") << "report VComp\ntext\n  {X}\n"
                                   << "cannot be used:\nline 2: the text begun here has no \"end\"";
        QTest::newRow("unknown field")
            << "report VComp\ntext\n  {X}\n  {Nme} {Heading}\nend\n"
            << "does not fill:\nline 4: unknown field {Nme}\nline 4: unknown field {Heading}";
    }
    void openFaults() {
        QFETCH(QString, content);
        QFETCH(QString, message);
        QTemporaryDir tmp;
        const QString project = tmp.filePath(QStringLiteral("CVisit.rav"));
        if (content == QLatin1String("<dir>"))
            QVERIFY(QDir().mkpath(project));
        else if (!content.isEmpty())
            WriteFile(project, content);
        TMessageBoxScript boxes;
        // Set up before Open, which shows the box while it runs. The row's message is only a
        // fragment of the text, so the project path and the closing sentence are checked
        // separately below.
        boxes.Expect(QStringLiteral("Report Error"), mb::IDOK, message);
        TReportEngine engine;
        engine.SetProjectFile(project);
        QVERIFY(!engine.Open(letters::CompletedVisitParameterNames()));
        VERIFY_BOXES(boxes);
        QVERIFY(boxes.Shown().first().Text.contains(project));
        QVERIFY(boxes.Shown().first().Text.endsWith(QStringLiteral("Nothing was printed.")));
        QVERIFY(!engine.IsOpen());
    }

    // The project itself is sound and opens with its own field names. The fault appears only when
    // ExecuteReport is asked for the other letter's report, and it must leave the outcome as
    // Failed, not Cancelled.
    void missingReport() {
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Report Error"), mb::IDOK,
                     QStringLiteral("holds no report named \"VComp\""));
        TReportEngine engine;
        engine.SetProjectFile(ShippedReports() + letters::MissedAppointmentFile);
        QVERIFY(engine.Open(letters::MissedAppointmentParameterNames()));
        QVERIFY(!engine.ExecuteReport(letters::CompletedVisitReport));
        QCOMPARE(engine.LastOutcome(), TReportOutcome::Failed);
        VERIFY_BOXES(boxes);
    }

    // The output dialog as configured: its title, the printer as the default where one
    // is installed, and a PDF file chosen in it.
    void outputOptionsToFile() {
        QTemporaryDir tmp;
        // Given without an extension on purpose: the engine adds ".pdf", and the finished letter
        // is read back under that longer name.
        const QString pdf = tmp.filePath(QStringLiteral("chosen"));
        TReportEngine engine;
        engine.SetProjectFile(ShippedReports() + letters::MissedAppointmentFile);
        QVERIFY(engine.Open(letters::MissedAppointmentParameterNames()));
        // X is the name in the salutation. The other fields stay unset and print empty, which is
        // enough to recognise this letter.
        engine.SetParam(QStringLiteral("X"), QStringLiteral("Ms. JANE ROE"));
        QString title;
        bool printerDefault = false, printerUsable = false;
        // The printer button's state is read first, because clicking rbFile moves the selection
        // away from it and the default could no longer be seen.
        TDialogDriver::OnNextModal([&](QWidget* d) {
            title = d->windowTitle();
            auto* rbPrinter =
                qobject_cast<QRadioButton*>(TDialogDriver::Child(d, QStringLiteral("rbPrinter")));
            printerDefault = rbPrinter && rbPrinter->isChecked();
            printerUsable = rbPrinter && rbPrinter->isEnabled();
            TDialogDriver::Click(d, QStringLiteral("rbFile"));
            TDialogDriver::SetText(d, QStringLiteral("edtFileName"), pdf);
            TDialogDriver::Click(d, QStringLiteral("btnOK"));
        });
        QVERIFY(engine.ExecuteReport(letters::MissedAppointmentReport));
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(title, QStringLiteral("Output Options"));
        // Lets the test run on machines with and without a printer: the printer choice must be
        // enabled and preselected exactly when one is installed.
        const bool havePrinter = !QPrinterInfo::availablePrinterNames().isEmpty();
        QCOMPARE(printerUsable, havePrinter);
        QCOMPARE(printerDefault, havePrinter);
        QCOMPARE(engine.LastOutcome(), TReportOutcome::SavedToFile);
        QVERIFY(PdfText(pdf + QStringLiteral(".pdf")).contains(QStringLiteral("Dear Ms. JANE ROE:")));
    }

    // Cancelling gives false like a failure does, so LastOutcome is what tells a caller the two
    // apart.
    void outputOptionsCancelled() {
        TReportEngine engine;
        engine.SetProjectFile(ShippedReports() + letters::MissedAppointmentFile);
        QVERIFY(engine.Open(letters::MissedAppointmentParameterNames()));
        TDialogDriver::OnNextModal([](QWidget* d) { TDialogDriver::Click(d, QStringLiteral("btnCancel")); });
        QVERIFY(!engine.ExecuteReport(letters::MissedAppointmentReport));
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(engine.LastOutcome(), TReportOutcome::Cancelled);
    }

    void fileWithoutName() {
        TReportEngine engine;
        engine.SetProjectFile(ShippedReports() + letters::MissedAppointmentFile);
        QVERIFY(engine.Open(letters::MissedAppointmentParameterNames()));
        TMessageBoxScript boxes;
        boxes.Expect(QStringLiteral("Output Options"), mb::IDOK, QStringLiteral("name of the PDF file"));
        // Pressing OK with no file name brings up the scripted message box and returns to the same
        // dialog. The final Cancel is needed to close it, otherwise ExecuteReport would not
        // return.
        TDialogDriver::OnNextModal([](QWidget* d) {
            TDialogDriver::Click(d, QStringLiteral("rbFile"));
            TDialogDriver::Click(d, QStringLiteral("btnOK"));
            // The dialog stays open for the name.
            QVERIFY(d->isVisible());
            TDialogDriver::Click(d, QStringLiteral("btnCancel"));
        });
        QVERIFY(!engine.ExecuteReport(letters::MissedAppointmentReport));
        VERIFY_BOXES(boxes);
    }

    // The preview is modal, titled as configured, and shows the letter's page.
    void preview() {
        TReportEngine engine;
        engine.SetProjectFile(ShippedReports() + letters::CompletedVisitFile);
        QVERIFY(engine.Open(letters::CompletedVisitParameterNames()));
        QString title;
        bool modal = false;
        // Starts at a value no page count can have, so a preview window without the expected
        // widget fails the comparison below.
        int pages = -1;
        TDialogDriver::OnNextModal([&](QWidget* d) {
            TDialogDriver::Click(d, QStringLiteral("rbPreview"));
            TDialogDriver::Click(d, QStringLiteral("btnOK"));
            // Registered from inside the first handler so that it applies to the window following
            // the output dialog. It uses title, modal and pages, which are locals of the test
            // itself and so still exist when it runs, even if the outer handler has returned by
            // then.
            TDialogDriver::OnNextModal([&](QWidget* p) {
                title = p->windowTitle();
                modal = p->isModal();
                if (auto* w = p->findChild<QPrintPreviewWidget*>())
                    pages = w->pageCount();
                // Closes the modal preview so that ExecuteReport can return. Although the window
                // is rejected, the call still reports success, with Previewed as the outcome.
                static_cast<QDialog*>(p)->reject();
            });
        });
        QStringList status;
        connect(&engine, &TReportEngine::pageStatus, this, [&](const QString& s) { status << s; });
        QVERIFY(engine.ExecuteReport(letters::CompletedVisitReport));
        QVERIFY(!TDialogDriver::Missed());
        QCOMPARE(title, QStringLiteral("Report Preview"));
        QVERIFY(modal);
        QCOMPARE(pages, 1);
        // Looks for the line instead of comparing the whole list, so further status lines during a
        // preview do not matter.
        QVERIFY(status.contains(QStringLiteral("Generating page 1")));
        QCOMPARE(engine.LastOutcome(), TReportOutcome::Previewed);
    }
};

TESSALINE_TEST(TestReportEngine)
#include "tst_report_engine.moc"
