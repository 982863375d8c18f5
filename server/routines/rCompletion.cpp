// Visit completion: the flowsheet entry filed with its comments, letter text,
// complications and hematocrit ("PLOV1 COMPTEST"), the lab orders placed with
// it ("PLOV ORDER") and the enrolment of a new patient ("PLOV1 PTENTER").
// A filing is read and checked whole before anything is written, and then
// written in one transaction: a visit lands entirely or not at all.
#include "rRecordShared.h"
#include "uPieces.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreCompletion.h"
#include "uStoreFiling.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

// Ends the call by throwing, so the code after a failed check never runs. That is why callers may
// dereference an optional straight after testing it, and why a refusal inside a transaction leaves
// the lambda as an exception.
[[noreturn]] void Refuse(const QString& text) {
    throw ERoutineError(text);
}

const QChar kCaret = QLatin1Char('^');
const QChar kBar = QLatin1Char('|');
const QString kSave = QStringLiteral("SAVE");
const QString kTempSave = QStringLiteral("TEMPSAVE");

// Control characters would split the stored text or the reply lines it comes back in.
void RequirePrintable(const QString& value, const QString& what) {
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            Refuse(QStringLiteral("The %1 contains a control character.").arg(what));
}

// UserId stays 0 until a sign-on succeeds, so anything not above 0 is refused before a user id can
// be written to an entry or an order.
qint64 SignedOnUser(const TCallContext& ctx) {
    if (ctx.Session.UserId <= 0)
        Refuse(QStringLiteral("No user is signed on."));
    return ctx.Session.UserId;
}

std::optional<double> Number(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,4}(\\.[0-9]{1,4})?$|^\\.[0-9]{1,4}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

// Today itself passes; only a later day is refused. The label in "what" goes into both refusal
// texts.
QDate PastDate(const QString& text, const QString& what) {
    const auto d = recdate::FromClient(text);
    if (!d)
        Refuse(QStringLiteral("The %1 \"%2\" is not a date.").arg(what, text));
    if (*d > recdate::Today())
        Refuse(QStringLiteral("The %1 %2 lies in the future.").arg(what, recdate::External(*d)));
    return *d;
}

// ---- the completion filing ----

// The list's items by their numeric subscripts "0", "1", ...; every number from 0
// up to the last must be there exactly once, so a dropped or doubled line is caught.
QStringList FilingItems(TCallContext& ctx) {
    if (ctx.Count() < 1 || ctx.Request.Params[0].PType != TRpcParam::List)
        Refuse(QStringLiteral("The completion filing needs its list of items."));
    // Keyed by number, so the lines may arrive in any order and are put in sequence below.
    QHash<int, QString> bySub;
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,5}$"));
    for (const auto& [sub, value] : ctx.List(0)) {
        QString key = sub.trimmed();
        // A subscript may come wrapped in quotes; "3" with its quotes and a bare 3 name the same
        // item.
        if (key.size() >= 2 && key.startsWith(QLatin1Char('"')) && key.endsWith(QLatin1Char('"')))
            key = key.mid(1, key.size() - 2);
        if (!number.match(key).hasMatch())
            Refuse(QStringLiteral("The completion filing has an unknown item \"%1\".").arg(sub));
        // Five digits at most, so the conversion cannot overflow. Leading zeros vanish here: "07"
        // and "7" are both item 7 and count as a duplicate.
        const int n = key.toInt();
        if (bySub.contains(n))
            Refuse(QStringLiteral("The completion filing has item %1 twice.").arg(n));
        bySub.insert(n, value);
    }
    QStringList items;
    // The keys are distinct, so finding every number below the size proves there is no gap and
    // nothing beyond. With subscripts 0, 1 and 3 the size is 3, and the loop refuses at the
    // missing 2.
    for (int n = 0; n < bySub.size(); ++n) {
        if (!bySub.contains(n))
            Refuse(QStringLiteral("Item %1 of the completion filing is missing.").arg(n));
        items << bySub.value(n);
    }
    // Seven is the shortest filing: patient, entry line, save mode, visit item, complication, a
    // comment count of 0 and a letter count of 0. ReadCompletion relies on this when it indexes
    // items 0 to 4 directly.
    if (items.size() < 7)
        Refuse(
            QStringLiteral("The completion filing has %1 items; at least 7 are needed.").arg(items.size()));
    return items;
}

