#include "mTabletSchedule.h"

#include <cmath>

namespace schedule {
namespace {
// Sun Mon Tue Wed Thu Fri Sat
const std::array<std::array<bool, 7>, 8> kExtraHalfDays{{
    {false, false, false, false, false, false, false},
    {false, true, false, false, false, false, false},
    {false, true, false, false, true, false, false},
    {false, true, false, true, false, true, false},
    {true, true, false, true, false, true, false},
    {true, true, false, true, true, true, false},
    {true, true, true, true, true, true, false},
    {true, true, true, true, true, true, true},
}};

// A day of more than this many tablets is taken for a typing error, not a dose.
constexpr int kMostTabletsPerDay = 14;

// Whole tablets only: the extra unit of each day is a whole tablet (two halves).
TWeek SpreadUnits(int units, int halvesPerUnit) {
    TWeek w = SpreadHalves(units);
    for (int& h : w.Halves)
        h *= halvesPerUnit;
    return w;
}
} // namespace

const std::array<bool, 7>& ExtraHalfDays(int n) {
    return kExtraHalfDays.at(size_t(n < 0 ? 0 : n > 7 ? 7 : n));
}

int TWeek::TotalHalves() const {
    int sum = 0;
    for (int h : Halves)
        sum += h;
    return sum;
}

TDailyTablets TWeek::Tablets() const {
    TDailyTablets t{};
    for (size_t d = 0; d < 7; ++d)
        t[d] = float(Halves[d]) / 2.0f;
    return t;
}

double TWeek::WeeklyMg(double strengthMg) const {
    return TotalHalves() * strengthMg / 2.0;
}

TWeek SpreadHalves(int halves) {
    TWeek w;
    if (halves <= 0)
        return w;
    const std::array<bool, 7>& extra = ExtraHalfDays(halves % 7);
    for (size_t d = 0; d < 7; ++d)
        w.Halves[d] = halves / 7 + (extra[d] ? 1 : 0);
    return w;
}

TProposal ProposeWeek(double weeklyMg, double strengthMg, bool halvesAllowed) {
    TProposal p;
    if (!std::isfinite(strengthMg) || strengthMg <= 0) {
        p.Error = QStringLiteral("No pill strength is set.");
        return p;
    }
    if (!std::isfinite(weeklyMg) || weeklyMg < 0) {
        p.Error = QStringLiteral("The weekly dose must be a number of milligrams, 0 or more.");
        return p;
    }
    const int halvesPerUnit = halvesAllowed ? 1 : 2;
    const double unitMg = strengthMg / 2.0 * halvesPerUnit;
    const double units = weeklyMg / unitMg;
    const int mostUnits = 7 * kMostTabletsPerDay * 2 / halvesPerUnit;
    // Totals typed in the grid are single precision: a hair from a whole unit is that unit.
    const double nearest = std::round(units);
    if (std::fabs(units - nearest) < 1e-4) {
        if (nearest > mostUnits) {
            p.Error =
                QStringLiteral("The weekly dose is more than %1 tablets a day.").arg(kMostTabletsPerDay);
            return p;
        }
        p.Exact = SpreadUnits(int(nearest), halvesPerUnit);
        return p;
    }
    const int below = int(std::floor(units)), above = int(std::ceil(units));
    if (above > mostUnits) {
        p.Error = QStringLiteral("The weekly dose is more than %1 tablets a day.").arg(kMostTabletsPerDay);
        return p;
    }
    if (below > 0)
        p.Below = SpreadUnits(below, halvesPerUnit);
    p.Above = SpreadUnits(above, halvesPerUnit);
    return p;
}

} // namespace schedule
