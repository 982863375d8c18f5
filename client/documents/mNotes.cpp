/*
 * Builds the intake and interim note bodies as lists of lines, and decides whether a note may be
 * opened, a discharge reason accepted and a discharge note signed. Both builders write their own
 * opening and then append the same indication, risk and tail blocks, so a change to a block alters
 * both notes. A discharge runs in two steps: the chosen reason yields a sentence, and for the
 * free-text reason the edited text is later compared with that same sentence. Line breaks are
 * brought to one form by TextLines wherever lines are counted or compared.
 */
#include "mNotes.h"

#include "uFormats.h"
#include "uPieces.h"

#include <algorithm>

namespace notes {

namespace {
const QString kClosing1 =
    QStringLiteral("To see the anticoagulation flow sheet for this patient, go to the Reports");
const QString kClosing2 = QStringLiteral("Tab. Click on Tessaline.");

QString ClinicPhrase(const QString& clinicId) {
    // An id that already contains the word, in any letter case, stands as it is and gets no final
    // period; "EAST" becomes "EAST Clinic." with one.
    if (clinicId.contains(QLatin1String("CLINIC"), Qt::CaseInsensitive))
        return clinicId;
    return clinicId + QStringLiteral(" Clinic.");
}

QString CodedIndication(const TNoteInput& in) {
    return in.Indication + QStringLiteral(" (") + CodeSetName(in.Icd10Active) + QLatin1Char(' ') +
           in.DiagnosisCode + QLatin1Char(')');
}

// The indication lines, ended by an empty line.
QStringList IndicationBlock(const TNoteInput& in) {
    QStringList out;
    // The coded indication is written in all three layouts, but its place depends on the automatic
    // texts: it is the primary one when there is no automatic primary, the additional one when
    // only a primary exists, and an indented line of its own below the additional one when both
    // exist.
    if (in.AutoPrimaryIndicationText.isEmpty()) {
        out << QStringLiteral("Primary Indication: ") + CodedIndication(in);
    } else if (!in.AutoSecondaryIndicationText.isEmpty()) {
        out << QStringLiteral("Primary Indication: ") + in.AutoPrimaryIndicationText << QString()
            << QStringLiteral("  Add'l Indication: ") + in.AutoSecondaryIndicationText
            << QString(20, QLatin1Char(' ')) + CodedIndication(in);
    } else {
        out << QStringLiteral("Primary Indication: ") + in.AutoPrimaryIndicationText << QString()
            << QStringLiteral("  Add'l Indication: ") + CodedIndication(in);
    }
    out << QString();
    return out;
}

QStringList RisksBlock(const TNoteInput& in) {
    QStringList out;
    // Appending an empty list adds no line, so a note without risks gets no heading for them
    // either.
    if (!in.IncludeRisks)
        return out;
    out << QStringLiteral(" Secondary Indication(s)/Risks:");
    for (const QString& line : in.Risks)
        out << QStringLiteral("  ") + line;
    return out;
}

// Goal, INR and HCT (colon in column 19), the letter, the dosing, the complications and
// the closing lines: the part both notes share.
QStringList SharedTail(const TNoteInput& in) {
    QStringList out;
    out << QStringLiteral("  INR Target Range: ") + in.InrGoal;
    out << QStringLiteral("       Current INR: ") + in.CurrentInr;
    QString hct =
        in.HgbInsteadOfHct ? QStringLiteral("          Last Hgb: ") : QStringLiteral("          Last HCT: ");
    hct += in.Hct;
    if (!in.HctDate.isEmpty())
        hct += QStringLiteral(" on ") + in.HctDate;
    out << hct << QStringLiteral(" ");

    if (in.IncludeLetter && !in.LetterTextList.isEmpty()) {
        out << QStringLiteral("Patient Instructions (from Letter):");
        // TextLines gives no lines at all for an empty string, so an empty item is turned into one
        // empty line here to keep the letter's paragraph gaps. An item with breaks inside becomes
        // several note lines.
        for (const QString& item : in.LetterTextList)
            out << (item.isEmpty() ? QStringList{QString()} : TextLines(item));
        out << QStringLiteral(" ");
    }

    if (in.RecordTotalWeeklyDose) {
        out << QStringLiteral(" Total Weekly Dose: ") + in.TotalMg + QStringLiteral(" mg.")
            << QStringLiteral(" ");
        out << QStringLiteral("Current Dosing is (using a ") + in.PillStrength +
                   QStringLiteral(" mg tablet):");
        // The three rows line up by character count. "tab" plus a 6-wide value ends in column 9,
        // as do six spaces plus "Sun"; each later day adds 3 + 3 = 6, and the total adds 9 in
        // every row. A change to the gap, the labels or Column6 must keep these sums equal. A
        // value longer than six characters shifts the rest of its row to the right.
        const QString gap(3, QLatin1Char(' '));
        QString head = QString(6, QLatin1Char(' ')) + QStringLiteral("Sun");
        for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat"})
            head += gap + QLatin1String(day);
        head += QString(6, QLatin1Char(' ')) + QStringLiteral("Tot");
        QString tabs = QStringLiteral("tab");
        QString mgs = QStringLiteral("mgs");
        for (int d = 0; d < 7; ++d) {
            tabs += Column6(in.Tablets[d]);
            mgs += Column6(in.Mg[d]);
        }
        tabs += gap + Column6(in.TotalTablets);
        mgs += gap + Column6(in.TotalMg);
        out << head << tabs << mgs << QStringLiteral(" ");
    }

    if (!in.Complications.isEmpty()) {
        QStringList items = in.Complications.split(QLatin1Char('^'));
        // Each item ends with "^", so "MB:GI^Bruise^" splits into "MB:GI", "Bruise" and an empty
        // piece. Without the removal, that last piece would print as a line of two spaces.
        items.removeAll(QString());
        const auto major = [](const QString& i) { return i.startsWith(QLatin1String("MB:")); };
        const auto comment = [](const QString& i) { return i.startsWith(QLatin1String("C:")); };
        out << QStringLiteral("Complication(s):");
        if (std::any_of(items.cbegin(), items.cend(), major))
            out << QStringLiteral("  Major Bleed(s):");
        // Items keep their stored order, so an ordinary item standing between two bleeds prints
        // between them, less indented. Comments are held back for their own block below.
        for (const QString& item : items) {
            if (major(item))
                out << QStringLiteral("    ") + Piece(item, QLatin1Char(':'), 2);
            else if (!comment(item))
                out << QStringLiteral("  ") + item;
        }
        if (std::any_of(items.cbegin(), items.cend(), comment)) {
            out << QStringLiteral("  Comments:");
            for (const QString& item : items)
                if (comment(item))
                    out << QStringLiteral("    ") + Piece(item, QLatin1Char(':'), 2);
        }
        out << QStringLiteral(" ");
    }

    out << kClosing1 << kClosing2;
    return out;
}
} // namespace

QString CodeSetName(bool icd10) {
    return icd10 ? QStringLiteral("ICD-10-CM") : QStringLiteral("ICD-9-CM");
}

QString NoteNumberText(const QString& screenText) {
    const TWorkstationFormats& f = TWorkstationFormats::Instance();
    QString text = screenText.trimmed();
    if (f.DecimalSeparator() == QLatin1Char('.'))
        return text;
    // The thousand separators must go first. With a point for thousands and a decimal comma,
    // "1.234,5" becomes "1234,5" and then "1234.5"; in the other order the new decimal point would
    // be removed too, leaving "12345".
    text.remove(f.ThousandSeparator());
    text.replace(f.DecimalSeparator(), QLatin1Char('.'));
    return text;
}

QString Column6(const QString& value) {
    // "2.5" gets three leading spaces; the lower bound of zero covers values longer than the
    // column.
    return QString(std::max(0, 6 - int(value.length())), QLatin1Char(' ')) + value;
}

QStringList BuildIntakeNote(const TNoteInput& in) {
    QStringList out;
    out << QStringLiteral("Patient is currently enrolled in the ") + ClinicPhrase(in.ClinicId);
    // The indication block closes with its own empty line, so none is added between it and the
    // risks.
    out << QString() << IndicationBlock(in);
    out << RisksBlock(in);
    out << QStringLiteral(" ");
    out << SharedTail(in);
    return out;
}

QStringList BuildInterimNote(const TNoteInput& in) {
    QStringList out;
    out << QStringLiteral("Patient ") +
               (in.ClinicChanged ? QStringLiteral("will now") : QStringLiteral("continues to")) +
               QStringLiteral(" be followed in the ") + ClinicPhrase(in.ClinicId);
    out << QString() << IndicationBlock(in);
    out << RisksBlock(in);
    out << QString();
    out << QStringLiteral("Patient was started on Warfarin (Coumadin): ") + in.StartDate + QLatin1Char('.');
    out << SharedTail(in);
    return out;
}

TNoteBox IndicationMissingBox(const QString& indication, const QString& code, bool icd10) {
    // The empty box returned here is the go-ahead. Blanks count as missing, and either text
    // missing is enough to stop the note.
    if (!indication.trimmed().isEmpty() && !code.trimmed().isEmpty())
        return {};
    return {QStringLiteral("Please choose a valid ") + CodeSetName(icd10) +
                QStringLiteral(" indication before proceeding"),
            QStringLiteral("Incomplete Encounter Information")};
}

TNoteBox VisitTypeMissingBox(const QString& visitTypeCode, bool noEncounterData) {
    if (!visitTypeCode.isEmpty() || noEncounterData)
        return {};
    return {QStringLiteral("Please complete QEV Data before entering note."),
            QStringLiteral("Incomplete Encounter Information")};
}

namespace {
bool Blank(const QString& s) {
    return s.trimmed().isEmpty();
}
bool BlankLines(const QStringList& lines) {
    // Joining with spaces lets one trim judge the whole list: no lines, empty lines and lines of
    // spaces all count as blank.
    return Blank(lines.join(QLatin1Char(' ')));
}
} // namespace

bool DischargeReasonComplete(const TDischargeInput& in) {
    // The tests for Moved and DischargedBy mirror those in DischargeReasonText and must change
    // together with them, or a reason reported as complete could still be turned back there.
    switch (in.Reason) {
    case TDischargeReason::Moved:
        return !Blank(in.Destination);
    case TDischargeReason::Violated:
        return true;
    case TDischargeReason::DischargedBy:
        return !Blank(in.DischargedBy) && !BlankLines(in.ReasonLines);
    case TDischargeReason::Other:
    case TDischargeReason::None:
        // Other is not complete at this stage because its reason is typed later, in the editor,
        // where DischargeNoteSignable judges it.
        break;
    }
    return false;
}

TDischargeText DischargeReasonText(const TDischargeInput& in) {
    // Proceed starts out false, so a case that returns early with a box keeps the reasons on
    // screen. A case that ends in break reaches the bottom of the function, where Proceed is set.
    TDischargeText r;
    switch (in.Reason) {
    case TDischargeReason::Moved:
        if (Blank(in.Destination)) {
            r.Box = {
                QStringLiteral("Please indicate where anticoagulation management will be transferred to."),
                QStringLiteral("Destination Needed")};
            return r;
        }
        r.Sentence = QStringLiteral("Patient has moved from the ") + in.ClinicId +
                     QStringLiteral(" service area and will be transferring anticoagulation management to ") +
                     in.Destination;
        break;
    case TDischargeReason::Violated:
        r.Sentence = QStringLiteral(
            "Patient has not maintained conditions of Anticoagulation Treatment Agreement.  He/she has been "
            "notified that they have been discharged from this clinic, and will no longer receive warfarin "
            "from "
            "this facility.");
        break;
    case TDischargeReason::DischargedBy: {
        if (Blank(in.DischargedBy) || BlankLines(in.ReasonLines)) {
            r.Box = {QStringLiteral("Please add required information"),
                     QStringLiteral("Required Information Needed")};
            return r;
        }
        // The note is read on any workstation: its date has one fixed form.
        r.Sentence = QStringLiteral("Anticoagulation discontinued on ") +
                     in.Date.toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral(" by ") +
                     in.DischargedBy + QStringLiteral(" for the following reason: ");
        // Each reason line brings its break in front, so the first one also starts below the
        // sentence; the break after the loop closes the last one.
        for (const QString& line : in.ReasonLines)
            r.Sentence += QStringLiteral("\r\n") + TextForServer(line, 8);
        r.Sentence += QStringLiteral("\r\n");
        break;
    }
    case TDischargeReason::Other:
        r.Sentence = QStringLiteral(
            "Patient discharged from Anticoagulation Clinic for the following reason(s): \r\n");
        // The box is a reminder here, not a refusal: the case goes on to set Proceed, so the
        // caller gets a sentence and a box together.
        r.Box = {QStringLiteral("Please add discharge reason to note."),
                 QStringLiteral("Discharge Reason Needed")};
        break;
    case TDischargeReason::None:
        r.Box = {QStringLiteral("Must check one of the options."), QStringLiteral("Information Required")};
        return r;
    }
    r.Proceed = true;
    return r;
}

bool DischargeNoteSignable(TDischargeReason reason, const QString& editorText, const QString& sentence) {
    if (reason != TDischargeReason::Other)
        return true;
    // Both texts are brought to the same line breaks and trimmed before comparing. The sentence
    // ends in "\r\n" and an editor may return other breaks, so a raw comparison could take the
    // untouched sentence for a typed reason.
    const QString typed = TextLines(editorText).join(QLatin1Char('\n')).trimmed();
    return !typed.isEmpty() && typed != TextLines(sentence).join(QLatin1Char('\n')).trimmed();
}

QStringList TextLines(const QString& text) {
    QString t = text;
    // The pair must be replaced before the lone "\r", or each "\r\n" would turn into two breaks
    // and open an extra empty line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.isEmpty())
        return {};
    // Only one final break is dropped: "a\r\nb\r\n" gives "a" and "b", "a\n\n" gives "a" and an
    // empty line, and a single break gives one empty line.
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.split(QLatin1Char('\n'));
}

} // namespace notes
