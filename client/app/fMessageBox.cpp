#include "fMessageBox.h"

#include "uMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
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
    case mb::IDOK:
        return QMessageBox::Ok;
    case mb::IDCANCEL:
        return QMessageBox::Cancel;
    case mb::IDABORT:
        return QMessageBox::Abort;
    case mb::IDRETRY:
        return QMessageBox::Retry;
    case mb::IDIGNORE:
        return QMessageBox::Ignore;
    case mb::IDYES:
        return QMessageBox::Yes;
    case mb::IDNO:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

int CodeFor(QMessageBox::StandardButton b) {
    switch (b) {
    case QMessageBox::Ok:
        return mb::IDOK;
    case QMessageBox::Cancel:
        return mb::IDCANCEL;
    case QMessageBox::Abort:
        return mb::IDABORT;
    case QMessageBox::Retry:
        return mb::IDRETRY;
    case QMessageBox::Ignore:
        return mb::IDIGNORE;
    case QMessageBox::Yes:
        return mb::IDYES;
    case QMessageBox::No:
        return mb::IDNO;
    default:
        return mb::IDCANCEL;
    }
}

// A QMessageBox that can still be dismissed when the flags ask for no buttons
// (Escape or the close button then answer Cancel), and that centres itself on the
// work area once its final size is known.
class TFlagsMessageBox : public QMessageBox {
public:
    TFlagsMessageBox(QWidget* parent, QRect workArea) : QMessageBox(parent), FWorkArea(workArea) {}

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        if (FWorkArea.isValid())
            move(FWorkArea.center() - rect().center());
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (buttons().isEmpty() && e->matches(QKeySequence::Cancel)) {
            done(0);
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (buttons().isEmpty()) {
            e->accept();
            done(0);
            return;
        }
        QMessageBox::closeEvent(e);
    }

private:
    QRect FWorkArea;
};

int ShowWidgetBox(const QString& text, const QString& caption, int flags) {
    const mb::TBoxLayout layout = mb::LayoutForFlags(flags);
    QWidget* active = QApplication::activeWindow();
    QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();

    TFlagsMessageBox box(active, area);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(caption);
    // Messages are plain text: a server text holding "<...>" must show as written.
    box.setTextFormat(Qt::PlainText);
    // Boxes written with CR-only line breaks must still break lines.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    switch (layout.BoxIcon) {
    case mb::Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case mb::Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case mb::Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case mb::Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case mb::Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (int code : layout.Buttons)
        buttons |= StandardFor(code);
    box.setStandardButtons(buttons);
    if (layout.DefaultButton)
        box.setDefaultButton(StandardFor(layout.DefaultButton));
    if (buttons.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    // The box is our own widget, so taking the main window's size here changes no
    // other message and needs no restoring.
    if (QWidget* src = FontSource()) {
        QFont f = box.font();
        const QFont from = src->font();
        if (from.pointSizeF() > 0)
            f.setPointSizeF(from.pointSizeF());
        else if (from.pixelSize() > 0)
            f.setPixelSize(from.pixelSize());
        box.setFont(f);
    }
    // At least a quarter of the work area's width; the button row stays centred.
    if (area.isValid()) {
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(area.width() / 4, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (auto* row = box.findChild<QDialogButtonBox*>())
        row->setCenterButtons(true);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Only a box without buttons ends without one (Escape or closing it).
    if (!clicked)
        return mb::IDCANCEL;
    return CodeFor(box.standardButton(clicked));
}
} // namespace

void InstallWidgetMessageBox() {
    SetMessageBoxHandler(ShowWidgetBox);
}

void SetMessageBoxFontSource(QWidget* mainWindow) {
    FontSource() = mainWindow;
}
