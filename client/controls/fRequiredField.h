#pragma once
// The required fields of a patient being added: painted yellow, their labels
// prefixed with "* ".
#include <QString>

class QLabel;
class QWidget;

inline const QString kRequiredMark = QStringLiteral("* ");

void PaintRequired(QWidget* field);
// The label laid out beside the field in its parent's layout (form layouts are searched).
QLabel* LabelBeside(QWidget* field);
// Paints the field and marks its label (the one given, else the one beside it). With
// onlyWithoutStar a label that already carries a star is left as it is.
void MarkRequired(QWidget* field, QLabel* label = nullptr, bool onlyWithoutStar = false);
