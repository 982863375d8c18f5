#pragma once
// The "Visit Related To" frame: a Yes and a No box per service-connection
// condition, enabled as the server allows, kept consistent with each other.
#include "mVisitRelated.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;

class TfraVisitRelated : public QWidget {
    Q_OBJECT
public:
    explicit TfraVisitRelated(QWidget* AOwner = nullptr);

    void InitAllow(const TSCConditions& SCCond);
    void InitRelated(TQEVData& QEVData);
    void GetRelated(TQEVData& QEVData) const;
    // The shared handler of the sixteen boxes; Sender is the box that changed.
    void chkClick(QObject* Sender);

    QCheckBox* YesBox(TSCCondition c) const { return FYes[c]; }
    QCheckBox* NoBox(TSCCondition c) const { return FNo[c]; }
    // The first enabled box from the top, where the focus starts.
    QCheckBox* FirstEnabledBox() const;
    const TSCConditions& SCCond() const { return FSCCond; }

    QGroupBox* gbVisitRelatedTo = nullptr;
    QLabel* lblSCYes = nullptr;
    QLabel* lblSCNo = nullptr;
    QCheckBox *chkSCYes = nullptr, *chkSCNo = nullptr;
    QCheckBox *chkAOYes = nullptr, *chkAONo = nullptr;
    QCheckBox *chkIRYes = nullptr, *chkIRNo = nullptr;
    QCheckBox *chkECYes = nullptr, *chkECNo = nullptr;
    QCheckBox *chkMSTYes = nullptr, *chkMSTNo = nullptr;
    QCheckBox *chkHNCYes = nullptr, *chkHNCNo = nullptr;
    QCheckBox *chkCVYes = nullptr, *chkCVNo = nullptr;
    QCheckBox *chkSHDYes = nullptr, *chkSHDNo = nullptr;

private:
    void EnablePair(TSCCondition c, bool enable);
    void ClearPair(TSCCondition c);
    // Steps 2 to 4 of the click rules: the enabling that follows SC Yes and the exposures.
    void ApplyRules();

    TSCConditions FSCCond;
    std::array<QCheckBox*, scCount> FYes{};
    std::array<QCheckBox*, scCount> FNo{};
};
