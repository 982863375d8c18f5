/*
 * Draws a plain one-line label, cutting the text with an ellipsis when it does not fit. Elided()
 * decides for both paintEvent and the automatic tooltip, so the full text is offered just when the
 * drawn text is cut; text() itself stays whole.
 */
#include "fElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

TElidedLabel::TElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
}

QSize TElidedLabel::minimumSizeHint() const {
    const QSize full = QLabel::minimumSizeHint();
    // A few characters and the ellipsis stay readable.
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("MMMM…")) + 2 * margin() +
                    contentsMargins().left() + contentsMargins().right();
    // A text shorter than the few characters keeps its own smaller width.
    return {qMin(full.width(), few), full.height()};
}

bool TElidedLabel::Elided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

bool TElidedLabel::event(QEvent* e) {
    // A tooltip set by the program takes precedence and is left to QLabel.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (Elided() && !text().isEmpty())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(e);
}

void TElidedLabel::paintEvent(QPaintEvent* e) {
    if (!Elided()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    // Drawing through the style keeps the look of a disabled label and right-to-left alignment.
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawItemText(&p, r, int(QStyle::visualAlignment(layoutDirection(), alignment())), opt.palette,
                          isEnabled(), shown, foregroundRole());
}
