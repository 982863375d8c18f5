#pragma once
// What the letter panels need of the window that holds them, and the printing both
// letters share. The panels read the screen only through this interface.
#include "mLetters.h"

#include <QObject>

class TReportEngine;

class TLetterHost {
public:
    virtual ~TLetterHost() = default;
    // The patient, visit and clinic values as they stand on the screen now.
    virtual TLetterInputs LetterInputs() const = 0;
    // The discharge/interim note editor holds no lines.
    virtual bool NoteEditorEmpty() const = 0;
    // Hides or restores the Exit tab's other controls around a letter panel.
    virtual void ToggleExitVisible(QObject* Sender) = 0;
    // After a refused next draw date.
    virtual void FocusNextAppDate() = 0;
};

namespace letters {
// "You must select a future Return Date ..." unless the next draw date is after today;
// false (and the date field focused) when refused.
bool CheckFutureReturnDate(TLetterHost& host, const TLetterInputs& in);

// Opens fileName in the clinic's report folder, sets params in order, runs report and
// closes the project. False when the project could not be opened or the report run.
bool PrintLetter(TReportEngine& engine, const TLetterInputs& in, const QString& fileName,
                 const QString& report, const QStringList& offered, const TLetterParams& params);

// The folder relative report folders are read from: the program's own.
QString ReportBaseDir();
} // namespace letters
