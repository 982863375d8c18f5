/*
 * Builds the wording of the two patient letters and gathers it as an ordered list of name and
 * value pairs for the report's text parameters. The two parameter builders share the clinic head,
 * address and clinic foot and add their own fields between them. The instruction and contact-note
 * functions return finished sentences, which a caller passes in as letterText and contactNote.
 * Date and decimal formats come from the shared TWorkstationFormats instance, so the same inputs
 * can read differently on another workstation. The name functions run the same builders on blank
 * inputs to list the parameters each letter sets.
 */
#include "mLetters.h"

#include "uFormats.h"
#include "uPieces.h"

namespace letters {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kHoldStart =
    QStringLiteral("Please HOLD (do not take any Warfarin (Coumadin)) as you were directed on ");
const QString kThen = QStringLiteral("Then continue with the schedule below.");

// These form the parameter names with "T" or "M" added, such as "SUNT" and "SUNM", and their order
// must match the index of Tablets and Milligrams.
const std::array<const char*, 7> kDays{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// The clinic block both letters share; the second and third address lines close up
// when the second is empty.
void ClinicHead(const TClinicParameters& c, TLetterParams& p) {
    p.append({QStringLiteral("Heading1"), c.LetterHeading});
    p.append({QStringLiteral("siteadr1"), c.ClinicAddress1});
    p.append({QStringLiteral("FAX"), QStringLiteral("FAX:      ") + c.ClinicFax});
    // With no second line, the third moves up into siteadr2 and siteadr3 is not set at all, so the
    // list is one entry shorter.
    if (c.ClinicAddress2.isEmpty()) {
        p.append({QStringLiteral("siteadr2"), c.ClinicAddress3});
    } else {
        p.append({QStringLiteral("siteadr2"), c.ClinicAddress2});
        p.append({QStringLiteral("siteadr3"), c.ClinicAddress3});
    }
}

void Address(const TLetterInputs& in, TLetterParams& p) {
    // Address[0] to Address[3] become adr1 to adr4; an empty line is still sent, so it does not
    // close up as the clinic's address does.
    for (int i = 0; i < 4; ++i)
        p.append({QStringLiteral("adr%1").arg(i + 1), in.Address[size_t(i)]});
}

void ClinicFoot(const TClinicParameters& c, TLetterParams& p) {
    p.append({QStringLiteral("clinic"), c.LetterClinicName});
    p.append({QStringLiteral("phone"), c.ClinicPhone});
    // The label goes blank together with the number, but the parameter is still set, so its name
    // stays in the list.
    p.append({QStringLiteral("TollFreeTag"),
              c.TollFreePhone.isEmpty() ? QString() : QStringLiteral("or call Toll-free:")});
    p.append({QStringLiteral("TollFree"), c.TollFreePhone});
    p.append({QStringLiteral("sig"), c.LetterSigner});
    p.append({QStringLiteral("title"), c.LetterSignerTitle});
}

QStringList Names(const TLetterParams& p) {
    QStringList out;
    for (const TLetterParam& v : p)
        out << v.first;
    return out;
}
} // namespace

QString LongDate(const QDate& date) {
    const TWorkstationFormats& f = TWorkstationFormats::Instance();
    return f.Locale().toString(date, f.LongDateFormat());
}

// The pattern is fixed, unlike LongDate(), but the month name still follows the workstation's
// language.
QString LetterDate(const QDate& date) {
    return TWorkstationFormats::Instance().Locale().toString(date, QStringLiteral("MMMM dd, yyyy"));
}

QString HoldInstruction(int days, const QDate& today) {
    // Today is the first day of the hold, so the text counts one day fewer after it: 3 reads as
    // today "and for the next 2 days", 2 as today "and the next day". Zero and negative counts
    // take the one-day text as well.
    const QString start = kHoldStart + LongDate(today);
    if (days >= 3)
        return start + QStringLiteral(" and for the next ") + QString::number(days - 1) +
               QStringLiteral(" days.  ") + kCrLf + kCrLf + kThen + kCrLf;
    if (days == 2)
        return start + QStringLiteral(" and the next day.  ") + kThen + kCrLf;
    return start + QStringLiteral(".  ") + kThen + kCrLf;
}

QString TakeInstruction(const QString& pillStrength, const QString& tablets, const QDate& today) {
    // Strength and tablets are inserted as given, so they must already be in the form the patient
    // is to read.
    return QStringLiteral("Using a ") + pillStrength + QStringLiteral("mg tablet please take ") + tablets +
           QStringLiteral(" tablets on ") + LongDate(today) + QStringLiteral(".  ") + kThen + kCrLf;
}

QString ChangedScheduleInstruction() {
    return QStringLiteral("There is a ***CHANGE*** to your weekly Warfarin (Coumadin) dosing, please see the "
                          "weekly dosing schedule below.\r\n");
}

QString NoChangeInstruction() {
    // Ends without a line break, unlike ChangedScheduleInstruction(), so text added after it
    // continues on the same line.
    return QStringLiteral(
        "Please do not make any changes in your weekly dosages.  Continue weekly schedule as below.");
}

QString NoChangeContactNote() {
    return QStringLiteral(
        "Please contact us if you are taking a different dosage of warfarin or if you have any "
        "questions, concerns, signs of bleeding, or if you need to reschedule this "
        "appointment. \r\n");
}

QString HoldContactNote() {
    return QStringLiteral(
        "Please contact us if you have any questions, concerns, signs of bleeding, or if you "
        "need to reschedule this appointment. \r\n");
}

QString DoseReminderContactNote() {
    return QStringLiteral(
        "Remember to let us know if you have missed Warfarin (Coumadin) doses, taken extra "
        "Warfarin (Coumadin) doses, or if you\u2019ve had changes in your other medications, "
        "your diet, or your health.\r\n");
}

// On failure days is left as it was, and it may be null when only the check is wanted. Spaces
// around the number are accepted, "2.5" and empty text are not, and a negative whole number still
// parses, so the range is for the caller to check.
bool ParseHoldDays(const QString& text, int* days) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok && days)
        *days = n;
    return ok;
}

