#pragma once
// Helpers every area uses besides the piece functions of common/.
#include "uPieces.h"

#include <QStringList>

// Text the server wrote as a number ("." decimal point); Default when it is not one.
double StrToFloatDefault(const QString& Text, double Default);
// The server's internal date-time as a number, or -1 when Text is not one.
double ServerDateFromText(const QString& Text);
// Dest's lines become a copy of Source's (nothing without Dest; Source absent clears Dest).
void AssignLines(const QStringList* Source, QStringList* Dest);
void AddLines(const QStringList& Source, QStringList& Dest);
