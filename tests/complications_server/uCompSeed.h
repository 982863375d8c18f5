#pragma once
// The database the complication filing tests run against. Kept apart from the
// test file, which reads the flowsheet with the client's own parser.
#include <QDateTime>
#include <QString>

struct TCompSeed {
    qint64 Anna = 0, Ben = 0; // codes ANNA123;VERIFY123 and BEN123;VERIFY456
    qint64 Enrolled = 0;      // two flowsheet entries, record lock free
    qint64 Held = 0;          // enrolled, one entry, record locked by Ben
    qint64 NotEnrolled = 0;
};

QDateTime CompSeedNow();
TCompSeed SeedCompDatabase(const QString& path);
