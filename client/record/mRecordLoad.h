#pragma once
// What the record load reads for the areas that show it later (the dosing panel,
// the outside-lab page, the New Flow Sheet Entry panel), and the few rules of the
// load that need no widgets.
#include "mAcRecord.h"

#include <QString>
#include <QStringList>

// The unfinished visit of a last entry that was only saved temporarily.
struct TRestoredVisit {
    bool Restored = false;
    QStringList Comments; // the latest entry's comments, the last line emptied
    QString Location;     // set only for an outside laboratory
    QString LabPhone;
    QString LabFax;
    bool HasInr = false; // an outside INR is restored with the location
    QString InrValue;    // the latest entry's INR (only with an outside location)
    QString InrDate;
    QString PatientNotice;
};

struct TLoadedRecord {
    TAcData AcData;           // the whole "PLOV1 ACDATA" reply
    QString LastEntry;        // the last flowsheet entry line ("" when none)
    bool EntryHasLab = false; // the last entry names a laboratory
    bool ClinicLab = false;   // ... and it is the clinic's own
    QString LabLocation;      // outside-lab defaults from the last entry
    QString LabPhone;         // kept for the outside-lab page's phone and fax
    QString LabFax;
    QString DrawTimingText; // piece 13 of the last entry
    QString SixYearInrList; // sent with "PLOV1 OUTINR"
    TRestoredVisit TempVisit;
};

// "PLOV1 PTCHECK": the first line as an integer, 999 when it is not a number.
int PatientCheckAnswer(const QString& firstLine);
// The last hematocrit result is really a hemoglobin test.
bool IsHemoglobinTest(const QString& testName);
// The reminder box's text: heading, then each reminder line after one space.
QString ReminderMessageFor(const QString& patientName, const QStringList& reminderLines);
// Result lines without the empty lines a reply may end with, which are no results.
QStringList WithoutTrailingEmpty(QStringList lines);
// The draw-timing text as DrawTimingCode (0 when it is not a number).
int DrawTimingCodeFor(const QString& text);
