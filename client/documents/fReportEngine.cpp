/*
 * Runs reports defined in a project file and sends them to a preview window, a printer or a PDF. A
 * caller names the project file, opens it with the list of fields the program fills, and then runs
 * a report by name, since a report is looked up only in a project that opened successfully. The
 * output dialog, when shown, picks the destination and shares the engine's long-lived printer,
 * while PDF output uses a printer object of its own. Each route ends in the same painting step,
 * which drives the page counter. Failures are shown to the user where they occur and recorded in
 * the outcome, so the boolean results only tell the caller whether to go on.
 */
#include "fReportEngine.h"

#include "uMessageBox.h"
#include "uReportLayoutGui.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kErrorCaption = QStringLiteral("Report Error");
constexpr qint64 kLargestProject = 1024 * 1024; // a hand-edited layout is a few kilobytes

QString Quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Where the output goes: the preview, a printer (chosen here or in the printer's own
// set-up) or a PDF file.
class TOutputOptionsDialog : public QDialog {
public:
    // Keeps a reference to the caller's printer, which must outlive the dialog. Printer Setup
    // changes that object directly, while the choices in the radio buttons, the list and the file
    // name box are read by the caller after the dialog is accepted.
    TOutputOptionsDialog(const TReportSystemSettings& s, QPrinter& printer, QWidget* parent)
        : QDialog(parent), FPrinter(printer) {
        setObjectName(QStringLiteral("frmOutputOptions"));
        setWindowTitle(s.SetupTitle);
        auto* top = new QVBoxLayout(this);
        auto* box = new QGroupBox(QStringLiteral("Report Destination"), this);
        auto* grid = new QGridLayout(box);
        rbPreview = Radio(QStringLiteral("rbPreview"), QStringLiteral("Pre&view"), box);
        rbPrinter = Radio(QStringLiteral("rbPrinter"), QStringLiteral("&Printer"), box);
        rbFile = Radio(QStringLiteral("rbFile"), QStringLiteral("PDF &File"), box);
        cboPrinter = new QComboBox(box);
        cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
        cboPrinter->setAccessibleName(QStringLiteral("Printer"));
        const QStringList printers = QPrinterInfo::availablePrinterNames();
        cboPrinter->addItems(printers);
        const QString current =
            printer.printerName().isEmpty() ? QPrinterInfo::defaultPrinterName() : printer.printerName();
        // indexOf gives -1 for a printer that is not in the list, and max turns that into 0, so
        // the first printer is selected instead of leaving the box blank.
        if (!current.isEmpty())
            cboPrinter->setCurrentIndex(std::max(0, int(printers.indexOf(current))));
        btnPrinterSetup = new QPushButton(QStringLiteral("Printer &Setup..."), box);
        btnPrinterSetup->setObjectName(QStringLiteral("btnPrinterSetup"));
        edtFileName = new QLineEdit(box);
        edtFileName->setObjectName(QStringLiteral("edtFileName"));
        edtFileName->setAccessibleName(QStringLiteral("PDF file name"));
        btnBrowse = new QPushButton(QStringLiteral("&Browse..."), box);
        btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
        grid->addWidget(rbPreview, 0, 0, 1, 3);
        grid->addWidget(rbPrinter, 1, 0);
        grid->addWidget(cboPrinter, 1, 1);
        grid->addWidget(btnPrinterSetup, 1, 2);
        grid->addWidget(rbFile, 2, 0);
        grid->addWidget(edtFileName, 2, 1);
        grid->addWidget(btnBrowse, 2, 2);
        grid->setColumnStretch(1, 1);
        top->addWidget(box);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
        top->addWidget(buttons);

        // The printer choice needs both the setting and at least one installed printer; the file
        // and preview choices depend on their settings alone.
        const bool havePrinter = !printers.isEmpty();
        rbPreview->setEnabled(s.AllowPreview);
        rbPrinter->setEnabled(s.AllowPrinter && havePrinter);
        rbFile->setEnabled(s.AllowFile);
        btnPrinterSetup->setVisible(s.AllowPrinterSetup);
        // For example, with Printer as the default, no printer installed and previews allowed, the
        // dialog opens with Preview checked.
        TReportDestination d = s.DefaultDestination;
        // Without an installed printer the next choice the clinic allows is taken.
        if (d == TReportDestination::Printer && !rbPrinter->isEnabled())
            d = s.AllowPreview ? TReportDestination::Preview : TReportDestination::File;
        (d == TReportDestination::Preview ? rbPreview
         : d == TReportDestination::File  ? rbFile
                                          : rbPrinter)
            ->setChecked(true);
        // The first button was checked before any signal was connected, so the dependent controls
        // have to be brought into line by hand here.
        Sync();

        // Two connections cover all three radio buttons: they exclude one another, so moving
        // between any two of them toggles the printer or the file button.
        connect(rbPrinter, &QRadioButton::toggled, this, [this] { Sync(); });
        connect(rbFile, &QRadioButton::toggled, this, [this] { Sync(); });
        connect(btnPrinterSetup, &QPushButton::clicked, this, [this] { PrinterSetup(); });
        connect(btnBrowse, &QPushButton::clicked, this, [this] {
            const QString f =
                QFileDialog::getSaveFileName(this, QStringLiteral("Save Report as PDF"), edtFileName->text(),
                                             QStringLiteral("PDF files (*.pdf)"));
            if (!f.isEmpty())
                edtFileName->setText(f);
        });
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    // Meaningful once the dialog is accepted. Printer is the answer when neither of the other two
    // buttons is checked.
    TReportDestination Destination() const {
        if (rbPreview->isChecked())
            return TReportDestination::Preview;
        return rbFile->isChecked() ? TReportDestination::File : TReportDestination::Printer;
    }
    // Empty unless OK was pressed with the file choice checked; text typed in the box is not
    // handed over before that.
    QString FileName() const { return FFileName; }
    QString PrinterName() const { return cboPrinter->currentText(); }

private:
    static QRadioButton* Radio(const QString& name, const QString& caption, QWidget* parent) {
        auto* r = new QRadioButton(caption, parent);
        r->setObjectName(name);
        return r;
    }
    // Setup follows whether the printer choice is available, not whether it is checked: it can be
    // pressed while Preview or PDF is selected, because accepting it selects the printer choice.
    void Sync() {
        cboPrinter->setEnabled(rbPrinter->isChecked());
        btnPrinterSetup->setEnabled(rbPrinter->isEnabled());
        edtFileName->setEnabled(rbFile->isChecked());
        btnBrowse->setEnabled(rbFile->isChecked());
    }
    void PrinterSetup() {
        // The name in the list is passed on first so that the system dialog opens on the printer
        // the user sees selected here.
        if (!cboPrinter->currentText().isEmpty())
            FPrinter.setPrinterName(cboPrinter->currentText());
        QPrintDialog dlg(&FPrinter, this);
        dlg.setWindowTitle(QStringLiteral("Printer Setup"));
        if (dlg.exec() != QDialog::Accepted)
            return;
        const QString name = FPrinter.printerName();
        if (!name.isEmpty()) {
            // A list that cannot be edited ignores setCurrentText for an unknown name, so a
            // printer missing from the list must be added before it is selected.
            if (cboPrinter->findText(name) < 0)
                cboPrinter->addItem(name);
            cboPrinter->setCurrentText(name);
            rbPrinter->setChecked(true);
        }
    }
    // Leaves the dialog open when a PDF is wanted without a name. A name of spaces counts as empty
    // because the text is trimmed.
    void Accept() {
        if (rbFile->isChecked()) {
            QString f = edtFileName->text().trimmed();
            if (f.isEmpty()) {
                ShowMessageBox(QStringLiteral("Please enter the name of the PDF file to save the report in."),
                               windowTitle(), mb::IconWarning);
                edtFileName->setFocus();
                return;
            }
            // Only a name without any suffix is extended: "visit" becomes "visit.pdf", while
            // "visit.txt" stays as typed.
            if (QFileInfo(f).suffix().isEmpty())
                f += QStringLiteral(".pdf");
            FFileName = f;
        }
        accept();
    }

    QPrinter& FPrinter;
    QRadioButton* rbPreview = nullptr;
    QRadioButton* rbPrinter = nullptr;
    QRadioButton* rbFile = nullptr;
    QComboBox* cboPrinter = nullptr;
    QPushButton* btnPrinterSetup = nullptr;
    QLineEdit* edtFileName = nullptr;
    QPushButton* btnBrowse = nullptr;
    QString FFileName;
};

// The page counter shown while pages are made or sent.
class TReportStatusWindow : public QDialog {
public:
    TReportStatusWindow(const QString& title, QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("frmReportStatus"));
        setWindowTitle(title);
        auto* l = new QVBoxLayout(this);
        lblStatus = new QLabel(this);
        lblStatus->setObjectName(QStringLiteral("lblStatus"));
        lblStatus->setMinimumWidth(220);
        lblStatus->setAlignment(Qt::AlignCenter);
        l->addWidget(lblStatus);
    }
    // Shows the window at the first page, so a run that makes no pages never displays it. Painting
    // blocks the event loop, so events are processed here to redraw the label; user input is held
    // back so that no click can start another action in the middle of a report.
    void Page(const QString& t) {
        lblStatus->setText(t);
        if (!isVisible())
            show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QLabel* lblStatus = nullptr;
};

} // namespace

// The window is also the QObject parent, so it deletes the engine, and it is the parent of the
// dialogs opened here.
TReportEngine::TReportEngine(QWidget* window) : QObject(window), FWindow(window) {}

// Defined where QPrinter is a complete type, which the unique_ptr needs to delete it.
TReportEngine::~TReportEngine() = default;

// Created on first use and kept for the engine's lifetime, so a printer chosen in one run is still
// selected in the next. It starts on the system's default printer if there is one.
QPrinter& TReportEngine::Printer() {
    if (!FPrinter) {
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        const QString def = QPrinterInfo::defaultPrinterName();
        if (!def.isEmpty())
            FPrinter->setPrinterName(def);
    }
    return *FPrinter;
}

// Closes the project that was open, so Open must be called again before a report from the new file
// can run.
void TReportEngine::SetProjectFile(const QString& path) {
    Close();
    FProjectFile = path;
}

// Records the outcome before the message box appears, so the state is already right while the box
// is waiting for the user.
void TReportEngine::Failure(const QString& text) {
    FOutcome = TReportOutcome::Failed;
    ShowMessageBox(text, kErrorCaption, mb::IconError);
}

// Checks run from cheap to costly, and each failure shows its own message and returns false. The
// old project is closed first and the new one stored only at the end, so after a failure no
// project is open, not even the previous one.
bool TReportEngine::Open(const QStringList& offered) {
    Close();
    const QString name = FProjectFile;
    const QString nothing = QStringLiteral("\n\nNothing was printed.");
    if (name.isEmpty()) {
        Failure(QStringLiteral("No report file has been named.") + nothing);
        return false;
    }
    QFileInfo info(name);
    if (!info.exists()) {
        Failure(QStringLiteral("The report file %1 was not found.").arg(Quoted(name)) + nothing);
        return false;
    }
    QFile f(name);
    // A path can exist and still be a directory, so isFile is tested before opening. In that case
    // the message leaves out the system error, as no open was attempted.
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        Failure(QStringLiteral("The report file %1 could not be read%2.")
                    .arg(Quoted(name), info.isFile() ? QStringLiteral(": ") + f.errorString() : QString()) +
                nothing);
        return false;
    }
    // Tested before reading so that a large file named by mistake is not loaded into memory. A
    // file of exactly 1,048,576 bytes still passes.
    if (f.size() > kLargestProject) {
        Failure(QStringLiteral("The report file %1 is too large to be a report file.").arg(Quoted(name)) +
                nothing);
        return false;
    }
    const QByteArray bytes = f.readAll();
    const TReportParseResult parsed = ParseReportProject(QString::fromUtf8(bytes), name);
    if (!parsed.Ok) {
        Failure(QStringLiteral("The report file %1 cannot be used:\n%2.").arg(Quoted(name), parsed.Error) +
                nothing);
        return false;
    }
    // The layout is compared with the offered fields before anything is printed, so a misspelt
    // field name stops the report here and is listed for the user, one per line.
    const QStringList unknown = UnknownReportFields(parsed, offered);
    if (!unknown.isEmpty()) {
        Failure(QStringLiteral("The report file %1 uses fields that this program does not fill:\n%2")
                    .arg(Quoted(name), unknown.join(QLatin1Char('\n'))) +
                nothing);
        return false;
    }
    FProject = parsed.Project;
    FOpen = true;
    return true;
}

