#pragma once
// The program's picture for the splash and About windows, drawn rather than
// shipped so the client needs no image files.
#include <QPixmap>

QPixmap TessalineEmblem(const QSize& size);
