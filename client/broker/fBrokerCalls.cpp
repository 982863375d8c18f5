/*
 * Pages through the logged calls in a modal dialog and sets how many are kept. The constructor
 * fixes the index of the newest record, the two paging buttons move FCurrent below that limit, and
 * ShowCurrent redraws text and label from the two numbers. The number typed is not applied while
 * the dialog is open: done() takes it over on closing.
 */
#include "fBrokerCalls.h"

#include "fAccess.h"
#include "uCallLayer.h"
#include "uCallList.h"
#include "uMessageBox.h"
#include "uRoutines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <climits>

TfrmBroker::TfrmBroker(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBroker"));
    setWindowTitle(QStringLiteral("Broker Calls"));
    setModal(true);
    resize(640, 480);

    auto* lblMax = new QLabel(QStringLiteral("Max Calls Retained"), this);
    lblMax->setObjectName(QStringLiteral("lblMaxCalls"));
    udMax = new QSpinBox(this);
    udMax->setObjectName(QStringLiteral("udMax"));
    udMax->setRange(1, INT_MAX);
    // The field starts at 1 when the present limit is zero or negative, matching the lower end of
    // its range.
    udMax->setValue(qMax(1, MaxCalls()));
    // The spin box's own line edit is kept because done() reads the raw text, including input that
    // is not a valid number.
    txtMaxCalls = udMax->findChild<QLineEdit*>();
    txtMaxCalls->setObjectName(QStringLiteral("txtMaxCalls"));
    lblMax->setBuddy(udMax);

    lblCallID = new QLabel(this);
    lblCallID->setObjectName(QStringLiteral("lblCallID"));
    cmdPrev = new QPushButton(QStringLiteral("Prev"), this);
    cmdPrev->setObjectName(QStringLiteral("cmdPrev"));
    cmdNext = new QPushButton(QStringLiteral("Next"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    btnRLT = new QPushButton(QStringLiteral("RLT"), this);
    btnRLT->setObjectName(QStringLiteral("btnRLT"));
    // Push buttons in a dialog are auto-default, so without this Enter in the number field would
    // press one of them.
    for (QPushButton* b : {cmdPrev, cmdNext, btnRLT})
        b->setAutoDefault(false);

    memData = new QTextEdit(this);
    memData->setObjectName(QStringLiteral("memData"));
    memData->setReadOnly(true);
    // Long log lines stay on one line and scroll sideways.
    memData->setLineWrapMode(QTextEdit::NoWrap);

    connect(cmdPrev, &QPushButton::clicked, this, &TfrmBroker::cmdPrevClick);
    connect(cmdNext, &QPushButton::clicked, this, &TfrmBroker::cmdNextClick);
    connect(btnRLT, &QPushButton::clicked, this, &TfrmBroker::btnRLTClick);

    auto* top = new QHBoxLayout;
    top->addWidget(lblMax);
    top->addWidget(udMax);
    top->addStretch(1);
    top->addWidget(lblCallID);
    top->addWidget(cmdPrev);
    top->addWidget(cmdNext);
    top->addWidget(btnRLT);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(memData, 1);

    SetStaticTextTabStop(lblCallID, ScreenReaderActive());
    // Indexes run from 0, so 30 records give 29 here. The value is not refreshed while the dialog
    // is open; opening it again picks up the new count.
    FRetained = CallList().Count() - 1;
    FCurrent = FRetained;
    ShowCurrent();
}

// Call this after each change of FCurrent, as nothing else redraws. With FRetained 29 and FCurrent
// 27 the label ends in 2, and on the newest record it ends in 0.
void TfrmBroker::ShowCurrent() {
    QStringList lines;
    LoadCallLog(lines, FCurrent);
    memData->setPlainText(lines.join(QLatin1Char('\n')));
    memData->moveCursor(QTextCursor::Start);
    lblCallID->setText(QStringLiteral("Last Call Minus: ") + QString::number(FRetained - FCurrent));
}

void TfrmBroker::cmdPrevClick() {
    FCurrent = qMax(FCurrent - 1, 0);
    ShowCurrent();
}

void TfrmBroker::cmdNextClick() {
    // Next at the newest record stays there and simply shows it again.
    FCurrent = qMin(FCurrent + 1, FRetained);
    ShowCurrent();
}

void TfrmBroker::btnRLTClick() {
    QElapsedTimer timer;
    timer.start();
    const bool held = HasSecurityKey(QString::fromLatin1(rpc::KeyProgMode));
    // The time is read before a message box opens, so it covers the key check alone and not the
    // user's reading time.
    const qint64 ms = timer.elapsed();
    if (!held)
        ShowMessageBox(QStringLiteral("How'd you get in here, anyway?!"), QStringLiteral("It's a Miracle!"),
                       mb::OK);
    // This box follows in either case; without the key the user sees both, one after the other.
    ShowMessageBox(QStringLiteral("Lapsed time (milliseconds) = ") + QString::number(ms) + QLatin1Char('.'),
                   QStringLiteral("NOTE: Strictly relative indicator:"), mb::OK);
}

// Accepting, rejecting and the close box all end up in QDialog::done, so this one override covers
// them. The text decides: "12" sets 12, a blank or unreadable entry sets 5, and "0" or a negative
// number leaves the limit as it is.
void TfrmBroker::done(int result) {
    bool ok = false;
    int typed = txtMaxCalls->text().trimmed().toInt(&ok);
    if (!ok)
        typed = 5;
    if (typed > 0)
        SetMaxCalls(typed);
    // The base call comes last; it hides the dialog and ends exec(), so the new limit is in place
    // when the caller goes on.
    QDialog::done(result);
}

void ShowBrokerCalls() {
    // A new dialog each time, so paging starts at the newest record again.
    TfrmBroker dialog(QApplication::activeWindow());
    dialog.exec();
}