// The complication item: "score|date^" and the ticked items, each ended by "^".
struct TCompletionComplication {
    // Decimal digits carry the counts: ones for major items, tens for a minor bleed, hundreds for
    // a thrombotic event.
    int Score = 0;
    QDate EventDate;
    QString Text; // "^"-joined lines, no empty trailing line
};

// A blank item means the visit has no complication and gives nullopt. Otherwise the score, the
// date and the ticked lines must all agree, or the whole filing is refused.
std::optional<TCompletionComplication> ReadComplication(const QString& item) {
    if (item.trimmed().isEmpty())
        return std::nullopt;
    RequirePrintable(item, QStringLiteral("complication"));
    const int caret = item.indexOf(kCaret);
    const QString head = caret < 0 ? item : item.left(caret);
    QStringList lines = caret < 0 ? QStringList() : item.mid(caret + 1).split(kCaret);
    // Each ticked item ends in "^", so the split leaves an empty last piece. Only trailing empties
    // are dropped; an empty piece between two items is refused below as unknown.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    TCompletionComplication c;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    const QString scoreText = Piece(head, kBar, 1).trimmed();
    // Text that is not a number converts to 0, which the check below refuses along with it.
    c.Score = scoreText.toInt();
    // For 112 this gives major 2, minor 1 and thrombotic 1. The largest major digit allowed is 6:
    // the five listed items plus "Other".
    const int major = c.Score % 10, minor = (c.Score / 10) % 10, thrombotic = c.Score / 100;
    if (!digits.match(scoreText).hasMatch() || c.Score <= 0 || major > 6 || minor > 1 || thrombotic > 1)
        Refuse(QStringLiteral("The complication score \"%1\" is not valid.").arg(scoreText));
    c.EventDate = PastDate(Piece(head, kBar, 2), QStringLiteral("date of the complication"));
    if (lines.isEmpty())
        Refuse(QStringLiteral("The complication names nothing: tick its items or add a comment."));

    // What is filed must be what the score counts: each major item once ("Other"
    // is the major box without an item of its own), the minor and thrombotic
    // items as their digits say, comments only as "C:" lines.
    static const QStringList majors{
        QStringLiteral("MB:Death"),
        QStringLiteral("MB:Bleed into critical area or organ"),
        QStringLiteral("MB:Resulting in hospitalization"),
        QStringLiteral("MB:Drop in hemoglobin of 2gm/dl or more"),
        QStringLiteral("MB:Requiring transfusion of 2 or more units"),
    };
    // Holds the listed major items already met; its size is the number of major boxes the text
    // accounts for.
    QSet<QString> seen;
    int minors = 0, thrombotics = 0;
    bool comment = false;
    for (const QString& l : lines) {
        if (l.startsWith(QLatin1String("C:"))) {
            comment = true;
        } else if (majors.contains(l)) {
            if (seen.contains(l))
                Refuse(QStringLiteral("The complication names \"%1\" twice.").arg(l));
            seen.insert(l);
        } else if (l == QLatin1String("Minor Bleed")) {
            ++minors;
        } else if (l == QLatin1String("Thrombotic event")) {
            ++thrombotics;
        } else {
            Refuse(QStringLiteral("The complication has an unknown item \"%1\".").arg(l));
        }
    }
    // The major digit may exceed the listed items by one, but only with a comment line to explain
    // the unlisted "Other". Score 2 therefore passes with two listed items, or with one listed
    // item and a "C:" line. A comment alone never forces the higher score.
    const bool majorsMatch = major == seen.size() || (major == seen.size() + 1 && comment);
    if (!majorsMatch || minors != minor || thrombotics != thrombotic)
        Refuse(QStringLiteral("The complication text does not match its score %1.").arg(c.Score));
    c.Text = lines.join(kCaret);
    return c;
}

