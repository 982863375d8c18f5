#pragma once
// The formats and rules of completing a visit, without widgets: the flowsheet
// entry line, the completion filing ("PLOV1 COMPTEST"), the automatic comment,
// the draw timing, the visit type and encounter location, the lab order's date
// and the provider rule for lab orders. Every date and number bound for the
// server is written in the server's fixed form (internal dates YYYMMDD, "."
// decimals), whatever the workstation's locale.
#include "mClinicParameters.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

#include <array>

// ---- wire forms ----

// The server's internal date: "3240314" for 14 March 2024 (empty when invalid).
QString WireDate(const QDate& date);
// A number as the workstation shows it ("1.234,5" in Germany) in the wire form
// ("1234.5"). Empty text stays empty; ok is false when the text is no number.
// A null group reads no thousands groups (lab values: "2.976" is never 2976).
QString WireNumber(const QString& shown, const QChar decimal, const QChar group, bool* ok);
// The general form of a value, "." decimal, no trailing zeros (2.5, 10, 0.5).
QString WireGeneral(double value);

// ---- the lab values of the entry ----

// The INR shown in the header (lblINRval and lblINRdt; an invalid date when empty).
struct TEntryInr {
    QString Value;
    QDate Date;
};

// The outside lab page as it stands (edtNewInr, dtpINR, edtLoc, edtLPhone, edtLFax, edtNewHCT).
struct TOutsideLabValues {
    bool Accepted = false; // OutsideLabAccepted
    QString Inr;
    QDate Drawn;
    QString Location, Phone, Fax, Hct;
};

// The clinic's own laboratory, the location of every result not from outside.
inline const QString& LocalLabLocation() {
    static const QString kxmc = QStringLiteral("KXMC");
    return kxmc;
}

// Whether the visit's INR is the accepted outside result: the result has an INR and
// a location, and the header shows that INR with its draw date. An outside result
// that was cancelled, or that carried only a hematocrit, leaves the INR local.
bool InrIsOutsideResult(const TEntryInr& header, const TOutsideLabValues& outside);
// Piece 4 of the entry line: location|phone|fax for an outside INR, else "KXMC".
QString LabLocationPiece(const TOutsideLabValues& outside);
// Item 3's hematocrit part: HCT|date|location of an accepted outside result, else empty.
QString HematocritItem(const TOutsideLabValues& outside, const QChar decimal);

// ---- the weekly dosing ----

struct TDoseTexts {
    std::array<QString, 7> DailyMg; // edtCMSun .. edtCMSat
    QString TotalMg;                // edtTotM
    bool RecordTotal = true;        // "Record total weekly dose"
};

struct TDoseCheck {
    bool Ok = false;
    QString Problem;     // why the schedule is refused
    QStringList DailyMg; // the seven doses in the wire form
    QString WeeklyTotal; // the sum of the days in the wire form, or "---"
};

// The day doses must be numbers of at least 0 and the total shown must agree with
// their sum (within the rounding of its display); the total filed is that sum.
TDoseCheck CheckDoseSchedule(const TDoseTexts& doses, const QChar decimal, const QChar group);

// ---- draw timing ----

// 0 when the INR was drawn on the scheduled day, 1 one day off, 2 more (either way,
// and when no draw was scheduled).
int DrawTimingFromDays(const QDate& scheduled, const QDate& inrDate);

// ---- the flowsheet entry line ----

struct TEntryLineValues {
    QDate EntryDate;
    QString Inr;         // wire form, may be empty
    QString LabLocation; // "KXMC" or location|phone|fax
    float PillStrength = 0;
    QString WeeklyTotal;   // wire form or "---"
    QStringList DailyMg;   // seven wire-form doses
    QString PatientNotice; // as typed; made safe here
    QString EncounterDateTime;
    QString UserId;
    QString Indication;
    QString Goal;
    int DrawTimingCode = 0;
};

// The 13 "^"-pieces of item 1 of the completion filing.
QString BuildEntryLine(const TEntryLineValues& v);

// ---- the automatic comment ----

struct TAutoCommentValues {
    bool Discharged = false; // "d/c from clinic"
    bool TempSave = false;
    bool Complex = false;   // the preferences' "Complex"
    int DrawTimingCode = 0; // 3: missed appointment
    QString NextDrawText;   // as the patient record filed it
    bool Callback = false;  // "next day callback"
    QDate DrawDate;         // dtpNextApp
    QString UserInitials;
};

// "Next draw: ", or "Missed Appt; return: " for a missed appointment.
QString NextDrawPrefix(int drawTimingCode);
// The line(s) completion adds at the end of the comments, split at each line break.
// The callback date is written month/day/year, the server's readable form, so the
// filed comment reads the same on every workstation.
QStringList AutomaticCommentLines(const TAutoCommentValues& v);

// ---- the completion filing ----

struct TCompletionValues {
    QString PatientId;
    QString EntryLine;
    QString SaveMode;
    QString NoDrawDays;
    QString ClinicKey;
    QString HematocritItem;
    int ComplicationScore = 0;
    QDate ComplicationDate;
    QString ComplicationText;
    QStringList Comments;    // with the automatic lines
    QStringList LetterLines; // LetterTextList
};

using TFilingList = QVector<QPair<QString, QString>>; // subscript, value in order

// Item 4: score|date^text when something is to be filed, else empty.
QString ComplicationItem(int score, const QDate& date, const QString& text);
// Subscripts "0", "1", ... with the items of the filing.
TFilingList CompletionList(const TCompletionValues& v);

// ---- visit type, encounter location, lab orders ----

// The visit-type radio buttons and "Do not file data for this visit".
struct TVisitTypeChoice {
    bool PhoneS = false, PhoneC = false, OVisit = false, Soffice = false, Oclass = false, Letter = false;
    bool None = false;
};

struct TVisitCoding {
    QString VisitTypeCode;
    QString EncounterClass; // as it was unless the choice sets it
    QString EncounterLocation;
};

// The visit type code (later buttons win, "0" with nothing to file); a telephone
// visit sets the class to "T". Other fields keep their values.
TVisitCoding DeriveVisitType(const TVisitTypeChoice& choice, const TClinicParameters& params,
                             const TVisitCoding& current);
// The encounter location and class: telephone and letter visits the second
// location and "T", others the first and "A", nothing to file the third.
TVisitCoding SetEClinic(const TVisitTypeChoice& choice, const TClinicParameters& params,
                        const TVisitCoding& current);

// The draw date of a lab order, "@" and the 24-hour time when a time is shown:
// "3240314" or "3240314@08:30".
QString LabOrderDateTime(const QDate& drawDate, bool timeShown, const QTime& time);
// The clinic's order item for "INR" or "CBC" (empty for anything else).
QString OrderItemFor(const QString& orderKind, const TClinicParameters& params);

// The provider rule of lab orders from the user's keys: "0" the user may order,
// "1" a provider must be chosen.
QString OrderProviderAnswer(bool hasQwes, bool hasQwelse, bool hasProvider);
