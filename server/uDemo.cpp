/*
 * Fills a new database with a made-up anticoagulation practice: two clinics, five users and a list
 * of patients with years of visits. CreateDemoDatabase writes clinics, note titles, indications
 * and users first, because THistory::Build files its rows under their ids; then it creates the
 * patients one by one and lets Build simulate their visits. One TRng with a fixed seed feeds all
 * of this in sequence, so adding, removing or moving a draw changes the data that follow.
 * Positions in kPatients select the special cases, and the SelectPatient calls at the end give
 * each demo user one of them.
 */
#include "uDemo.h"

#include "uStoreClinical.h"

#include <QFileInfo>

#include <cmath>
#include <cstdint>
#include <random>

namespace {
// Our own draws on top of mt19937's raw output: the standard distributions
// differ between library implementations, and the demo must not.
class TRng {
public:
    explicit TRng(std::uint32_t seed) : FGen(seed) {}
    // The half step keeps the result strictly between 0 and 1: raw output 0 gives 0.5 /
    // 4294967296, and the largest, 4294967295, stays just below 1. Normal needs the lower bound
    // because log(0) is not finite, and Int needs the upper one to stay within hi.
    double Uniform() { return (FGen() + 0.5) / 4294967296.0; }
    // For lo 1 and hi 6 the product lies between 0 and 6 without reaching 6, so the cast yields 0
    // to 5 and the result is 1 to 6. Requires lo <= hi.
    int Int(int lo, int hi) { return lo + int(Uniform() * (hi - lo + 1)); } // inclusive
    bool Chance(double p) { return Uniform() < p; }
    // Box-Muller transform: two uniform draws give one value with mean 0 and standard deviation 1.
    // Callers scale it, as in 1.0 + 0.13 * Normal() for a scatter of about 13 percent.
    double Normal() {
        return std::sqrt(-2.0 * std::log(Uniform())) * std::cos(6.283185307179586 * Uniform());
    }
    // The vector must not be empty, and the returned reference lives only as long as the vector
    // does. A value listed several times is drawn that much more often; the strengths in Build are
    // weighted this way.
    template <class T> const T& Pick(const std::vector<T>& v) { return v[size_t(Int(0, int(v.size()) - 1))]; }

private:
    std::mt19937 FGen;
};

QString Mmddyyyy(const QDate& d) {
    return d.toString(QStringLiteral("M/d/yyyy"));
}
QString Num(double v, int decimals = 1) {
    return QString::number(v, 'f', decimals);
}
// "5", "2.5", "7.5": mg texts without trailing zeros
QString Mg(double v) {
    return QString::number(v, 'g', 6);
}

struct TDemoPatient {
    const char* Name;
    const char* Sex;
};
// Fictitious people; the identification numbers below start with 666, a range never issued.
const TDemoPatient kPatients[] = {
    {"ABBOTT,HAROLD", "M"},   {"ALVAREZ,ROSA", "F"},   {"BAKER,THOMAS", "M"},   {"BELL,MARGARET", "F"},
    {"BROOKS,WILLIAM", "M"},  {"CARTER,DOROTHY", "F"}, {"CHEN,WEI", "M"},       {"COLLINS,PATRICIA", "F"},
    {"DIAZ,MANUEL", "M"},     {"EDWARDS,LINDA", "F"},  {"EVANS,GEORGE", "M"},   {"FISHER,HELEN", "F"},
    {"FOSTER,RICHARD", "M"},  {"GARCIA,CARMEN", "F"},  {"GRAY,JOSEPH", "M"},    {"HAYES,BARBARA", "F"},
    {"HUGHES,CHARLES", "M"},  {"JENKINS,RUTH", "F"},   {"JOHANSSON,ERIK", "M"}, {"KELLY,NANCY", "F"},
    {"KIM,DANIEL", "M"},      {"LARSEN,SUSAN", "F"},   {"LOPEZ,ANTONIO", "M"},  {"MARTIN,JOAN", "F"},
    {"MITCHELL,ROBERT", "M"}, {"MURPHY,ELLEN", "F"},   {"NELSON,FRANK", "M"},   {"NGUYEN,LAN", "F"},
    {"OWENS,WALTER", "M"},    {"PATEL,ANITA", "F"},    {"PRICE,EDWARD", "M"},   {"REED,CAROL", "F"},
    {"RIVERA,JOSE", "M"},     {"ROSS,MARTHA", "F"},    {"SANDERS,PAUL", "M"},   {"SCOTT,VIRGINIA", "F"},
    {"TURNER,ARTHUR", "M"},   {"WALKER,EVELYN", "F"},  {"WARD,HENRY", "M"},     {"YOUNG,GLORIA", "F"},
    {"ZIMMERMAN,KARL", "M"},
};
// Follows the array, so patients can be appended freely. Inserting one further up would shift the
// special cases below, which go by position.
constexpr int kPatientCount = int(sizeof kPatients / sizeof kPatients[0]);

// The special cases of the demo, by index into kPatients.
enum : int {
    kTypical = 0,     // long history with complications and a pending consult (clinician)
    kTempSave = 1,    // a visit saved temporarily (pharmacist)
    kReminder = 2,    // a due reminder and no-draw days (nurse)
    kNotEnrolled = 3, // referred, not yet in the anticoagulation file (expired-code user)
    kLocked = 4,      // record locked by the pharmacist (two-division user)
    kDischarged = 5,  // discharged from the clinic
    kValve = 6,       // mechanical valve, goal 2.5-3.5, bridging eligible
    kHgb = 7,         // hemoglobin instead of hematocrit
    kTempAddress = 8, // temporary address in force
    kBadAddress = 9,  // bad address indicator
    kLost = 10,       // no visit for months: lost to follow-up
    kMessages = 11,   // every message permission, special instructions and risks on file
};

// One diagnosis with its code in both systems. An empty Icd9 means that CreateDemoDatabase adds no
// ICD-9-CM row for it.
struct TIndication {
    const char* Text;
    const char* Icd10;
    const char* Icd9;
};
// The order matters: Build draws by position, with 0 to 5 as the common indications, 6 for the
// mechanical valve and 7 to 11 for the rarer ones. A new row in the middle would give patients an
// indication that does not fit their goal.
const TIndication kIndications[] = {
    {"Atrial fibrillation", "I48.91", "427.31"},
    {"Paroxysmal atrial fibrillation", "I48.0", "427.31"},
    {"Permanent atrial fibrillation", "I48.21", "427.31"},
    {"Atrial flutter", "I48.92", "427.32"},
    {"Deep vein thrombosis, lower extremity", "I82.409", "453.40"},
    {"Pulmonary embolism", "I26.99", "415.19"},
    {"Mechanical heart valve", "Z95.2", "V43.3"},
    {"Cerebral embolism with infarction", "I63.40", "434.11"},
    {"Intracardiac thrombus", "I51.3", ""},
    {"Antiphospholipid syndrome", "D68.61", "289.81"},
    {"Factor V Leiden", "D68.51", "289.81"},
    {"History of venous thrombosis", "Z86.718", "V12.51"},
};

// Weekly is the sum of Daily as DoseFor rounds it, so it is the dose actually given and can differ
// from the target that was asked for.
struct TDosing {
    double Weekly = 0;
    std::array<double, 7> Daily{}; // Sunday .. Saturday
};

// Whole and half tablets spread over the week as evenly as possible, the
// larger days first on Monday, Wednesday, Friday, then Sunday and the rest.
TDosing DoseFor(double weeklyTarget, double strength) {
    // The dose is counted in half tablets, the smallest amount handed out. A target of 37.6 mg
    // with 5 mg tablets is 15.04 halves, rounded to 15.
    int halves = int(std::lround(weeklyTarget / strength * 2.0));
    halves = std::max(halves, 7); // at least half a tablet a day
    TDosing d;
    // 15 halves over seven days give a base of 2 and 1 extra: 5 mg every day and 7.5 mg on Monday,
    // 37.5 mg a week in all.
    const int base = halves / 7, extra = halves % 7;
    // Day numbers as in Daily, with 0 for Sunday. At most six halves can be left over, so
    // Saturday, the last in the order, does not receive one.
    static const int order[7] = {1, 3, 5, 0, 2, 4, 6};
    for (int i = 0; i < 7; ++i)
        d.Daily[size_t(i)] = base * strength / 2.0;
    for (int i = 0; i < extra; ++i)
        d.Daily[size_t(order[i])] += strength / 2.0;
    for (double v : d.Daily)
        d.Weekly += v;
    return d;
}

// Also the starting point for RiversideClinic, which copies this row and overwrites what differs.
// A value changed here therefore reaches both clinics unless it is set again there. The Id is
// filled in by CreateDemoDatabase once AddClinic has returned it.
TClinicRow MainClinic(qint64 division) {
    TClinicRow c;
    c.Name = QStringLiteral("ANTICOAG CLINIC MAIN");
    c.DivisionId = division;
    c.IntakeNoteTitle = QStringLiteral("ANTICOAGULATION INTAKE NOTE");
    c.InterimNoteTitle = QStringLiteral("ANTICOAGULATION INTERIM NOTE");
    c.DischargeNoteTitle = QStringLiteral("ANTICOAGULATION DISCHARGE NOTE");
    c.VisitCodePhoneSimple = QStringLiteral("99441");
    c.VisitCodeSubsequentOffice = QStringLiteral("99212");
    c.VisitCodePhoneComplex = QStringLiteral("99442");
    c.VisitCodeOrientationClass = QStringLiteral("99078");
    c.VisitCodeInitialOffice = QStringLiteral("99203");
    c.VisitCodeLetterSent = QStringLiteral("99358");
    c.ConsultsEnabled = true;
    c.EncounterFilingEnabled = true;
    c.ClinicAddress1 = QStringLiteral("Tolva Medical Center");
    c.ClinicAddress2 = QStringLiteral("1200 Harbor Road, Building 3");
    c.ClinicAddress3 = QStringLiteral("Springfield, OR 97477");
    c.LetterSigner = QStringLiteral("Maria Andersen, MD");
    c.LetterSignerTitle = QStringLiteral("Director, Anticoagulation Clinic");
    c.LetterClinicName = QStringLiteral("Anticoagulation Clinic");
    c.ClinicPhone = QStringLiteral("(541) 555-0100");
    c.ClinicFax = QStringLiteral("(541) 555-0101");
    c.LetterHeading = QStringLiteral("TOLVA MEDICAL CENTER");
    c.DefaultPillStrength = QStringLiteral("5");
    // With "1" Build gives the next draw the time 08:30; with another value, as at Riverside, the
    // time stays at midnight, which stands for a date without a time.
    c.DrawTimeMode = QStringLiteral("1");
    c.TollFreePhone = QStringLiteral("(800) 555-0199");
    c.EncounterLocationVisit = QStringLiteral("ANTICOAG CLINIC");
    c.EncounterLocationPhone = QStringLiteral("ANTICOAG TELEPHONE");
    c.EncounterLocationNone = QStringLiteral("ANTICOAG NON-COUNT");
    c.InrOrderItem = QStringLiteral("PT/INR");
    c.CbcOrderItem = QStringLiteral("CBC");
    c.EncounterCreditCode = QStringLiteral("317");
    c.ConsultService = QStringLiteral("ANTICOAGULATION");
    // The letters' report files as installed beside the client (read from its folder).
    c.ReportFolder = QStringLiteral("../share/tessaline/reports/");
    c.AutoPrimaryCode = QStringLiteral("Z79.01");
    c.AutoPrimaryText = QStringLiteral("Long term (current) use of anticoagulants");
    c.Icd10Active = true;
    return c;
}

// Only the differences from the main clinic are listed. The note titles are inherited, which is
// why CreateDemoDatabase registers the main clinic's three titles and no others.
TClinicRow RiversideClinic(qint64 division) {
    TClinicRow c = MainClinic(division);
    c.Name = QStringLiteral("ANTICOAG CLINIC RIVERSIDE");
    c.ConsultsEnabled = false;
    c.ClinicAddress1 = QStringLiteral("Riverside Community Clinic");
    c.ClinicAddress2 = QString();
    c.ClinicAddress3 = QStringLiteral("88 Mill Street, Riverside, OR 97478");
    c.LetterSigner = QStringLiteral("Daniel Okafor, PharmD");
    c.LetterSignerTitle = QStringLiteral("Clinical Pharmacist");
    c.LetterClinicName = QStringLiteral("Riverside Anticoagulation Clinic");
    c.ClinicPhone = QStringLiteral("(541) 555-0120");
    c.ClinicFax = QStringLiteral("(541) 555-0121");
    c.LetterHeading = QStringLiteral("TOLVA MEDICAL CENTER - RIVERSIDE");
    // Build compares this exact text with "2.5" to decide whether half of the clinic's patients
    // are switched to 2.5 mg tablets, so another spelling would turn that off.
    c.DefaultPillStrength = QStringLiteral("2.5");
    c.DrawTimeMode = QStringLiteral("0");
    c.TollFreePhone = QString();
    c.EncounterLocationVisit = QStringLiteral("RIVERSIDE ANTICOAG");
    c.EncounterLocationPhone = QStringLiteral("RIVERSIDE ANTICOAG PHONE");
    c.EncounterLocationNone = QStringLiteral("RIVERSIDE NON-COUNT");
    c.CbcOrderItem = QStringLiteral("0");
    c.ConsultService = QString();
    c.AutoPrimaryCode = QString();
    c.AutoPrimaryText = QString();
    // Here the automatic diagnosis is a secondary one, while the main clinic uses the primary
    // pair. Build copies both pairs into each encounter, so the demo holds an example of either.
    c.AutoSecondaryCode = QStringLiteral("Z51.81");
    c.AutoSecondaryText = QStringLiteral("Encounter for therapeutic drug level monitoring");
    return c;
}

// The ids stay 0 until CreateDemoDatabase has added the users. The initials are kept for the three
// who record visits, because Build signs the comments with them.
struct TUsers {
    qint64 Clinician = 0, Pharmacist = 0, Nurse = 0, Expired = 0, TwoDivisions = 0;
    QString ClinicianInitials, PharmacistInitials, NurseInitials;
};

// One patient's years of visits: INRs that answer to the dose, excursions,
// dose changes that follow them, and intervals that lengthen while stable.
class THistory {
public:
    // Store, generator and users are held by reference and must outlive this object; the users
    // must also be filled in before Build runs. Sharing the generator with the caller keeps all
    // draws in one sequence.
    THistory(TStore& store, TRng& rng, const TUsers& users, const QDate& today, const QDateTime& now)
        : FStore(store), FRng(rng), FUsers(users), FToday(today), FNow(now) {}