// Everything one filing asks for, gathered by ReadCompletion before the transaction starts.
// CompTest takes its values from here while writing; an empty optional means that part of the
// visit is not filed.
struct TCompletion {
    qint64 PatientId = 0;
    TFlowsheetEntry Entry;
    QDateTime Encounter;
    qint64 ClinicId = 0; // 0: keep the record's
    QString NoDrawDays;
    std::optional<TLabResult> Hematocrit;
    std::optional<TCompletionComplication> Complication;
    QStringList LetterLines;
};

// The 13 pieces of the flowsheet entry line.
void ReadEntryLine(TCallContext& ctx, const QString& line, TCompletion& c) {
    RequirePrintable(line, QStringLiteral("flowsheet entry line"));
    // The split keeps empty pieces, so the count is exact. A "^" typed inside a text field would
    // shift the later pieces, and the count check catches it.
    const QStringList p = line.split(kCaret);
    if (p.size() != 13)
        Refuse(QStringLiteral("The flowsheet entry line has %1 pieces; 13 are needed.").arg(p.size()));
    // Pieces are numbered from 1 here, as in the refusal texts; the size check above keeps every
    // index from 1 to 13 in range.
    auto piece = [&](int n) { return p[n - 1]; };
    TFlowsheetEntry& e = c.Entry;

    e.EntryDate = PastDate(piece(1), QStringLiteral("entry date"));
    if (!piece(2).trimmed().isEmpty())
        Refuse(
            QStringLiteral("Piece 2 of the flowsheet entry line must be empty, not \"%1\".").arg(piece(2)));

    const QString inr = piece(3).trimmed();
    // An entry without an INR is allowed. One that is given may start with "<" or ">" and has at
    // most two digits on each side of the point; zero is refused.
    if (!inr.isEmpty()) {
        static const QRegularExpression re(QStringLiteral("^[<>]?[0-9]{1,2}(\\.[0-9]{1,2})?$"));
        const auto n = LabNumber(inr);
        if (!re.match(inr).hasMatch() || !n || *n <= 0)
            Refuse(QStringLiteral("The INR \"%1\" is not an INR value such as 2.4.").arg(piece(3)));
    }
    e.InrValue = inr;

    const QStringList lab = piece(4).split(kBar);
    // The location is required, while phone and fax may be left off; value() then yields empty
    // text for them.
    if (lab.size() > 3 || lab.value(0).trimmed().isEmpty())
        Refuse(QStringLiteral("The lab location \"%1\" is not a location|phone|fax.").arg(piece(4)));
    e.LabLocation = lab.value(0).trimmed();
    e.LabPhone = lab.value(1).trimmed();
    e.LabFax = lab.value(2).trimmed();

    const auto strength = Number(piece(5));
    if (!strength || *strength <= 0 || *strength > 100)
        Refuse(QStringLiteral("The tablet strength \"%1\" is not a number of milligrams.").arg(piece(5)));
    e.PillStrength = piece(5).trimmed();

    // The seven daily doses, and the weekly total they must add up to.
    const QStringList days = piece(7).split(kBar);
    if (days.size() != 7)
        Refuse(QStringLiteral("The daily doses \"%1\" are not seven values.").arg(piece(7)));
    double sum = 0;
    bool allEmpty = true;
    // An empty day is stored as empty, not as 0, and is left out of the sum. Whether empty days
    // are acceptable is decided with the weekly total below.
    for (int d = 0; d < 7; ++d) {
        const QString t = days[d].trimmed();
        if (t.isEmpty()) {
            e.DailyMg[size_t(d)].clear();
            continue;
        }
        const auto mg = Number(t);
        if (!mg || *mg > 1000)
            Refuse(QStringLiteral("The daily dose \"%1\" is not a number of milligrams.").arg(days[d]));
        allEmpty = false;
        sum += *mg;
        e.DailyMg[size_t(d)] = t;
    }
    const QString total = piece(6).trimmed();
    // A total of "---" is taken with whatever days are filled in, and an empty total only when no
    // day has a dose. Neither is compared with the sum.
    if (total == QLatin1String("---") || (total.isEmpty() && allEmpty)) {
        e.WeeklyDose = total;
    } else {
        const auto weekly = Number(total);
        if (!weekly)
            Refuse(QStringLiteral("The weekly dose \"%1\" is neither a number nor \"---\".").arg(piece(6)));
        for (const QString& d : e.DailyMg)
            if (d.isEmpty())
                Refuse(QStringLiteral("A weekly dose of %1 mg needs the dose of every day.").arg(total));
        // Seven days of 5 mg need a total of 35. The margin lets a total differ by 0.01, which
        // also absorbs floating-point error, while a difference of 0.02 is refused.
        if (std::abs(*weekly - sum) > 0.011)
            Refuse(QStringLiteral("The weekly dose %1 mg is not the sum of the daily doses (%2 mg).")
                       .arg(total, QString::number(sum, 'f', 2)));
        e.WeeklyDose = total;
    }

    e.PatientNotice = piece(8);

    // The parsed time is kept in c.Encounter for comparing visits, and the trimmed text goes into
    // the entry. CompTest parses the stored text the same way to recognise a visit sent twice.
    const auto encounter = recdate::FromInternal(piece(9));
    if (piece(9).trimmed().isEmpty() || !encounter)
        Refuse(
            QStringLiteral("The encounter time \"%1\" is not a date and time of this server.").arg(piece(9)));
    c.Encounter = *encounter;
    e.EncounterDateTime = piece(9).trimmed();

    const QString filer = piece(10).trimmed();
    // The client may leave the filer out but may not name anyone else. The id stored below comes
    // from the session, not from the line.
    if (!filer.isEmpty() && filer != QString::number(ctx.Session.UserId))
        Refuse(QStringLiteral("The entry names user \"%1\"; an entry is filed only by the signed-on user.")
                   .arg(filer));
    e.EnteredBy = ctx.Session.UserId;

    e.Indication = piece(11).trimmed();
    const QString goal = piece(12).trimmed();
    if (!goal.isEmpty() && !ParseGoalRange(goal))
        Refuse(QStringLiteral("The INR goal \"%1\" is not a range such as 2.0-3.0.").arg(piece(12)));
    e.InrGoal = goal;

    static const QRegularExpression timing(QStringLiteral("^[0-3]$"));
    // An empty timing is refused too, so DrawTiming is 0 to 3 from here on. CompTest gives the
    // value 3 a meaning of its own: the due appointment is settled as missed.
    if (!timing.match(piece(13).trimmed()).hasMatch())
        Refuse(QStringLiteral("The draw timing \"%1\" is not 0, 1, 2 or 3.").arg(piece(13)));
    e.DrawTiming = piece(13).trimmed().toInt();
}

