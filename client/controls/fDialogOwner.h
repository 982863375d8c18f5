#pragma once
// The window a dialog opened now belongs to, so that it opens above it: the modal
// dialog in front (the sign-on window, say), else the active window. A dialog
// owned by a window that stays on top stays on top as well, or it would open
// underneath it.
#include <QApplication>
#include <QDialog>

inline QWidget* DialogOwner() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

inline void KeepAboveOwner(QDialog* dialog) {
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}
