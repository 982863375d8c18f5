#pragma once
// The flowsheet of "PLOV1 FLOWTT": blocks of one entry line, its comment lines
// and its complication lines, as the lists the rest of the program reads.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

struct TFlowsheet {
    QStringList FlowsheetLines;         // the entry lines, server order
    QVector<QStringList> EntryComments; // sized to the reply's line count
    QVector<QStringList> EntryComplications;
    QStringList EntryUsers;
    QString LatestEntryNumber = QStringLiteral("0");
    int LatestEntryIndex = 0;
    // "^" then "^value^date" per entry with an INR less than six whole years old.
    QString SixYearInrList = QStringLiteral("^");

    int EntryCount() const { return int(FlowsheetLines.size()); }
    bool HasComplications(int entry) const {
        return entry >= 0 && entry < EntryComplications.size() && !EntryComplications.at(entry).isEmpty();
    }
};

// Now decides the six-year window (years of 365.25 days, whole years counted).
TFlowsheet ParseFlowsheet(const QStringList& lines, const QDateTime& now);

// Fields of one entry line.
QString FlowEntryInrDate(const QString& entry);    // piece 1, second "|"-piece
QString FlowEntryNumber(const QString& entry);     // piece 2
QString FlowEntryInr(const QString& entry);        // piece 3
QString FlowEntryLocation(const QString& entry);   // piece 4, first "|"-piece
QString FlowEntryLabPhone(const QString& entry);   // piece 4, second "|"-piece
QString FlowEntryLabFax(const QString& entry);     // piece 4, third "|"-piece
QString FlowEntryNotice(const QString& entry);     // piece 8
QString FlowEntryWeeklyDose(const QString& entry); // piece 6
QString FlowEntryDrawTiming(const QString& entry); // piece 13

// The grid cells of one entry: date, INR, notice, weekly dose, " *" or "".
QStringList FlowsheetGridRow(const QString& entry, bool hasComplications);
// True for the clinic's own laboratory.
bool IsClinicLab(const QString& location);