// Item 3: no-draw days ^ clinic ^ (empty) ^ hematocrit "value|date|location".
void ReadVisitItem(TCallContext& ctx, const QString& item, TCompletion& c) {
    RequirePrintable(item, QStringLiteral("item 3 of the completion filing"));
    // Pieces missing at the end read as empty through value(), so a short item, even an empty one,
    // is valid and leaves the defaults in place.
    const QStringList p = item.split(kCaret);
    if (p.size() > 4)
        Refuse(QStringLiteral("Item 3 of the completion filing has %1 pieces; at most 4 are read.")
                   .arg(p.size()));
    static const QRegularExpression days(QStringLiteral("^[1-5]*$"));
    const QString noDraw = p.value(0).trimmed();
    if (!days.match(noDraw).hasMatch())
        Refuse(QStringLiteral("The no-draw days \"%1\" are not digits 1 to 5.").arg(p.value(0)));
    c.NoDrawDays = noDraw;

    const QString clinicText = p.value(1).trimmed();
    // Without a clinic ClinicId stays 0. A clinic that is named but not found refuses the filing
    // instead of falling back to the record's own.
    if (!clinicText.isEmpty()) {
        const auto clinic = FindClinicByKey(ctx.Store, clinicText);
        if (!clinic)
            Refuse(QStringLiteral("Clinic \"%1\" is not known to this server.").arg(clinicText));
        c.ClinicId = clinic->Id;
    }
    if (!p.value(2).trimmed().isEmpty())
        Refuse(QStringLiteral("Piece 3 of item 3 must be empty, not \"%1\".").arg(p.value(2)));

    const QString hct = p.value(3);
    // Returning here leaves Hematocrit unset, and CompTest then files no lab result.
    if (hct.trimmed().isEmpty())
        return;
    const QStringList h = hct.split(kBar);
    if (h.size() > 3)
        Refuse(QStringLiteral("The hematocrit \"%1\" is not value|date|location.").arg(hct));
    static const QRegularExpression value(QStringLiteral("^[0-9]{1,3}(\\.[0-9])?$"));
    const QString v = h.value(0).trimmed();
    // The value must be above 0 and at most 100, with no more than one decimal.
    if (!value.match(v).hasMatch() || v.toDouble() <= 0 || v.toDouble() > 100)
        Refuse(QStringLiteral("The hematocrit \"%1\" is not a value such as 38.5.").arg(h.value(0)));
    TLabResult r;
    // Copied from c, so ReadCompletion must set the patient before it calls this function.
    r.PatientId = c.PatientId;
    r.Test = QStringLiteral("HCT");
    r.TestName = QStringLiteral("HCT");
    // Only a day is given, so the collection time is set to midnight.
    r.Collected = QDateTime(PastDate(h.value(1), QStringLiteral("hematocrit date")), QTime(0, 0));
    r.ValueText = v;
    r.Source = QStringLiteral("OUTSIDE");
    r.Location = h.value(2).trimmed();
    r.EnteredBy = ctx.Session.UserId;
    c.Hematocrit = r;
}

