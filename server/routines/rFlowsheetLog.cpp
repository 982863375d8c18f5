// "PLOV1 LOG": the correction of a filed flowsheet entry from the Flowsheet
// tab: its date, INR, patient notice and comments; the removal of the
// complications shown with it; or the deletion of the whole entry. Every
// change keeps what the entry was in the flowsheet audit, with the signed-on
// user and the time, and lands in one transaction or not at all.
//
// Any clinician signed on in the application context may correct another
// clinician's entry (the clinic shares its patients); the audit names who did.
#include "rRecordShared.h"
#include "uRecordDates.h"
#include "uRoutines.h"
#include "uStoreFiling.h"
#include "uStoreRecord.h"

#include <QHash>

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

const QString kDeletedPrefix = QStringLiteral("Entry deleted by: ");

[[noreturn]] void Fail(const QString& text) {
    throw ERoutineError(text);
}

// Since line breaks count as control characters, an accepted comment line cannot hold one. Audit
// depends on this when it joins the new lines with a line break.
bool HasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// Empty, or a number from 0 to 20 with an optional ">" or "<" in front, as a laboratory reports it.
bool IsInrText(const QString& text) {
    // Only one sign is taken off, so ">8.0" is read as 8.0, while ">" alone or ">>8" fails the
    // conversion. Text such as "nan" fails the range comparison. The sign is only skipped for the
    // check; the caller files the text with it.
    QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    if (t.startsWith(QLatin1Char('>')) || t.startsWith(QLatin1Char('<')))
        t = t.mid(1).trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v >= 0 && v <= 20;
}

// The entry as it is on file, kept as untrimmed text so that the audit can record the old values
// exactly.
struct TStoredEntry {
    qint64 Id = 0;
    QString Date, Inr, Notice, WeeklyDose;
    QStringList Comments;
};

// Finds an entry by its number within the patient's flowsheet and skips deleted ones, so a second
// deletion of the same entry finds nothing. The Id it returns is the table's own key, which the
// later updates, comments and audit rows use instead of the entry number.
std::optional<TStoredEntry> FindEntry(TStore& store, qint64 patientId, int entryNumber) {
    TStoredEntry e;
    {
        TStmt s =
            store.Prepare("SELECT id, entry_date, inr_value, patient_notice, weekly_dose "
                          "FROM flowsheet_entries WHERE patient_id = ? AND entry_number = ? AND deleted = 0");
        TStmtScope scope{s};
        s.Bind(1, patientId).Bind(2, entryNumber);
        if (!s.Step())
            return std::nullopt;
        e.Id = s.Int(0);
        e.Date = s.Text(1);
        e.Inr = s.Text(2);
        e.Notice = s.Text(3);
        e.WeeklyDose = s.Text(4);
    }
    TStmt c = store.Prepare("SELECT text FROM flowsheet_comments WHERE entry_id = ? ORDER BY seq");
    TStmtScope scope{c};
    c.Bind(1, e.Id);
    while (c.Step())
        e.Comments << c.Text(0);
    return e;
}

// The complications the flowsheet shows with this entry: those filed with it,
// and those filed on their own that the flowsheet places under it by date.
QList<qint64> ComplicationsShownWith(TStore& store, qint64 patientId, qint64 entryId) {
    // Entries are kept in entry number order, not date order, and their index in this list is the
    // position that complications are matched to.
    QList<QPair<qint64, QDate>> entries;
    {
        TStmt s =
            store.Prepare("SELECT id, entry_date FROM flowsheet_entries WHERE patient_id = ? AND deleted = 0 "
                          "ORDER BY entry_number");
        TStmtScope scope{s};
        s.Bind(1, patientId);
        while (s.Step())
            entries << qMakePair(s.Int(0), recdate::FromIso(s.Text(1)));
    }
    QHash<qint64, int> indexOfId;
    for (int i = 0; i < entries.size(); ++i)
        indexOfId.insert(entries.at(i).first, i);
    const int target = indexOfId.value(entryId, -1);
    QList<qint64> out;
    for (const TComplicationRow& c : ActiveComplications(store, patientId)) {
        // A complication whose entry is among the live ones belongs there. One filed on its own,
        // or whose entry has been deleted, gets -1 and is placed by date instead.
        int at = indexOfId.value(c.EntryId, -1);
        if (at < 0) {
            // Takes the last entry in number order dated on or before the event, or the first
            // entry if none is. With entries of 5 January, 2 February and 1 March, an event of 10
            // February lands at index 1 and one of 1 January at index 0. The loop runs to the end
            // on purpose of order: a higher entry number wins even when the dates are not
            // ascending.
            at = 0;
            for (int i = 0; i < entries.size(); ++i)
                if (entries.at(i).second.isValid() && entries.at(i).second <= c.EventDate)
                    at = i;
        }
        if (at == target)
            out << c.Id;
    }
    return out;
}

