#pragma once
// Small event hooks the preference areas attach to their fields: leaving a field
// (the Exit handlers), key filters, and the longest text a user may type without
// cutting a longer text that came from the record.
#include <QObject>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace fieldevents {
// Runs handler when w loses the focus to another control of the program. Focus that
// moves to a message box, another window or the control's own drop-down is no leave.
void OnLeave(QWidget* w, std::function<void()> handler);
// Runs filter on every key press of w before w sees it; a filter returning true drops the key.
void OnKeyPress(QObject* w, std::function<bool(QKeyEvent*)> filter);
// Typing (and pasting) stops at length characters; a longer text set by the program stays whole.
void LimitTyping(QLineEdit* edit, int length);
// Gives the focus back to w once the event that took it away is over.
void FocusBack(QWidget* w);
} // namespace fieldevents
