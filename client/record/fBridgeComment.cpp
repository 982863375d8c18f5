/*
 * Builds a small modal dialog in code, a label above a memo with OK and Cancel below, and moves
 * the memo's text in and out as a list of lines. OK and Cancel only set the dialog's result: the
 * text stays in the memo either way, so a caller has to look at the result before using Lines()
 * and has to refill or clear the memo before the next showing.
 */
#include "fBridgeComment.h"

#include "mClinicPrefs.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TBridgeCommentDlg::TBridgeCommentDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BridgeCommentDlg"));
    setWindowTitle(QStringLiteral("Bridging Comments"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    lblComments = new QLabel(QStringLiteral("Enter Comments:"), this);
    lblComments->setObjectName(QStringLiteral("lblComments"));
    memBridgeComments = new QPlainTextEdit(this);
    memBridgeComments->setObjectName(QStringLiteral("memBridgeComments"));
    memBridgeComments->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memBridgeComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without wrapping, one row on screen is one line of text, so the breaks the user sees are the
    // ones Lines() works from.
    memBridgeComments->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblComments->setBuddy(memBridgeComments);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblComments);
    layout->addWidget(memBridgeComments, 1);
    layout->addLayout(buttons);
    resize(460, 300);
    // A fixed dialog border: the size is the dialog's own.
    setFixedSize(size());
}

QStringList TBridgeCommentDlg::Lines() const {
    return MemoLines(memBridgeComments->toPlainText());
}

void TBridgeCommentDlg::SetLines(const QStringList& lines) {
    // setPlainText() also empties the undo history, so undo cannot bring back the text of an
    // earlier showing.
    memBridgeComments->setPlainText(lines.join(QLatin1Char('\n')));
}

void TBridgeCommentDlg::Clear() {
    memBridgeComments->clear();
}
