#pragma once
// The anticoagulation record of "PLOV1 ACDATA" and the small texts derived from
// it at load time. The record line is parsed into TAcRecord and built back from
// it, so the record filing sends the very layout that was read.
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

// Line 4 of the record, one field per caret piece (kept as text, as received).
// In its own namespace: the server's store has a record row of the same name,
// and programs that link both (the tests, the end-to-end run) must not mix
// their constructors and destructors.
namespace acrecord {
struct TAcRecord {
    QString PatientIen;         // 1 (not read)
    QString InrGoal;            // 2 "2.0-3.0"
    QString Indication;         // 3 text "=" diagnosis code
    QString NextDrawDate;       // 4 external date and time
    QString StartDate;          // 5
    QString StopDate;           // 6 date, "Indefinite" or "Inactive"
    QString Duration;           // 7 days
    QString SignedAgreement;    // 8 "Y" / "N"
    QString OrientationDate;    // 9
    QString Complexity;         // 10 0 standard, 1 complex, 2 inactive
    QString MessagePermission;  // 11 2 = permitted
    QString AmMeds;             // 12 1 = takes medicine in the morning
    QString SaveMode;           // 13 "TEMPSAVE" when the last entry was saved temporarily
    QString FeeBasis;           // 14 0 no, 1 primary, 2 secondary
    QString FeeBasisExpiration; // 15
    QString FiledBy;            // 16 (not read)
    QString LabOrderExpiration; // 17
    QString ReminderDate;       // 18
    QString LockState;          // 19 flag "|" holder
    QString CallbackFlag;       // 20 (not read)
    QString NoDrawDays;         // 21 digits 1..5
    QStringList Extra;          // pieces after 21, kept for the round trip

    bool operator==(const TAcRecord& o) const;
    bool operator!=(const TAcRecord& o) const { return !(*this == o); }
};
} // namespace acrecord
using acrecord::TAcRecord;

TAcRecord ParseAcRecord(const QString& line);
// The line back: pieces 1..21 (and any extra), trailing empty pieces dropped.
QString BuildAcRecord(const TAcRecord& record);

// Pieces 10, 11, 12 and 14 are integers; empty or not a number reads as 0.
int AcRecordInteger(const QString& piece);
// Piece 6 "Indefinite" / "Inactive".
bool StopIsIndefinite(const TAcRecord& r);
bool StopIsInactive(const TAcRecord& r);
// Piece 2 of "text=code" / piece after "=".
QString IndicationText(const TAcRecord& r);
QString IndicationCode(const TAcRecord& r);
// Piece 19: true when the record is held by someone; holder gets the name.
bool AcRecordLocked(const TAcRecord& r, QString* holder = nullptr);

// The whole reply of "PLOV1 ACDATA".
struct TAcData {
    QStringList Instructions; // line 1
    QStringList Risks;        // line 2
    QStringList People;       // line 3
    QString RecordLine;       // line 4
    TAcRecord Record;
    QStringList Reminder; // line 5
    bool BridgingEligible = false;
    QStringList BridgingComments; // line 6
};

// Pieces 2, 3, ... of a line up to the first empty piece.
QStringList TextPieces(const QString& line);
// Missing lines read as empty.
TAcData ParseAcData(const QStringList& lines);

// No-draw digits: which of Monday..Friday are restricted, and the label text
// "Mon Wed Fri" in weekday order whatever the order of the digits (a text
// without Monday starts with a space: " Tues").
std::array<bool, 5> NoDrawDaysChecked(const QString& digits);
QString NoDrawDaysText(const QString& digits);

// "PLOV3 PTADR" first line, the street gaps closed.
struct TPatientAddress {
    QString Sadr1, Sadr2, Sadr3, CSZ;
    bool BadAddress = false;
    bool Temporary = false;
};
TPatientAddress ParsePatientAddress(const QString& line);

// "Mr. " / "Ms. " from the sex, otherwise Current unchanged.
QString SalutationFor(const QString& sex, const QString& current);
// Salutation + first name(s) + " " + last name, from "LAST,FIRST".
QString LetterNameFor(const QString& salutation, const QString& patientName);

// 2 when Second is a later day than First, 1 when earlier or the same day.
int CompareInrDays(const QDate& first, const QDate& second);