void TReportEngine::Close() {
    FOpen = false;
    FProject = TReportProjectFile();
}

// Tells the user about both failures itself, no open project or no such report, so callers only
// test for null and return without another message.
const TReportDef* TReportEngine::FindReport(const QString& name) {
    if (!FOpen) {
        Failure(QStringLiteral("The report %1 cannot be run: no report file is open.").arg(Quoted(name)));
        return nullptr;
    }
    const TReportDef* def = FProject.Find(name);
    if (!def)
        Failure(QStringLiteral("The report file %1 holds no report named %2.\n\nNothing was printed.")
                    .arg(Quoted(FProjectFile), Quoted(name)));
    return def;
}

// Returns the number of pages painted, which the printer and PDF routes compare with 0 to detect a
// failure. For each page "%p" in the status text becomes the page number, so "Page %p" reads "Page
// 3" on the third page; the same text goes to the signal and the counter window.
int TReportEngine::Paint(const TReportDef& def, QPrinter& printer, const QString& statusText) {
    TReportStatusWindow status(FSystem.StatusTitle, FWindow);
    const int pages = PaintReport(def, FParams, printer, [&](int page) {
        QString t = statusText;
        t.replace(QLatin1String("%p"), QString::number(page));
        emit pageStatus(t);
        status.Page(t);
    });
    status.hide();
    return pages;
}

