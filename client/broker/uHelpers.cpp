#include "uHelpers.h"

#include "uWireFormats.h"

// Every caller reads a number the server wrote, so the server's form applies, not
// the workstation's: "2.5" is two and a half on every workstation.
double StrToFloatDefault(const QString& Text, double Default) {
    return wire::ReadNumberOr(Text, Default);
}

double ServerDateFromText(const QString& Text) {
    if (!IsServerDateText(Text))
        return -1;
    // The server writes its dates with a point whatever the workstation's locale;
    // read through the locale, a point taken for a thousands separator would turn
    // 3240101.1230 into a different number.
    for (qsizetype i = 8; i < Text.size(); ++i)
        if (Text[i] < QLatin1Char('0') || Text[i] > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const double v = Text.toDouble(&ok);
    return ok ? v : -1;
}

void AssignLines(const QStringList* Source, QStringList* Dest) {
    if (!Dest)
        return;
    if (!Source) {
        Dest->clear();
        return;
    }
    *Dest = *Source;
}

void AddLines(const QStringList& Source, QStringList& Dest) {
    Dest.append(Source);
}
