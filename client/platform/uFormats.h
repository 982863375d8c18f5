#pragma once
// The workstation's date, time and number formats. Every "short date" the
// program shows or reads goes through here; tests pin it to en-US.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

class TWorkstationFormats {
public:
    static TWorkstationFormats& Instance();

    // Takes every format from a locale (the system's at start).
    void SetLocale(const QLocale& locale);
    const QLocale& Locale() const { return FLocale; }

    QString ShortDateFormat() const { return FShortDate; }
    QString LongDateFormat() const { return FLongDate; }
    QString LongTimeFormat() const { return FLongTime; }
    QChar DecimalSeparator() const { return FDecimal; }
    QChar ThousandSeparator() const { return FThousands; }

    QString FormatShortDate(const QDate& d) const { return d.toString(FShortDate); }
    QString FormatLongTime(const QTime& t) const { return t.toString(FLongTime); }
    // Reads a date in the short format; an invalid QDate when it does not parse.
    QDate ParseShortDate(const QString& text) const;
    // Number in the workstation's format (decimal and thousands separators); ok=false when invalid.
    double ParseNumber(const QString& text, bool* ok) const;
    QString FormatNumber(double value) const;

private:
    TWorkstationFormats();
    QLocale FLocale;
    QString FShortDate, FLongDate, FLongTime;
    QChar FDecimal, FThousands;
};
