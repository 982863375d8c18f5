#pragma once
// The report engine the letters print through: a project file of named reports
// (uReportProject), named text parameters, and the output of one report to the
// preview, a printer or a PDF file, chosen in the "Output Options" dialog.
#include "uReportProject.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;
class QWidget;

enum class TReportDestination { Preview, Printer, File };

// How output is offered and labelled; the letters keep the defaults.
struct TReportSystemSettings {
    QString SetupTitle = QStringLiteral("Output Options");
    QString StatusTitle = QStringLiteral("Report Status");
    QString PreviewTitle = QStringLiteral("Report Preview");
    QString StatusGenerating = QStringLiteral("Generating page %p"); // %p: the page number
    QString StatusPrinting = QStringLiteral("Printing page %p");
    QString JobTitle = QStringLiteral("ReportPrinter Report");
    TReportDestination DefaultDestination = TReportDestination::Printer;
    bool ShowSetupDialog = true; // false: straight to the default destination
    bool AllowPreview = true;
    bool AllowPrinter = true;
    bool AllowFile = true;
    bool AllowPrinterSetup = true;
    bool PrintFromPreview = true;
    bool ModalPreview = true;
};

// What the last ExecuteReport did.
enum class TReportOutcome { None, Cancelled, Previewed, Printed, SavedToFile, Failed };

class TReportEngine : public QObject {
    Q_OBJECT
public:
    // Dialogs and message boxes are shown over window.
    explicit TReportEngine(QWidget* window = nullptr);
    ~TReportEngine() override;

    TReportSystemSettings& System() { return FSystem; }

    void SetProjectFile(const QString& path);
    QString ProjectFile() const { return FProjectFile; }
    // Reads the project. The fields it uses must be among offered. On any fault one
    // message box names the file and what is wrong, and the project stays closed.
    bool Open(const QStringList& offered);
    bool IsOpen() const { return FOpen; }
    void Close();

    void ClearParameters() { FParams.Clear(); }
    void SetParam(const QString& name, const QString& value) { FParams.Set(name, value); }
    const TReportParams& Params() const { return FParams; }

    // Runs the named report of the open project: the output dialog, then the preview,
    // the printer or a PDF file. True when the report was shown, printed or saved.
    bool ExecuteReport(const QString& name);
    TReportOutcome LastOutcome() const { return FOutcome; }

    // The same output without the dialog (for callers that already chose).
    bool PrintReport(const QString& name, const QString& printerName);
    bool SaveReportAsPdf(const QString& name, const QString& pdfPath);

    // The printer the output dialog and the preview print to (kept for the whole run).
    QPrinter& Printer();

signals:
    // The status window's line for each page, such as "Generating page 1".
    void pageStatus(const QString& text);

private:
    const TReportDef* FindReport(const QString& name);
    void Failure(const QString& text);
    int Paint(const TReportDef& def, QPrinter& printer, const QString& statusText);
    bool Preview(const TReportDef& def);
    bool ToPrinter(const TReportDef& def);
    bool ToPdf(const TReportDef& def, const QString& path);

    QPointer<QWidget> FWindow;
    TReportSystemSettings FSystem;
    QString FProjectFile;
    bool FOpen = false;
    TReportProjectFile FProject;
    TReportParams FParams;
    TReportOutcome FOutcome = TReportOutcome::None;
    std::unique_ptr<QPrinter> FPrinter;
};