// Item n holds a count, the next that many lines; returns the item after them.
int ReadCountedLines(const QStringList& items, int at, const QString& what, QStringList& lines) {
    static const QRegularExpression count(QStringLiteral("^[0-9]{1,5}$"));
    const QString n = items.value(at).trimmed();
    // value() tolerates a position past the end, so a missing count reaches this refusal instead
    // of an index out of range.
    if (at >= items.size() || !count.match(n).hasMatch())
        Refuse(QStringLiteral("Item %1 of the completion filing must count the %2 lines, not \"%3\".")
                   .arg(at)
                   .arg(what, items.value(at)));
    const int k = n.toInt();
    // The last line sits at at + k and must lie inside the list. With the count at item 5, a count
    // of 2 and 7 items in all, 5 + 2 reaches 7 and is refused; the text then says that only 1 line
    // came.
    if (at + k >= items.size())
        Refuse(QStringLiteral("The completion filing counts %1 %2 lines but carries only %3.")
                   .arg(k)
                   .arg(what)
                   .arg(items.size() - at - 1));
    for (int i = 1; i <= k; ++i) {
        RequirePrintable(items[at + i], QStringLiteral("%1 line %2").arg(what).arg(i));
        lines << items[at + i];
    }
    // With the count at item 5 and two lines in items 6 and 7, the result is 8, where the next
    // count stands.
    return at + k + 1;
}

// Reads the items in order and refuses at the first that does not fit. It queries the store for
// the patient and the clinic but writes nothing, so a refusal here leaves no trace in the store.
TCompletion ReadCompletion(TCallContext& ctx, const QStringList& items, QString& saveMode) {
    TCompletion c;
    const QString patientText = items[0].trimmed();
    bool ok = false;
    // The id is set first because the later readers copy it into the records they build.
    c.PatientId = patientText.toLongLong(&ok);
    if (!ok || c.PatientId <= 0 || !FindPatient(ctx.Store, c.PatientId))
        Refuse(QStringLiteral("Patient \"%1\" is not known to this server.").arg(patientText));
    c.Entry.PatientId = c.PatientId;

    ReadEntryLine(ctx, items[1], c);
    // Upper-cased before the comparison, so "save" is accepted and what gets stored is always SAVE
    // or TEMPSAVE.
    saveMode = items[2].trimmed().toUpper();
    if (saveMode != kSave && saveMode != kTempSave)
        Refuse(QStringLiteral("The save mode \"%1\" is neither SAVE nor TEMPSAVE.").arg(items[2]));
    c.Entry.SaveMode = saveMode;
    ReadVisitItem(ctx, items[3], c);
    c.Complication = ReadComplication(items[4]);

    int next = ReadCountedLines(items, 5, QStringLiteral("comment"), c.Entry.Comments);
    next = ReadCountedLines(items, next, QStringLiteral("letter"), c.LetterLines);
    // Both counts must use up the list exactly. A letter count one too low leaves a line over and
    // is refused here, where it would otherwise be lost silently.
    if (next != items.size())
        Refuse(QStringLiteral("The completion filing has %1 more item(s) after its letter lines.")
                   .arg(items.size() - next));
    return c;
}

