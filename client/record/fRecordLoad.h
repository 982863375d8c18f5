#pragma once
// The patient record load of start-up and the Demographics items it fills: the
// patient check, the last HCT, the INR chart and header INR, the contact data,
// the anticoagulation record, the lock, the restore of a temporarily saved visit,
// the new-patient layout, the letter name and the outside INRs.
#include "mRecordLoad.h"

#include <QDate>
#include <QObject>
#include <functional>

class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TFlowsheetArea;
class TInrChart;
class TfrmVoviradudiror;

class TRecordArea : public QObject {
    Q_OBJECT
public:
    TRecordArea(TfrmVoviradudiror& main, TFlowsheetArea& flowsheet);

    // Each returns false when the program is to end (its box has been shown).
    bool CheckPatient();
    void LoadFirstHalf();
    bool LoadSecondHalf();
    void LoadLettersAndOutsideInrs();

    // 2 when the outside date is a later day than the local one, otherwise 1. An
    // outside date of none takes the header's date (and the header value is kept).
    int CompareInrDays(const QDate& local, const QDate& outside);
    void btnCloseInstrClick();

    // The dosing panel fills itself from the last entry (or with the suggested
    // dosing when lastEntry is empty for a new patient); unset, only the state
    // fields of the last entry are taken.
    std::function<void(const QString& lastEntry, bool newPatient)> FillDosingFromRecord;

    // What the load read, for the areas that show it.
    const TLoadedRecord& Loaded() const { return FLoaded; }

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
    void LoadEnrolled();
    bool ApplyRecordLine(const TAcRecord& r);
    void ApplyComplexity(const QString& piece);
    void ApplyLastEntry();
    void RestoreTempVisit();
    void ShowNewPatientLayout();

    TfrmVoviradudiror& FMain;
    TFlowsheetArea& FFlowsheet;
    TLoadedRecord FLoaded;
    QString FReminderText;
};
