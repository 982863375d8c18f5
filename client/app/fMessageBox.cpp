#include "fMessageBox.h"

#include "uMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>

namespace {
QPointer<QWidget>& FontSource() {
    static QPointer<QWidget> w;
    return w;
}

QMessageBox::StandardButton StandardFor(int code) {
    switch (code) {
    case mb::IDOK: return QMessageBox::Ok;
    case mb::IDCANCEL: return QMessageBox::Cancel;
    case mb::IDABORT: return QMessageBox::Abort;
    case mb::IDRETRY: return QMessageBox::Retry;
    case mb::IDIGNORE: return QMessageBox::Ignore;
    case mb::IDYES: return QMessageBox::Yes;
    case mb::IDNO: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

int CodeFor(QMessageBox::StandardButton b) {
    switch (b) {
    case QMessageBox::Ok: return mb::IDOK;
    case QMessageBox::Cancel: return mb::IDCANCEL;
    case QMessageBox::Abort: return mb::IDABORT;
    case QMessageBox::Retry: return mb::IDRETRY;
    case QMessageBox::Ignore: return mb::IDIGNORE;
    case QMessageBox::Yes: return mb::IDYES;
    case QMessageBox::No: return mb::IDNO;
    default: return mb::IDCANCEL;
    }
}

int ShowWidgetBox(const QString& text, const QString& caption, int flags) {
    const mb::TBoxLayout layout = mb::LayoutForFlags(flags);
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(caption);
    // Boxes written with CR-only line breaks must still break lines.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    switch (layout.BoxIcon) {
    case mb::Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case mb::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case mb::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case mb::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case mb::Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons buttons;
    for (int code : layout.Buttons)
        buttons |= StandardFor(code);
    box.setStandardButtons(buttons);
    if (layout.DefaultButton)
        box.setDefaultButton(StandardFor(layout.DefaultButton));
    if (buttons.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    if (QWidget* src = FontSource()) {
        QFont f = box.font();
        f.setPointSizeF(src->font().pointSizeF());
        box.setFont(f);
    }
    // At least a quarter of the work area of the active window's monitor, centred on it.
    QScreen* screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen()
                                                   : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(area.width() / 4, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                          grid->rowCount(), 0, 1, grid->columnCount());
        box.adjustSize();
        box.move(area.center() - box.rect().center());
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return layout.Buttons.isEmpty() ? mb::IDCANCEL : mb::IDCANCEL;
    return CodeFor(box.standardButton(clicked));
}
} // namespace

void InstallWidgetMessageBox() { SetMessageBoxHandler(ShowWidgetBox); }

void SetMessageBoxFontSource(QWidget* mainWindow) { FontSource() = mainWindow; }
