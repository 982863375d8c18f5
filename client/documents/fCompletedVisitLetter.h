#pragma once
// The "Completed Visit Letter" panel of the Exit tab: the kind of letter, the
// instruction (hold, take extra tablets, changed schedule, or no change), the letter
// text to edit, and printing through the report engine. Two stages: "&OK" builds the
// instruction, "&Preview/Print" prints.
#include "fLetterHost.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TReportEngine;

class TCompletedVisitLetter : public QGroupBox {
    Q_OBJECT
public:
    // btnCV: the button that opens the panel (focused when it closes); may be set later.
    TCompletedVisitLetter(TLetterHost& host, TReportEngine& engine, QWidget* parent = nullptr);
    void SetOpener(QAbstractButton* btnCV) { FOpener = btnCV; }
    // The missed appointment panel, hidden when this one opens.
    void SetOtherPanel(QWidget* gbxMA) { FOther = gbxMA; }

    // Handlers.
    void btnCVClick();
    void rbMCClick();
    void rbNoMCClick();
    void ckbHoldClick();
    void ckbTakeClick();
    void ckbWSClick();
    void btnCVLClick();
    void btnCAClick();

    // The letter state of the run.
    QString LetterInstruction;
    QString LetterContactNote;

    QRadioButton* rbMC = nullptr;
    QRadioButton* rbNoMC = nullptr;
    QWidget* pnlMChange = nullptr;
    QCheckBox* ckbHold = nullptr;
    QLineEdit* edtHDays = nullptr;
    QCheckBox* ckbTake = nullptr;
    QLineEdit* edtTTabs = nullptr;
    QCheckBox* ckbWS = nullptr;
    QPlainTextEdit* memCL = nullptr;
    QLabel* lblCL = nullptr;
    QPushButton* btnCVL = nullptr;
    QPushButton* btnCA = nullptr;
    QCheckBox* ckbCAInclInst = nullptr;

signals:
    // The letter's text replaces the last letter's (before it is printed; also kept when
    // printing fails).
    void letterTextListReplaced(const QStringList& LetterTextList);

private:
    void CreateControls();
    void OptionChecked();
    void SecondStageCaption();
    void FirstStageCaption();
    void FirstStage();
    void SecondStage();
    void CloseToOpener();

    TLetterHost& Host;
    TReportEngine& Engine;
    QPointer<QAbstractButton> FOpener;
    QPointer<QWidget> FOther;
};