    // Simulates one enrolled patient visit by visit, then derives the anticoagulation record, the
    // coming appointment, an order, memo texts and recent notes from the state in which the
    // simulation ended. The index selects special cases; sex affects the blood values and the
    // contact persons.
    void Build(qint64 patientId, int index, const TClinicRow& clinic, const QString& sex);

private:
    TStore& FStore;
    TRng& FRng;
    const TUsers& FUsers;
    QDate FToday;
    QDateTime FNow;
};

void THistory::Build(qint64 patientId, int index, const TClinicRow& clinic, const QString& sex) {
    // Goal and indication
    QString goal = QStringLiteral("2.0-3.0");
    const TIndication* ind = &kIndications[size_t(FRng.Int(0, 5))];
    // The chances apply one after the other: 12 percent get the valve goal, 5 percent of the rest
    // (about 4.4 percent of all) the low goal, and 20 percent of those still left a rarer
    // indication at the usual goal. The others keep the common indication drawn above.
    if (index == kValve || FRng.Chance(0.12)) {
        goal = QStringLiteral("2.5-3.5");
        ind = &kIndications[6];
    } else if (FRng.Chance(0.05)) {
        goal = QStringLiteral("1.5-2.5");
        ind = &kIndications[size_t(FRng.Int(9, 11))];
    } else if (FRng.Chance(0.2)) {
        ind = &kIndications[size_t(FRng.Int(7, 11))];
    }
    // The limits are parsed from the text that is also filed, so the two cannot drift apart:
    // "2.5-3.5" gives 2.5 and 3.5, with 3.0 as the middle.
    const double low = goal.section(QLatin1Char('-'), 0, 0).toDouble();
    const double high = goal.section(QLatin1Char('-'), 1, 1).toDouble();
    const double mid = (low + high) / 2.0;

    // Repeated entries act as weights: four of twelve are 5 mg and two are 2.5 mg.
    const std::vector<double> strengths = {5, 5, 5, 5, 2.5, 2.5, 1, 2, 3, 4, 6, 7.5};
    double strength = FRng.Pick(strengths);
    // Weekly mg that would keep this patient at mid-goal: 10 to 80 mg.
    const double need = std::clamp(35.0 * std::exp(0.35 * FRng.Normal()), 10.0, 80.0);
    // INR points per weekly mg. A middle of 2.5 and a need of 35 mg give about 0.071, so a weekly
    // dose of 35 mg leads back to an INR of 2.5.
    const double sensitivity = mid / need;

    const int years = (index == kTypical || index == kValve) ? 10 : FRng.Int(1, 10);
    QDate visit = FToday.addDays(-years * 365 - FRng.Int(0, 60));
    // Qt counts Monday as 1, so 6 and 7 are the weekend and the date moves on to Monday. The same
    // loop follows wherever a visit or draw date is computed below.
    while (visit.dayOfWeek() > 5)
        visit = visit.addDays(1);
    const QDate enrolled = visit;
    // The limit up to which visits are simulated, not necessarily the date of one. It decides how
    // recently the patient was seen: more than three months ago for the lost one, one to two
    // months for the discharged one, at most 20 days for the others.
    QDate lastVisit;
    if (index == kLost)
        lastVisit = FToday.addDays(-FRng.Int(100, 140));
    else if (index == kDischarged)
        lastVisit = FToday.addDays(-FRng.Int(30, 60));
    else
        lastVisit = FToday.addDays(-FRng.Int(0, 20));

    // Treatment starts near 35 mg a week whatever the patient needs, so the loop has something to
    // correct. With 7.5 mg tablets the rounding gives 9 halves, that is 33.75 mg.
    TDosing dose = DoseFor(35.0, strength);
    if (clinic.DefaultPillStrength == QLatin1String("2.5") && FRng.Chance(0.5)) {
        strength = 2.5;
        dose = DoseFor(35.0, strength);
    }
    double inr = 1.1;
    int interval = 7, stableRun = 0;
    const std::vector<qint64> staff = {FUsers.Clinician, FUsers.Pharmacist, FUsers.Nurse};
    const std::vector<QString> notices = {QStringLiteral("Phone"),
                                          QStringLiteral("In clinic"),
                                          QStringLiteral("In clinic"),
                                          QStringLiteral("Left msg on machine"),
                                          QStringLiteral("Spoke with spouse"),
                                          QStringLiteral("Letter")};
    // Each text is name, telephone and fax, split at the bars further down. The fax may be empty,
    // but the bar before it stays.
    const std::vector<const char*> outsideLabs = {"QUEST LAB - ELM STREET|(541) 555-0142|(541) 555-0143",
                                                  "VALLEY HOSPITAL LAB|(541) 555-0150|(541) 555-0151",
                                                  "HOME HEALTH POC|(541) 555-0160|"};
    const bool hgb = index == kHgb;
    // Starting at the first visit gives the patient a blood count right at enrollment.
    QDate nextHct = visit;
    int visits = 0;
    qint64 lastEntryId = 0;
    QString lastInitials;
    QDate nextDraw;

    while (visit <= lastVisit) {
        ++visits;
        // Response to the weekly dose with day-to-day noise, while starting up a slow climb.
        const double steady = sensitivity * dose.Weekly;
        // The share of the full effect is 0.60, 0.75, 0.90 and 1.05 on the first four visits and
        // 1.0 afterwards. For a patient whose steady INR is 2.5, the first visit centres on 1 +
        // 1.5 * 0.60 = 1.9.
        const double rise = visits <= 4 ? (0.45 + 0.15 * visits) : 1.0;
        // The climb starts from 1, the INR without the drug, and the noise multiplies the whole
        // value. The floor of 0.9 keeps a strong downward draw from giving an impossible result.
        double value = std::max(0.9, (1.0 + (steady - 1.0) * rise) * (1.0 + 0.13 * FRng.Normal()));
        QString excursion;
        // After the starting phase 7 percent of visits are thrown off, half upwards by a factor of
        // 1.45 to 1.75 and half downwards by 0.55 to 0.70. The text becomes the first comment, so
        // the entry explains its own outlier.
        if (visits > 4 && FRng.Chance(0.07)) {
            if (FRng.Chance(0.5)) {
                value *= 1.45 + 0.3 * FRng.Uniform();
                excursion = FRng.Chance(0.5) ? QStringLiteral("Started antibiotic (TMP-SMX) last week.")
                                             : QStringLiteral("Poor appetite with a viral illness.");
            } else {
                value *= 0.55 + 0.15 * FRng.Uniform();
                excursion = FRng.Chance(0.5) ? QStringLiteral("Missed two doses while travelling.")
                                             : QStringLiteral("Eating more leafy greens than usual.");
            }
        }
        inr = value;
        // Only the text on file is capped; the dose logic below goes on with the number.
        QString inrText = inr >= 8.0 ? QStringLiteral(">8.0") : Num(inr);

        const qint64 staffId = FRng.Pick(staff);
        const QString initials = staffId == FUsers.Clinician    ? FUsers.ClinicianInitials
                                 : staffId == FUsers.Pharmacist ? FUsers.PharmacistInitials
                                                                : FUsers.NurseInitials;
        QStringList comments;
        if (!excursion.isEmpty())
            comments << excursion;

        // Dose change following the result (a common nomogram, rounded to half tablets).
        double change = 0;
        // The far limits are tested before the near ones, otherwise an INR of 5.0 would match the
        // last test and lower the dose by only 5 percent. For the goal 2.0-3.0: below 1.5 adds 15
        // percent, below 2.0 adds 7.5; above 3.0 takes off 5, above 3.5 takes off 10 and above 4.5
        // takes off 15.
        if (inr < low - 0.5)
            change = 0.15;
        else if (inr < low)
            change = 0.075;
        else if (inr > high + 1.5)
            change = -0.15;
        else if (inr > high + 0.5)
            change = -0.10;
        else if (inr > high)
            change = -0.05;
        const bool inRange = change == 0;
        if (inr > high + 1.5)
            comments << QStringLiteral("Hold tonight's dose, then resume at the reduced dose.");
        if (!inRange) {
            const double before = dose.Weekly;
            dose = DoseFor(dose.Weekly * (1.0 + change), strength);
            // Rounding can swallow a small change: 33.75 mg in 7.5 mg tablets less 5 percent is
            // 8.55 halves, which rounds back to 9. The dose then moves by one half tablet, here to
            // 30 mg. The equality test is exact because half of each strength used is a multiple
            // of 0.25, which a double holds without error.
            if (dose.Weekly == before)
                dose = DoseFor(dose.Weekly + (change > 0 ? strength / 2 : -strength / 2), strength);
            comments << QStringLiteral("INR %1 goal; weekly dose changed from %2 mg to %3 mg.")
                            .arg(inr < low ? QStringLiteral("below") : QStringLiteral("above"), Mg(before),
                                 Mg(dose.Weekly));
            // An INR far outside the goal is checked again after 5 days, a mild miss after a week.
            // Either way the stable run starts over.
            interval = (inr > high + 1.5 || inr < low - 0.5) ? 5 : 7;
            stableRun = 0;
        } else {
            comments << QStringLiteral("INR in goal. Continue current dose.");
            ++stableRun;
            // The first result in goal keeps the interval; from the second on it grows by a week
            // up to 28 days. Starting from 7, four good results in a row give 7, 14, 21 and 28.
            interval = std::min(28, stableRun >= 2 ? interval + 7 : interval);
        }
        nextDraw = visit.addDays(interval);
        while (nextDraw.dayOfWeek() > 5)
            nextDraw = nextDraw.addDays(1);
        // The demo clinician's patient is due today: the visit a new user records
        // answers a scheduled appointment, whatever day the demo is made for.
        if (index == kTypical && nextDraw > lastVisit)
            nextDraw = FToday;

        const bool outside = visits > 2 && FRng.Chance(0.08);
        // Drawn even when the sample is not from outside, so the number of draws here does not
        // depend on that outcome.
        const QString outsideLab = QString::fromLatin1(FRng.Pick(outsideLabs));
        // A next draw past the limit ends the loop, so this is the last visit. The test has to
        // follow the final value of nextDraw above.
        const bool tempSave = index == kTempSave && nextDraw > lastVisit;
        const bool discharging = index == kDischarged && nextDraw > lastVisit;
        // The unfinished entry replaces the comments collected so far, since no dose decision is
        // recorded in it yet; a discharge only adds its line.
        if (tempSave)
            comments = QStringList{QStringLiteral("Patient reports a new prescription for amiodarone."),
                                   QStringLiteral("ENTRY IN PROGRESS - ") + initials.toLower()};
        else if (discharging)
            comments << QStringLiteral("Patient d/c'd from clinic - ") + initials;
        else
            comments << QStringLiteral("Next draw: ") + Mmddyyyy(nextDraw) + QStringLiteral(" -") + initials;

        TFlowsheetEntry e;
        e.PatientId = patientId;
        e.EntryDate = visit;
        e.InrValue = inrText;
        // The laboratory fields are filled for outside results only. The lab result below copies
        // them from the entry, so the two agree.
        if (outside) {
            e.LabLocation = outsideLab.section(QLatin1Char('|'), 0, 0);
            e.LabPhone = outsideLab.section(QLatin1Char('|'), 1, 1);
            e.LabFax = outsideLab.section(QLatin1Char('|'), 2, 2);
        }
        e.PillStrength = Mg(strength);
        e.WeeklyDose = Mg(dose.Weekly);
        for (int d = 0; d < 7; ++d)
            e.DailyMg[size_t(d)] = Mg(dose.Daily[size_t(d)]);
        e.PatientNotice = FRng.Pick(notices);
        // The time matches the 08:30 appointment filed for this visit. The encounter and the note
        // made further down copy this same text, which ties them to the entry.
        e.EncounterDateTime = visit.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T08:30:00");
        e.EnteredBy = staffId;
        e.Indication = QString::fromLatin1(ind->Text);
        e.InrGoal = goal;
        e.DrawTiming = 0;
        e.SaveMode = tempSave ? QStringLiteral("TEMPSAVE") : QStringLiteral("SAVE");
        e.Comments = comments;
        const QDateTime filed(visit, QTime(10, 0));
        // The id is kept because a complication recorded further down is attached to this entry.
        lastEntryId = AddFlowsheetEntry(FStore, e, filed);
        lastInitials = initials;

        TLabResult r;
        r.PatientId = patientId;
        r.Test = QStringLiteral("INR");
        r.TestName = QStringLiteral("INR");
        r.Collected = QDateTime(visit, QTime(8, FRng.Int(0, 59)));
        r.ValueText = inrText;
        r.Source = outside ? QStringLiteral("OUTSIDE") : QStringLiteral("LOCAL");
        if (outside) {
            r.Location = e.LabLocation;
            r.Phone = e.LabPhone;
            r.Fax = e.LabFax;
            r.EnteredBy = staffId;
        }
        AddLabResult(FStore, r, filed);
        AddAppointment(FStore, patientId, clinic.Id, QDateTime(visit, QTime(8, 30)), QStringLiteral("KEPT"),
                       staffId, filed);

        // A blood count is added at the first visit on or after the due date, and the next falls
        // due 80 to 120 days later. The INR visits set the pace, so the real gap can be longer.
        if (visit >= nextHct) {
            TLabResult h;
            h.PatientId = patientId;
            h.Test = hgb ? QStringLiteral("HGB") : QStringLiteral("HCT");
            h.TestName = hgb ? QStringLiteral("HEMOGLOBIN") : QStringLiteral("HEMATOCRIT");
            h.Collected = QDateTime(visit, QTime(8, 5));
            // The averages are 14.5 and 13.0 for hemoglobin and 43 and 39 for hematocrit, men
            // first, each with a scatter of about 5 percent.
            const double base =
                hgb ? (sex == QLatin1String("M") ? 14.5 : 13.0) : (sex == QLatin1String("M") ? 43 : 39);
            h.ValueText = Num(base * (1.0 + 0.05 * FRng.Normal()));
            AddLabResult(FStore, h, filed);
            nextHct = visit.addDays(FRng.Int(80, 120));
        }

        // Now and then a bleed or a clot, mostly minor.
        if (visits > 6 && FRng.Chance(index == kTypical ? 0.03 : 0.006)) {
            // One draw splits the cases: 70 percent minor bleeds, 20 percent major bleeds and 10
            // percent clots. The event lies one to six days before the visit at which it is
            // reported. In the text the part before the caret is the kind and the part after it
            // the details.
            const double kind = FRng.Uniform();
            if (kind < 0.7)
                AddComplication(FStore, patientId, lastEntryId, visit.addDays(-FRng.Int(1, 6)), 10,
                                QStringLiteral("Minor bleed^Epistaxis, stopped with pressure."), staffId,
                                filed);
            else if (kind < 0.9)
                AddComplication(FStore, patientId, lastEntryId, visit.addDays(-FRng.Int(1, 6)), 1,
                                QStringLiteral("Major bleed: resulting in hospitalization^"
                                               "Upper GI bleed, two nights on the ward."),
                                staffId, filed);
            else
                AddComplication(FStore, patientId, lastEntryId, visit.addDays(-FRng.Int(1, 6)), 100,
                                QStringLiteral("Thrombotic event^Calf DVT while subtherapeutic."), staffId,
                                filed);
        }

        // A missed appointment now and then: the patient came a few days late.
        visit = nextDraw;
        // The guard for the typical patient protects the appointment set for today: moving it by
        // some days would undo the due draw prepared above. The booked day gets its MISSED row
        // first, then the visit moves on 2 to 5 days and off the weekend.
        if (visits > 3 && FRng.Chance(0.04) && !(index == kTypical && visit >= FToday)) {
            AddAppointment(FStore, patientId, clinic.Id, QDateTime(visit, QTime(8, 30)),
                           QStringLiteral("MISSED"), 0, QDateTime(visit, QTime(17, 0)));
            visit = visit.addDays(FRng.Int(2, 5));
            while (visit.dayOfWeek() > 5)
                visit = visit.addDays(1);
        }
    }

    // Patients still followed are booked for a coming draw.
    if (index != kLost && index != kDischarged && nextDraw < FToday) {
        nextDraw = FToday.addDays(FRng.Int(1, 10));
        while (nextDraw.dayOfWeek() > 5)
            nextDraw = nextDraw.addDays(1);
    }

    // The anticoagulation record.
    TAcRecord rec;
    rec.PatientId = patientId;
    rec.ClinicId = clinic.Id;
    rec.InrGoal = goal;
    rec.IndicationText = QString::fromLatin1(ind->Text);
    rec.IndicationCode = QString::fromLatin1(ind->Icd10);
    rec.StartDate = enrolled;
    rec.OrientationDate = enrolled;
    // A thrombosis of the leg (I82) or a pulmonary embolism (I26) is treated for a limited time,
    // but only a history of one year gets the 180 days and a stop date. Longer histories go on
    // without an end, or the stop date would lie years back.
    const bool limited = QString::fromLatin1(ind->Icd10).startsWith(QLatin1String("I82")) ||
                         QString::fromLatin1(ind->Icd10).startsWith(QLatin1String("I26"));
    if (limited && years <= 1) {
        rec.ExpectedDuration = QStringLiteral("180");
        rec.StopDate = enrolled.addDays(180);
    } else {
        rec.StopIndefinite = true;
    }
    rec.SignedAgreement = FRng.Chance(0.85) ? QStringLiteral("Y") : QStringLiteral("N");
    rec.Complexity = FRng.Chance(0.15) ? 1 : 0;
    // The draws are made for every patient alike, so a guaranteed case leaves the
    // others' data as it was.
    rec.MessagePermission = FRng.Chance(0.5) || index == kMessages ? 2 : 1;
    rec.TakesAmMeds = FRng.Chance(0.2) || index == kMessages ? 1 : 0;
    // This case has no name in the enum: the patient at position 12 is the only one with fee
    // basis, and its end lies 120 days ahead.
    rec.FeeBasis = index == 12 ? 1 : 0;
    if (rec.FeeBasis)
        rec.FeeBasisExpires = FToday.addDays(120);
    rec.FiledBy = FUsers.Clinician;
    rec.StandingLabExpires = FToday.addDays(FRng.Int(30, 300));
    // Midnight stands for a draw date without a time, in clinics whose mode is not "1".
    rec.NextDraw =
        QDateTime(nextDraw, clinic.DrawTimeMode == QLatin1String("1") ? QTime(8, 30) : QTime(0, 0));
    rec.EnrolledAt = QDateTime(enrolled, QTime(9, 0));
    if (index == kTempSave)
        rec.SaveMode = QStringLiteral("TEMPSAVE");
    if (index == kReminder) {
        // A date of yesterday makes the reminder due as soon as the nurse opens the patient. Its
        // text follows with the other memo texts.
        rec.ReminderDate = FToday.addDays(-1);
        rec.NoDrawDays = QStringLiteral("35");
    }
    if (index == kLocked) {
        rec.LockUserId = FUsers.Pharmacist;
        // With the demo's clock at 07:45 the lock dates from 07:20, so it looks like one taken
        // shortly before.
        rec.LockAt = FNow.addSecs(-25 * 60);
    }
    // Stands after the general settings because it overrides them: the drawn complexity, the
    // duration and the next draw. With no next draw, the appointment below is left out as well.
    if (index == kDischarged) {
        rec.Discharged = true;
        rec.Complexity = 2;
        rec.StopIndefinite = false;
        rec.StopDate = lastVisit;
        rec.DischargedAt = QDateTime(lastVisit, QTime(11, 0));
        rec.NextDraw = QDateTime();
    }
    if (index == kValve)
        rec.BridgingEligible = true;
    // All special cases must be applied by now, since the record is written once and not touched
    // again. It is dated to the end of the history, not to the day the demo is made.
    SaveAcRecord(FStore, rec, QDateTime(lastVisit, QTime(10, 0)));

    // Only a draw today or later becomes a SCHEDULED appointment. The lost patient's date is long
    // past, so that record shows no booking.
    if (index != kDischarged && !rec.NextDraw.date().isNull() && rec.NextDraw.date() >= FToday)
        AddAppointment(FStore, patientId, clinic.Id,
                       rec.NextDraw.isValid() ? rec.NextDraw : QDateTime(nextDraw, QTime(8, 30)),
                       QStringLiteral("SCHEDULED"), FUsers.Clinician, QDateTime(lastVisit, QTime(10, 0)));
    if (index != kDischarged && FRng.Chance(0.3))
        AddLabOrder(FStore, patientId, FUsers.Clinician, FUsers.Clinician, QStringLiteral("INR"),
                    clinic.InrOrderItem, clinic.EncounterLocationVisit, nextDraw, QString(),
                    QDateTime(lastVisit, QTime(10, 0)));

    // Memo texts.
    QStringList instructions;
    // The draw stands before the index test, here and in the similar lines below, so it is made
    // for the special patient too.
    if (FRng.Chance(0.5) || index == kMessages)
        instructions << QStringLiteral("Prefers calls to the cell phone after 3 pm.");
    if (FRng.Chance(0.3))
        instructions << QStringLiteral("Uses a weekly pill organiser filled by daughter.");
    // Instructions and risks are set even when the list came out empty, while the other memo kinds
    // are written only when there is text.
    SetMemoLines(FStore, patientId, QStringLiteral("INSTRUCTIONS"), instructions);
    QStringList risks;
    if (FRng.Chance(0.3) || index == kMessages)
        risks << QStringLiteral("History of GI bleed");
    if (FRng.Chance(0.3))
        risks << QStringLiteral("Falls risk; uses a walker");
    if (FRng.Chance(0.2))
        risks << QStringLiteral("Chronic kidney disease stage 3");
    SetMemoLines(FStore, patientId, QStringLiteral("RISKS"), risks);
    if (FRng.Chance(0.4) || index == kMessages)
        SetMemoLines(FStore, patientId, QStringLiteral("PERSONS"),
                     sex == QLatin1String("M")
                         ? QStringList{QStringLiteral("Wife"), QStringLiteral("Son, Michael")}
                         : QStringList{QStringLiteral("Husband")});
    if (index == kReminder)
        SetMemoLines(FStore, patientId, QStringLiteral("REMINDER"),
                     {QStringLiteral("Colonoscopy planned this month:"),
                      QStringLiteral("ask for the date and plan the warfarin hold.")});
    if (index == kValve)
        SetMemoLines(FStore, patientId, QStringLiteral("BRIDGING"),
                     {QStringLiteral("Enoxaparin 1 mg/kg every 12 hours when bridging."),
                      QStringLiteral("Cardiology (Dr. Hale) to be told before any procedure.")});

    // Recent encounters and notes.
    const auto entries = FlowsheetEntries(FStore, patientId);
    // Only the last three entries get an encounter and a note, which keeps the demo small. The max
    // covers a patient with fewer than three entries, where the start would be negative.
    for (int i = std::max(0, int(entries.size()) - 3); i < int(entries.size()); ++i) {
        const TFlowsheetEntry& fe = entries[i];
        // An entry still in progress has not been filed, so it has no encounter or signed note
        // yet.
        if (fe.SaveMode == QLatin1String("TEMPSAVE"))
            continue;
        TEncounterRow enc;
        enc.PatientId = patientId;
        enc.ProviderId = fe.EnteredBy;
        enc.Location = clinic.EncounterLocationVisit;
        enc.EncounterDateTime = fe.EncounterDateTime;
        enc.EncounterClass = QStringLiteral("A");
        enc.VisitCode = clinic.VisitCodeSubsequentOffice;
        enc.CreditCode = clinic.EncounterCreditCode;
        // The diagnosis comes from the record built above, so the encounter, the record and the
        // entry name the same indication.
        enc.DiagnosisCode = rec.IndicationCode;
        enc.FiledIndication = rec.IndicationText;
        enc.AutoPrimaryCode = clinic.AutoPrimaryCode;
        enc.AutoPrimaryText = clinic.AutoPrimaryText;
        enc.AutoSecondaryCode = clinic.AutoSecondaryCode;
        enc.AutoSecondaryText = clinic.AutoSecondaryText;
        enc.ScAnswers[0] = 0;
        enc.FiledBy = fe.EnteredBy;
        const QDateTime at(fe.EntryDate, QTime(10, 0));
        AddEncounter(FStore, enc, at);
        TNoteRow note;
        note.PatientId = patientId;
        note.AuthorId = fe.EnteredBy;
        note.Title = clinic.InterimNoteTitle;
        note.EncounterLocation = enc.Location;
        note.EncounterDateTime = enc.EncounterDateTime;
        note.EncounterClass = enc.EncounterClass;
        note.Status = QStringLiteral("SIGNED");
        note.SignedBy = fe.EnteredBy;
        note.SignedAt = at;
        // The nurse's notes are cosigned by the clinician, who is then the
        // cosigner offered first when the nurse writes a note.
        if (fe.EnteredBy == FUsers.Nurse) {
            note.CosignerId = FUsers.Clinician;
            note.CosignedAt = at;
        }
        // The note repeats the entry's own INR, dose and comments instead of wording its own, so a
        // listing of notes agrees with the listing of entries.
        note.Lines = QStringList{QStringLiteral("Anticoagulation interim note"),
                                 QStringLiteral("INR today: ") + fe.InrValue + QStringLiteral(" (goal ") +
                                     goal + QStringLiteral(")"),
                                 QStringLiteral("Weekly dose: ") + fe.WeeklyDose + QStringLiteral(" mg")} +
                     fe.Comments;
        AddNote(FStore, note, at);
    }
    Q_UNUSED(lastInitials);
}
} // namespace

