#pragma once
// The "Missed Appointment Letter" panel of the Exit tab: the missed date, the new
// appointment, up to five lines of instructions, and printing through the report
// engine. Printing marks the visit as a missed appointment.
#include "fLetterHost.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TReportEngine;

class TMissedApptLetter : public QGroupBox {
    Q_OBJECT
public:
    TMissedApptLetter(TLetterHost& host, TReportEngine& engine, QWidget* parent = nullptr);
    // btnMA: the button that opens the panel (focused when it closes).
    void SetOpener(QAbstractButton* btnMA) { FOpener = btnMA; }
    // The completed visit panel, hidden when this one opens.
    void SetOtherPanel(QWidget* gbxCA) { FOther = gbxCA; }

    // Handlers.
    void btnMAClick();
    void btnMAPreviewClick();
    void btnMACloseClick();
    void memMAExit();
    // Returns whether the key is dropped (never: the line limit only warns).
    bool memMAKeyPress(QKeyEvent* e);

    QDateEdit* dtpMA = nullptr;
    QLabel* lblNAppt = nullptr;
    QPlainTextEdit* memMA = nullptr;
    QCheckBox* ckbMAInclInst = nullptr;
    QPushButton* btnMAPreview = nullptr;
    QPushButton* btnMAClose = nullptr;

signals:
    // The visit becomes a missed appointment (draw timing 3) for the filing.
    void missedAppointmentMarked();
    // The instructions replace the last letter's text.
    void letterTextListReplaced(const QStringList& LetterTextList);

private:
    void CreateControls();
    int MemoLines() const;

    TLetterHost& Host;
    TReportEngine& Engine;
    QPointer<QAbstractButton> FOpener;
    QPointer<QWidget> FOther;
};
