/*
 * Counts down in a modal dialog and leaves the answer in FContinue, which starts false and is set
 * true only by the button's handler. The constructor prepares the count, showing the dialog starts
 * the timer, and each tick lowers the count until the dialog rejects itself at zero. Escape goes
 * through the button as well, so the caller can rely on FContinue alone.
 */
#include "fTimeout.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmTimeout::TfrmTimeout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmTimeout"));
    setWindowTitle(QStringLiteral("QRT Timeout"));
    setModal(true);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = lblCount->font();
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    lblCount->setFont(big);
    // Room for three digits is kept from the start, so the layout does not shift when the count
    // drops from 10 to 9.
    lblCount->setMinimumWidth(lblCount->fontMetrics().horizontalAdvance(QStringLiteral("000")));

    Label1 = new QLabel(QStringLiteral("Tolva QRT has been idle and will close!"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Press the button to continue working with QRT."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Closing for idleness does not ask about entries not yet filed: say so here.
    lblUnfiled = new QLabel(QStringLiteral("Entries not yet filed will be lost."), this);
    lblUnfiled->setObjectName(QStringLiteral("lblUnfiled"));

    cmdContinue = new QPushButton(QStringLiteral("Don't Close QRT"), this);
    cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    cmdContinue->setDefault(true);
    connect(cmdContinue, &QPushButton::clicked, this, &TfrmTimeout::cmdContinueClick);

    timCountDown = new QTimer(this);
    timCountDown->setObjectName(QStringLiteral("timCountDown"));
    timCountDown->setInterval(FirstTickMs);
    connect(timCountDown, &QTimer::timeout, this, &TfrmTimeout::timCountDownTimer);

    auto* texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    texts->addWidget(lblUnfiled);
    auto* grid = new QGridLayout(this);
    grid->addWidget(lblCount, 0, 0);
    grid->addLayout(texts, 0, 1);
    grid->addWidget(cmdContinue, 1, 0, 1, 2, Qt::AlignCenter);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The user may be in another program, or have minimised this one.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A minimised window still counts as visible, so this restores those and leaves hidden
        // windows hidden.
        if (w->isVisible() && w->isMinimized())
            w->showNormal();
    }
    QApplication::beep();
    // The count must start at exactly CountStart, because the first tick is recognised by that
    // value.
    FCount = CountStart;
    lblCount->setText(QString::number(FCount));
}

void TfrmTimeout::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The move waits until the dialog is being shown, when its layout has given it its size;
    // without a parent the position is left to the window system.
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    raise();
    activateWindow();
    // Counting starts here and not in the constructor, so time between building and showing the
    // dialog costs the user nothing.
    timCountDown->start();
}

// The first tick comes after 5 seconds, beeps, shortens the interval to 1 second and takes the
// count from 20 to 19. Nineteen more ticks bring it to 0, so the user has about 24 seconds in all,
// not 20.
void TfrmTimeout::timCountDownTimer() {
    if (FCount == CountStart) {
        QApplication::beep();
        timCountDown->setInterval(TickMs);
    }
    --FCount;
    lblCount->setText(QString::number(FCount));
    if (FCount <= 0) {
        timCountDown->stop();
        FContinue = false;
        reject();
    }
}

void TfrmTimeout::cmdContinueClick() {
    FContinue = true;
    timCountDown->stop();
    accept();
}

void TfrmTimeout::keyPressEvent(QKeyEvent* e) {
    // Esc presses the button; closing the window any other way counts as timed out.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // click() runs cmdContinueClick through the signal. Returning keeps the key from QDialog,
        // whose own handling of Escape would reject the dialog.
        cmdContinue->click();
        return;
    }
    QDialog::keyPressEvent(e);
}
