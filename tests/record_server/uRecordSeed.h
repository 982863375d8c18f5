#pragma once
// The database the record routine tests run against. Kept apart from the test
// file: the store's record row and the client's record line share a name, so
// one file cannot see both.
#include <QDateTime>
#include <QString>

struct TRecordSeed {
    qint64 Anna = 0, Ben = 0; // two clinicians (codes ANNA123;VERIFY123 and BEN123;VERIFY456)
    qint64 Enrolled = 0;      // full record, flowsheet, labs, temporary address
    qint64 Plain = 0;         // enrolled with an empty record and nothing on file
    qint64 NotEnrolled = 0;
    QString ClinicKey;
};

// The fixed "now" of the seeded history.
QDateTime RecordSeedNow();
TRecordSeed SeedRecordDatabase(const QString& path);
// Blanks (or restores) every clinic's letter heading, so that no clinic has its parameters set.
void SetClinicParametersSet(const QString& path, bool set);