QStringList CompTest(TCallContext& ctx) {
    // Called only for its refusal, ahead of any reading.
    SignedOnUser(ctx);
    const QStringList items = FilingItems(ctx);
    QString saveMode;
    TCompletion c = ReadCompletion(ctx, items, saveMode);
    // Reached only when the whole filing has been read without a refusal; until then the session
    // keeps its earlier current patient.
    ctx.Session.Vars.insert(recshared::kCurrentPatient, QString::number(c.PatientId));
    const QDateTime now = recdate::Now();
    const qint64 user = ctx.Session.UserId;

    // Carries the entry number out of the transaction and tells a visit filed now from one found
    // already on file.
    struct TResult {
        int EntryNumber = 0;
        bool Again = false;
    };
    TResult result;
    try {
        result = ctx.Store.InTransaction([&] {
            // The record and its lock are read inside the transaction, so the checks and the
            // writes that depend on them belong to one unit.
            const auto rec = FindAcRecord(ctx.Store, c.PatientId);
            if (!rec)
                Refuse(QStringLiteral("The patient is not in the anticoagulation file; nothing was filed."));
            if (LockedByOther(*rec, user))
                Refuse(QStringLiteral("The record is in use by %1; nothing was filed.")
                           .arg(recshared::UserName(ctx.Store, rec->LockUserId)));

            // The same visit sent again (same encounter and save mode) is already on file.
            qint64 inProgress = 0;
            // A match must agree in both time and save mode. A SAVE after a TEMPSAVE of the same
            // encounter is therefore no repeat: the temporary entry is remembered in inProgress
            // and the final one replaces it. Stamps whose time cannot be read never match. If
            // several are temporary, the last one listed is taken.
            for (const TEntryStamp& s : EntryStamps(ctx.Store, c.PatientId)) {
                const auto at = recdate::FromInternal(s.EncounterDateTime);
                if (s.SaveMode == saveMode && at && *at == c.Encounter)
                    return TResult{s.EntryNumber, true};
                if (s.SaveMode == kTempSave)
                    inProgress = s.Id;
            }

            // Temporary or final, the visit takes the place of the one in progress.
            const qint64 entryId = FileVisitEntry(ctx.Store, c.Entry, c.LetterLines, inProgress, now);
            // Needs the id returned by FileVisitEntry, so the entry has to be filed first.
            if (c.Complication)
                AddComplication(ctx.Store, c.PatientId, entryId, c.Complication->EventDate,
                                c.Complication->Score, c.Complication->Text, user, now);
            if (c.Hematocrit)
                AddLabResultOnce(ctx.Store, *c.Hematocrit, now);
            FileVisitOnRecord(ctx.Store, c.PatientId, saveMode, c.ClinicId, c.NoDrawDays, user, now);

            // A temporary save leaves appointments and discharge alone; only the final save
            // settles them. Draw timing 3 marks the due appointment MISSED, and 0, 1 or 2 mark it
            // KEPT.
            if (saveMode == kSave) {
                SettleDueAppointment(ctx.Store, c.PatientId,
                                     c.Entry.DrawTiming == 3 ? QStringLiteral("MISSED")
                                                             : QStringLiteral("KEPT"),
                                     recdate::Today());
                // A discharge note written for this visit discharges the patient with it.
                if (DischargeNoteForVisit(ctx.Store, c.PatientId, user, c.Encounter))
                    DischargeRecord(ctx.Store, c.PatientId, recdate::Today(), now);
            }
            // Reading the filing does not set EntryNumber, so this must stay after FileVisitEntry,
            // which is given c.Entry.
            return TResult{c.Entry.EntryNumber, false};
        });
    } catch (const EStoreRefusal& e) {
        // Turns the store's refusal into a routine error, so the client gets its text in the error
        // reply. The refusals thrown inside the lambda are of another type and pass this handler
        // unchanged.
        Refuse(QString::fromStdString(e.what()));
    }
    // Both replies start with "1" and the entry number, so a client that sends a visit again gets
    // the same number as the first time, with a note added.
    if (result.Again)
        return {QStringLiteral("1^%1^The visit was filed already.").arg(result.EntryNumber)};
    return {QStringLiteral("1^%1").arg(result.EntryNumber)};
}

