/*
 * Converts the caret-separated reply lines of the anticoagulation record into structs and back,
 * and derives short texts and flags from them. Parsing, building and comparing a record go through
 * one table in Field that ties piece numbers to members, so the layout is set in one place.
 * ParseAcData splits the whole reply and hands its fourth line to ParseAcRecord. The functions
 * keep no state between calls.
 */
#include "mAcRecord.h"

#include "uPieces.h"

namespace {
constexpr int kRecordPieces = 21;

// Piece numbers count from 1 and must lie in 1 to kRecordPieces, as nothing checks the index. The
// order of the table is the wire order: moving an entry changes both what is read and what is
// sent. A new piece needs the constant and the table changed together.
QString* Field(TAcRecord& r, int piece) {
    QString* fields[kRecordPieces] = {
        &r.PatientIen,         &r.InrGoal,      &r.Indication,         &r.NextDrawDate,
        &r.StartDate,          &r.StopDate,     &r.Duration,           &r.SignedAgreement,
        &r.OrientationDate,    &r.Complexity,   &r.MessagePermission,  &r.AmMeds,
        &r.SaveMode,           &r.FeeBasis,     &r.FeeBasisExpiration, &r.FiledBy,
        &r.LabOrderExpiration, &r.ReminderDate, &r.LockState,          &r.CallbackFlag,
        &r.NoDrawDays};
    return fields[piece - 1];
}

// The cast only lets the const version share the table; the result is const again, so the record
// is not written to.
const QString& Field(const TAcRecord& r, int piece) {
    return *Field(const_cast<TAcRecord&>(r), piece);
}
} // namespace

// Extra counts too, so two records that differ only in pieces after 21 are unequal.
bool TAcRecord::operator==(const TAcRecord& o) const {
    for (int p = 1; p <= kRecordPieces; ++p)
        if (Field(*this, p) != Field(o, p))
            return false;
    return Extra == o.Extra;
}

TAcRecord ParseAcRecord(const QString& line) {
    TAcRecord r;
    const QStringList parts = line.split(QLatin1Char('^'));
    // A line with fewer pieces leaves the remaining fields empty.
    for (int p = 1; p <= kRecordPieces && p <= parts.size(); ++p)
        *Field(r, p) = parts.at(p - 1);
    for (int p = kRecordPieces + 1; p <= parts.size(); ++p)
        r.Extra.append(parts.at(p - 1));
    // Without this, a line that merely ends in more carets would compare unequal to the same
    // record without them.
    while (!r.Extra.isEmpty() && r.Extra.last().isEmpty())
        r.Extra.removeLast();
    return r;
}

QString BuildAcRecord(const TAcRecord& record) {
    QStringList parts;
    for (int p = 1; p <= kRecordPieces; ++p)
        parts.append(Field(record, p));
    parts.append(record.Extra);
    // Only the tail is trimmed. Empty pieces in the middle stay, because a field is known by its
    // position: a record with just pieces 1 and 3 filled becomes "a^^c".
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts.join(QLatin1Char('^'));
}

// Blanks around the number are accepted, so " 2 " gives 2, while "1.5" gives 0. A caller cannot
// tell a missing piece from a real 0.
int AcRecordInteger(const QString& piece) {
    bool ok = false;
    const int v = piece.trimmed().toInt(&ok);
    return ok ? v : 0;
}

bool StopIsIndefinite(const TAcRecord& r) {
    return r.StopDate == QLatin1String("Indefinite");
}
bool StopIsInactive(const TAcRecord& r) {
    return r.StopDate == QLatin1String("Inactive");
}

QString IndicationText(const TAcRecord& r) {
    return Piece(r.Indication, QLatin1Char('='), 1);
}
QString IndicationCode(const TAcRecord& r) {
    return Piece(r.Indication, QLatin1Char('='), 2);
}

// "1|NAME" gives true and the holder NAME. The holder is filled in whatever the flag says, so the
// return value must decide.
bool AcRecordLocked(const TAcRecord& r, QString* holder) {
    const bool locked = Piece(r.LockState, QLatin1Char('|'), 1) == QLatin1String("1");
    if (holder)
        *holder = Piece(r.LockState, QLatin1Char('|'), 2);
    return locked;
}

