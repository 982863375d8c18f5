/*
 * Turns the values of a finished visit into the strings and the subscripted list that are filed.
 * Shown numbers pass through WireNumber and dates through WireDate before they are joined.
 * CheckDoseSchedule supplies the doses and total for BuildEntryLine, whose result CompletionList
 * then carries as item 1 beside the hematocrit, complication, comment and letter lines. The
 * functions share no changing state: each works from its arguments and returns a new value, so the
 * caller sets the order. Positions within the joined strings carry the meaning, so a piece may be
 * empty but not left out.
 */
#include "mCompletion.h"

#include "uPieces.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {
const QChar kCaret = QLatin1Char('^');
const QChar kBar = QLatin1Char('|');

// Digits are needed on both sides of the point, so "0.5" passes while ".5", "5." and "+5" do not.
bool IsWireNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return re.match(text).hasMatch();
}

// Up to two decimals, trailing zeros dropped: 35, 37.5, 36.25.
QString TwoDecimals(double value) {
    // The 'f' format with two places puts a point in the text, so stripping zeros stops there: 10
    // becomes "10.00", then "10.", then "10". Without the point, the zero of 10 itself would go.
    QString t = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // A tiny negative such as -0.001 rounds to "-0.00" and is stripped to "-0".
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

// Sunday first, the order of TDoseTexts::DailyMg, because one index serves both.
const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
} // namespace

// ---- wire forms ----

