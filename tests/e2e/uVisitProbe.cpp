/*
 * Answers questions about the state a visit leaves behind, partly from the store at FDbPath and
 * partly by running the tolvad program on the same database. Store lookups open a TStore per call
 * and give 0, an empty value or an invalid date when nothing matches. OrdinaryPatients and
 * NotEnrolledPatients pick patients by their state, and AskOnlyServiceConnection writes to the
 * store to set up a patient's questions.
 */
#include "uVisitProbe.h"

#include "uStoreClinical.h"
#include "uStoreUsers.h"

#include <QProcess>

qint64 TVisitProbe::UserId(const QString& name) const {
    TStore store(FDbPath);
    const auto u = FindUserByNameOrId(store, name);
    return u ? u->Id : 0;
}

QString TVisitProbe::UserInitials(qint64 userId) const {
    TStore store(FDbPath);
    const auto u = FindUser(store, userId);
    return u ? u->Initials : QString();
}

qint64 TVisitProbe::SelectedPatient(qint64 userId) const {
    TStore store(FDbPath);
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // store.
    return ::SelectedPatient(store, userId);
}

QString TVisitProbe::PatientName(qint64 patientId) const {
    TStore store(FDbPath);
    const auto p = FindPatient(store, patientId);
    return p ? p->Name : QString();
}

QStringList TVisitProbe::Address(qint64 patientId) const {
    TStore store(FDbPath);
    const auto p = FindPatient(store, patientId);
    if (!p)
        return {};
    QStringList lines;
    for (const QString& s : {p->Street1, p->Street2, p->Street3})
        if (!s.isEmpty())
            lines << s;
    // The city line is added whether or not there were street lines.
    lines << p->City + QStringLiteral(", ") + p->State + QLatin1Char(' ') + p->Zip;
    return lines;
}

TProbedRecord TVisitProbe::Record(qint64 patientId) const {
    TStore store(FDbPath);
    TProbedRecord out;
    const auto r = FindAcRecord(store, patientId);
    // The default record goes back with Exists false, so callers must check Exists before trusting
    // the other fields.
    if (!r)
        return out;
    out.Exists = true;
    out.LockUserId = r->LockUserId;
    out.NextDraw = r->NextDraw;
    out.Discharged = r->Discharged;
    out.Complexity = r->Complexity;
    out.SaveMode = r->SaveMode;
    return out;
}

QList<qint64> TVisitProbe::OrdinaryPatients(const QString& clinicName, const QDate& today) const {
    TStore store(FDbPath);
    // Gathered for all users first, so a patient selected by anyone is left out below.
    QList<qint64> selected;
    for (const TUserRow& u : ListUsers(store))
        selected << ::SelectedPatient(store, u.Id);
    QList<qint64> out;
    TStmt s = store.Prepare(
        "SELECT r.patient_id FROM ac_records r JOIN clinics c ON c.id = r.clinic_id "
        "JOIN patients p ON p.id = r.patient_id WHERE c.name = ? AND p.bad_address = 0 "
        "AND p.temp_start IS NULL "
        "AND r.discharged = 0 AND r.save_mode = 'SAVE' AND r.reminder_date IS NULL "
        "AND IFNULL(r.no_draw_days, '') = '' AND IFNULL(r.lock_user_id, 0) = 0 AND r.complexity < 2 "
        "AND EXISTS (SELECT 1 FROM appointments a WHERE a.patient_id = r.patient_id "
        "AND a.status = 'SCHEDULED' AND a.appt_at >= ?) ORDER BY r.patient_id");
    // The bound is the start of the next day: with today at 14 March, a draw later on the 14th
    // does not count but one on the 15th does.
    s.Bind(1, clinicName).Bind(2, IsoDate(today.addDays(1)));
    while (s.Step())
        if (!selected.contains(s.Int(0)))
            out << s.Int(0);
    return out;
}

QList<qint64> TVisitProbe::NotEnrolledPatients() const {
    TStore store(FDbPath);
    QList<qint64> out;
    for (const TPatientRow& p : ListPatients(store))
        if (!IsEnrolled(store, p.Id))
            out << p.Id;
    return out;
}

void TVisitProbe::AskOnlyServiceConnection(qint64 patientId) const {
    TStore store(FDbPath);
    // qstrcmp gives 0 on a match, so SC alone is allowed; the other conditions are written as not
    // allowed, replacing earlier settings.
    for (const char* c : kScConditions)
        SetScCondition(store, patientId, QString::fromLatin1(c), qstrcmp(c, "SC") == 0, false);
}

QDateTime TVisitProbe::ScheduledDraw(qint64 patientId) const {
    TStore store(FDbPath);
    TStmt s = store.Prepare("SELECT appt_at FROM appointments WHERE patient_id = ? AND status = 'SCHEDULED' "
                            "ORDER BY appt_at LIMIT 1");
    s.Bind(1, patientId);
    return s.Step() ? QDateTime::fromString(s.Text(0), Qt::ISODate) : QDateTime();
}

QStringList TVisitProbe::Listing(const QString& command, qint64 patientId, const QStringList& extra,
                                 QString* error) const {
    const QString bin = qEnvironmentVariable("TOLVAD_BIN");
    QProcess p;
    p.start(bin, QStringList{command, FDbPath, QString::number(patientId)} + extra);
    // waitForFinished is also false when the program could not start or ran longer than 30
    // seconds.
    if (bin.isEmpty() || !p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        if (error)
            *error =
                QStringLiteral("tolvad %1 (TOLVAD_BIN \"%2\") failed: %3 %4")
                    .arg(command, bin, p.errorString(), QString::fromLocal8Bit(p.readAllStandardError()));
        return {};
    }
    // Skipping empty parts drops the piece after the final newline, and blank lines with it.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
