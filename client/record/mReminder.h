#pragma once
// The rules of a new reminder that need no window: which dates and texts it may take.
#include <QDate>
#include <QString>

// A new reminder must fall on a later day than today.
bool ReminderDateAccepted(const QDate& date, const QDate& today);
// True when the memo holds something to remind of (not only blanks).
bool ReminderTextEntered(const QString& text);