// The order is fixed: CreateDemoDatabase takes positions 0 to 4 as clinician, pharmacist, nurse,
// expired and two-division user. The last text describes what the user shows and has to match the
// SelectPatient calls and the special cases; the keys behind it are granted one by one.
QList<TDemoUser> DemoUsers() {
    return {
        {QStringLiteral("ANDERSEN,MARIA"),
         QStringLiteral("Physician"),
         QStringLiteral("CLIN1234"),
         QStringLiteral("CLIN1234!"),
         QStringLiteral("ESIG1234"),
         QStringLiteral("clinician with programmer mode, order and signing rights; a patient with ten years "
                        "of history, complications and a pending consult, due for a draw today"),
         {QStringLiteral("ZEPROGMODE"), QStringLiteral("PROVIDER"), QStringLiteral("QWES")}},
        {QStringLiteral("OKAFOR,DANIEL"),
         QStringLiteral("Clinical Pharmacist"),
         QStringLiteral("PHARM1234"),
         QStringLiteral("PHARM1234!"),
         QStringLiteral("ESIG1234"),
         QStringLiteral("pharmacist; a visit saved temporarily is restored (and he holds the lock on "
                        "another patient)"),
         {QStringLiteral("PROVIDER"), QStringLiteral("QWES")}},
        {QStringLiteral("LINDQVIST,HANNA"),
         QStringLiteral("Registered Nurse"),
         QStringLiteral("NURSE1234"),
         QStringLiteral("NURSE1234!"),
         QStringLiteral("ESIG1234"),
         QStringLiteral("nurse without order rights (lab orders go to a provider); her notes need a "
                        "cosigner; a due reminder and no-draw days"),
         {}},
        {QStringLiteral("BRENNAN,PAUL"),
         QStringLiteral("Physician"),
         QStringLiteral("EXPIRED1"),
         QStringLiteral("EXPIRED1!"),
         QStringLiteral("ESIG1234"),
         QStringLiteral("verify code expired: must change it at sign-on; a patient not yet enrolled"),
         {QStringLiteral("PROVIDER"), QStringLiteral("QWES")}},
        {QStringLiteral("MORALES,ELENA"),
         QStringLiteral("Nurse Practitioner"),
         QStringLiteral("MULTI1234"),
         QStringLiteral("MULTI1234!"),
         QStringLiteral("ESIG1234"),
         QStringLiteral("two divisions (chooses one at sign-on); her patient's record is locked by "
                        "OKAFOR,DANIEL"),
         {QStringLiteral("PROVIDER"), QStringLiteral("QWES")}},
    };
}

