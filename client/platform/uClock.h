#pragma once
// The program's one source of "today" and "now", replaceable so that date rules
// can be tested on fixed days.
#include <QDateTime>
#include <functional>

class TClock {
public:
    static QDateTime Now();
    static QDate Today() { return Now().date(); }
    // Fixes the clock (tests); an invalid value returns to the system clock.
    static void SetFixed(const QDateTime& now);
};
