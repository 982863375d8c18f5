#pragma once
// The service-connection answers of the run (TQEVData), the questions the
// server allows for a visit (TSCConditions), and the encounter filing's texts.
// Plain data and text; no widgets.
#include <QString>
#include <QStringList>
#include <array>

// The eight conditions, always in this order: the server's reply, the answers
// and the filed text follow it.
enum TSCCondition { scSC, scAO, scIR, scEC, scMST, scHNC, scCV, scSHAD, scCount };
// Their keys in the filed text.
extern const std::array<const char*, scCount> kSCKeys;

struct TSCConditions {
    bool SCAllow = false, SCDflt = false;
    bool AOAllow = false, AODflt = false;
    bool IRAllow = false, IRDflt = false;
    bool ECAllow = false, ECDflt = false;
    bool MSTAllow = false, MSTDflt = false;
    bool HNCAllow = false, HNCDflt = false;
    bool CVAllow = false, CVDflt = false;
    bool SHDAllow = false, SHDDflt = false;
    bool AskAny = false;

    bool Allow(TSCCondition c) const;
    bool Dflt(TSCCondition c) const;
};

// The first line of "QWWQEV SCSEL": eight ";" groups of allow^default, "1" true.
TSCConditions ParseSCConditions(const QString& line);

class TQEVData {
public:
    TQEVData() { Clear(); }
    // All eight answers back to unanswered; the change mark stays as it is.
    void Clear();
    // ^SC~<answer>^AO~... : each answer 0, 1 or nothing when unanswered.
    QString GetSCString() const;

    // -1 unanswered or not applicable, 0 no, 1 yes.
    int Related(TSCCondition c) const { return FRelated[c]; }
    void SetRelated(TSCCondition c, int value);

    int SCRelated() const { return FRelated[scSC]; }
    int AORelated() const { return FRelated[scAO]; }
    int IRRelated() const { return FRelated[scIR]; }
    int ECRelated() const { return FRelated[scEC]; }
    int MSTRelated() const { return FRelated[scMST]; }
    int HNCRelated() const { return FRelated[scHNC]; }
    int CVRelated() const { return FRelated[scCV]; }
    int SHADRelated() const { return FRelated[scSHAD]; }
    void SetSCRelated(int v) { SetRelated(scSC, v); }
    void SetAORelated(int v) { SetRelated(scAO, v); }
    void SetIRRelated(int v) { SetRelated(scIR, v); }
    void SetECRelated(int v) { SetRelated(scEC, v); }
    void SetMSTRelated(int v) { SetRelated(scMST, v); }
    void SetHNCRelated(int v) { SetRelated(scHNC, v); }
    void SetCVRelated(int v) { SetRelated(scCV, v); }
    void SetSHADRelated(int v) { SetRelated(scSHAD, v); }

    bool Updated() const { return FUpdated; }
    void SetUpdated(bool v) { FUpdated = v; }
    bool SCChanged() const { return FSCChanged; }

private:
    bool FUpdated = false;
    bool FSCChanged = false;
    std::array<int, scCount> FRelated{};
};

// What one encounter filing sends, gathered by the visit completion.
struct TEncounterFiling {
    QString PatientId, UserId, ChosenCosignerId;
    QString CreditCode, VisitTypeCode, DiagnosisCode;
    QString EncounterLocation, EncounterDateTime, EncounterClass, FiledIndication;
    QString AutoPrimaryCode, AutoPrimaryText, AutoSecondaryCode, AutoSecondaryText;
};

// provider|credit code|visit code|diagnosis|service-connection answers; the
// provider part is cosigner~user when a cosigner was chosen.
QString EncounterText(const TEncounterFiling& f, const TQEVData& answers);
// The eight literal parameters of "PLOVX QEVSET", in order.
QStringList QevSetParams(const TEncounterFiling& f, const TQEVData& answers);
