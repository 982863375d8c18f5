#pragma once
// The intake, interim and discharge note texts: plain builders over plain values,
// and the rules for opening a note and choosing a discharge reason. No widgets.
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

// What the other tabs show, as the note reads it.
struct TNoteScreenValues {
    QString Indication;        // text of the indication box
    QString DiagnosisCode;     // the indication's code
    bool IncludeRisks = false; // "Include in Note?" of the risks
    QStringList Risks;
    QString InrGoal;
    QString CurrentInr;
    QString Hct;
    QString HctDate;
    // "Include in Note?" of the completed visit letter or "Include Instructions in
    // Note?" of the missed appointment letter.
    bool IncludeLetter = false;
    bool RecordTotalWeeklyDose = false; // "Record total weekly dose"
    // Doses as the builders take them: in the fixed form, point as decimal separator
    // (the note area converts what the dosing grid shows with NoteNumberText).
    QString PillStrength;
    std::array<QString, 7> Tablets; // Sunday first
    std::array<QString, 7> Mg;
    QString TotalTablets;
    QString TotalMg;
    QString Complications; // items each ended by "^"
    QString StartDate;     // "Patient was started on Warfarin"
};

// Everything a builder reads: the screen values and the run's state.
struct TNoteInput : TNoteScreenValues {
    QString ClinicId;
    bool Icd10Active = false;
    QString AutoPrimaryIndicationText;
    QString AutoSecondaryIndicationText;
    bool ClinicChanged = false;
    bool HgbInsteadOfHct = false;
    QStringList LetterTextList;
};

// A message box to show: empty Text means none.
struct TNoteBox {
    QString Text;
    QString Caption;
    bool IsEmpty() const { return Text.isEmpty(); }
};

namespace notes {

QString CodeSetName(bool icd10);

// A number as the dosing grid shows it on this workstation, in the fixed form the
// note carries (so a note reads the same whatever workstation wrote it).
QString NoteNumberText(const QString& screenText);

// A value right-aligned in a 6-character column (longer values unpadded).
QString Column6(const QString& value);

// The note bodies, one entry per editor line.
QStringList BuildIntakeNote(const TNoteInput& in);
QStringList BuildInterimNote(const TNoteInput& in);

// Opening an intake, interim or discharge note: an indication and its code are needed.
TNoteBox IndicationMissingBox(const QString& indication, const QString& code, bool icd10);
// Opening an intake or interim note: a visit type is needed unless no encounter is filed.
TNoteBox VisitTypeMissingBox(const QString& visitTypeCode, bool noEncounterData);

enum class TDischargeReason { None, Moved, Violated, DischargedBy, Other };

struct TDischargeInput {
    TDischargeReason Reason = TDischargeReason::None;
    QString ClinicId;
    QString Destination; // "transferring management to"
    QString DischargedBy;
    QDate Date;
    QStringList ReasonLines; // "for (specify)"
};

// Whether the reason chosen so far lets the note be signed (before the editor opens).
bool DischargeReasonComplete(const TDischargeInput& in);

struct TDischargeText {
    bool Proceed = false; // false: the reasons stay on screen
    QString Sentence;     // the note's first line(s), "\r\n" between lines
    TNoteBox Box;         // shown in either case when not empty
};
TDischargeText DischargeReasonText(const TDischargeInput& in);

// While the discharge editor is open: "other" needs a reason typed below its sentence;
// any other reason allows signing.
bool DischargeNoteSignable(TDischargeReason reason, const QString& editorText, const QString& sentence);

// The editor's text as lines: a final line break opens no further line.
QStringList TextLines(const QString& text);

} // namespace notes
