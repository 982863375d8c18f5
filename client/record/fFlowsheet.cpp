#include "fFlowsheet.h"

#include <algorithm>

#include "fFlowsheetEdit.h"
#include "mRecordDates.h"
#include "mRecordLoad.h"
#include "uCallLayer.h"
#include "uClock.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uProgramState.h"
#include "uRoutines.h"
#include "uShell.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kColumns = 5;
const int kWidths[kColumns] = {66, 53, 53, 53, 42};
const char* const kHeaders[kColumns] = {"INR date", "INR", "Pt Notice", "TWD", "Comp"};
const QString kMark = QStringLiteral(" *");
} // namespace

// ---- grid ----

void TStringGrid::SetTopRow(int row) {
    FPendingTopRow = row;
    ApplyTopRow();
}

int TStringGrid::TopRow() const {
    return verticalScrollBar()->value() + 1;
}

void TStringGrid::updateGeometries() {
    QTableWidget::updateGeometries();
    ApplyTopRow();
}

void TStringGrid::ApplyTopRow() {
    // Until the grid is laid out its scroll range is empty and the row would be lost.
    if (FPendingTopRow < 1 || verticalScrollBar()->maximum() < FPendingTopRow - 1)
        return;
    verticalScrollBar()->setValue(FPendingTopRow - 1);
    FPendingTopRow = 0;
}

// ---- area ----

TFlowsheetArea::TFlowsheetArea(IShell& shell, IPeers& peers)
    : QObject(shell.Window()), FMain(shell), FPeers(peers) {
    setObjectName(QStringLiteral("FlowsheetArea"));
    QWidget* page = shell.Page(TPage::Flowsheet);
    auto* pageLayout = static_cast<QVBoxLayout*>(page->layout());

    lblACAct = new QLabel(QStringLiteral("Anticoagulation Activity (in order of INR entry)"), page);
    lblACAct->setObjectName(QStringLiteral("lblACAct"));

    stgAC = new TStringGrid(page);
    stgAC->setAccessibleName(QStringLiteral("Anticoagulation Activity"));
    stgAC->setObjectName(QStringLiteral("stgAC"));
    stgAC->setColumnCount(kColumns);
    stgAC->setHorizontalHeaderLabels(QStringList(kColumns, QString()));
    stgAC->verticalHeader()->hide();
    stgAC->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    stgAC->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    stgAC->horizontalHeader()->setStretchLastSection(false);
    stgAC->setShowGrid(true);
    stgAC->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stgAC->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    stgAC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stgAC->setSelectionMode(QAbstractItemView::SingleSelection);
    stgAC->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The widths suit a small dialog font; a larger font widens a column just
    // enough for a full date and for its header, so nothing is cut off.
    const QFontMetrics fm(stgAC->font());
    // The date column fits a wide date in the workstation's format ("28 Sep 2026", say).
    const QStringList widest{TWorkstationFormats::Instance().FormatShortDate(QDate(2026, 9, 28)),
                             QStringLiteral("00.0"), QStringLiteral("Pt Notice"), QStringLiteral("000.0"),
                             QStringLiteral("Comp")};
    int total = 0;
    for (int c = 0; c < kColumns; ++c) {
        const int w = std::max(kWidths[c], fm.horizontalAdvance(widest[c]) + 12);
        stgAC->setColumnWidth(c, w);
        total += w;
    }
    stgAC->setMinimumWidth(total + 24);
    connect(stgAC, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (row >= 0 && column >= 0)
            stgACSelectCell(column, row + 1);
    });
    connect(stgAC, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // A click on the cell already current selects it again.
        if (row == stgAC->currentRow() && column == stgAC->currentColumn())
            stgACSelectCell(column, row + 1);
    });

    sbxComm = new QScrollArea(page);
    sbxComm->setObjectName(QStringLiteral("sbxComm"));
    sbxComm->setWidgetResizable(true);
    auto* comm = new QWidget;
    comm->setObjectName(QStringLiteral("sbxCommContents"));
    auto* commLayout = new QVBoxLayout(comm);
    lblFS = new QLabel(QStringLiteral("Comments:"), comm);
    lblFS->setObjectName(QStringLiteral("lblFS"));
    memComm = new QPlainTextEdit(comm);
    memComm->setObjectName(QStringLiteral("memComm"));
    memComm->setReadOnly(true);
    // Read with the heading above it, which changes between comments and complications.
    lblFS->setBuddy(memComm);
    commLayout->addWidget(lblFS);
    commLayout->addWidget(memComm, 1);
    sbxComm->setWidget(comm);

    btnEdit = new QPushButton(QStringLiteral("&Edit"), page);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));

    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(lblACAct);
    left->addWidget(stgAC, 1);
    row->addLayout(left, 3);
    row->addWidget(sbxComm, 2);
    pageLayout->addLayout(row, 1);
    pageLayout->addWidget(btnEdit, 0, Qt::AlignLeft);
    Edit = new TFlowsheetEditArea(shell, *this);
}

