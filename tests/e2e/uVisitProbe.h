#pragma once
// What a visit left on tolvad, read from its store and from tolvad's own patient
// listings (the admin command line a clinic uses to check a filing). Kept apart
// from the client's headers, whose record type shares a name with the store's.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TProbedRecord {
    bool Exists = false;
    qint64 LockUserId = 0;
    QDateTime NextDraw;
    bool Discharged = false;
    int Complexity = 0;
    QString SaveMode;
};

class TVisitProbe {
public:
    explicit TVisitProbe(const QString& dbPath) : FDbPath(dbPath) {}

    qint64 UserId(const QString& name) const;
    QString UserInitials(qint64 userId) const;
    qint64 SelectedPatient(qint64 userId) const;
    QString PatientName(qint64 patientId) const;
    // The street lines and "CITY, ST ZIP" of the patient's permanent address.
    QStringList Address(qint64 patientId) const;
    TProbedRecord Record(qint64 patientId) const;
    // Patients followed by the named clinic who are ready for an ordinary visit: not
    // discharged, no visit in progress, no reminder, no no-draw days, not locked, an
    // address without flags, a draw booked after today; nobody's selected patient. By id.
    QList<qint64> OrdinaryPatients(const QString& clinicName, const QDate& today) const;
    // Patients known to the hospital but not in the anticoagulation file.
    QList<qint64> NotEnrolledPatients() const;
    // Only the service-connection question applies to the patient's visits.
    void AskOnlyServiceConnection(qint64 patientId) const;
    // The date and time of the patient's draw still booked, or of the earliest.
    QDateTime ScheduledDraw(qint64 patientId) const;

    // tolvad's listing ("list-orders", "list-entries", "list-notes", "list-appointments"),
    // one line per output line; error says why when the program could not run.
    QStringList Listing(const QString& command, qint64 patientId, const QStringList& extra = {},
                        QString* error = nullptr) const;

private:
    QString FDbPath;
};
