/*
 * Paints the emblem in layers on a transparent pixmap: gradient plate, band, line, then dots.
 * Positions are fractions of the requested size.
 */
#include "fEmblem.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap TessalineEmblem(const QSize& size) {
    QPixmap pix(size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    QLinearGradient back(r.topLeft(), r.bottomRight());
    back.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    back.setColorAt(1, QColor(0x6b, 0x9b, 0xc8));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.width() / 10, r.width() / 10);

    // A goal band and an INR line that stays within it.
    const qreal w = r.width(), h = r.height();
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRect(QRectF(w * 0.1, h * 0.4, w * 0.8, h * 0.2));
    QPainterPath line;
    const qreal ys[] = {0.7, 0.55, 0.45, 0.52, 0.42, 0.5, 0.47};
    for (int i = 0; i < 7; ++i) {
        // Seven points run from 12% to 88% of the width in six equal steps: at width 96, i = 3
        // lies at 96 * 0.5 = 48.
        const QPointF pt(w * (0.12 + i * 0.76 / 6), h * ys[i]);
        if (i == 0)
            line.moveTo(pt);
        else
            line.lineTo(pt);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, qMax(2.0, w / 40), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(line);
    p.setBrush(Qt::white);
    // moveTo and lineTo add one element each, so the path itself supplies the dots' positions.
    for (int i = 0; i < line.elementCount(); ++i)
        p.drawEllipse(QPointF(line.elementAt(i).x, line.elementAt(i).y), w / 40 + 1, w / 40 + 1);
    return pix;
}