QString TFlowsheetArea::LoadFlowsheet() {
    TProgramState& s = FMain.State();
    CallRemote(QString::fromLatin1(rpc::FlowTT), {s.PatientId});
    const QStringList lines = WithoutTrailingEmpty(CallResults());
    const TFlowsheet f = ParseFlowsheet(lines, TClock::Now());
    s.FlowsheetLines = f.FlowsheetLines;
    s.EntryComments = f.EntryComments;
    s.EntryComplications = f.EntryComplications;
    s.EntryUsers = f.EntryUsers;
    s.LatestEntryNumber = f.LatestEntryNumber;
    s.LatestEntryIndex = f.LatestEntryIndex;
    // One row per entry: rows past the last entry would be read out by a screen reader
    // as hundreds of empty rows (the grid's area under the last entry stays blank).
    stgAC->setRowCount(f.EntryCount());
    FillGrid(f);
    return f.SixYearInrList;
}

void TFlowsheetArea::FillGrid(const TFlowsheet& f) {
    const int entries = f.EntryCount();
    if (entries > 0) {
        QStringList headers;
        for (const char* h : kHeaders)
            headers << QString::fromLatin1(h);
        stgAC->setHorizontalHeaderLabels(headers);
    }
    for (int e = 0; e < entries; ++e) {
        QStringList cells = FlowsheetGridRow(f.FlowsheetLines.at(e), f.HasComplications(e));
        // The date as the workstation writes dates (the entry keeps the server's form).
        if (const QDate d = ExternalDate(cells.at(0)); d.isValid())
            cells[0] = TWorkstationFormats::Instance().FormatShortDate(d);
        for (int c = 0; c < kColumns; ++c)
            stgAC->setItem(e, c, new QTableWidgetItem(cells.at(c)));
    }
    // Ten entries or more: open on the last eight.
    if (entries - 1 > 8)
        stgAC->SetTopRow(entries - 7);
}

void TFlowsheetArea::stgACSelectCell(int ACol, int ARow) {
    const TProgramState& s = FMain.State();
    const int entry = ARow - 1;
    const QTableWidgetItem* cell = stgAC->item(ARow - 1, ACol);
    const bool hasEntry = entry >= 0 && entry < s.FlowsheetLines.size();
    if (ACol == 4 && cell && cell->text() == kMark) {
        lblFS->setText(QStringLiteral("Complications Noted:"));
        memComm->setPlainText(hasEntry ? s.EntryComplications.value(entry).join(QLatin1Char('\n'))
                                       : QString());
    } else {
        memComm->setPlainText(hasEntry ? s.EntryComments.value(entry).join(QLatin1Char('\n')) : QString());
        lblFS->setText(QStringLiteral("Comments:"));
    }
    if (!hasEntry) {
        ShowMessageBox(QStringLiteral("No results for this entry"), QStringLiteral("No Results"),
                       mb::OK | mb::IconWarning);
        return;
    }
    // In edit mode the flowsheet editing takes the selected entry from here.
    if (Edit && lblACAct->text() == QLatin1String("EDIT MODE"))
        Edit->LoadEntry(ARow);
}

void TFlowsheetArea::tsFlowShow() {
    const QTableWidgetItem* first = stgAC->item(0, 0);
    if (!first || first->text().isEmpty()) {
        btnEdit->setEnabled(false);
        ShowMessageBox(QStringLiteral("This tab is designed for editing existing flowsheet entries,\r\n"
                                      "but none are yet available for this patient.\r\n\r\n"
                                      "Please use the Enter Information tab to create an initial entry."),
                       QStringLiteral("No Flowsheet Entries"), mb::OK | mb::IconWarning);
        return;
    }
    // The grid's rows include the header row.
    if (stgAC->rowCount() + 1 > 1) {
        int row = stgAC->rowCount();
        while (row > 1) {
            const QTableWidgetItem* date = stgAC->item(row - 1, 0);
            if (date && !date->text().isEmpty())
                break;
            --row;
        }
        if (stgAC->currentRow() == row - 1 && stgAC->currentColumn() == 0)
            stgACSelectCell(0, row);
        else
            stgAC->setCurrentCell(row - 1, 0);
    }
}

void TFlowsheetArea::tsFlowExit() {
    // The daily-dosing change of the entry page is still open.
    if (!FPeers.DosingOpen())
        return;
    ShowMessageBox(QStringLiteral("Please ACCEPT or CANCEL changes to daily dosing"),
                   QStringLiteral("Accept Changes"), mb::OK | mb::IconWarning);
    // The page control is still switching pages: return once it is done.
    QTimer::singleShot(0, this, [this] { FMain.ShowPage(TPage::Flowsheet); });
}