// False covers both a cancelled dialog and a failure; FOutcome tells them apart. It is reset first
// so that a result from an earlier run cannot be mistaken for this one.
bool TReportEngine::ExecuteReport(const QString& name) {
    FOutcome = TReportOutcome::None;
    const TReportDef* def = FindReport(name);
    if (!def)
        return false;
    // Stands when the set-up dialog is switched off; otherwise the dialog's answer replaces it.
    TReportDestination dest = FSystem.DefaultDestination;
    QString pdf;
    if (FSystem.ShowSetupDialog) {
        TOutputOptionsDialog dlg(FSystem, Printer(), FWindow);
        if (dlg.exec() != QDialog::Accepted) {
            FOutcome = TReportOutcome::Cancelled;
            return false;
        }
        dest = dlg.Destination();
        pdf = dlg.FileName();
        // The list's printer is taken over only when printing was chosen, so choosing Preview or
        // PDF does not apply the name selected in the list.
        if (dest == TReportDestination::Printer && !dlg.PrinterName().isEmpty())
            Printer().setPrinterName(dlg.PrinterName());
    }
    switch (dest) {
    case TReportDestination::Preview:
        return Preview(*def);
    case TReportDestination::File:
        return ToPdf(*def, pdf);
    case TReportDestination::Printer:
        break;
    }
    return ToPrinter(*def);
}

