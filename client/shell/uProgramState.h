#pragma once
// The patient, user, clinic and visit state of one run. One instance, owned by
// the main window and handed to every area; nothing else keeps such state.
#include "mClinicParameters.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

// The service-connection answers of the run (TQEVData) live with the encounter data.
#include "mVisitRelated.h"

// Comment or complication lines per flowsheet entry.
using TCommArr = QVector<QStringList>;
// Entering user per flowsheet entry.
using TDUZArr = QStringList;

// tSeriesValues, one INR chart point as received, lives with the chart's data.
#include "mInrSeries.h"

struct TProgramState {
    QString PatientId;
    QString PatientName;
    QString PatientSex;
    QString VisitDate;         // server's today, mm/dd/yy
    QString EncounterDateTime; // server's internal date-time form
    QString HomeClinic;
    QString ClinicKey;
    bool ClinicChanged = false;
    TClinicParameters ClinicParameters;
    QString UserId;
    QString UserName;
    QString UserInitials;
    int TimeoutSeconds = 300;
    int NewPatient = 0;
    QString SaveMode;
    QString StoredSaveMode;
    int ComplexityLevel = 0;
    int MessagePermission = 0;
    int TakesAmMeds = 0;
    QString SignedAgreement;
    int FeeBasis = 0;
    QString AmMedsCode;
    QString MessageCode;
    QString AgreementCode;
    int InstructionsChanged = 0;
    int RisksChanged = 0;
    int PeopleChanged = 0;
    QString MessagePeopleText;
    QString NoDrawDays;
    double NextDrawDate = 0; // 0 when none is on file
    int ReminderState = 0;   // 0 none, 1 on file, 2 due
    QString ReminderMessage;
    QStringList BridgingComments;
    QStringList FlowsheetLines;
    TCommArr EntryComments;
    TCommArr EntryComplications;
    TDUZArr EntryUsers;
    QString LatestEntryNumber = QStringLiteral("0");
    int LatestEntryIndex = 0;
    int DrawTimingCode = 0;
    float PillStrength = 0;
    float EntryPillStrength = 0;
    QString LastDailyMg;
    std::array<float, 7> DailyTablets{}; // Sunday first
    std::array<float, 7> DailyMg{};
    float WeeklyTablets = 0;
    float WeeklyMg = 0;
    QString Salutation;
    QString LetterName;
    double OutsideInrDate = 0;
    int LastInrSource = 0;
    bool HgbInsteadOfHct = false;
    int NewEntryAccepted = 0;
    int HistoricalEntry = 0;
    QString ClearedInrValue;
    QString ClearedInrDate;
    bool OutsideLabAccepted = false;
    QString PriorInrValue;
    double PriorInrDate = 0;
    int ComplicationScore = 0;
    QString VisitTypeCode;
    QString EncounterClass;
    QString EncounterLocation;
    QString FiledIndication;
    QString NextDrawText;
    QString ApptTimeText;
    int CosignMode = 0;
    QString ChosenCosignerId;
    QString ProgressNoteId;
    QStringList LetterTextList;
    QString CurrentNoteTitle;
    QString GeneratedNoteText;
    TQEVData SCAnswers;
};
