/*
 * Colours a required field yellow and puts a mark before the text of its label, which the caller
 * passes in or which is looked up in the form layouts of the field's parent.
 */
#include "fRequiredField.h"

#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace {
QLabel* FormLabelIn(QLayout* layout, QWidget* field) {
    if (!layout)
        return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(layout))
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(field)))
            return l;
    // Searches nested layouts depth first; layout() is null for items that hold a widget or a
    // spacer, which ends that branch.
    for (int i = 0; i < layout->count(); ++i)
        if (QLabel* l = FormLabelIn(layout->itemAt(i)->layout(), field))
            return l;
    return nullptr;
}
} // namespace

void PaintRequired(QWidget* field) {
    if (!field)
        return;
    QPalette p = field->palette();
    // Widgets differ in which of these roles they paint their background with, so all three are
    // set.
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        p.setColor(role, QColor(Qt::yellow));
    field->setPalette(p);
    field->setAutoFillBackground(true);
}

QLabel* LabelBeside(QWidget* field) {
    if (!field || !field->parentWidget())
        return nullptr;
    return FormLabelIn(field->parentWidget()->layout(), field);
}

void MarkRequired(QWidget* field, QLabel* label, bool onlyWithoutStar) {
    PaintRequired(field);
    QLabel* l = label ? label : LabelBeside(field);
    // With onlyWithoutStar, a label such as "Name*" keeps its text, though the field is still
    // painted.
    if (l && !(onlyWithoutStar && l->text().contains(QLatin1Char('*'))))
        l->setText(kRequiredMark + l->text());
}
