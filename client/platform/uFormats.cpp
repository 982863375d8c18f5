#include "uFormats.h"

TWorkstationFormats& TWorkstationFormats::Instance() {
    static TWorkstationFormats formats;
    return formats;
}

TWorkstationFormats::TWorkstationFormats() { SetLocale(QLocale::system()); }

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
    QString t = text.trimmed();
    bool good = false;
    double v = 0;
    if (!t.isEmpty()) {
        QString plain;
        plain.reserve(t.size());
        for (QChar c : t) {
            if (c == FThousands)
                continue;
            plain += (c == FDecimal) ? QLatin1Char('.') : c;
        }
        // Only digits, one point, a sign and an exponent make a number.
        static const QLatin1String allowed("0123456789.+-eE");
        bool chars = true;
        for (QChar c : plain)
            if (!QString(allowed).contains(c))
                chars = false;
        if (chars)
            v = plain.toDouble(&good);
    }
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