QStringList TextPieces(const QString& line) {
    QStringList out;
    const QStringList parts = line.split(QLatin1Char('^'));
    // Starts at index 1 to skip piece 1 and stops at the first gap: "1^a^b^^c" gives a and b, and
    // c is not reached.
    for (int i = 1; i < parts.size() && !parts.at(i).isEmpty(); ++i)
        out.append(parts.at(i));
    return out;
}

TAcData ParseAcData(const QStringList& lines) {
    auto line = [&lines](int n) { return n <= lines.size() ? lines.at(n - 1) : QString(); };
    TAcData d;
    d.Instructions = TextPieces(line(1));
    d.Risks = TextPieces(line(2));
    d.People = TextPieces(line(3));
    d.RecordLine = line(4);
    d.Record = ParseAcRecord(d.RecordLine);
    d.Reminder = TextPieces(line(5));
    d.BridgingEligible = Piece(line(6), 1) == QLatin1String("1");
    d.BridgingComments = TextPieces(line(6));
    return d;
}

std::array<bool, 5> NoDrawDaysChecked(const QString& digits) {
    std::array<bool, 5> days{};
    // Digit 1 is Monday at index 0 and digit 5 is Friday at index 4, so "531" marks indexes 0, 2
    // and 4. Other characters are ignored.
    for (int d = 0; d < 5; ++d)
        days[d] = digits.contains(QChar(u'1' + d));
    return days;
}

QString NoDrawDaysText(const QString& digits) {
    static const char* const names[5] = {"Mon", " Tues", " Wed", " Thur", " Fri"};
    const auto days = NoDrawDaysChecked(digits);
    QString text;
    for (int d = 0; d < 5; ++d)
        if (days[d])
            text += QLatin1String(names[d]);
    return text;
}

TPatientAddress ParsePatientAddress(const QString& line) {
    TPatientAddress a;
    const QString space(QLatin1Char(' '));
    // The added blank means an empty street line is held as one space, which is what the
    // comparisons below test for.
    a.Sadr1 = Piece(line, 1) + space;
    a.Sadr2 = Piece(line, 2) + space;
    a.Sadr3 = Piece(line, 3) + space;
    const QString city = Piece(line, 4), state = Piece(line, 5), zip = Piece(line, 6);
    if (!(city.isEmpty() && state.isEmpty() && zip.isEmpty()))
        a.CSZ = city + QStringLiteral(",  ") + state + QStringLiteral("  ") + zip + space;
    // The two steps must run in this order. With only street 1 and a city, the blank street 3
    // moves up first, then the city line takes the second place and CSZ ends empty. With streets 1
    // and 3, street 3 moves up and the city line stays in CSZ.
    if (a.Sadr2 == space) {
        a.Sadr2 = a.Sadr3;
        a.Sadr3.clear();
    }
    if (a.Sadr2 == space) {
        a.Sadr2 = a.CSZ;
        a.CSZ.clear();
    }
    a.BadAddress = Piece(line, 7) == QLatin1String("1");
    a.Temporary = Piece(line, 8) == QLatin1String(".121");
    return a;
}

QString SalutationFor(const QString& sex, const QString& current) {
    if (sex == QLatin1String("M"))
        return QStringLiteral("Mr. ");
    if (sex == QLatin1String("F"))
        return QStringLiteral("Ms. ");
    return current;
}

QString LetterNameFor(const QString& salutation, const QString& patientName) {
    return salutation + Piece(patientName, QLatin1Char(','), 2) + QLatin1Char(' ') +
           Piece(patientName, QLatin1Char(','), 1);
}

// The larger unit decides first: from 2023-12-31 to 2024-01-02 gives 2 although month and day are
// smaller. A null QDate has year 0, so a null second date gives 1.
int CompareInrDays(const QDate& first, const QDate& second) {
    if (second.year() != first.year())
        return second.year() > first.year() ? 2 : 1;
    if (second.month() != first.month())
        return second.month() > first.month() ? 2 : 1;
    return second.day() > first.day() ? 2 : 1;
}
