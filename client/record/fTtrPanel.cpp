/*
 * Shows what share of days a patient's INR lay in the goal range, for the last twelve months and
 * for the whole record, in a group box of five labels. Load asks for the figures and ends in one
 * of two ways: ShowFigures fills the labels, or ShowUnavailable blanks the figures and puts the
 * reason where the rule normally stands. The constructor creates the labels before it calls Clear,
 * so the other methods can rely on them.
 */
#include "fTtrPanel.h"

#include "uExceptions.h"
#include "uFormats.h"

#include <QGridLayout>
#include <QLabel>

namespace {
QLabel* NewLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// With 300 days and two intervals left out this gives "of 300 days (last 12 months); 2 long
// intervals left out"; with none left out the text ends at the bracket. Only the day count gets
// the locale's digit grouping.
QString DaysText(const TTtrFigure& f, const QString& period) {
    const QLocale& locale = TWorkstationFormats::Instance().Locale();
    QString text = QStringLiteral("of %1 days (%2)").arg(locale.toString(f.DaysCounted), period);
    if (f.IntervalsLeftOut > 0)
        text += QStringLiteral("; %1 long %2 left out")
                    .arg(f.IntervalsLeftOut)
                    .arg(f.IntervalsLeftOut == 1 ? QStringLiteral("interval") : QStringLiteral("intervals"));
    return text;
}
} // namespace

// An empty value means there is no percentage at all and must stay distinct from a real "0.0%".
// Rounding is to one decimal, so 62.46 reads "62.5%" where the locale uses a point.
QString TtrPercentText(const std::optional<double>& percent) {
    if (!percent)
        return QStringLiteral("None");
    return TWorkstationFormats::Instance().Locale().toString(*percent, 'f', 1) + QLatin1Char('%');
}

QString TtrRuleText(int gapDays) {
    return QStringLiteral(
               "Rosendaal method: the INR is interpolated linearly between results and compared with "
               "the goal in force each day. Intervals of more than %1 days between two results, "
               "unfinished and deleted entries and entries without an INR are left out.")
        .arg(gapDays);
}

TTtrPanel::TTtrPanel(QWidget* parent) : QGroupBox(QStringLiteral("Time in Therapeutic Range:"), parent) {
    setObjectName(QStringLiteral("gbxTTR"));
    setToolTip(QStringLiteral("Share of days with the INR in the goal range, from tolvad's flowsheet"));
    auto* grid = new QGridLayout(this);
    lblTtrYear = NewLabel(this, "lblTtrYear");
    lblTtrYearDays = NewLabel(this, "lblTtrYearDays");
    lblTtrWhole = NewLabel(this, "lblTtrWhole");
    lblTtrWholeDays = NewLabel(this, "lblTtrWholeDays");
    lblTtrRule = NewLabel(this, "lblTtrRule");
    lblTtrRule->setWordWrap(true);
    for (QLabel* l : {lblTtrYear, lblTtrYearDays, lblTtrWhole, lblTtrWholeDays, lblTtrRule})
        l->setFocusPolicy(Qt::TabFocus); // read-only texts a screen-reader user can reach
    grid->addWidget(lblTtrYear, 0, 0);
    grid->addWidget(lblTtrYearDays, 0, 1);
    grid->addWidget(lblTtrWhole, 1, 0);
    grid->addWidget(lblTtrWholeDays, 1, 1);
    grid->addWidget(lblTtrRule, 2, 0, 1, 2);
    // The days column takes the spare width, which keeps each percentage close to its day count.
    grid->setColumnStretch(1, 1);
    Clear();
}

void TTtrPanel::Load(const QString& patientId) {
    try {
        const TPatientTtr t = PatientTtr(patientId);
        // A reply can arrive without an error and still hold no usable figures, so this is checked
        // before anything is shown.
        if (!t.Valid) {
            ShowUnavailable(QStringLiteral("The server gave no time in range."));
            return;
        }
        // Only broker errors are turned into panel text; another kind of exception passes on to
        // the caller.
        ShowFigures(t);
    } catch (const EBrokerError& e) {
        ShowUnavailable(e.Message());
    }
}

void TTtrPanel::ShowFigures(const TPatientTtr& t) {
    lblTtrYear->setText(TtrPercentText(t.Year.Percent));
    lblTtrYearDays->setText(DaysText(t.Year, QStringLiteral("last 12 months")));
    lblTtrWhole->setText(TtrPercentText(t.Whole.Percent));
    lblTtrWholeDays->setText(DaysText(t.Whole, QStringLiteral("whole record")));
    lblTtrRule->setText(TtrRuleText(t.GapDays));
    // Built from the label texts, so it must follow the setText calls above. It joins period,
    // percentage and days into one phrase for a screen reader.
    lblTtrYear->setAccessibleName(QStringLiteral("Time in range, last 12 months: ") + lblTtrYear->text() +
                                  QLatin1Char(' ') + lblTtrYearDays->text());
    lblTtrWhole->setAccessibleName(QStringLiteral("Time in range, whole record: ") + lblTtrWhole->text() +
                                   QLatin1Char(' ') + lblTtrWholeDays->text());
}

void TTtrPanel::ShowUnavailable(const QString& why) {
    // Clear also empties the rule label, so it has to run before the reason is written. It takes
    // away figures of an earlier load that would otherwise stand beside the reason.
    Clear();
    lblTtrRule->setText(QStringLiteral("Time in range is not available: ") + why);
}

void TTtrPanel::Clear() {
    for (QLabel* l : {lblTtrYear, lblTtrWhole})
        l->setText(QStringLiteral("None"));
    lblTtrYearDays->setText(QStringLiteral("(last 12 months)"));
    lblTtrWholeDays->setText(QStringLiteral("(whole record)"));
    lblTtrRule->clear();
}
