/*
 * Asks the user to pick one division and gives back its position in the list passed in. Choose
 * builds the dialog, runs it and turns the outcome into a row number or -1. OK and a double click
 * share one handler, which refuses to close without a selection, while Cancel skips that check.
 */
#include "fSelDiv.h"

#include "fDialogOwner.h"

#include "uMessageBox.h"
#include "uPieces.h"
#include "uSignon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSelDivForm::TSelDivForm(const QStringList& Divisions, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelDivForm"));
    setWindowTitle(QStringLiteral("Select Division"));
    lblSelDiv = new QLabel(QStringLiteral("Must Select Division To Continue Signon!"), this);
    lblSelDiv->setObjectName(QStringLiteral("lblSelDiv"));
    DivListBox = new QListWidget(this);
    DivListBox->setObjectName(QStringLiteral("DivListBox"));
    // One item is added per line and the list is not sorted, so a row number is also the index
    // into Divisions. Keep it that way, because Choose returns the row.
    for (const QString& line : Divisions) {
        DivListBox->addItem(DivisionCaption(line));
        // A line whose piece 4 is "1" is preselected; with several such lines the last one wins,
        // and with none nothing is selected.
        if (Piece(line, QLatin1Char('^'), 4) == QLatin1String("1"))
            DivListBox->setCurrentRow(DivListBox->count() - 1);
    }
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Enter presses OK, so a preselected division can be confirmed with that key alone.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    connect(btnOK, &QPushButton::clicked, this, &TSelDivForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TSelDivForm::btnHelpClick);
    connect(DivListBox, &QListWidget::itemDoubleClicked, this, &TSelDivForm::btnOKClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* main = new QVBoxLayout(this);
    main->addWidget(lblSelDiv);
    main->addWidget(DivListBox);
    main->addLayout(buttons);
}

void TSelDivForm::btnOKClick() {
    // The selection is tested, not the current row, since a list can have a current row that is
    // not selected. After the warning the dialog stays open for another try.
    const QList<QListWidgetItem*> selected = DivListBox->selectedItems();
    if (selected.isEmpty()) {
        ShowMessageBox(QStringLiteral("A Division was not selected!"), windowTitle(),
                       mb::OK | mb::IconWarning);
        return;
    }
    // Stored before accept(), which ends the exec() that Choose is waiting in.
    FChosen = DivListBox->row(selected.first());
    accept();
}

// Help opens on top and changes neither the selection nor the dialog's result.
void TSelDivForm::btnHelpClick() {
    ShowMessageBox(
        QStringLiteral("Select a division from the list and click OK.  A division must be selected in "
                       "order to continue with your signon.  To abort process click on Cancel but signon "
                       "will NOT be completed."),
        QStringLiteral("Help"), mb::OK | mb::IconInformation);
}

// Row 0 is a valid choice, so callers must compare with -1 and not test for zero. Escape rejects
// the dialog and gives -1, just as Cancel does.
int TSelDivForm::Choose(const QStringList& Divisions) {
    TSelDivForm form(Divisions, DialogOwner());
    KeepAboveOwner(&form);
    return form.exec() == QDialog::Accepted ? form.Chosen() : -1;
}
