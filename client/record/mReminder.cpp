/*
 * Decides whether a new reminder's date and text are acceptable.
 */
#include "mReminder.h"

bool ReminderDateAccepted(const QDate& date, const QDate& today) {
    return date.isValid() && date > today;
}

bool ReminderTextEntered(const QString& text) {
    return !text.trimmed().isEmpty();
}