// The sign-on notice: a new user learns here how to sign on and what each demo user shows.
QString DemoIntro() {
    QStringList lines{
        QStringLiteral("Tessaline demonstration server."),
        QStringLiteral("Every patient and user in this database is fictitious. For training and "
                       "testing only."),
        QString(),
        QStringLiteral("Sign on as one of the demo users below: type the access code and the "
                       "verify code. Each user opens the patient selected for that user."),
        QString()};
    // The notice is built from the same list that creates the accounts, so a changed code or title
    // shows up here without a second edit.
    for (const TDemoUser& u : DemoUsers()) {
        lines << u.Name + QStringLiteral(" (") + u.Title.toLower() + QStringLiteral(")");
        lines << QStringLiteral("access code ") + u.Access + QStringLiteral(", verify code ") + u.Verify +
                     QStringLiteral(", electronic signature ") + u.Esig;
        lines << QStringLiteral("shows: ") + u.Shows;
        lines << QString();
    }
    lines << QStringLiteral(
        "These codes are published with the program: change them, or do not use the demo, "
        "wherever real patients are seen.");
    return lines.join(QLatin1Char('\n'));
}

void CreateDemoDatabase(const QString& file, const QDate& today) {
    // Checked before the store is opened, because opening creates the file and the test would then
    // find it. An existing database is therefore left as it was.
    if (QFileInfo::exists(file))
        throw EStoreRefusal(
            QStringLiteral("%1 exists already; init-demo creates a new database only").arg(file));
    if (!today.isValid())
        throw EStoreRefusal(QStringLiteral("no valid date for the demo"));
    TStore store(file);
    // A constant seed gives the same sequence of draws on each run. Dates are counted from the
    // given day, so another day shifts the histories instead of keeping them fixed.
    TRng rng(20240314u);
    // A quarter to eight lies before the 08:30 appointments, so a draw due today is still to come.
    const QDateTime now(today, QTime(7, 45));
    // Demo codes are hashed like real ones; the work factor stays the production one.
    store.InTransaction([&] {
        SetServerParam(store, QStringLiteral("INTRO MESSAGE"), DemoIntro());
        SetServerParam(store, QStringLiteral("PLOV GUI VERSION"), QStringLiteral("1.0.0.30"));

        const qint64 mainDiv =
            AddDivision(store, QStringLiteral("TOLVA MEDICAL CENTER"), QStringLiteral("500"));
        const qint64 riverDiv =
            AddDivision(store, QStringLiteral("RIVERSIDE CLINIC"), QStringLiteral("500GA"));
        TClinicRow mainClinic = MainClinic(mainDiv), river = RiversideClinic(riverDiv);
        mainClinic.Id = AddClinic(store, mainClinic);
        river.Id = AddClinic(store, river);
        // The rows are read back, so the code below works with the clinics as the store holds
        // them.
        mainClinic = *FindClinic(store, mainClinic.Id);
        river = *FindClinic(store, river.Id);
        for (const QString& t :
             {mainClinic.IntakeNoteTitle, mainClinic.InterimNoteTitle, mainClinic.DischargeNoteTitle})
            AddNoteTitle(store, t, true);

        int order = 0;
        for (const TIndication& ind : kIndications) {
            // Both codes of an indication get the same number, so each code system lists them in
            // the order of the table.
            ++order;
            AddIndication(store, QString::fromLatin1(ind.Text), QString::fromLatin1(ind.Icd10),
                          QStringLiteral("ICD-10-CM"), order);
            if (!*ind.Icd9)
                continue;
            // Several ICD-10 codes share one ICD-9 code: the first three rows all carry 427.31.
            // The code is added once, under the text of the first row that has it.
            TStmt dup =
                store.Prepare("SELECT 1 FROM indications WHERE code_system = 'ICD-9-CM' AND code = ?");
            TStmtScope dupScope{dup};
            dup.Bind(1, QString::fromLatin1(ind.Icd9));
            if (!dup.Step())
                AddIndication(store, QString::fromLatin1(ind.Text), QString::fromLatin1(ind.Icd9),
                              QStringLiteral("ICD-9-CM"), order);
        }
        // The main clinic files Z79.01 with every visit; the client leaves it out of that clinic's list.
        AddIndication(store, QStringLiteral("Long-term anticoagulant use"), QStringLiteral("Z79.01"),
                      QStringLiteral("ICD-10-CM"), ++order);

        TUsers users;
        QList<qint64> ids;
        for (const TDemoUser& du : DemoUsers()) {
            TUserRow u;
            u.Name = du.Name;
            u.Title = du.Title;
            u.Service = QStringLiteral("ANTICOAGULATION CLINIC");
            const qint64 id = AddUser(store, u, now);
            SetAccessCode(store, id, du.Access);
            SetVerifyCode(store, id, du.Verify, today);
            SetSignatureCode(store, id, du.Esig);
            GrantOption(store, id, QStringLiteral("PLOV ANTICOAGULATION CONTEXT"));
            for (const QString& k : du.Keys)
                GrantKey(store, id, k);
            // The ids are collected in the order of DemoUsers, which the assignments after the
            // loop rely on.
            ids << id;
        }
        users.Clinician = ids[0];
        users.Pharmacist = ids[1];
        users.Nurse = ids[2];
        users.Expired = ids[3];
        users.TwoDivisions = ids[4];
        // No initials were set when the users were added, so they are read back from the store.
        users.ClinicianInitials = FindUser(store, users.Clinician)->Initials;
        users.PharmacistInitials = FindUser(store, users.Pharmacist)->Initials;
        users.NurseInitials = FindUser(store, users.Nurse)->Initials;
        // Three days in the past, so this user has to choose a new verify code at sign-on.
        SetVerifyExpires(store, users.Expired, today.addDays(-3));
        // Each user gets one division here, Riverside for the pharmacist and the main one for the
        // rest. The line after the loop adds the second division, which makes the last user choose
        // at sign-on.
        for (qint64 id : ids)
            AddUserDivision(store, id, id == users.Pharmacist ? riverDiv : mainDiv, true);
        AddUserDivision(store, users.TwoDivisions, riverDiv, false);

        // Patients
        THistory history(store, rng, users, today, now);
        QList<qint64> patientIds;
        const std::vector<const char*> streets = {"Oak Street", "Maple Avenue",  "River Road",
                                                  "Hill Court", "Cedar Lane",    "Main Street",
                                                  "Pine Drive", "Lake View Road"};
        const std::vector<const char*> cities = {"Springfield", "Eugene", "Riverside", "Coburg"};
        for (int i = 0; i < kPatientCount; ++i) {
            TPatientRow p;
            p.Name = QString::fromLatin1(kPatients[i].Name);
            p.Sex = QString::fromLatin1(kPatients[i].Sex);
            // The product and the remainder come before the addition: position 0 gives 100000 and
            // position 1 gives 107919 after the 666. With this list the product stays below the
            // modulus (40 * 7919 = 316760), so the numbers are distinct. They have nine digits,
            // the length by which the listing commands recognise them.
            p.Ssn = QStringLiteral("666%1").arg(100000 + i * 7919 % 899999, 6, 10, QLatin1Char('0'));
            p.Dob = today.addYears(-rng.Int(38, 91)).addDays(-rng.Int(0, 364));
            p.Street1 = QStringLiteral("%1 %2").arg(rng.Int(10, 9899)).arg(QLatin1String(rng.Pick(streets)));
            if (rng.Chance(0.2))
                p.Street2 = QStringLiteral("Apt %1").arg(rng.Int(1, 40));
            p.City = QString::fromLatin1(rng.Pick(cities));
            p.State = QStringLiteral("OR");
            p.Zip = QStringLiteral("974%1").arg(rng.Int(1, 99), 2, 10, QLatin1Char('0'));
            // Padding to four digits gives 0200 to 0999, apart from the clinics' and laboratories'
            // numbers, which lie below 0200.
            p.HomePhone = QStringLiteral("(541) 555-%1").arg(rng.Int(200, 999), 4, 10, QLatin1Char('0'));
            if (rng.Chance(0.4))
                p.WorkPhone = QStringLiteral("(541) 555-%1").arg(rng.Int(200, 999), 4, 10, QLatin1Char('0'));
            if (i == kTempAddress) {
                p.TempStreet1 = QStringLiteral("Sunset Mobile Park, Space 12");
                p.TempCity = QStringLiteral("Yuma");
                p.TempState = QStringLiteral("AZ");
                p.TempZip = QStringLiteral("85364");
                // The range runs from 40 days ago to 60 days ahead, so the temporary address is in
                // force on the day of the demo.
                p.TempStart = today.addDays(-40);
                p.TempEnd = today.addDays(60);
            }
            if (i == kBadAddress)
                p.BadAddress = true;
            const qint64 pid = AddPatient(store, p, now.addDays(-3650));
            // Added for each patient, before the early continue below, so that a position in this
            // list equals the position in kPatients. The consult and the selections at the end
            // depend on it.
            patientIds << pid;
            for (size_t c = 0; c < kScConditions.size(); ++c) {
                // The first condition is allowed for 40 percent of patients, the others for 10
                // percent. The second flag is drawn only when the condition is allowed, so it is
                // not set without the first.
                const bool allow = rng.Chance(c == 0 ? 0.4 : 0.1);
                SetScCondition(store, pid, QString::fromLatin1(kScConditions[c]), allow,
                               allow && rng.Chance(0.3));
            }
            if (rng.Chance(0.4))
                SetDisabilities(store, pid,
                                {QStringLiteral("Service Connected: %1%").arg(rng.Int(1, 9) * 10),
                                 QStringLiteral("Rated Disabilities:"),
                                 QStringLiteral("   TINNITUS (10% SC)"),
                                 QStringLiteral("   KNEE CONDITION (%1% SC)").arg(rng.Int(1, 3) * 10)});
            else
                SetDisabilities(store, pid,
                                {QStringLiteral("Service Connected: NO"),
                                 QStringLiteral("Rated Disabilities: NONE STATED")});

            if (i == kNotEnrolled) {
                // The referred patient has one recent result and no history: without Build there
                // is no record, entry or appointment, so the enrollment itself can be tried out.
                TLabResult r;
                r.PatientId = pid;
                r.Test = QStringLiteral("INR");
                r.TestName = QStringLiteral("INR");
                r.Collected = QDateTime(today.addDays(-2), QTime(9, 15));
                r.ValueText = QStringLiteral("1.1");
                AddLabResult(store, r, now);
                continue;
            }
            // Every third patient, starting with position 2, belongs to Riverside. Clinic and
            // position are tied together, so moving a special case can also change its clinic, and
            // with it the draw time and tablet strength.
            history.Build(pid, i, (i % 3 == 2) ? river : mainClinic, p.Sex);
        }

        // A consult waiting for the clinic's note.
        AddConsult(store, patientIds[kTypical], mainClinic.ConsultService,
                   QStringLiteral("Please assume warfarin management after discharge."), users.Nurse,
                   now.addDays(-2));

        // These five pairs carry out what the Shows texts in DemoUsers promise; a change on one
        // side needs the same change on the other.
        SelectPatient(store, users.Clinician, patientIds[kTypical], now);
        SelectPatient(store, users.Pharmacist, patientIds[kTempSave], now);
        SelectPatient(store, users.Nurse, patientIds[kReminder], now);
        SelectPatient(store, users.Expired, patientIds[kNotEnrolled], now);
        SelectPatient(store, users.TwoDivisions, patientIds[kLocked], now);

        AddDemoLexicon(store);
    });
}