// Replaces the whole set and numbers the lines again from 1, the order FindEntry reads them in.
// The old lines are gone afterwards, so they must have been read for the audit before this call.
void ReplaceComments(TStore& store, qint64 entryId, const QStringList& lines) {
    store.Prepare("DELETE FROM flowsheet_comments WHERE entry_id = ?").Bind(1, entryId).Run();
    for (int i = 0; i < lines.size(); ++i)
        store.Prepare("INSERT INTO flowsheet_comments(entry_id, seq, text) VALUES (?, ?, ?)")
            .Bind(1, entryId)
            .Bind(2, i + 1)
            .Bind(3, lines.at(i))
            .Run();
}

// The values an audit row records as new. For an edit they come from the client; for a deletion
// they are copied from the stored entry, with the comments extended.
struct TNewValues {
    QString Date, Inr, Notice, WeeklyDose;
    QStringList Comments;
};

// Writes one row with the values before and after, the comments joined into one text by line
// breaks. It does not compare the two sides, so unchanged values are recorded too.
void Audit(TStore& store, const char* action, qint64 patientId, qint64 userId, const QDateTime& now,
           const TStoredEntry& old, const TNewValues& now_) {
    const QString nl = QStringLiteral("\n");
    store
        .Prepare("INSERT INTO flowsheet_audit(entry_id, patient_id, action, user_id, at, old_date, old_inr, "
                 "old_notice, old_weekly_dose, old_comments, new_date, new_inr, new_notice, new_weekly_dose, "
                 "new_comments) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .Bind(1, old.Id)
        .Bind(2, patientId)
        .Bind(3, R(action))
        .Bind(4, userId)
        .Bind(5, IsoDateTime(now))
        .Bind(6, old.Date)
        .Bind(7, old.Inr)
        .Bind(8, old.Notice)
        .Bind(9, old.WeeklyDose)
        .Bind(10, old.Comments.join(nl))
        .Bind(11, now_.Date)
        .Bind(12, now_.Inr)
        .Bind(13, now_.Notice)
        .Bind(14, now_.WeeklyDose)
        .Bind(15, now_.Comments.join(nl))
        .Run();
}

// Parameter 1 (list): "0" patient, "1" entry number, "2" date, "3" INR, "4"
// patient notice, "5" weekly dose, "6" user, "7" comment count n, "8".. the n
// comment lines. Parameter 2: "0" removes the entry's complications.
// A deletion is told by its last comment line, "Entry deleted by: ...".
QStringList FlowsheetLog(TCallContext& ctx) {
    if (ctx.Count() < 1 || ctx.Request.Params.at(0).PType != TRpcParam::List)
        Fail(QStringLiteral("The flowsheet correction was not sent as a list."));
    QHash<QString, QString> v;
    // Items may arrive in any order, since they are looked up by subscript. A repeated subscript
    // is refused because keeping either value would be a silent choice.
    for (const auto& [sub, value] : ctx.List(0)) {
        if (v.contains(sub))
            Fail(QStringLiteral("The flowsheet correction names item \"%1\" twice.").arg(sub));
        v.insert(sub, value);
    }
    // Tells an item that was left out from one sent empty: an empty INR is accepted, a missing one
    // is refused.
    auto need = [&](const char* sub) {
        const QString key = R(sub);
        if (!v.contains(key))
            Fail(QStringLiteral("The flowsheet correction lacks item \"%1\".").arg(key));
        return v.value(key);
    };

    const QString patientText = need("0").trimmed();
    bool ok = false;
    const qint64 patientId = patientText.toLongLong(&ok);
    if (!ok || patientId <= 0 || !FindPatient(ctx.Store, patientId))
        Fail(QStringLiteral("Patient \"%1\" is not known to this server.").arg(patientText));
    accesslog::OpenRecord(ctx, patientId);

    const QString numberText = need("1").trimmed();
    const int entryNumber = numberText.toInt(&ok);
    if (!ok || entryNumber <= 0)
        Fail(QStringLiteral("\"%1\" is not a flowsheet entry number.").arg(numberText));

    // The audit must name the clinician who is signed on, not whoever the client says.
    const QString userText = need("6").trimmed();
    // Compared as text, so the number must be written just as the server writes it; "007" does not
    // match user 7.
    if (userText != QString::number(ctx.Session.UserId))
        Fail(
            QStringLiteral("The correction names user \"%1\", who is not the signed-on user.").arg(userText));

    const QString countText = need("7").trimmed();
    const int count = countText.toInt(&ok);
    if (!ok || count < 0 || count > 10000)
        Fail(QStringLiteral("\"%1\" is not a number of comment lines.").arg(countText));
    TNewValues n;
    // Comment lines start at subscript 8: a count of 2 requires "8" and "9", and the loop below
    // then refuses "10". An empty line is kept, as long as its item was sent.
    for (int i = 0; i < count; ++i) {
        const QString sub = QString::number(8 + i);
        if (!v.contains(sub))
            Fail(QStringLiteral("Comment line %1 of %2 is missing.").arg(i + 1).arg(count));
        n.Comments << v.value(sub);
    }
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        const int sub = it.key().toInt(&ok);
        if (!ok || sub < 0 || sub >= 8 + count)
            Fail(QStringLiteral("The flowsheet correction has an unknown item \"%1\".").arg(it.key()));
        if (HasControlCharacter(it.value()))
            Fail(QStringLiteral("Item \"%1\" of the flowsheet correction contains a control character.")
                     .arg(it.key()));
    }

    const QString removal = ctx.Literal(1).trimmed();
    if (!removal.isEmpty() && removal != QLatin1String("0"))
        Fail(QStringLiteral("\"%1\" is not a complication removal flag (\"0\" or empty).").arg(removal));
    // The flag reads the opposite way from what one might expect: "0" asks for the removal, and
    // empty leaves the complications alone.
    const bool removeComplications = removal == QLatin1String("0");
    // Only the last line is looked at, and the prefix must match exactly, including case. An edit
    // whose last comment begins this way is handled as a deletion.
    const bool deletion = !n.Comments.isEmpty() && n.Comments.last().startsWith(kDeletedPrefix);

    n.Inr = need("3").trimmed();
    n.Notice = need("4").trimmed();
    n.WeeklyDose = need("5").trimmed();
    // A deletion keeps the stored date and INR, so the ones sent are not checked, and item "2" may
    // even be absent. Items "3", "4" and "5" must be present either way.
    if (!deletion) {
        const auto day = recdate::FromClient(need("2").trimmed());
        if (!day)
            Fail(QStringLiteral("The entry date \"%1\" is not a date.").arg(need("2")));
        if (*day > recdate::Today())
            Fail(QStringLiteral("The entry date %1 lies in the future.").arg(recdate::External(*day)));
        n.Date = IsoDate(*day);
        if (!IsInrText(n.Inr))
            Fail(QStringLiteral("The INR \"%1\" is not a number from 0 to 20.").arg(n.Inr));
    }

    // Taken once, so the removal stamp and the audit rows of one request carry the same time.
    const QDateTime now = recdate::Now();
    recshared::FileToRecord(ctx, patientId, QStringLiteral("the flowsheet entry was not changed"), [&] {
        if (!FindAcRecord(ctx.Store, patientId))
            Fail(QStringLiteral("The patient is not in the anticoagulation file."));
        // Read inside the filing step, so the old values in the audit belong to the same
        // transaction as the change.
        const auto old = FindEntry(ctx.Store, patientId, entryNumber);
        if (!old)
            Fail(QStringLiteral(
                     "Flowsheet entry %1 is not on file for this patient (it may have been deleted).")
                     .arg(entryNumber));

        // Must run before the entry is marked deleted or its date is changed.
        // ComplicationsShownWith looks only at live entries and places by stored date, so
        // afterwards it could find no match or a different set. The rows stay on file, marked with
        // who removed them and when.
        if (removeComplications) {
            const QList<qint64> ids = ComplicationsShownWith(ctx.Store, patientId, old->Id);
            if (ids.isEmpty())
                Fail(QStringLiteral("Flowsheet entry %1 has no complications to remove.").arg(entryNumber));
            for (const qint64 id : ids)
                ctx.Store
                    .Prepare(
                        "UPDATE complications SET removed = 1, removed_by = ?, removed_at = ? WHERE id = ?")
                    .Bind(1, ctx.Session.UserId)
                    .Bind(2, IsoDateTime(now))
                    .Bind(3, id)
                    .Run();
        }

        // The lines sent are added after the stored comments rather than replacing them, so the
        // deletion note ends up last. With a removal as well, two audit rows are written, both
        // with these values.
        if (deletion) {
            // The entry's own values stay as they were; it only leaves the flowsheet.
            TNewValues kept{old->Date, old->Inr, old->Notice, old->WeeklyDose, old->Comments + n.Comments};
            if (removeComplications)
                Audit(ctx.Store, "REMOVE COMPLICATIONS", patientId, ctx.Session.UserId, now, *old, kept);
            ctx.Store.Prepare("UPDATE flowsheet_entries SET deleted = 1 WHERE id = ?").Bind(1, old->Id).Run();
            ReplaceComments(ctx.Store, old->Id, kept.Comments);
            Audit(ctx.Store, "DELETE", patientId, ctx.Session.UserId, now, *old, kept);
            return;
        }

        // The weekly dose follows the daily doses filed with the visit; it is not corrected here.
        if (n.WeeklyDose != old->WeeklyDose.trimmed())
            Fail(QStringLiteral("The total weekly dose cannot be changed here (on file: \"%1\").")
                     .arg(old->WeeklyDose));
        // The comparison above ignores outer spaces, so the stored text is put back here.
        // Otherwise the audit could show a new weekly dose that differs from the old one only in
        // spaces, although the update does not touch that column.
        n.WeeklyDose = old->WeeklyDose;
        if (removeComplications)
            Audit(ctx.Store, "REMOVE COMPLICATIONS", patientId, ctx.Session.UserId, now, *old, n);
        ctx.Store
            .Prepare(
                "UPDATE flowsheet_entries SET entry_date = ?, inr_value = ?, patient_notice = ? WHERE id = ?")
            .Bind(1, n.Date)
            .Bind(2, n.Inr)
            .Bind(3, n.Notice)
            .Bind(4, old->Id)
            .Run();
        // Unlike in a deletion, the lines sent replace the stored ones completely: the client must
        // send back each line it wants kept, and a count of 0 clears them. The former lines remain
        // in the audit row through old.
        ReplaceComments(ctx.Store, old->Id, n.Comments);
        Audit(ctx.Store, "EDIT", patientId, ctx.Session.UserId, now, *old, n);
    });
    return {QStringLiteral("1")};
}

const TRoutineRegistrar s_flowsheetLog{
    TRoutineDef{R(rpc::Log), FlowsheetLog, true, R(rpc::AppContext), false},
};
} // namespace