// Prints without the set-up dialog. An empty printer name keeps the engine's current printer; any
// other name stays selected for later runs too.
bool TReportEngine::PrintReport(const QString& name, const QString& printerName) {
    FOutcome = TReportOutcome::None;
    const TReportDef* def = FindReport(name);
    if (!def)
        return false;
    if (!printerName.isEmpty())
        Printer().setPrinterName(printerName);
    return ToPrinter(*def);
}

bool TReportEngine::SaveReportAsPdf(const QString& name, const QString& pdfPath) {
    FOutcome = TReportOutcome::None;
    const TReportDef* def = FindReport(name);
    // FindReport has already shown its message when def is null, and && then skips the PDF step.
    return def && ToPdf(*def, pdfPath);
}

bool TReportEngine::ToPrinter(const TReportDef& def) {
    QPrinter& p = Printer();
    // The printer object is reused between jobs and shared with the set-up and preview dialogs, so
    // format, title and page layout are set again for each job.
    p.setOutputFormat(QPrinter::NativeFormat);
    p.setDocName(FSystem.JobTitle);
    p.setPageLayout(ReportPageLayout(def));
    // The name is tested first, so nothing is painted when no printer is selected. A count of 0
    // pages is treated as a failed job.
    if (p.printerName().isEmpty() || Paint(def, p, FSystem.StatusPrinting) == 0) {
        Failure(
            QStringLiteral("The report could not be sent to the printer %1.").arg(Quoted(p.printerName())));
        return false;
    }
    FOutcome = TReportOutcome::Printed;
    return true;
}

