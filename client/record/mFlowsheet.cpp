/*
 * Cuts a flowsheet reply into entries in one pass, steered by the two counts at the head of each
 * entry line. ParseFlowsheet keeps p on the current reply line and e on the current entry, reads
 * fields through the FlowEntry functions, and gathers the latest entry and the recent INR values
 * on the way.
 */
#include "mFlowsheet.h"

#include "mRecordDates.h"
#include "uPieces.h"

#include <cmath>

namespace {
// The fallback lets a caller tell a missing number from a real one, or treat it as zero.
int IntOr(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

bool WithinSixYears(const QString& dateText, const QDateTime& now) {
    const QDateTime d = ExternalDateTime(dateText);
    if (!d.isValid())
        return false;
    // The limit falls at 2191.5 days: 2191 / 365.25 truncates to 5 and is recent, 2192 / 365.25
    // truncates to 6 and is not.
    const double days = DateSerial(now) - DateSerial(d);
    // Whole years, truncated toward zero, so a future date counts as recent.
    return std::trunc(days / 365.25) < 6;
}
} // namespace

QString FlowEntryInrDate(const QString& e) {
    return Piece(Piece(e, 1), QLatin1Char('|'), 2);
}
QString FlowEntryNumber(const QString& e) {
    return Piece(e, 2);
}
QString FlowEntryInr(const QString& e) {
    return Piece(e, 3);
}
QString FlowEntryLocation(const QString& e) {
    return Piece(Piece(e, 4), QLatin1Char('|'), 1);
}
QString FlowEntryLabPhone(const QString& e) {
    return Piece(Piece(e, 4), QLatin1Char('|'), 2);
}
QString FlowEntryLabFax(const QString& e) {
    return Piece(Piece(e, 4), QLatin1Char('|'), 3);
}
QString FlowEntryNotice(const QString& e) {
    return Piece(e, 8);
}
QString FlowEntryWeeklyDose(const QString& e) {
    return Piece(e, 6);
}
QString FlowEntryDrawTiming(const QString& e) {
    return Piece(e, 13);
}

bool IsClinicLab(const QString& location) {
    return location == QLatin1String("PKXMC") || location == QLatin1String("KXMC");
}

QStringList FlowsheetGridRow(const QString& entry, bool hasComplications) {
    return {FlowEntryInrDate(entry), FlowEntryInr(entry), FlowEntryNotice(entry), FlowEntryWeeklyDose(entry),
            hasComplications ? QStringLiteral(" *") : QString()};
}

TFlowsheet ParseFlowsheet(const QStringList& lines, const QDateTime& now) {
    TFlowsheet f;
    const int n = int(lines.size());
    // Sized for the extreme case of one line per entry. Slots after the last entry stay empty, so
    // EntryCount gives the number of entries, not these sizes.
    f.EntryComments.resize(n);
    f.EntryComplications.resize(n);
    for (int i = 0; i < n; ++i)
        f.EntryUsers.append(QString());
    int latest = 0;
    int p = 0, e = 0;
    while (p < n) {
        const QString& entry = lines.at(p);
        f.FlowsheetLines.append(entry);
        const QString number = FlowEntryNumber(entry);
        if (!number.isEmpty()) {
            const int value = IntOr(number, -1);
            // The highest number wins, wherever it stands; on a tie the earlier entry stays. Text
            // that is not a number counts as -1 and cannot win.
            if (value > latest) {
                latest = value;
                f.LatestEntryNumber = number;
                f.LatestEntryIndex = e;
            }
        }
        const QString inr = FlowEntryInr(entry);
        if (!inr.isEmpty() && WithinSixYears(FlowEntryInrDate(entry), now))
            f.SixYearInrList += QLatin1Char('^') + inr + QLatin1Char('^') + FlowEntryInrDate(entry);

        const QString counts = Piece(Piece(entry, 1), QLatin1Char('|'), 1);
        // A reply cut short never makes the parse read past its last line.
        const int c = qBound(0, IntOr(Piece(counts, QLatin1Char(','), 1), 0), n - 1 - p);
        int k = IntOr(Piece(counts, QLatin1Char(','), 2), -1);
        if (c == 0)
            f.EntryComments[e] = QStringList{QStringLiteral("none")};
        else
            f.EntryComments[e] = lines.mid(p + 1, c);
        // p now stands on the last comment line, so the complications begin at p + 1.
        p += c;
        k = qMin(k, n - 1 - p);
        if (k > 0)
            f.EntryComplications[e] = lines.mid(p + 1, k);
        f.EntryUsers[e] = Piece(entry, 10);
        // At least one line is passed per entry, so the loop ends even when the counts are
        // missing. With counts "2,1" at p = 0, p is 2 after the comments and 4 here, the next
        // entry line.
        p += k < 1 ? 1 : k + 1;
        ++e;
    }
    return f;
}
