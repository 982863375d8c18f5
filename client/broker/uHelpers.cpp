#include "uHelpers.h"

#include "uFormats.h"

double StrToFloatDefault(const QString& Text, double Default) {
    bool ok = false;
    const double v = TWorkstationFormats::Instance().ParseNumber(Text, &ok);
    return ok ? v : Default;
}

double ServerDateFromText(const QString& Text) {
    if (!IsServerDateText(Text))
        return -1;
    return StrToFloatDefault(Text, -1);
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

void AddLines(const QStringList& Source, QStringList& Dest) { Dest.append(Source); }