bool TReportEngine::ToPdf(const TReportDef& def, const QString& path) {
    // A separate object keeps the PDF format and file name away from the shared printer, which
    // would otherwise carry them into the next print or preview.
    QPrinter p(QPrinter::HighResolution);
    // Set explicitly because the file name may end in something other than ".pdf", and Qt would
    // not choose the PDF format from such a name.
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(path);
    p.setDocName(FSystem.JobTitle);
    p.setCreator(QApplication::applicationName());
    p.setPageLayout(ReportPageLayout(def));
    if (path.isEmpty() || Paint(def, p, FSystem.StatusGenerating) == 0) {
        Failure(QStringLiteral("The PDF file %1 could not be written.").arg(Quoted(path)));
        return false;
    }
    FOutcome = TReportOutcome::SavedToFile;
    return true;
}

// Returns true once the preview has been closed, whether or not the user printed from it; FOutcome
// holds the difference.
bool TReportEngine::Preview(const TReportDef& def) {
    QPrinter& p = Printer();
    p.setOutputFormat(QPrinter::NativeFormat);
    p.setDocName(FSystem.JobTitle);
    p.setPageLayout(ReportPageLayout(def));
    QPrintPreviewDialog dlg(&p, FWindow);
    dlg.setObjectName(QStringLiteral("frmReportPreview"));
    dlg.setWindowTitle(FSystem.PreviewTitle);
    dlg.setWindowModality(FSystem.ModalPreview ? Qt::ApplicationModal : Qt::NonModal);
    // The print button belongs to Qt's dialog, so it is found by its caption: actions starting
    // with "Print" are hidden, except those that also mention "Preview".
    if (!FSystem.PrintFromPreview)
        for (QAction* a : dlg.findChildren<QAction*>())
            if (a->text().startsWith(QLatin1String("Print")) && !a->text().contains(QLatin1String("Preview")))
                a->setVisible(false);
    bool printed = false;
    // The dialog asks for the pages again whenever it needs them, for the display and for a real
    // print, so this can run several times. The captured locals stay valid because exec below does
    // not return until the dialog closes.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* target) {
        // The preview paints its pages as pictures; a real print goes to the printer's engine.
        const bool toPrinter =
            !target->paintEngine() || target->paintEngine()->type() != QPaintEngine::Picture;
        Paint(def, *target, toPrinter ? FSystem.StatusPrinting : FSystem.StatusGenerating);
        // Once set, the flag stays set: a repaint of the preview after a print must not turn the
        // outcome back to Previewed.
        printed = printed || toPrinter;
    });
    dlg.exec();
    FOutcome = printed ? TReportOutcome::Printed : TReportOutcome::Previewed;
    return true;
}
