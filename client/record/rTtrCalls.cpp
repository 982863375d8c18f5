/*
 * Asks the server for time in therapeutic range and turns the reply into figures. A request passes
 * through Call, which yields nothing when no reply can be had, and then through a parser that sees
 * only the lines. The result structs start out not valid, so a missing reply and an unreadable one
 * look alike to the caller.
 */
#include "rTtrCalls.h"

#include "uBroker.h"
#include "uCallLayer.h"
#include "uPieces.h"
#include "uRoutines.h"

namespace {
// The call layer does nothing when there is no session, leaving the previous
// call's results in place: those must never be read as this call's reply.
std::optional<QStringList> Call(const char* name, const QString& param) {
    if (ApplicationTerminating() || !SharedBroker() || !SharedBroker()->Connected())
        return std::nullopt;
    CallRemote(QString::fromLatin1(name), {param});
    // The program may have begun to end while the call ran; its results are then left unread.
    if (ApplicationTerminating())
        return std::nullopt;
    return CallResults();
}

// The wire's decimal point, whatever the workstation uses.
std::optional<double> WireNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Empty or non-numeric text gives no value, which keeps "no figure" apart from a real 0.
    return ok ? std::optional<double>(v) : std::nullopt;
}

// "3240314" is 14 March 2024.
QDate InternalDate(const QString& text) {
    // Drops a time after the point, so "3240314.0930" is read as its day.
    const QString t = text.trimmed().section(QLatin1Char('.'), 0, 0);
    if (t.size() != 7)
        return QDate();
    bool ok = false;
    const int n = t.toInt(&ok);
    // For 3240314 the year is 1700 + 324, the month 32403 % 100 = 3 and the day 14. Digits that
    // name no real day give an invalid date.
    return ok ? QDate(1700 + n / 10000, n / 100 % 100, n % 100) : QDate();
}

TTtrFigure Figure(const QString& line) {
    TTtrFigure f;
    f.Percent = WireNumber(Piece(line, 2));
    f.DaysCounted = Piece(line, 3).toInt();
    f.DaysInRange = WireNumber(Piece(line, 4)).value_or(0);
    f.IntervalsLeftOut = Piece(line, 5).toInt();
    f.From = InternalDate(Piece(line, 6));
    f.Until = InternalDate(Piece(line, 7));
    return f;
}
} // namespace

TPatientTtr ParsePatientTtr(const QStringList& lines) {
    TPatientTtr t;
    bool year = false, whole = false, gap = false;
    for (const QString& line : lines) {
        const QString tag = Piece(line, 1);
        if (tag == QLatin1String("12M")) {
            t.Year = Figure(line);
            year = true;
        } else if (tag == QLatin1String("ALL")) {
            t.Whole = Figure(line);
            whole = true;
        } else if (tag == QLatin1String("GAP")) {
            t.GapDays = Piece(line, 2).toInt(&gap);
        }
    }
    // One missing line, or a GAP without a number, spoils the whole reply.
    t.Valid = year && whole && gap;
    return t;
}

TPatientTtr PatientTtr(const QString& patientId) {
    const auto lines = Call(rpc::TslTtr, patientId);
    return lines ? ParsePatientTtr(*lines) : TPatientTtr();
}

TClinicTtr ParseClinicTtr(const QStringList& lines) {
    TClinicTtr c;
    if (lines.isEmpty())
        return c;
    const QString head = lines.first();
    bool ok = false;
    c.PatientsCounted = Piece(head, 2).toInt(&ok);
    // Validity hangs on the patient count alone; the mean may be absent in a valid reply.
    c.Valid = ok;
    c.MeanPercent = WireNumber(Piece(head, 1));
    c.PatientsUnder = Piece(head, 3).toInt();
    c.ShareUnderPercent = WireNumber(Piece(head, 4));
    c.GapDays = Piece(head, 5).toInt();
    c.ThresholdPercent = Piece(head, 6).toInt(&ok);
    if (!ok)
        c.ThresholdPercent = 65;
    for (int i = 1; i < lines.size(); ++i) {
        const QString& l = lines.at(i);
        if (Piece(l, 1).trimmed().isEmpty())
            continue;
        c.Under << TClinicTtrPatient{Piece(l, 1), Piece(l, 2), Piece(l, 3),
                                     WireNumber(Piece(l, 4)).value_or(0), Piece(l, 5).toInt()};
    }
    return c;
}

TClinicTtr ClinicTtr(const QString& clinic) {
    const auto lines = Call(rpc::TslClinicTtr, clinic);
    return lines ? ParseClinicTtr(*lines) : TClinicTtr();
}
