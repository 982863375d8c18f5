#pragma once
// The modal message box of every question and notice. Flags and results use the
// classic message-box values: 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel,
// 4 Yes/No, 5 Retry/Cancel; 16 error, 32 question, 48 warning, 64 information;
// 256/512 second/third default button. Results: 1 OK, 2 Cancel, 3 Abort, 4 Retry,
// 5 Ignore, 6 Yes, 7 No.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

namespace mb {
enum Flags : int {
    OK = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    IconError = 16,
    IconQuestion = 32,
    IconWarning = 48,
    IconInformation = 64,
    DefButton2 = 256,
    DefButton3 = 512,
};
enum Result : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

enum class Icon { None, Error, Question, Warning, Information };

// What the flags ask for, independent of any widget set.
struct TBoxLayout {
    QList<int> Buttons;    // result codes in display order; empty for "no standard buttons"
    int DefaultButton = 0; // result code of the default button, 0 for none
    Icon BoxIcon = Icon::None;
};
TBoxLayout LayoutForFlags(int flags);
} // namespace mb

using TMessageBoxHandler = std::function<int(const QString& Text, const QString& Caption, int Flags)>;

// Shows the box through the installed handler (the widget box in the program,
// a recorder in tests). Without a handler the text goes to stderr and the
// default button is answered.
int ShowMessageBox(const QString& Text, const QString& Caption, int Flags);

// The box of an error that no handler dealt with: its text, captioned with the
// application's title, with the error icon.
void ShowApplicationError(const std::exception& e);
// Installs a handler and returns the previous one.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);
