#pragma once
// The patient record load of start-up and the Demographics items it fills: the
// patient check, the last HCT, the INR chart and header INR, the contact data,
// the anticoagulation record, the lock, the temporarily saved visit, the
// new-patient instructions, the letter name and the outside INRs. What it reads
// goes into the program-wide state and Loaded(); the main window hands that to
// the areas that show it.
#include "mInrSeries.h"
#include "mRecordLoad.h"

#include <QDate>
#include <QObject>
#include <QVector>
#include <array>

class IShell;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TFlowsheetArea;
class TInrChart;

class TRecordArea : public QObject {
    Q_OBJECT
public:
    // Series is the program's list of chart points (the main window's SeriesValues).
    TRecordArea(IShell& shell, TFlowsheetArea& flowsheet, QVector<tSeriesValues>& series);

    // Each returns false when the program is to end (its box has been shown).
    bool CheckPatient();
    void LoadFirstHalf();
    // "PLOV1 ACDATA" into Loaded() and the state; false ("Chart Unavailable" shown)
    // when another user holds the record.
    bool ReadRecord();
    // This area's part of the loaded record: the chart's goal, the no-draw days.
    void ShowRecord();
    // "PLOV1 LOCK" for the signed-on user.
    // False when another user took the record between the read and the lock (the
    // "Chart Unavailable" box was shown); other server errors propagate.
    bool LockRecord();
    // This run holds the record lock (taken at start-up, not yet released).
    bool LockTaken() const { return FLockTaken; }
    void ReleaseLock();
    // "PLOV1 FLOWTT" into the grid and the state, with the last entry's values and a
    // temporarily saved visit read into Loaded().
    void ReadFlowsheet();
    // The new-patient instructions in place of the Demographics items.
    void ShowNewPatient();
    void LoadLettersAndOutsideInrs();

    // 2 when the outside date is a later day than the local one, otherwise 1. An
    // outside date of none takes the header's date (and the header value is kept).
    int CompareInrDays(const QDate& local, const QDate& outside);
    void btnCloseInstrClick();

    // What the load read, for the areas that show it.
    const TLoadedRecord& Loaded() const { return FLoaded; }

    // For the other areas.
    QString LastHctDate() const; // as shown
    QDate LastHctDay() const;
    QString LastHct() const;
    // The three street lines and city-state-zip, as shown.
    std::array<QString, 4> AddressLines() const;
    void SetLastHct(const QString& value, const QDate& date);
    QString NoDrawDaysText() const;
    void SetNoDrawDaysText(const QString& text);
    void SetGoal(const QString& goal);
    // Home and work phone as the instructions of a new patient begin.
    QString PhonesLine() const;
    void ToggleVisible();
    QList<QWidget*> StaticTexts() const;
    // The address and no-draw texts: tab stops only while they show a text.
    QList<QLabel*> CaptionTexts() const;

    // Demographics.
    QGroupBox* gbxLastHCT = nullptr;
    QLabel* lblHCT = nullptr;
    QLabel* lblHCTdate = nullptr;
    TInrChart* chrtINR = nullptr;
    QFrame* pnlNewPt = nullptr;
    QLabel* lblNewPtInst = nullptr;
    QPlainTextEdit* memNewPtInst = nullptr;
    QPushButton* btnCloseInstr = nullptr;
    // Contact data in the header's gbxContactInfo.
    QLabel* lblSadr1 = nullptr;
    QLabel* lblSadr2 = nullptr;
    QLabel* lblSadr3 = nullptr;
    QLabel* lblCSZ = nullptr;
    QLabel* lblHfone = nullptr;
    QLabel* lblWfone = nullptr;
    QLabel* lblNoDraw = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowFilledContactLines();
    void ReadRecordLine(const TAcRecord& r);
    void ShowChartUnavailable(const QString& holder);
    void ReadLastEntry();
    void ReadTempVisit();

    IShell& FMain;
    TFlowsheetArea& FFlowsheet;
    TLoadedRecord FLoaded;
    bool FLockTaken = false;
    QDate FHctDay;
    void SetHctDate(const QString& wireDate);
    QString FReminderText;
};