QString NotWholeNumberText(const QString& text) {
    return QStringLiteral("'%1' is not a valid whole number.").arg(text);
}

QString TabletGlyphs(const QString& tablets) {
    // The tablets are shown with the workstation's decimal separator.
    const QStringList parts = tablets.split(TWorkstationFormats::Instance().DecimalSeparator());
    // No decimal separator means whole tablets, which need no glyph.
    if (parts.size() < 2)
        return tablets;
    const QString& whole = parts[0];
    const QString& frac = parts[1];
    // The fraction is compared as text. With a decimal comma "2,5" becomes "2½", while "2,50" or
    // "2,3" matches no glyph and is returned unchanged.
    QString glyph;
    if (frac == QLatin1String("5"))
        glyph = QStringLiteral("\u00BD");
    else if (frac == QLatin1String("25"))
        glyph = QStringLiteral("\u00BC");
    else if (frac == QLatin1String("75"))
        glyph = QStringLiteral("\u00BE");
    else
        return tablets;
    // A leading zero is dropped so that half a tablet prints as "½" and not "0½".
    return (whole == QLatin1String("0") ? QString() : whole) + glyph;
}

QString InrSentence(const QString& inrValue, const QString& inrDateText) {
    // Without a date the whole sentence is left out, even if there is an INR value.
    if (inrDateText.isEmpty())
        return QString();
    // The date arrives as screen text in the workstation's short form and has to be parsed before
    // LongDate() can write it out.
    const QDate d = TWorkstationFormats::Instance().ParseShortDate(inrDateText);
    // A date that does not read back is printed as it was shown.
    return QStringLiteral("Your last INR was ") + inrValue + QStringLiteral(" taken on ") +
           (d.isValid() ? LongDate(d) : inrDateText);
}

QString DoseHeading(const QString& pillStrength) {
    return QStringLiteral("Your weekly Warfarin (Coumadin) dose is (using a ") + pillStrength +
           QStringLiteral(" mg tablet):");
}

QString NextAppointmentText(const QDate& date, const QTime& time, bool timeShown,
                            const QString& drawTimeMode) {
    QString out = LongDate(date);
    // "AP" selects the 12-hour clock, so 14:30 prints as 02:30 followed by the locale's afternoon
    // mark.
    if (timeShown)
        out += QStringLiteral(" at ") +
               TWorkstationFormats::Instance().Locale().toString(time, QStringLiteral("hh:mm AP"));
    bool ok = false;
    // The setting is text. When it is empty or no number, the sentence ends here without a full
    // stop, as it does for numbers outside 0 to 4.
    const int mode = drawTimeMode.trimmed().toInt(&ok);
    if (!ok)
        return out;
    // The ending is chosen by the clinic's mode alone, whether or not a time was shown: mode 2
    // adds " in the morning." after the date or after the time.
    switch (mode) {
    case 0:
    case 1:
        return out + QStringLiteral(".");
    case 2:
        return out + QStringLiteral(" in the morning.");
    case 3:
        return out + QStringLiteral(" in the afternoon.");
    case 4:
        return out + QStringLiteral(" per Lab procedures as directed.");
    default:
        return out;
    }
}

