/*
 * Pure date arithmetic for booking a draw: the current day comes in as an argument, so results
 * depend on the inputs alone.
 */
#include "mNextDraw.h"

QDate PlusDaysDrawDate(const QDate& inrDate, const QDate& today, int days) {
    const QDate base = inrDate.isValid() ? inrDate : today;
    // For 14 days, an INR of June 1 gives June 15; if today is June 20, the result is July 4.
    const QDate next = base.addDays(days);
    return next < today ? today.addDays(days) : next;
}

int DaysToMonday(const QDate& date) {
    switch (date.dayOfWeek()) {
    case Qt::Saturday:
        return 2;
    case Qt::Sunday:
        return 1;
    default:
        return 0;
    }
}

bool IsNoDrawWeekday(int weekday, const QString& noDrawDays) {
    if (weekday < Qt::Monday || weekday > Qt::Friday)
        return false;
    return noDrawDays.contains(QChar(u'0' + weekday));
}

bool IsAcceptedDrawTime(const QTime& time) {
    return time.isValid() && time.hour() >= FirstDrawHour && time.hour() <= LastDrawHour;
}

QDate RestoredDrawDate(const QDate& onFile, const QDate& today) {
    return onFile.isValid() && onFile >= today ? onFile : today;
}
