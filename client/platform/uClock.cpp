/*
 * Keeps one replacement time that, while valid, is returned instead of the system clock.
 */
#include "uClock.h"

namespace {
QDateTime& Fixed() {
    static QDateTime fixed;
    return fixed;
}
} // namespace

QDateTime TClock::Now() {
    return Fixed().isValid() ? Fixed() : QDateTime::currentDateTime();
}

void TClock::SetFixed(const QDateTime& now) {
    Fixed() = now;
}
