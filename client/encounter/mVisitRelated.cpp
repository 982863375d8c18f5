/*
 * Reads the allowed questions from the server's reply and writes the answers back as filing text.
 * The tables here are indexed by TSCCondition, so their order must match the enum. GetSCString
 * supplies the last part of EncounterText, which is the second parameter of QevSetParams.
 */
#include "mVisitRelated.h"

const std::array<const char*, scCount> kSCKeys{{"SC", "AO", "IR", "EC", "MST", "HNC", "CV", "SHAD"}};

bool TSCConditions::Allow(TSCCondition c) const {
    const bool flags[scCount] = {SCAllow, AOAllow, IRAllow, ECAllow, MSTAllow, HNCAllow, CVAllow, SHDAllow};
    return c < scCount && flags[c];
}

bool TSCConditions::Dflt(TSCCondition c) const {
    const bool flags[scCount] = {SCDflt, AODflt, IRDflt, ECDflt, MSTDflt, HNCDflt, CVDflt, SHDDflt};
    return c < scCount && flags[c];
}

// "1^0;0^1" allows SC without a default and gives AO a default without allowing it. Missing groups
// read as empty text and so as false.
TSCConditions ParseSCConditions(const QString& line) {
    const QStringList groups = line.split(QLatin1Char(';'));
    std::array<bool, scCount> allow{}, dflt{};
    for (int c = 0; c < scCount; ++c) {
        const QString g = groups.value(c);
        allow[c] = g.section(QLatin1Char('^'), 0, 0) == QLatin1String("1");
        dflt[c] = g.section(QLatin1Char('^'), 1, 1) == QLatin1String("1");
    }
    TSCConditions r;
    bool* a[scCount] = {&r.SCAllow,  &r.AOAllow,  &r.IRAllow, &r.ECAllow,
                        &r.MSTAllow, &r.HNCAllow, &r.CVAllow, &r.SHDAllow};
    bool* d[scCount] = {&r.SCDflt,  &r.AODflt,  &r.IRDflt, &r.ECDflt,
                        &r.MSTDflt, &r.HNCDflt, &r.CVDflt, &r.SHDDflt};
    for (int c = 0; c < scCount; ++c) {
        *a[c] = allow[c];
        *d[c] = dflt[c];
        // One allowed condition is enough; defaults do not count.
        r.AskAny = r.AskAny || allow[c];
    }
    return r;
}

void TQEVData::Clear() {
    FRelated.fill(-1);
}

// Storing the same value again leaves the change mark alone, and nothing in the class takes the
// mark back.
void TQEVData::SetRelated(TSCCondition c, int value) {
    if (c >= scCount)
        return;
    if (FRelated[c] != value)
        FSCChanged = true;
    FRelated[c] = value;
}

// Each key is written even when unanswered: SC yes and AO no give
// ^SC~1^AO~0^IR~^EC~^MST~^HNC~^CV~^SHAD~.
QString TQEVData::GetSCString() const {
    QString s;
    for (int c = 0; c < scCount; ++c) {
        s += QLatin1Char('^') + QLatin1String(kSCKeys[c]) + QLatin1Char('~');
        if (FRelated[c] != -1)
            s += QString::number(FRelated[c]);
    }
    return s;
}

QString EncounterText(const TEncounterFiling& f, const TQEVData& answers) {
    const QString provider =
        f.ChosenCosignerId.isEmpty() ? f.UserId : f.ChosenCosignerId + QLatin1Char('~') + f.UserId;
    return provider + QLatin1Char('|') + f.CreditCode + QLatin1Char('|') + f.VisitTypeCode +
           QLatin1Char('|') + f.DiagnosisCode.trimmed() + QLatin1Char('|') + answers.GetSCString();
}

// The order is the parameter order. An empty code and text still send a lone "^".
QStringList QevSetParams(const TEncounterFiling& f, const TQEVData& answers) {
    return {f.PatientId,
            EncounterText(f, answers),
            f.EncounterLocation,
            f.EncounterDateTime,
            f.EncounterClass,
            f.FiledIndication,
            f.AutoPrimaryCode + QLatin1Char('^') + f.AutoPrimaryText,
            f.AutoSecondaryCode + QLatin1Char('^') + f.AutoSecondaryText};
}
