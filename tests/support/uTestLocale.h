#pragma once
// The workstation locale a test run stands for. The run names it in
// TESSALINE_TEST_LOCALE ("en_US", "en_GB", "de_DE", "C.UTF-8"); en_US when unset.
// Tests that pin the workstation's formats go back to this one, not to en_US, so
// that dates, numbers and filings are checked under every locale of the matrix.
#include <QByteArray>
#include <QLocale>
#include <QtGlobal>

inline QLocale TestLocale() {
    const QByteArray name = qgetenv("TESSALINE_TEST_LOCALE");
    if (name.isEmpty())
        return QLocale(QLocale::English, QLocale::UnitedStates);
    if (name == "C" || name.startsWith("C."))
        return QLocale::c();
    return QLocale(QString::fromLatin1(name));
}