// ---- lab orders ----

// "1^order number" when placed (or already placed the same way); "0^reason"
// when the order cannot be placed. Parameters: patient, ordering provider,
// encounter location, order item, draw date with an optional "@" and time.
QStringList Order(TCallContext& ctx) {
    const qint64 user = SignedOnUser(ctx);
    const qint64 patientId = recshared::PatientParam(ctx, 0);
    const QString providerText = ctx.Literal(1).trimmed();
    const QString location = ctx.Literal(2).trimmed();
    const QString item = ctx.Literal(3).trimmed();
    const QString when = ctx.Literal(4).trimmed();
    // Reasons an order cannot be placed are returned as an ordinary "0^" reply, not thrown. A
    // missing sign-on still throws, through SignedOnUser.
    auto no = [](const QString& why) { return QStringList{QStringLiteral("0^") + why}; };
    // The caret is barred besides control characters because it separates the pieces of the reply,
    // and the reasons below quote these texts. Index 0 is the patient, so i + 1 gives the position
    // counted from 1.
    for (int i = 1; i <= 4; ++i)
        for (const QChar ch : ctx.Literal(i))
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7f || ch == kCaret)
                return no(
                    QStringLiteral("Parameter %1 of the order holds a character it may not.").arg(i + 1));

    bool ok = false;
    const qint64 providerId = providerText.toLongLong(&ok);
    // The user is looked up only for a positive number; any other text takes the same "not known"
    // answer.
    const auto provider = ok && providerId > 0 ? FindUser(ctx.Store, providerId) : std::nullopt;
    if (!provider)
        return no(QStringLiteral("The ordering provider \"%1\" is not known.").arg(providerText));
    if (provider->Disabled || !HasKey(ctx.Store, provider->Id, R(rpc::KeyProvider)))
        return no(QStringLiteral("%1 may not place orders.").arg(provider->Name));
    if (location.isEmpty())
        return no(QStringLiteral("The order needs the encounter location."));

    // The clinics the order is placed from: those with this encounter location,
    // else the patient's own clinic.
    QList<TClinicRow> clinics;
    // The location is not empty at this point, so a clinic with a blank location field cannot
    // match by accident.
    for (const TClinicRow& cl : ListClinics(ctx.Store))
        if (location == cl.EncounterLocationVisit || location == cl.EncounterLocationPhone ||
            location == cl.EncounterLocationNone)
            clinics << cl;
    const auto rec = FindAcRecord(ctx.Store, patientId);
    // The patient's own clinic is consulted only when no clinic has the location. A patient
    // without a record can still get an order if the location matches one.
    if (clinics.isEmpty() && rec)
        if (const auto own = FindClinic(ctx.Store, rec->ClinicId))
            clinics << *own;
    if (clinics.isEmpty())
        return no(QStringLiteral("\"%1\" is not an encounter location of a clinic.").arg(location));
    QString kind;
    // An empty item or "0" never matches, so a clinic whose order item is left blank does not
    // accept an order without one.
    auto usable = [&](const QString& clinicItem) {
        return !item.isEmpty() && item != QLatin1String("0") && clinicItem.trimmed() == item;
    };
    // The first clinic that knows the item decides the kind. Within one clinic INR is tested
    // before CBC, so an item entered for both is ordered as INR.
    for (const TClinicRow& cl : clinics) {
        if (usable(cl.InrOrderItem))
            kind = QStringLiteral("INR");
        else if (usable(cl.CbcOrderItem))
            kind = QStringLiteral("CBC");
        if (!kind.isEmpty())
            break;
    }
    if (kind.isEmpty())
        return no(QStringLiteral("\"%1\" is not one of the clinic's order items.").arg(item));

    const auto at = recdate::FromClientDateTime(when);
    if (when.isEmpty() || !at)
        return no(QStringLiteral("The draw date \"%1\" is not a date.").arg(when));
    // Compares days only, so a time earlier today is still accepted.
    if (at->date() < recdate::Today())
        return no(QStringLiteral("The draw date %1 lies in the past.").arg(recdate::External(at->date())));
    // A time is kept only when one was given: "3/14/2024" draws any time that day.
    const bool timed = when.contains(QLatin1Char('@')) || when.contains(QLatin1Char(' ')) ||
                       (recdate::FromInternal(when) && when.contains(QLatin1Char('.')));
    const QString drawTime = timed ? at->time().toString(QStringLiteral("HH:mm")) : QString();

    return ctx.Store.InTransaction([&]() -> QStringList {
        // Read again because the record fetched above, outside the transaction, may have been
        // locked since.
        const auto locked = FindAcRecord(ctx.Store, patientId);
        if (locked && LockedByOther(*locked, user))
            return no(QStringLiteral("The record is in use by %1; the order was not placed.")
                          .arg(recshared::UserName(ctx.Store, locked->LockUserId)));
        // An order sent again (a retried completion) is placed once.
        qint64 id = FindPendingLabOrder(ctx.Store, patientId, provider->Id, kind, item, at->date(), drawTime);
        if (!id)
            id = AddLabOrder(ctx.Store, patientId, provider->Id, user, kind, item, location, at->date(),
                             drawTime, recdate::Now());
        return {QStringLiteral("1^%1").arg(id)};
    });
}

