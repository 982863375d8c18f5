/*
 * Runs a test's action on a modal dialog while the code that opened it is still blocked.
 * OnNextModal starts a chain of single-shot timers, which the dialog's own event loop keeps
 * serving, and Poll ends the chain by running the action or by recording a miss. The helpers then
 * find child widgets by object name.
 */
#include "fDialogDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {
// Shared by all queued actions and kept until ResetMissed, so one test's miss would otherwise
// carry over to the next.
bool g_missed = false;

void Poll(std::shared_ptr<TDialogDriver::TAction> action, std::shared_ptr<QElapsedTimer> clock,
          int timeoutMs) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
        (*action)(modal);
        return;
    }
    if (clock->elapsed() > timeoutMs) {
        g_missed = true;
        return;
    }
    QTimer::singleShot(20, [=] { Poll(action, clock, timeoutMs); });
}
} // namespace

void TDialogDriver::OnNextModal(TAction action, int timeoutMs) {
    // Shared pointers keep the action and clock alive between timer calls, after this function has
    // returned.
    auto a = std::make_shared<TAction>(std::move(action));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QTimer::singleShot(0, [=] { Poll(a, clock, timeoutMs); });
}

QWidget* TDialogDriver::Child(QWidget* dialog, const QString& name) {
    if (!dialog)
        return nullptr;
    return dialog->findChild<QWidget*>(name);
}

void TDialogDriver::SetText(QWidget* dialog, const QString& name, const QString& text) {
    QWidget* w = Child(dialog, name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else
        qWarning("TDialogDriver: no text control %s", qPrintable(name));
}

void TDialogDriver::Click(QWidget* dialog, const QString& name) {
    if (auto* b = qobject_cast<QAbstractButton*>(Child(dialog, name)))
        b->click();
    else
        qWarning("TDialogDriver: no button %s", qPrintable(name));
}

bool TDialogDriver::Missed() {
    return g_missed;
}
void TDialogDriver::ResetMissed() {
    g_missed = false;
}
