#pragma once
// The clinic's parameters ("PLOVSET GET"), the clinic list ("PLOVSET GETCLINS")
// and the indication list ("PLOVSET INDICS"): plain records and their parsing.
#include <QString>
#include <QStringList>

struct TClinicParameters {
    QString ClinicId;
    QString IntakeNoteTitle;
    QString InterimNoteTitle;
    QString DischargeNoteTitle;
    QString VisitCodePhoneSimple;
    QString VisitCodeSubsequentOffice;
    QString VisitCodePhoneComplex;
    QString VisitCodeOrientationClass;
    QString VisitCodeInitialOffice;
    int ConsultsEnabled = 999; // 999 when the setting is not a number
    QString EncounterFilingEnabled;
    QString VisitCodeLetterSent;
    QString ClinicAddress1;
    QString ClinicAddress2;
    QString ClinicAddress3;
    QString LetterSigner;
    QString LetterSignerTitle;
    QString LetterClinicName;
    QString ClinicPhone;
    QString ClinicFax;
    QString LetterHeading;
    float DefaultPillStrength = 5;
    QString DrawTimeMode;         // "0".."4": how letters word the next draw time
    bool ApptTimeEnabled = false; // the next draw has a time of day
    QString TollFreePhone;
    // Face-to-face, telephone and letter, and no encounter data filed.
    QStringList EncounterLocations{QString(), QString(), QString()};
    QString InrOrderItem; // empty: no INR can be ordered
    QString CbcOrderItem;
    QString EncounterCreditCode;
    QString ConsultService; // only when ConsultsEnabled is 1
    QString ReportFolder;
    QString AutoPrimaryIndicationCode;
    QString AutoPrimaryIndicationText;
    bool Icd10Active = false;
    QString AutoSecondaryIndicationCode;
    QString AutoSecondaryIndicationText;

    bool EncounterFiling() const { return EncounterFilingEnabled == QLatin1String("1"); }
};

// False when the server holds no usable parameters for the clinic: line 1 is
// seventeen bare carets, or the letter heading is empty.
bool ClinicParametersSet(const QStringList& lines);

// Fills every field from the answer. False (and params untouched) when the
// parameters are not set.
bool ParseClinicParameters(const QStringList& lines, TClinicParameters& params);

// The clinic list without its status line; NotConfigured when the status line is "0".
struct TClinicList {
    bool NotConfigured = false;
    QStringList Clinics; // piece 1 id, piece 2 clinic key
};
TClinicList ParseClinicList(const QStringList& lines);

// The indication box's lines: every indication but the clinic's automatic ones,
// then "Other". Corrupt when the status line is "0" (Items is then empty).
struct TIndicationList {
    bool Corrupt = false;
    QStringList Items; // piece 1 text, piece 2 diagnosis code
};
TIndicationList ParseIndications(const QStringList& lines, const QString& autoPrimaryCode,
                                 const QString& autoSecondaryCode);

inline const QString& OtherIndication() {
    static const QString other = QStringLiteral("Other");
    return other;
}

// The indication lines with a looked-up diagnosis added: the lines but the final
// "Other" in alphabetical order with the new one among them, then "Other".
// Unchanged (and added false) when the exact line is already there.
QStringList AddIndicationSorted(const QStringList& items, const QString& line, bool* added = nullptr);
