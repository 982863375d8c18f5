#include "uFormats.h"

TWorkstationFormats& TWorkstationFormats::Instance() {
    static TWorkstationFormats formats;
    return formats;
}

TWorkstationFormats::TWorkstationFormats() {
    SetLocale(QLocale::system());
}

void TWorkstationFormats::SetLocale(const QLocale& locale) {
    FLocale = locale;
    FShortDate = locale.dateFormat(QLocale::ShortFormat);
    // Qt's short en-US form is "M/d/yy"; clinics read and type four-digit years.
    if (!FShortDate.contains(QLatin1String("yyyy")))
        FShortDate.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    FLongDate = locale.dateFormat(QLocale::LongFormat);
    FLongTime = locale.timeFormat(QLocale::LongFormat);
    // The long form may carry a time-zone name; the program shows local times only.
    FLongTime.remove(QLatin1Char('t')).replace(QLatin1String("  "), QLatin1String(" "));
    FLongTime = FLongTime.trimmed();
    FDecimal = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().at(0);
    FThousands = locale.groupSeparator().isEmpty() ? QLatin1Char(',') : locale.groupSeparator().at(0);
}

QDate TWorkstationFormats::ParseShortDate(const QString& text) const {
    QDate d = QDate::fromString(text.trimmed(), FShortDate);
    if (!d.isValid()) {
        // Two-digit years typed by hand are read in the current century.
        QString two = FShortDate;
        two.replace(QLatin1String("yyyy"), QLatin1String("yy"));
        d = QDate::fromString(text.trimmed(), two);
        if (d.isValid() && d.year() < 2000)
            d = d.addYears(100);
    }
    return d;
}

double TWorkstationFormats::ParseNumber(const QString& text, bool* ok) const {
    // Strict reading: a thousands separator counts only between groups of three
    // digits, so "2,5" typed on a US workstation is refused rather than read as 25.
    const QString t = text.trimmed();
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    QString plain;
    plain.reserve(t.size());
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool good = true;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        plain += t[i++];
    int digits = 0, group = 0;
    bool grouped = false;
    while (i < n && good) {
        const QChar c = t[i];
        if (isDigit(c)) {
            plain += c;
            ++digits;
            ++group;
        } else if (c == FThousands && FThousands != FDecimal) {
            good = group >= 1 && (grouped ? group == 3 : group <= 3);
            grouped = true;
            group = 0;
        } else {
            break;
        }
        ++i;
    }
    if (good && grouped && group != 3)
        good = false;
    if (good && i < n && t[i] == FDecimal) {
        plain += QLatin1Char('.');
        ++i;
        while (i < n && isDigit(t[i])) {
            plain += t[i++];
            ++digits;
        }
    }
    if (good && digits == 0)
        good = false;
    if (good && i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        plain += QLatin1Char('e');
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            plain += t[i++];
        int expDigits = 0;
        while (i < n && isDigit(t[i])) {
            plain += t[i++];
            ++expDigits;
        }
        good = expDigits > 0;
    }
    if (i != n)
        good = false;
    double v = 0;
    if (good)
        v = plain.toDouble(&good); // C-locale read of the normalised text; fails on overflow
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

QString TWorkstationFormats::FormatNumber(double value) const {
    QString s = QString::number(value, 'g', 15);
    if (FDecimal != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), FDecimal);
    return s;
}
