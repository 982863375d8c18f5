#pragma once
// The patient letters' texts: the instruction sentences, the contact notes, the
// tablets with fraction glyphs, the INR sentence and the appointment wording, and
// the named report parameters of the completed visit and missed appointment letters.
// Plain inputs only; the letter panels gather them from the screen.
#include "mClinicParameters.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>

// What the letters read of the patient, the visit and the clinic when they are printed.
struct TLetterInputs {
    QString LetterName;                // e.g. "Mr. JOHN Q DOE"
    std::array<QString, 4> Address;    // the three street lines and city-state-zip, as shown
    QString InrValue;                  // the last INR as shown
    QString InrDateText;               // its date in the short date format, or empty
    std::array<QString, 7> Tablets;    // tablets per weekday as typed, Sunday first
    std::array<QString, 7> Milligrams; // milligrams per weekday as shown, Sunday first
    QString PillStrength;              // the tablet strength as shown, e.g. "5"
    QDate NextAppDate;                 // the next draw date chosen on the Exit tab
    QTime ApptTime;                    // its time of day
    bool ApptTimeShown = false;        // the clinic books draws by time
    QDate StoredNextDrawDate;          // the next draw on file when the record was loaded; invalid when none
    QString UserName;                  // the signed-on user
    TClinicParameters Clinic;
};

// One named text parameter of a report, in the order the letter sets them.
using TLetterParam = QPair<QString, QString>;
using TLetterParams = QList<TLetterParam>;

namespace letters {

// Project files and their reports.
inline const QString CompletedVisitFile = QStringLiteral("CVisit.rav");
inline const QString CompletedVisitReport = QStringLiteral("VComp");
inline const QString MissedAppointmentFile = QStringLiteral("MAppt.rav");
inline const QString MissedAppointmentReport = QStringLiteral("rptNoShow");

// Dates as the letters write them: the workstation's long date, and "March 05, 2025".
QString LongDate(const QDate& date);
QString LetterDate(const QDate& date);

// The instruction sentences; today is the day the dose is held or taken.
QString HoldInstruction(int days, const QDate& today);
QString TakeInstruction(const QString& pillStrength, const QString& tablets, const QDate& today);
QString ChangedScheduleInstruction();
QString NoChangeInstruction();

// The closing contact notes: after "no change", after a hold, and after an extra dose or
// a changed schedule.
QString NoChangeContactNote();
QString HoldContactNote();
QString DoseReminderContactNote();

// Reads the hold interval; false when it is not a whole number.
bool ParseHoldDays(const QString& text, int* days);
QString NotWholeNumberText(const QString& text);

// A weekday's tablets with ½ ¼ ¾ for the halves and quarters: 0.5 -> ½, 1.5 -> 1½,
// 2.25 -> 2¼; any other text is kept as it stands.
QString TabletGlyphs(const QString& tablets);

// "Your last INR was 2.4 taken on Monday, June 10, 2024"; empty without a date.
QString InrSentence(const QString& inrValue, const QString& inrDateText);
QString DoseHeading(const QString& pillStrength);
// The next appointment by the clinic's draw time mode ("0" to "4").
QString NextAppointmentText(const QDate& date, const QTime& time, bool timeShown,
                            const QString& drawTimeMode);

// The missed appointment instructions: each line made safe for one line, joined by CR LF.
QString MissedAppointmentInstructions(const QStringList& lines);
// The letter has room for five lines; Enter on a memo of more lines is warned about.
inline constexpr int MissedAppointmentLineRoom = 5;
bool MissedAppointmentLinesExceeded(int lineCount);
QString MissedAppointmentLineText();
QString MissedAppointmentLineCaption();

// Every parameter each letter offers to its layout, in the order they are set.
QStringList CompletedVisitParameterNames();
QStringList MissedAppointmentParameterNames();

// The completed visit letter's parameters. letterText is the letter as edited;
// contactNote the closing sentence of the chosen instruction.
TLetterParams CompletedVisitParameters(const TLetterInputs& in, const QString& letterText,
                                       const QString& contactNote, const QDate& today);
// The missed appointment letter's parameters; instructionLines as typed.
TLetterParams MissedAppointmentParameters(const TLetterInputs& in, const QDate& missedDate,
                                          const QStringList& instructionLines, const QDate& today);

} // namespace letters
