/*
 * Computes goal and attendance counts and files the anticoagulation record with its memos,
 * reminder and next draw. FileRecord is the widest path: in one filing block it reads the stored
 * record, refuses a foreign lock, carries over fields the caller may not set, saves, writes the
 * memos and last books the draw through EnsureScheduledAppointment. The statistics only read; they
 * turn goal texts into numbers with ParseGoalRange, first from the entry and then from the record.
 */
#include "uStoreFiling.h"

#include <QRegularExpression>

namespace {
// The completion files this line first in the comments of a visit recorded as complex.
bool RecordedAsComplex(const TFlowsheetEntry& e) {
    // Each comment line is looked at, wherever it stands. The whole line has to match apart from
    // case and outer spaces, so longer text containing these words does not count.
    for (const QString& c : e.Comments)
        if (c.trimmed().compare(QLatin1String("COMPLEX PATIENT"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// An INR value inside the goal; a value beyond the reporting limit never is.
std::optional<bool> InGoal(const QString& valueText, const TGoalRange& goal) {
    // There are three answers: nullopt leaves the entry out of the statistics, false counts it as
    // outside the goal, true as inside.
    const QString v = valueText.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    const auto n = LabNumber(v);
    if (!n)
        return std::nullopt;
    // Decided before the number is compared: taken as a plain 2.0, a "<2.0" would pass as inside a
    // goal of 2.0-3.0.
    if (v.startsWith(QLatin1Char('>')) || v.startsWith(QLatin1Char('<')))
        return false;
    return *n >= goal.Low && *n <= goal.High;
}
} // namespace

// "2.0 - 3.0" gives Low 2 and High 3. The pattern covers the whole text, so a sign, a decimal
// comma or trailing words give nullopt.
std::optional<TGoalRange> ParseGoalRange(const QString& goal) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*-\\s*(\\d+(?:\\.\\d+)?)\\s*$"));
    const auto m = re.match(goal);
    if (!m.hasMatch())
        return std::nullopt;
    TGoalRange g{m.captured(1).toDouble(), m.captured(2).toDouble()};
    // A reversed range such as "3-2" is refused, since no value could lie inside it. Equal bounds
    // are accepted.
    if (g.Low > g.High)
        return std::nullopt;
    return g;
}

TInGoalCount CountInrsInGoal(TStore& store, qint64 patientId, const QDate& from, bool stableOnly) {
    const auto rec = FindAcRecord(store, patientId);
    // Parsed once as the fallback; it stays empty when there is no record or its goal is not a
    // range.
    const auto current = rec ? ParseGoalRange(rec->InrGoal) : std::nullopt;
    TInGoalCount out;
    for (const TFlowsheetEntry& e : FlowsheetEntries(store, patientId)) {
        if (e.EntryDate < from || e.SaveMode == QLatin1String("TEMPSAVE"))
            continue;
        if (stableOnly && RecordedAsComplex(e))
            continue;
        // The goal in force at the visit; older entries without one use today's.
        auto goal = ParseGoalRange(e.InrGoal);
        // An entry goal that is filled in but not a range, such as "Other", falls back in the same
        // way.
        if (!goal)
            goal = current;
        if (!goal)
            continue;
        const auto in = InGoal(e.InrValue, *goal);
        if (!in)
            continue;
        // Count takes in usable values only, so InGoal never exceeds it. Both can be 0, which a
        // caller working out a percentage has to handle.
        ++out.Count;
        if (*in)
            ++out.InGoal;
    }
    return out;
}

// Leaving out `until` lets adjoining periods be counted without overlap. Six kept and two missed
// come back as two grouped rows and give Count 8, Kept 6.
TShowCount CountKeptAppointments(TStore& store, qint64 patientId, const QDate& from, const QDate& until) {
    TStmt s = store.Prepare("SELECT status, COUNT(*) FROM appointments WHERE patient_id = ? AND "
                            "status IN ('KEPT', 'MISSED') AND appt_at >= ? AND appt_at < ? GROUP BY status");
    s.Bind(1, patientId).Bind(2, IsoDate(from)).Bind(3, IsoDate(until));
    TShowCount out;
    while (s.Step()) {
        const int n = int(s.Int(1));
        out.Count += n;
        if (s.Text(0) == QLatin1String("KEPT"))
            out.Kept += n;
    }
    return out;
}

// A LockUserId of 0 means no lock. LockAt plays no part, so a lock does not lapse with age here.
bool LockedByOther(const TAcRecord& r, qint64 userId) {
    return r.LockUserId > 0 && r.LockUserId != userId;
}

void FileReminder(TStore& store, qint64 patientId, const QDate& date, const QStringList& lines) {
    InFiling(store, [&] {
        store.Prepare("UPDATE ac_records SET reminder_date = ? WHERE patient_id = ?")
            .Bind(1, IsoDate(date))
            .Bind(2, patientId)
            .Run();
        // Read straight after the update, before SetMemoLines can run statements that change the
        // count.
        if (store.Changes() == 0)
            throw EStoreRefusal(QStringLiteral("the patient is not in the anticoagulation file"));
        // Without a valid date the given lines are dropped, so no reminder text is filed without
        // its day.
        SetMemoLines(store, patientId, QStringLiteral("REMINDER"), date.isValid() ? lines : QStringList());
    });
}

// Appointments already kept, missed or cancelled are untouched and not counted.
int CancelScheduledAppointments(TStore& store, qint64 patientId, qint64 clinicId, const QDate& from) {
    return InFiling(store, [&] {
        store
            .Prepare("UPDATE appointments SET status = 'CANCELLED' WHERE patient_id = ? AND clinic_id = ? "
                     "AND status = 'SCHEDULED' AND appt_at >= ?")
            .Bind(1, patientId)
            .Bind(2, clinicId)
            .Bind(3, IsoDate(from))
            .Run();
        return store.Changes();
    });
}

// With 09:00 scheduled and `at` 10:30 on the same day, the 09:00 row is moved to 10:30. If the day
// holds several, the earliest is moved and the others stay.
void EnsureScheduledAppointment(TStore& store, qint64 patientId, qint64 clinicId, const QDateTime& at,
                                qint64 userId, const QDateTime& now) {
    InFiling(store, [&] {
        qint64 id = 0;
        {
            TStmt s =
                store.Prepare("SELECT id FROM appointments WHERE patient_id = ? AND clinic_id = ? AND "
                              "status = 'SCHEDULED' AND appt_at >= ? AND appt_at < ? ORDER BY appt_at, id "
                              "LIMIT 1");
            TStmtScope scope{s};
            s.Bind(1, patientId).Bind(2, clinicId).Bind(3, IsoDate(at.date()));
            // The window runs from the start of the day to the start of the next, so it covers
            // each time on that day.
            s.Bind(4, IsoDate(at.date().addDays(1)));
            if (s.Step())
                id = s.Int(0);
        }
        if (id > 0)
            store.Prepare("UPDATE appointments SET appt_at = ? WHERE id = ?")
                .Bind(1, IsoDateTime(at))
                .Bind(2, id)
                .Run();
        else
            AddAppointment(store, patientId, clinicId, at, QStringLiteral("SCHEDULED"), userId, now);
    });
}

void FileRecord(TStore& store, const TRecordFiling& f, qint64 userId, const QDateTime& now) {
    InFiling(store, [&] {
        // Works on a copy, because the stored record overrides some fields the caller handed in.
        TAcRecord r = f.Record;
        const auto stored = FindAcRecord(store, r.PatientId);
        if (stored) {
            if (LockedByOther(*stored, userId))
                throw EStoreRefusal(QStringLiteral("the record is in use by %1")
                                        .arg(FindUser(store, stored->LockUserId)
                                                 ? FindUser(store, stored->LockUserId)->Name
                                                 : QStringLiteral("another user")));
            // Only the filer's own lock can end here; nobody else's can be there.
            r.LockUserId = f.ReleaseLock ? 0 : stored->LockUserId;
            r.LockAt = f.ReleaseLock ? QDateTime() : stored->LockAt;
            // The enrolment time on file wins over whatever the caller passed.
            r.EnrolledAt = stored->EnrolledAt;
            if (r.Discharged && stored->Discharged)
                r.DischargedAt = stored->DischargedAt;
        }
        // A first discharge is stamped now, a repeated one keeps the time taken over above, and a
        // record that is active again loses it below.
        if (r.Discharged && !r.DischargedAt.isValid())
            r.DischargedAt = now;
        if (!r.Discharged)
            r.DischargedAt = QDateTime();
        r.FiledBy = userId;
        SaveAcRecord(store, r, now);
        // A memo given as an empty list is still passed on for filing; nullopt alone leaves the
        // stored lines as they are.
        if (f.Instructions)
            SetMemoLines(store, r.PatientId, QStringLiteral("INSTRUCTIONS"), *f.Instructions);
        if (f.Risks)
            SetMemoLines(store, r.PatientId, QStringLiteral("RISKS"), *f.Risks);
        if (f.Persons)
            SetMemoLines(store, r.PatientId, QStringLiteral("PERSONS"), *f.Persons);
        if (f.Bridging)
            SetMemoLines(store, r.PatientId, QStringLiteral("BRIDGING"), *f.Bridging);
        // The reminder, unlike the memos above, is written on each filing, so leaving out its date
        // clears it.
        SetMemoLines(store, r.PatientId, QStringLiteral("REMINDER"),
                     r.ReminderDate.isValid() ? f.ReminderLines : QStringList());
        // Dates are compared without the time: at 15:00 a draw set for 09:00 today is still
        // booked, one from yesterday is not.
        if (!r.Discharged && r.NextDraw.isValid() && r.NextDraw.date() >= now.date())
            EnsureScheduledAppointment(store, r.PatientId, r.ClinicId, r.NextDraw, userId, now);
    });
}
