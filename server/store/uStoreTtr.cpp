/*
 * Reads and sets a clinic's gap limit and gathers the data for its time-in-range figures.
 * TtrPatients makes two queries, first the patients and then their finished entries, and joins
 * them in memory through a hash from patient id to list position.
 */
#include "uStoreTtr.h"

#include "uRecordDates.h"
#include "uTtr.h"

#include <QHash>

int TtrGapDays(TStore& store, qint64 clinicId) {
    TStmt s = store.Prepare("SELECT ttr_gap_days FROM clinics WHERE id = ?");
    TStmtScope scope{s};
    s.Bind(1, clinicId);
    // A known clinic whose gap was never set holds NULL and gets the default as well.
    if (!s.Step() || s.IsNull(0))
        return ttr::DefaultMaxGapDays;
    return int(s.Int(0));
}

void SetTtrGapDays(TStore& store, qint64 clinicId, int days) {
    if (days < 1 || days > 3650)
        throw EStoreRefusal(QStringLiteral("the gap must be from 1 to 3650 days"));
    store.InTransaction([&] {
        // An update for an unknown clinic would change no row and go unnoticed, so the clinic is
        // looked up first.
        if (!FindClinic(store, clinicId))
            throw EStoreRefusal(QStringLiteral("the clinic is not known"));
        store.Prepare("UPDATE clinics SET ttr_gap_days = ? WHERE id = ?")
            .Bind(1, days)
            .Bind(2, clinicId)
            .Run();
    });
}

QList<TTtrPatient> TtrPatients(TStore& store, qint64 clinicId) {
    QList<TTtrPatient> out;
    QHash<qint64, int> index;
    {
        TStmt s = store.Prepare("SELECT p.id, p.name, p.ssn, a.inr_goal FROM ac_records a "
                                "JOIN patients p ON p.id = a.patient_id "
                                "WHERE a.clinic_id = ? AND a.discharged = 0 ORDER BY p.name, p.id");
        s.Bind(1, clinicId);
        while (s.Step()) {
            // Remembers where the patient stands in `out`, so the entries can be added there
            // without a search or a query per patient.
            index.insert(s.Int(0), int(out.size()));
            out << TTtrPatient{s.Int(0), s.Text(1), s.Text(2), s.Text(3), {}};
        }
    }
    TStmt s = store.Prepare("SELECT e.patient_id, e.entry_number, e.entry_date, e.inr_value, e.inr_goal "
                            "FROM flowsheet_entries e JOIN ac_records a ON a.patient_id = e.patient_id "
                            "WHERE a.clinic_id = ? AND a.discharged = 0 AND e.deleted = 0 "
                            "AND e.save_mode = 'SAVE' ORDER BY e.patient_id, e.entry_date, e.entry_number");
    s.Bind(1, clinicId);
    while (s.Step()) {
        // The entries query does not join the patients table, so it can return an id the first
        // query left out.
        const auto it = index.constFind(s.Int(0));
        if (it == index.constEnd())
            continue;
        TFlowsheetEntry e;
        e.PatientId = s.Int(0);
        e.EntryNumber = int(s.Int(1));
        // The first ten characters are the date, whether or not a time follows.
        e.EntryDate = recdate::FromIso(s.Text(2).left(10));
        e.InrValue = s.Text(3);
        e.InrGoal = s.Text(4);
        out[*it].Entries << e;
    }
    return out;
}
