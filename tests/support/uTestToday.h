#pragma once
// The day an end-to-end run stands for: TESSALINE_TEST_TODAY ("2027-01-04"), or a
// fixed Wednesday when unset. The demo database is made for it and both clocks
// (the client's and the server's) are pinned to it, so no test depends on the
// day it runs.
#include <QDate>
#include <QDateTime>
#include <QtGlobal>

inline QDate TestToday() {
    const QByteArray text = qgetenv("TESSALINE_TEST_TODAY");
    const QDate d = QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
    return d.isValid() ? d : QDate(2024, 6, 12);
}

inline QDateTime TestNow() {
    return QDateTime(TestToday(), QTime(10, 0));
}
