/*
 * Refuses a letter without a future return date, and prints one by opening the clinic's report
 * project, setting its parameters, running the report and closing the project again.
 */
#include "fLetterHost.h"

#include "fReportEngine.h"
#include "uClock.h"
#include "uMessageBox.h"
#include "uReportProject.h"

#include <QCoreApplication>

namespace letters {

bool CheckFutureReturnDate(TLetterHost& host, const TLetterInputs& in) {
    // Today itself is refused; tomorrow is the earliest date that passes.
    if (in.NextAppDate.isValid() && in.NextAppDate > TClock::Today())
        return true;
    ShowMessageBox(QStringLiteral("You must select a future Return Date to send a Letter."),
                   QStringLiteral("Invalid Return Date for Letter"), mb::IconWarning);
    host.FocusNextAppDate();
    return false;
}

QString ReportBaseDir() {
    return QCoreApplication::applicationDirPath();
}

bool PrintLetter(TReportEngine& engine, const TLetterInputs& in, const QString& fileName,
                 const QString& report, const QStringList& offered, const TLetterParams& params) {
    engine.SetProjectFile(ReportProjectPath(in.Clinic.ReportFolder, fileName, ReportBaseDir()));
    if (!engine.Open(offered))
        return false;
    for (const TLetterParam& p : params)
        engine.SetParam(p.first, p.second);
    const bool ran = engine.ExecuteReport(report);
    engine.Close();
    // A run the user cancelled counts as success, so the caller carries on as after a print.
    return ran || engine.LastOutcome() == TReportOutcome::Cancelled;
}

} // namespace letters
