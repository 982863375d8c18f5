#include "mAddTop.h"

#include "uPieces.h"

QString JoinLinesForServer(const QStringList& lines) {
    QString joined = lines.join(QLatin1Char('^'));
    while (joined.endsWith(QLatin1Char('^')))
        joined.chop(1);
    return TextForServer(joined, 8);
}

QString ApptTimeFromLongTime(const QString& longTimeText) {
    const QString hoursMinutes = Pieces(longTimeText, QLatin1Char(':'), 1, 2);
    const QString designator = Piece(longTimeText, QLatin1Char(' '), 2);
    return hoursMinutes + QLatin1Char(' ') + designator;
}

QString ComposeNextDrawText(const QString& shortDate, bool timeShown, const QString& longTimeText,
                            QString& apptTimeText, bool discharged) {
    QString text = shortDate;
    if (timeShown)
        apptTimeText = ApptTimeFromLongTime(longTimeText);
    // A time chosen earlier still counts when a later clinic hid the picker.
    if (!apptTimeText.isEmpty())
        text += QLatin1Char('@') + apptTimeText;
    if (discharged)
        text.clear();
    return text;
}

QString AddTopAgreementCode(const TAddTopData& d) {
    return d.SignedAgreement ? QStringLiteral("Y") : QStringLiteral("N");
}

int AddTopComplexity(const TAddTopData& d) {
    return d.Discharged ? 2 : d.ComplexityLevel;
}

namespace {
// A reminder on file is filed back whether or not it has been shown yet (state 2,
// due, until the window is first activated): otherwise it would be lost.
bool ReminderFiled(const TAddTopData& d) {
    return (d.ReminderState == 1 || d.ReminderState == 2) && !d.Reminder.isEmpty();
}
} // namespace

QString AddTopRecordLine(const TAddTopData& d) {
    const QStringList pieces = {
        d.PatientId,
        d.Goal,
        d.Indication + QLatin1Char('=') + d.IcdCode,
        d.Discharged ? QString() : d.NextDrawText,
        d.StartDate,
        d.StopDate,
        d.Duration,
        AddTopAgreementCode(d),
        d.OrientationDate,
        QString::number(AddTopComplexity(d)),
        d.MessageCode,
        d.AmMedsCode,
        d.StoredSaveMode,
        QString::number(d.FeeBasis),
        QString(),
        d.UserId,
        QString(),
        ReminderFiled(d) ? d.ReminderDate : QString(),
        QStringLiteral("0"),
        d.NextDayCallback ? QStringLiteral("1") : QStringLiteral("0"),
    };
    return pieces.join(QLatin1Char('^'));
}

TAddTopList AddTopList(const TAddTopData& d) {
    // An empty item means "unchanged" to the filing, so a memo that was changed to
    // nothing goes as one blank: a text of no lines, which clears what is on file.
    auto memo = [](int changed, const QStringList& lines) {
        if (changed != 1)
            return QString();
        const QString joined = JoinLinesForServer(lines);
        return joined.trimmed().isEmpty() ? QString(MemoCleared) : joined;
    };
    return {
        {QStringLiteral("0"), d.PatientId},
        {QStringLiteral("1"), AddTopRecordLine(d)},
        {QStringLiteral("2"), memo(d.InstructionsChanged, d.SpecialInstructions)},
        {QStringLiteral("3"), memo(d.RisksChanged, d.Risks)},
        {QStringLiteral("4"), memo(d.PeopleChanged, d.People)},
        {QStringLiteral("5"), ReminderFiled(d) ? JoinLinesForServer(d.Reminder) : QString()},
        {QStringLiteral("6"), d.Bridging ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("7"), JoinLinesForServer(d.BridgingComments)},
        {QStringLiteral("8"), Piece(d.ClinicKey, QLatin1Char(';'), 1)},
    };
}
