/*
 * Turns preference inputs into the texts that are filed or shown: a memo into lines, two typed
 * bounds into one goal range, check boxes into day digits, and a list of persons into one
 * sentence. The functions share no state, but the digits built by NoDrawDaysFromBoxes are the ones
 * NoDrawDaysLabel looks for.
 */
#include "mClinicPrefs.h"

#include "uHelpers.h"
#include "uWireFormats.h"

QStringList MemoLines(const QString& text) {
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // split leaves an empty piece after a final break: "a\nb\n" gives "a", "b" and "", and that
    // last piece is dropped.
    if (t.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

QString GoalRangeText(QString& minText, QString& maxText) {
    // Typed in the workstation's form; the goal is kept and filed in the server's.
    minText = wire::FromTyped(minText);
    maxText = wire::FromTyped(maxText);
    // The comparison is numeric, because as text "10" would sort before "9".
    if (StrToFloatDefault(minText, 0) > StrToFloatDefault(maxText, 0))
        std::swap(minText, maxText);
    return minText + QLatin1Char('-') + maxText;
}

QString NoDrawDaysFromBoxes(const std::array<bool, 5>& checked) {
    QString days;
    for (int i = 0; i < 5; ++i)
        if (checked[size_t(i)])
            days += QChar(QLatin1Char('1').unicode() + i);
    return days;
}

QString NoDrawDaysLabel(const QString& noDrawDays) {
    QString label;
    if (noDrawDays.contains(QLatin1Char('1')))
        label = QStringLiteral("Mon");
    // These names carry their own leading space, so "135" gives "Mon Wed Fri".
    static const char* const later[] = {" Tues", " Wed", " Thurs", " Fri"};
    for (int i = 0; i < 4; ++i)
        if (noDrawDays.contains(QChar(QLatin1Char('2').unicode() + i)))
            label += QLatin1String(later[i]);
    return label;
}

QString MessagePeopleSentence(const QStringList& lines) {
    QString sentence;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        QString entry = line;
        entry.replace(QLatin1String("&"), QLatin1String("&&"));
        if (i < lines.size() - 1) {
            if (!line.endsWith(QLatin1Char(',')))
                entry += QLatin1Char(',');
            entry += QLatin1Char(' ');
        } else {
            // Tested on the raw line, because entry already has its ampersands doubled.
            if (lines.size() > 1 && !line.startsWith(QLatin1Char('&')))
                entry = QStringLiteral(" && ") + entry;
            if (!line.endsWith(QLatin1Char('.')))
                entry += QLatin1Char('.');
        }
        sentence += entry;
    }
    return sentence;
}