QString MissedAppointmentInstructions(const QStringList& lines) {
    QStringList safe;
    // Each line goes through TextForServer on its own and the line breaks are added afterwards, so
    // they are not part of what it processes.
    for (const QString& l : lines)
        safe << TextForServer(l, 8);
    return safe.join(kCrLf);
}

bool MissedAppointmentLinesExceeded(int lineCount) {
    // Exactly as many lines as there is room for is still accepted; only one more exceeds it.
    return lineCount > MissedAppointmentLineRoom;
}

QString MissedAppointmentLineText() {
    // The 5 is written into the sentence, so a change to MissedAppointmentLineRoom must be made
    // here too.
    return QStringLiteral("Space on letter will not accept more than 5 lines of text.");
}

QString MissedAppointmentLineCaption() {
    return QStringLiteral("Line Limit Exceded");
}

TLetterParams CompletedVisitParameters(const TLetterInputs& in, const QString& letterText,
                                       const QString& contactNote, const QDate& today) {
    // "Date" carries the INR date as shown on screen, while "TDate" is the day of the letter.
    // These names are what the report's fields refer to, so renaming one here means changing the
    // report project as well.
    TLetterParams p;
    ClinicHead(in.Clinic, p);
    p.append({QStringLiteral("X"), in.LetterName});
    p.append({QStringLiteral("INR"), InrSentence(in.InrValue, in.InrDateText)});
    p.append({QStringLiteral("Date"), in.InrDateText});
    Address(in, p);
    // Tablets are printed with fraction glyphs; the milligrams below go in as they stand.
    for (size_t i = 0; i < kDays.size(); ++i)
        p.append({QLatin1String(kDays[i]) + QLatin1Char('T'), TabletGlyphs(in.Tablets[i])});
    for (size_t i = 0; i < kDays.size(); ++i)
        p.append({QLatin1String(kDays[i]) + QLatin1Char('M'), in.Milligrams[i]});
    // The letter text passes through TextForServer, whereas contactNote is used as given.
    p.append({QStringLiteral("addtext"), TextForServer(letterText, 8)});
    p.append({QStringLiteral("ProvN"), in.UserName});
    p.append({QStringLiteral("TDate"), LetterDate(today)});
    p.append({QStringLiteral("NextAppt"),
              NextAppointmentText(in.NextAppDate, in.ApptTime, in.ApptTimeShown, in.Clinic.DrawTimeMode)});
    p.append({QStringLiteral("MNote"), contactNote});
    p.append({QStringLiteral("Dose"), DoseHeading(in.PillStrength)});
    ClinicFoot(in.Clinic, p);
    return p;
}

TLetterParams MissedAppointmentParameters(const TLetterInputs& in, const QDate& missedDate,
                                          const QStringList& instructionLines, const QDate& today) {
    // Has no INR sentence, dose table or contact note; the missed date and the instruction lines
    // take their place. The parameters in common keep the names used in the completed-visit
    // letter.
    TLetterParams p;
    ClinicHead(in.Clinic, p);
    p.append({QStringLiteral("X"), in.LetterName});
    p.append({QStringLiteral("Date"), in.InrDateText});
    Address(in, p);
    p.append({QStringLiteral("MAppt"), LongDate(missedDate)});
    p.append({QStringLiteral("TDate"), LetterDate(today)});
    p.append({QStringLiteral("NextAppt"),
              NextAppointmentText(in.NextAppDate, in.ApptTime, in.ApptTimeShown, in.Clinic.DrawTimeMode)});
    p.append({QStringLiteral("addinfo"), MissedAppointmentInstructions(instructionLines)});
    ClinicFoot(in.Clinic, p);
    return p;
}

QStringList CompletedVisitParameterNames() {
    // Using the real builder keeps the names in step with it: a parameter added there appears here
    // by itself. The values and the date are placeholders, since Names() keeps only the first half
    // of each pair. TReportEngine::Open() takes a list of this kind and refuses a project that
    // uses a field outside it.
    TLetterInputs in;
    in.Clinic.ClinicAddress2 = QStringLiteral("-"); // both address lines offered
    return Names(CompletedVisitParameters(in, QString(), QString(), QDate(2000, 1, 1)));
}

QStringList MissedAppointmentParameterNames() {
    TLetterInputs in;
    // A filled second address line makes ClinicHead() set siteadr3, which would otherwise be
    // absent from the names.
    in.Clinic.ClinicAddress2 = QStringLiteral("-");
    return Names(MissedAppointmentParameters(in, QDate(2000, 1, 1), {}, QDate(2000, 1, 1)));
}

} // namespace letters