QString WireDate(const QDate& date) {
    // The year is written as its distance from 1700 in three digits, which holds only 0 to 999:
    // 2024 gives 324, and 2700 would need a fourth digit.
    if (!date.isValid() || date.year() < 1700 || date.year() > 2699)
        return QString();
    return QStringLiteral("%1%2%3")
        .arg(date.year() - 1700, 3, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The texts come from two sources: what the user typed (the workstation's form) and
// what the record load put on the screen (the server's form, "." decimal). A value
// here never has more than two decimals, so "2.5" on a German workstation is the
// server's 2.5 and only "1.234" reads as a thousands group.
QString WireNumber(const QString& shown, const QChar decimal, const QChar group, bool* ok) {
    QString t = shown.trimmed();
    t.remove(QChar(0x00a0)); // a no-break space as thousands separator
    // Empty text counts as ok, so a caller that needs a value must also test for an empty result,
    // as CheckDoseSchedule does.
    if (t.isEmpty()) {
        if (ok)
            *ok = true;
        return t;
    }
    static const QRegularExpression dotGroups(QStringLiteral("^-?[0-9]{1,3}(\\.[0-9]{3})+$"));
    // Groups go before the decimal sign is replaced: "1.234,5" becomes "1234,5", then "1234.5". In
    // the other order the new point would be removed as a group.
    if (decimal != QLatin1Char('.') && t.contains(decimal)) {
        t.remove(group);
        t.replace(decimal, QLatin1Char('.'));
    } else if (group == QLatin1Char('.')) {
        // Without a decimal comma, a point is a group only when three digits follow each one:
        // "1.234" becomes "1234", while "2.5" stays as it is.
        if (dotGroups.match(t).hasMatch())
            t.remove(QLatin1Char('.'));
    } else if (!group.isNull()) {
        t.remove(group);
    }
    const bool good = IsWireNumber(t);
    if (ok)
        *ok = good;
    return good ? t : QString();
}

// Fifteen significant digits hide the binary tail of a double: 0.1 + 0.2 is written as 0.3.
QString WireGeneral(double value) {
    return QString::number(value, 'g', 15);
}

// ---- the lab values of the entry ----

bool InrIsOutsideResult(const TEntryInr& header, const TOutsideLabValues& outside) {
    // The INRs are compared as text, so "2.5" and "2.50" do not match. The validity test is needed
    // because two unset dates compare equal.
    return outside.Accepted && !outside.Inr.trimmed().isEmpty() && !outside.Location.trimmed().isEmpty() &&
           header.Value.trimmed() == outside.Inr.trimmed() && header.Date.isValid() &&
           header.Date == outside.Drawn;
}

// Joins the fields whatever Accepted says; the choice between this and LocalLabLocation() is not
// made here.
QString LabLocationPiece(const TOutsideLabValues& outside) {
    return outside.Location + kBar + outside.Phone + kBar + outside.Fax;
}

QString HematocritItem(const TOutsideLabValues& outside, const QChar decimal) {
    if (!outside.Accepted || outside.Hct.trimmed().isEmpty() || outside.Location.trimmed().isEmpty())
        return QString();
    bool ok = false;
    // The null group keeps "2.976" as a decimal. With a decimal comma, "37,5" drawn on 14 March
    // 2024 gives "37.5|3240314|" and the location.
    const QString hct = WireNumber(outside.Hct, decimal, QChar(), &ok);
    if (!ok || WireDate(outside.Drawn).isEmpty())
        return QString();
    return hct + kBar + WireDate(outside.Drawn) + kBar + outside.Location;
}

// ---- the weekly dosing ----

TDoseCheck CheckDoseSchedule(const TDoseTexts& doses, const QChar decimal, const QChar group) {
    TDoseCheck r;
    double sum = 0;
    for (int day = 0; day < 7; ++day) {
        bool ok = false;
        const QString wire = WireNumber(doses.DailyMg[size_t(day)], decimal, group, &ok);
        // A blank day is refused, so a day without a dose must be entered as 0.
        if (!ok || wire.isEmpty() || wire.startsWith(QLatin1Char('-'))) {
            r.Problem = QStringLiteral("The dose for %1 (\"%2\") is not a number of milligrams.")
                            .arg(QLatin1String(kDayNames[day]), doses.DailyMg[size_t(day)]);
            r.DailyMg.clear();
            return r;
        }
        r.DailyMg << wire;
        sum += wire.toDouble();
    }
    if (doses.RecordTotal) {
        bool ok = false;
        // The tolerance is half of the last shown decimal plus a little for floating point: 10.1
        // against a sum of 10.05 passes, 10.2 is refused.
        const QString total = WireNumber(doses.TotalMg, decimal, group, &ok);
        // The total is shown rounded to one decimal for some sums (10.05 shows as 10.1).
        if (!ok || total.isEmpty() || std::fabs(total.toDouble() - sum) > 0.0501) {
            r.Problem = QStringLiteral("The weekly total of \"%1\" mg does not agree with the daily doses, "
                                       "which add up to %2 mg.")
                            .arg(doses.TotalMg, TwoDecimals(sum));
            r.DailyMg.clear();
            return r;
        }
        // The sum is filed, not the shown total, so 10.1 on screen over doses of 10.05 files
        // "10.05".
        r.WeeklyTotal = TwoDecimals(sum);
    } else {
        r.WeeklyTotal = QStringLiteral("---");
    }
    r.Ok = true;
    return r;
}

// ---- draw timing ----

int DrawTimingFromDays(const QDate& scheduled, const QDate& inrDate) {
    // Without this test daysTo() would return 0 for an invalid date, which reads as drawn on
    // schedule.
    if (!scheduled.isValid() || !inrDate.isValid())
        return 2; // no draw was scheduled: the INR is off any schedule
    const qint64 days = std::llabs(scheduled.daysTo(inrDate));
    return days == 0 ? 0 : days == 1 ? 1 : 2;
}

// ---- the flowsheet entry line ----

QString BuildEntryLine(const TEntryLineValues& v) {
    // The empty second piece holds its place, and the seven doses share one piece, parted by bars.
    // Only the patient notice goes through TextForServer here, so the other texts must arrive
    // without "^".
    const QStringList pieces{
        WireDate(v.EntryDate),
        QString(),
        v.Inr,
        v.LabLocation,
        WireGeneral(double(v.PillStrength)),
        v.WeeklyTotal,
        v.DailyMg.join(kBar),
        TextForServer(v.PatientNotice, 8),
        v.EncounterDateTime,
        v.UserId,
        v.Indication,
        v.Goal,
        QString::number(v.DrawTimingCode),
    };
    return pieces.join(kCaret);
}

// ---- the automatic comment ----

QString NextDrawPrefix(int drawTimingCode) {
    return drawTimingCode == 3 ? QStringLiteral("Missed Appt; return: ") : QStringLiteral("Next draw: ");
}

QStringList AutomaticCommentLines(const TAutoCommentValues& v) {
    // Discharge takes precedence over a temporary save, and both leave out the next draw, callback
    // and complex lines. In the full form, code 0 with a callback, a draw date of 14 March 2024,
    // initials AB and Complex gives "COMPLEX PATIENT", "Next draw: " with its text, and "Callback:
    // 03/15/2024 -AB".
    QString text;
    if (v.Discharged) {
        text = QStringLiteral("Patient d/c'd from clinic - ") + v.UserInitials;
    } else if (v.TempSave) {
        text = QStringLiteral("ENTRY IN PROGRESS - ") + v.UserInitials.toLower();
    } else {
        text = NextDrawPrefix(v.DrawTimingCode) + v.NextDrawText;
        if (v.Callback)
            text += QStringLiteral("\r\nCallback: ") +
                    v.DrawDate.addDays(1).toString(QStringLiteral("MM/dd/yyyy"));
        text += QStringLiteral(" -") + v.UserInitials;
        if (v.Complex)
            text = QStringLiteral("COMPLEX PATIENT\r\n") + text;
    }
    return text.split(QStringLiteral("\r\n"));
}

// ---- the completion filing ----

QString ComplicationItem(int score, const QDate& date, const QString& text) {
    // A score of 0 or less files nothing, but CompletionList still keeps the empty item so that
    // later subscripts do not move.
    if (score <= 0)
        return QString();
    return QString::number(score) + kBar + WireDate(date) + kCaret + text;
}

TFilingList CompletionList(const TCompletionValues& v) {
    // A restriction list that sorts before "1" holds no weekday.
    const QString noDraw = v.NoDrawDays < QLatin1String("1") ? QString() : v.NoDrawDays;
    // Items 0 to 4 are fixed; each block of lines after them is preceded by its count, which tells
    // where it ends. Two comments and one letter line give "2" at 5, the comments at 6 and 7, "1"
    // at 8 and the letter line at 9.
    QStringList items{
        v.PatientId,
        v.EntryLine,
        v.SaveMode,
        noDraw + kCaret + Piece(v.ClinicKey, QLatin1Char(';'), 1) + QStringLiteral("^^") + v.HematocritItem,
        ComplicationItem(v.ComplicationScore, v.ComplicationDate, v.ComplicationText),
        QString::number(v.Comments.size()),
    };
    for (const QString& line : v.Comments)
        items << TextForServer(line, 8);
    items << QString::number(v.LetterLines.size());
    for (const QString& line : v.LetterLines)
        items << TextForServer(line, 8);
    TFilingList list;
    for (int i = 0; i < items.size(); ++i)
        list.append({QString::number(i), items.at(i)});
    return list;
}

// ---- visit type, encounter location, lab orders ----

TVisitCoding DeriveVisitType(const TVisitTypeChoice& c, const TClinicParameters& p,
                             const TVisitCoding& current) {
    TVisitCoding r = current;
    // Cleared first, so that with no button set the code is empty rather than left over from
    // current.
    r.VisitTypeCode.clear();
    const std::pair<bool, const QString*> codes[] = {
        {c.PhoneS, &p.VisitCodePhoneSimple},      {c.PhoneC, &p.VisitCodePhoneComplex},
        {c.OVisit, &p.VisitCodeInitialOffice},    {c.Soffice, &p.VisitCodeSubsequentOffice},
        {c.Oclass, &p.VisitCodeOrientationClass}, {c.Letter, &p.VisitCodeLetterSent},
    };
    for (const auto& code : codes)
        if (code.first)
            r.VisitTypeCode = *code.second;
    // A letter leaves the class alone here, whereas SetEClinic sets it to "T".
    if (c.PhoneS || c.PhoneC)
        r.EncounterClass = QStringLiteral("T");
    if (c.None)
        r.VisitTypeCode = QStringLiteral("0");
    return r;
}

TVisitCoding SetEClinic(const TVisitTypeChoice& c, const TClinicParameters& p, const TVisitCoding& current) {
    TVisitCoding r = current;
    const bool remote = c.PhoneS || c.PhoneC || c.Letter;
    // value() yields an empty location when the clinic has no entry at that position.
    r.EncounterLocation = p.EncounterLocations.value(remote ? 1 : 0);
    r.EncounterClass = remote ? QStringLiteral("T") : QStringLiteral("A");
    // Only the location is replaced; the class keeps what the buttons gave it.
    if (c.None)
        r.EncounterLocation = p.EncounterLocations.value(2);
    return r;
}

QString LabOrderDateTime(const QDate& drawDate, bool timeShown, const QTime& time) {
    QString text = WireDate(drawDate);
    if (timeShown && time.isValid())
        text += QLatin1Char('@') + time.toString(QStringLiteral("HH:mm"));
    return text;
}

QString OrderItemFor(const QString& orderKind, const TClinicParameters& params) {
    // The match is exact, so "inr" gives an empty item.
    if (orderKind == QLatin1String("INR"))
        return params.InrOrderItem;
    if (orderKind == QLatin1String("CBC"))
        return params.CbcOrderItem;
    return QString();
}

QString OrderProviderAnswer(bool hasQwes, bool hasQwelse, bool hasProvider) {
    // The first key settles the answer alone; without it, "0" needs both the second key and a
    // provider.
    if (hasQwes)
        return QStringLiteral("0");
    if (!hasQwelse || !hasProvider)
        return QStringLiteral("1");
    return QStringLiteral("0");
}