// ---- enrolment ----

// The clinic a new patient starts in until the record filing names one: the
// first set-up clinic of the user's division, else the first set-up clinic.
std::optional<TClinicRow> StartingClinic(TCallContext& ctx) {
    std::optional<TClinicRow> first;
    for (const TClinicRow& c : ListClinics(ctx.Store)) {
        if (!recshared::ClinicParametersSet(c))
            continue;
        // A match on the user's division ends the search at once. The test for above 0 keeps a
        // session with no division chosen from matching a clinic that has none either.
        if (ctx.Session.DivisionId > 0 && c.DivisionId == ctx.Session.DivisionId)
            return c;
        if (!first)
            first = c;
    }
    return first;
}

// "1" when enrolled now; "1^..." when the patient was on file already (nothing changes).
QStringList PtEnter(TCallContext& ctx) {
    const qint64 user = SignedOnUser(ctx);
    const qint64 patientId = recshared::PatientParam(ctx, 0);
    const auto clinic = StartingClinic(ctx);
    const bool enrolled = ctx.Store.InTransaction([&] {
        if (IsEnrolled(ctx.Store, patientId))
            return false;
        // Checked only after the enrolment test, so a patient already on file gets the normal
        // answer even when no clinic is set up.
        if (!clinic)
            Refuse(QStringLiteral("No clinic is set up to take the patient."));
        return EnrolPatient(ctx.Store, patientId, clinic->Id, user, recdate::Now());
    });
    // A false result comes from the test above or from EnrolPatient itself, and both get the same
    // "already" answer.
    if (!enrolled)
        return {QStringLiteral("1^The patient is in the anticoagulation file already.")};
    return {QStringLiteral("1")};
}

// Gives each routine here the same terms: a signed-on user, the application context, and values
// not marked as sensitive.
TRoutineDef Def(const char* name, TRoutineHandler h) {
    return TRoutineDef{R(name), std::move(h), true, R(rpc::AppContext), false};
}

// Constructing this object at program start enters the three routines in the table; nothing else
// has to call them by name.
const TRoutineRegistrar s_completion{
    Def(rpc::CompTest, CompTest),
    Def(rpc::Order, Order),
    Def(rpc::PtEnter, PtEnter),
};
} // namespace
