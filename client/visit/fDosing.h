#pragma once
// The weekly dosing group on the New Flow Sheet Entry page: tablets and milligrams
// per weekday, their weekly totals, the pill strength beside it, and the choice
// whether the weekly total is recorded. What it leaves in its fields is what the
// visit files and the letters print.
#include <QObject>
#include <QString>
#include <array>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TQWComboBox;
class IShell;
struct TProgramState;

class TDosingArea : public QObject {
    Q_OBJECT
public:
    explicit TDosingArea(IShell& shell);

    // Start-up: the two warnings are given again.
    void ResetWarnings();
    // The weekly totals as shown.
    QString WeeklyTablets() const;
    QString WeeklyMilligrams() const;
    void SetWeeklyMilligramsText(const QString& text);
    // The day's milligrams as shown (day 0 is Sunday), and whether the weekly total is recorded.
    QString DailyMilligramsText(int day) const;
    bool RecordWeeklyTotal() const;
    QString DailyTabletsText(int day) const;
    QString PillStrengthText() const;
    // "Takes meds in A.M." of the preferences, shown beside the grid.
    void ShowAmMeds(bool shown);
    // A new patient's clinic gives the default pill strength: the box follows and the
    // tablets are computed again from the milligrams.
    void ApplyStrength(float strength);
    // Whether the weekly total is recorded with the entry.
    void SetRecordWeeklyTotal(bool record);
    // The required-field mark of a new patient.
    void MarkRequired();
    // Tab order Sunday to Saturday, milligrams after tablets, then the totals.
    void SetTabOrders();
    QList<QWidget*> StaticTexts() const;
    // The advisory dose change and tablet schedule beside the grid: given the entry's
    // INR and the goal; accepting a proposed week puts it into the grid for change.
    void UpdateDoseAdvice(const QString& inr, const QString& goal, bool newPatient);
    void AcceptProposedTablets(const std::array<float, 7>& tablets);

    // Operations on the grid (they read and write the fields and the program-wide values).
    void SumTablets();
    void SumMilligrams();
    void TabletsFromMilligrams();
    void MilligramsFromTablets();
    // Fills the grid from the last flowsheet entry, or with the suggested dosing.
    void FillDosingFromRecord(const QString& lastEntry, bool newPatient);

    // True while the schedule is open for change.
    bool DosingOpen() const;

    // Handlers. Day 0 is Sunday.
    void edtCTChange(int day);
    void edtCMChange(int day);
    bool edtCTKeyPress(int day, QKeyEvent* e); // true: the key is discarded
    bool edtCMKeyPress(int day, QKeyEvent* e);
    void edtCTKeyUp(int day);
    void edtCMKeyUp(int day);
    void edtCTExit();
    void edtCMExit();
    void btnDDClick();
    void btnCanDoseClick();
    void cboPSExit();

    QGroupBox* gbxDailyDosing = nullptr;
    std::array<QLineEdit*, 7> edtCT{}; // edtCTSun .. edtCTSat
    std::array<QLineEdit*, 7> edtCM{}; // edtCMSun .. edtCMSat
    QLineEdit* edtTotT = nullptr;
    QLineEdit* edtTotM = nullptr;
    QLabel* lblAM = nullptr;
    QPushButton* btnDD = nullptr;
    QPushButton* btnCanDose = nullptr;
    QLabel* lblPillStrength = nullptr;
    TQWComboBox* cboPS = nullptr;
    QCheckBox* ckbTWD = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum TColumn { Tablets = 0, Milligrams = 1 };
    QLineEdit* Field(TColumn column, int day) const;
    void DayChange(TColumn column, int day);
    bool DayKeyPress(QLineEdit* field, QKeyEvent* e);
    void Recalculate(TColumn edited);
    // Reads a column for a sum or a conversion: a day still showing a computed value
    // counts with that exact value, not its rounded text. False when a day is no dose.
    bool ReadColumn(TColumn column, std::array<float, 7>* values) const;
    // Puts a computed value into a day field and remembers it.
    void SetComputed(TColumn column, int day, float value);
    void ForgetComputed();
    void ShowStrength();
    void SetSuggested(float strength);
    void CloseSchedule();
    void SetDayFieldsEnabled(bool enabled);

    IShell& FMain;
    TProgramState& S;
    // The last computed value of each day field and the text it was shown as.
    std::array<std::array<float, 7>, 2> FExact{};
    std::array<std::array<QString, 7>, 2> FShown{};
    // A day edited since its column was last carried over to the other one.
    std::array<bool, 2> FEdited{};
    bool FNormalising = false;
    class TDoseAdvicePanel* FAdvice = nullptr;
    // Each warning is given once until the field is left.
    bool FTabCutWarn = false;
    bool FDosageWarn = false;
};
