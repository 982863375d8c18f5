/*
 * Parses a clinic's parameters, the list of clinics and the list of indications from server reply
 * lines, and adds an indication to a list in sorted order. ParseClinicParameters first lets
 * ClinicParametersSet decide whether the reply holds a set-up clinic. A first line of "0" is a
 * special answer in both list parsers, but it means not configured for clinics and corrupt for
 * indications. The entry from OtherIndication is kept at the end of the indication list, and
 * AddIndicationSorted relies on finding it there.
 */
#include "mClinicParameters.h"

#include "uHelpers.h"
#include "uPieces.h"

#include <algorithm>

namespace {
// Line numbers count from 1. A line beyond the reply reads as empty, so a short reply yields empty
// fields instead of an index error.
QString LineAt(const QStringList& lines, int number) {
    return number >= 1 && number <= lines.size() ? lines.at(number - 1) : QString();
}

QString Sub(const QString& piece, int n) {
    return Piece(piece, QLatin1Char('|'), n);
}

// A lab order item of "0" means the clinic has none.
QString OrderItem(const QString& s) {
    return s == QLatin1String("0") ? QString() : s;
}
} // namespace

bool ClinicParametersSet(const QStringList& lines) {
    if (LineAt(lines, 1) == QString(17, QLatin1Char('^')))
        return false;
    return !Piece(LineAt(lines, 2), 5).isEmpty();
}

bool ParseClinicParameters(const QStringList& lines, TClinicParameters& params) {
    if (!ClinicParametersSet(lines))
        return false;
    const QString l1 = LineAt(lines, 1), l2 = LineAt(lines, 2), l3 = LineAt(lines, 3), l4 = LineAt(lines, 4);
    // Filled as a local and copied out at the end, so the caller's parameters stay untouched when
    // the reply is refused.
    TClinicParameters p;
    p.ClinicId = Piece(l1, 1);
    p.IntakeNoteTitle = Piece(l1, 4);
    p.InterimNoteTitle = Piece(l1, 5);
    p.DischargeNoteTitle = Piece(l1, 6);
    p.VisitCodePhoneSimple = Piece(l1, 7);
    p.VisitCodeSubsequentOffice = Piece(l1, 8);
    p.VisitCodePhoneComplex = Piece(l1, 9);
    p.VisitCodeOrientationClass = Piece(l1, 10);
    p.VisitCodeInitialOffice = Piece(l1, 11);
    bool ok = false;
    const int consults = Piece(l1, 12).trimmed().toInt(&ok);
    // An empty or non-numeric piece becomes 999, which keeps it apart from a sent 0 and from the 1
    // that the consult service below depends on.
    p.ConsultsEnabled = ok ? consults : 999;
    p.EncounterFilingEnabled = Piece(l1, 13);
    p.VisitCodeLetterSent = Piece(l1, 14);
    p.ClinicAddress1 = Piece(l1, 16);
    p.ClinicAddress2 = Piece(l1, 17);
    p.ClinicAddress3 = Piece(l1, 18);

    p.LetterSigner = Piece(l2, 1);
    p.LetterSignerTitle = Piece(l2, 2);
    p.LetterClinicName = Piece(l2, 3);
    p.ClinicPhone = Sub(Piece(l2, 4), 1);
    p.ClinicFax = Sub(Piece(l2, 4), 2);
    p.LetterHeading = Piece(l2, 5);
    p.DefaultPillStrength = float(StrToFloatDefault(Piece(l2, 6), 5));
    p.DrawTimeMode = Piece(l2, 7);
    // An empty mode is stored as "0"; appointment times are enabled by exactly "1" and by no other
    // mode.
    if (p.DrawTimeMode.isEmpty())
        p.DrawTimeMode = QStringLiteral("0");
    p.ApptTimeEnabled = p.DrawTimeMode == QLatin1String("1");
    p.TollFreePhone = Piece(l2, 8);

    const QString locations = Piece(l3, 1);
    // A piece of "A|B|C" fills the slots with A, B and C; without encounter filing the third then
    // becomes A, whatever was sent.
    p.EncounterLocations = {Sub(locations, 1), Sub(locations, 2), Sub(locations, 3)};
    // Without encounter filing every visit goes to the face-to-face location.
    if (!p.EncounterFiling())
        p.EncounterLocations[2] = p.EncounterLocations[0];
    const QString orders = Piece(l3, 2);
    if (!orders.isEmpty()) {
        p.InrOrderItem = OrderItem(Sub(orders, 1));
        p.CbcOrderItem = OrderItem(Sub(orders, 2));
    }
    p.EncounterCreditCode = Piece(l3, 5);
    if (p.ConsultsEnabled == 1)
        p.ConsultService = Piece(l3, 6);
    p.ReportFolder = Piece(l3, 8);
    p.AutoPrimaryIndicationCode = Piece(l3, 9);
    p.AutoPrimaryIndicationText = Piece(l3, 10);
    p.Icd10Active = Piece(l3, 11) == QLatin1String("1");
    p.AutoSecondaryIndicationCode = Piece(l4, 1);
    p.AutoSecondaryIndicationText = Piece(l4, 2);
    params = p;
    return true;
}

TClinicList ParseClinicList(const QStringList& lines) {
    TClinicList list;
    // An empty reply counts the same as "0". Otherwise the first line is not a clinic and is
    // dropped from the list.
    if (lines.isEmpty() || lines.first() == QLatin1String("0")) {
        list.NotConfigured = true;
        return list;
    }
    list.Clinics = lines.mid(1);
    return list;
}

TIndicationList ParseIndications(const QStringList& lines, const QString& autoPrimaryCode,
                                 const QString& autoSecondaryCode) {
    TIndicationList list;
    // An empty reply is not corrupt: it gives a list with just the closing entry. A corrupt list
    // is returned without even that.
    if (!lines.isEmpty() && lines.first() == QLatin1String("0")) {
        list.Corrupt = true;
        return list;
    }
    for (const QString& line : lines) {
        const QString code = Piece(line, 2);
        // The check for an empty automatic code matters: without it, each line that has no code
        // would match and be dropped.
        if (!autoPrimaryCode.isEmpty() && code == autoPrimaryCode)
            continue;
        if (!autoSecondaryCode.isEmpty() && code == autoSecondaryCode)
            continue;
        list.Items << line;
    }
    list.Items << OtherIndication();
    return list;
}

QStringList AddIndicationSorted(const QStringList& items, const QString& line, bool* added) {
    if (added)
        *added = false;
    // The match is exact, so a line that differs only in letter case is still added. For a
    // duplicate the list comes back unsorted and unchanged, with added false.
    if (items.contains(line))
        return items;
    QStringList sorted = items;
    // Taken off before the sort, which would otherwise file it among the others by its letters,
    // and put back afterwards.
    if (!sorted.isEmpty() && sorted.last() == OtherIndication())
        sorted.removeLast();
    sorted << line;
    // Being stable, the sort leaves entries that differ only in case in their existing order, with
    // the new line after them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    sorted << OtherIndication();
    if (added)
        *added = true;
    return sorted;
}
