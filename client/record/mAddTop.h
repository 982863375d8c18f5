#pragma once
// The patient record filing ("PLOV1 ADDTOP"): the 20-piece record line, the list
// of subscripts "0".."8" that carries it with the memo texts, and the next draw
// text the line holds.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// A memo's lines as one server line: joined by "^", trailing "^" removed, made safe.
QString JoinLinesForServer(const QStringList& lines);
// The filing's item for a memo that was emptied (an empty item leaves the memo as it is).
inline constexpr char MemoCleared[] = " ";

// "8:30 AM" from the locale's long time text of the chosen time ("8:30:00 AM").
QString ApptTimeFromLongTime(const QString& longTimeText);

// The next draw as filed: the short date, "@" + the time when one was chosen,
// empty for a patient being discharged. When the time picker is shown,
// apptTimeText is first taken from its long time text.
QString ComposeNextDrawText(const QString& shortDate, bool timeShown, const QString& longTimeText,
                            QString& apptTimeText, bool discharged);

// Everything the filing reads from the screen and the program-wide state.
struct TAddTopData {
    QString PatientId;
    QString Goal;       // goal box text
    QString Indication; // indication box text
    QString IcdCode;    // edtICD9
    QString NextDrawText;
    QString StartDate, StopDate, Duration, OrientationDate;
    bool SignedAgreement = false;
    int ComplexityLevel = 0;
    bool Discharged = false;
    QString MessageCode;
    QString AmMedsCode;
    QString StoredSaveMode;
    int FeeBasis = 0;
    QString UserId;
    QString ReminderDate; // short date of the reminder picker
    int ReminderState = 0;
    bool NextDayCallback = false;

    QStringList SpecialInstructions, Risks, People, Reminder, BridgingComments;
    int InstructionsChanged = 0, RisksChanged = 0, PeopleChanged = 0;
    bool Bridging = false;
    QString ClinicKey;
};

// The agreement code and complexity the filing sends (a discharge is complexity 2).
QString AddTopAgreementCode(const TAddTopData& d);
int AddTopComplexity(const TAddTopData& d);

// The patient record line, 20 pieces.
QString AddTopRecordLine(const TAddTopData& d);

// Subscript and value, "0" to "8" in order.
using TAddTopList = QVector<QPair<QString, QString>>;
TAddTopList AddTopList(const TAddTopData& d);
