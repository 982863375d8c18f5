/*
 * Runs the daily dosing grid: a row of tablets and a row of milligrams for seven days, tied
 * together by the pill strength, with weekly totals. The row that was edited is read, summed and
 * converted into the other one, and the results go to the fields and to the shared state S.
 * Converted cells keep their exact value beside the shown text, so converting back and forth does
 * not build up rounding. Text set by the program starts no recalculation, so loading, cancelling
 * and accepting a proposed week call the arithmetic themselves. The fields stay locked until the
 * change button opens the grid.
 */
#include "fDosing.h"

#include "fAccess.h"
#include "fDoseAdvice.h"
#include "fFieldEvents.h"
#include "fQWControls.h"
#include "fRequiredField.h"
#include "mDosing.h"
#include "uFormats.h"
#include "uMessageBox.h"
#include "uPieces.h"
#include "uProgramState.h"
#include "uShell.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

namespace {
// Endings of the fields' object names, such as edtCTThu. They are separate from the captions,
// where Thursday reads "Thur", so a caption can change without renaming a field.
const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kDayCaptions[7] = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
const char* const kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const float kStrengths[] = {1, 2, 2.5f, 3, 4, 5, 6, 7.5f, 10};

const QString kChangeCaption = QStringLiteral("Change &daily dosing");
// This caption is also the state of the grid: DosingOpen compares the button's text with it.
// Setting another text on btnDD while the grid is open would make it count as closed.
const QString kOkCaption = QStringLiteral("&OK");
const QString kCurrent = QStringLiteral("Current Daily Dosing");
const QString kSuggested = QStringLiteral("Suggested Daily Dosing");
const QString kNew = QStringLiteral("New Daily Dosing");

// Pasted text may hold only what the key filter lets through, so no text that is
// no dose gets in by the clipboard; the thousands separator stays editable because
// the program's own formats contain it.
class TDoseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // With a point for decimals and a comma for thousands, "1,250.5" passes, while "1.2.3" and
    // "-5" are refused. Empty text passes too, so that a field can be cleared before a new number
    // is typed.
    State validate(QString& input, int&) const override {
        const TWorkstationFormats& f = TWorkstationFormats::Instance();
        int separators = 0;
        for (QChar c : input) {
            if (c == f.DecimalSeparator())
                ++separators;
            else if (!c.isDigit() && c != f.ThousandSeparator())
                return Invalid;
        }
        return separators <= 1 ? Acceptable : Invalid;
    }
};

void NotANumber(const QString& text) {
    ShowMessageBox(QStringLiteral("'") + text + QStringLiteral("' is not a valid number."),
                   QStringLiteral("Invalid Number"), mb::OK | mb::IconError);
}
} // namespace

// The area itself is a child of the window, while its widgets are parented to the page or to the
// group box. The fields are created locked and are filled later, by FillDosingFromRecord.
TDosingArea::TDosingArea(IShell& shell) : QObject(shell.Window()), FMain(shell), S(shell.State()) {
    setObjectName(QStringLiteral("DosingArea"));
    QWidget* page = FMain.Page(TPage::NewEntry);

    gbxDailyDosing = new QGroupBox(kCurrent, page);
    gbxDailyDosing->setObjectName(QStringLiteral("gbxDailyDosing"));
    auto* grid = new QGridLayout(gbxDailyDosing);

    auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, gbxDailyDosing);
        if (!name.isEmpty())
            l->setObjectName(name);
        return l;
    };
    grid->addWidget(label(QStringLiteral("lblTablets"), QStringLiteral("tablets:")), 1, 0);
    grid->addWidget(label(QStringLiteral("lblMgs"), QStringLiteral("mgs:")), 2, 0);
    // One validator serves all fourteen day fields; it keeps no state between calls.
    auto* validator = new TDoseValidator(this);
    for (int row = 0; row < 2; ++row) {
        const TColumn column = row == 0 ? Tablets : Milligrams;
        for (int d = 0; d < 7; ++d) {
            auto* e = new QLineEdit(gbxDailyDosing);
            e->setObjectName(QLatin1String(column == Tablets ? "edtCT" : "edtCM") +
                             QLatin1String(kDayNames[d]));
            e->setToolTip(QLatin1String(column == Tablets ? "Enter number of tablets to be taken "
                                                          : "Enter number of milligrams to be taken ") +
                          QLatin1String(kWeekdays[d]));
            e->setMaximumWidth(64);
            // Named as the grid reads: the day's column and the row's unit.
            e->setAccessibleName(QLatin1String(kWeekdays[d]) +
                                 QLatin1String(column == Tablets ? " tablets" : " milligrams"));
            e->setValidator(validator);
            e->setEnabled(false);
            e->installEventFilter(this);
            (column == Tablets ? edtCT : edtCM)[size_t(d)] = e;
            grid->addWidget(e, row + 1, d + 1);
            connect(e, &QLineEdit::textChanged, this,
                    [this, column, d] { column == Tablets ? edtCTChange(d) : edtCMChange(d); });
            // Typing is carried over at the key's release; an edit without one (a paste from
            // the menu, a key whose release went to a warning box) is carried over right after.
            connect(e, &QLineEdit::textEdited, this, [this, column] {
                FEdited[size_t(column)] = true;
                // The zero timer lets the present event finish first. The flag is tested again
                // when the timer fires, because a key release, leaving the field or an earlier
                // timer may already have recalculated and cleared it.
                QTimer::singleShot(0, this, [this, column] {
                    if (FEdited[size_t(column)])
                        Recalculate(column);
                });
            });
            fieldevents::OnKeyPress(e, [this, column, d](QKeyEvent* k) {
                return column == Tablets ? edtCTKeyPress(d, k) : edtCMKeyPress(d, k);
            });
            fieldevents::OnLeave(e, [this, column] { column == Tablets ? edtCTExit() : edtCMExit(); });
        }
    }
    for (int d = 0; d < 7; ++d) {
        QLabel* l = label(QString(), QLatin1String(kDayCaptions[d]));
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, 0, d + 1);
    }
    QLabel* totals = label(QString(), QStringLiteral("Totals"));
    totals->setAlignment(Qt::AlignCenter);
    grid->addWidget(totals, 0, 8);

    auto total = [this](const char* name, const char* text, const char* hint) {
        auto* e = new QLineEdit(QLatin1String(text), gbxDailyDosing);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(QLatin1String(hint));
        e->setReadOnly(true);
        e->setEnabled(false);
        e->setFocusPolicy(Qt::ClickFocus); // read by a screen reader only, see SetStaticTextTabStopTrue
        e->setMaximumWidth(80);
        return e;
    };
    edtTotT = total("edtTotT", "70.00", "Total number of tablets to be taken weekly");
    edtTotM = total("edtTotM", "700.00", "Total number of milligrams to be taken Weekly");
    edtTotT->setAccessibleName(QStringLiteral("Weekly total tablets"));
    edtTotM->setAccessibleName(QStringLiteral("Weekly total milligrams"));
    grid->addWidget(edtTotT, 1, 8);
    grid->addWidget(edtTotM, 2, 8);

    lblAM = label(QStringLiteral("lblAM"), QStringLiteral("Takes AM meds"));
    lblAM->hide();
    btnDD = new QPushButton(kChangeCaption, gbxDailyDosing);
    btnDD->setObjectName(QStringLiteral("btnDD"));
    btnDD->setToolTip(QStringLiteral("Click to change daily dosing pattern"));
    connect(btnDD, &QPushButton::clicked, this, &TDosingArea::btnDDClick);
    btnCanDose = new QPushButton(QStringLiteral("&Cancel"), gbxDailyDosing);
    btnCanDose->setObjectName(QStringLiteral("btnCanDose"));
    btnCanDose->setToolTip(QStringLiteral("Click to cancel changes to daily dosing pattern"));
    btnCanDose->hide();
    connect(btnCanDose, &QPushButton::clicked, this, &TDosingArea::btnCanDoseClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblAM);
    buttons->addStretch(1);
    buttons->addWidget(btnDD);
    buttons->addWidget(btnCanDose);
    grid->addLayout(buttons, 3, 0, 1, 9);

    // Beside the group: the pill strength and whether the weekly total is recorded.
    cboPS = new TQWComboBox(page);
    cboPS->setObjectName(QStringLiteral("cboPS"));
    cboPS->setToolTip(QStringLiteral("Enter pill strength in milligrams"));
    cboPS->SetPieces(QStringLiteral("1"));
    cboPS->SetListItemsOnly(false); // a strength from the record that is no item still shows
    cboPS->setInsertPolicy(QComboBox::NoInsert);
    cboPS->SetMaxLength(4);
    cboPS->setMinimumWidth(70);
    cboPS->setAccessibleName(QStringLiteral("Pill Strength (mg)"));
    QStringList items;
    for (float s : kStrengths)
        items << dosing::GeneralText(s);
    cboPS->SetItems(items);
    cboPS->lineEdit()->setValidator(new TDoseValidator(cboPS));
    fieldevents::OnLeave(cboPS, [this] { cboPSExit(); });
    lblPillStrength = new QLabel(QStringLiteral("Pill Strength (mg):"), page);
    lblPillStrength->setObjectName(QStringLiteral("lblPillStrength"));
    lblPillStrength->setBuddy(cboPS);
    ckbTWD = new QCheckBox(QStringLiteral("Record total weekly dose"), page);
    ckbTWD->setObjectName(QStringLiteral("ckbTWD"));
    ckbTWD->setChecked(true);

    auto* side = new QVBoxLayout;
    side->addWidget(lblPillStrength);
    side->addWidget(cboPS, 0, Qt::AlignLeft);
    side->addWidget(ckbTWD);
    side->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(gbxDailyDosing, 0, Qt::AlignTop);
    row->addLayout(side);
    FAdvice = new TDoseAdvicePanel(page);
    row->addWidget(FAdvice, 0, Qt::AlignTop);
    // The panel knows nothing of the grid; an accepted week reaches it only through this signal.
    connect(FAdvice, &TDoseAdvicePanel::ScheduleAccepted, this, &TDosingArea::AcceptProposedTablets);
    row->addStretch(1);
    if (auto* layout = qobject_cast<QVBoxLayout*>(page->layout()))
        layout->insertLayout(0, row);
}

bool TDosingArea::eventFilter(QObject* watched, QEvent* e) {
    // Any key released in a day field recalculates from that field's row, even Tab or an arrow
    // that changed nothing. This is harmless to the values because ReadColumn uses the exact ones
    // behind unchanged text. The event is not consumed, so the field still gets it.
    if (e->type() == QEvent::KeyRelease) {
        for (int d = 0; d < 7; ++d) {
            if (watched == edtCT[size_t(d)])
                edtCTKeyUp(d);
            else if (watched == edtCM[size_t(d)])
                edtCMKeyUp(d);
        }
    }
    return false;
}

QLineEdit* TDosingArea::Field(TColumn column, int day) const {
    return (column == Tablets ? edtCT : edtCM)[size_t(day)];
}

bool TDosingArea::DosingOpen() const {
    return btnDD->text() == kOkCaption;
}

// ---- arithmetic on the grid ----

bool TDosingArea::ReadColumn(TColumn column, std::array<float, 7>* values) const {
    // Succeeds only if all seven days can be read. On false, the array may be partly filled, so
    // callers must not use it.
    for (int d = 0; d < 7; ++d) {
        const QString text = Field(column, d)->text();
        const size_t c = size_t(column), i = size_t(d);
        // Text that still equals what SetComputed left stands for the exact value, and a null
        // entry means none is kept. With a strength of 3, 1 mg is a third of a tablet, which no
        // decimal text holds in full; reading the stored value gives 1 mg again when it is
        // multiplied by 3. Once the user changes the text, it is parsed instead.
        if (!FShown[c][i].isNull() && text == FShown[c][i])
            (*values)[i] = FExact[c][i];
        else if (!dosing::ReadDose(text, &(*values)[i]))
            return false;
    }
    return true;
}

void TDosingArea::SetComputed(TColumn column, int day, float value) {
    QLineEdit* f = Field(column, day);
    f->setText(dosing::GeneralText(value));
    // Read back from the field rather than kept from GeneralText, because setText runs DayChange,
    // which may normalise the text. ReadColumn compares with what really stands there.
    FShown[size_t(column)][size_t(day)] = f->text();
    FExact[size_t(column)][size_t(day)] = value;
}

// Call this before the fields are refilled from a record or a suggestion. Otherwise new text that
// happens to equal an old computed one would be read as the old exact value. Clearing FEdited also
// makes a timer that is still waiting do nothing.
void TDosingArea::ForgetComputed() {
    for (auto& column : FShown)
        for (QString& t : column)
            t = QString();
    FEdited = {false, false};
}

void TDosingArea::SumTablets() {
    std::array<float, 7> v{};
    if (!ReadColumn(Tablets, &v))
        return; // totals keep their values until every day is a dose again
    float sum = 0;
    for (float x : v)
        sum += x;
    // The state is written only after all seven days were read, so it does not mix new days with
    // old ones.
    S.DailyTablets = v;
    S.WeeklyTablets = sum;
    edtTotT->setText(dosing::TotalText(sum));
}

void TDosingArea::SumMilligrams() {
    std::array<float, 7> v{};
    if (!ReadColumn(Milligrams, &v))
        return;
    float sum = 0;
    for (float x : v)
        sum += x;
    S.DailyMg = v;
    S.WeeklyMg = sum;
    edtTotM->setText(dosing::TotalText(sum));
}

// Multiplies each day by the strength: 1.5 tablets of 5 mg give 7.5 mg. The weekly total adds the
// products themselves, not the texts shown for them.
void TDosingArea::MilligramsFromTablets() {
    // No strength in force: the fields stay as they are rather than show 0 mg.
    if (!(S.PillStrength > 0))
        return;
    std::array<float, 7> tablets{};
    if (!ReadColumn(Tablets, &tablets))
        return;
    float sum = 0;
    for (int d = 0; d < 7; ++d) {
        const float mg = tablets[size_t(d)] * S.PillStrength;
        S.DailyMg[size_t(d)] = mg;
        sum += mg;
        // setText raises textChanged but not textEdited, so filling this row does not start a
        // conversion back into tablets.
        SetComputed(Milligrams, d, mg);
    }
    S.WeeklyMg = sum;
    edtTotM->setText(dosing::TotalText(sum));
}

// The reverse conversion: 7.5 mg at 5 mg a tablet gives 1.5 tablets. The strength test also keeps
// the division below from dividing by zero.
void TDosingArea::TabletsFromMilligrams() {
    if (!(S.PillStrength > 0))
        return;
    std::array<float, 7> mg{};
    if (!ReadColumn(Milligrams, &mg))
        return;
    float sum = 0;
    for (int d = 0; d < 7; ++d) {
        const float tablets = mg[size_t(d)] / S.PillStrength;
        S.DailyTablets[size_t(d)] = tablets;
        sum += tablets;
        SetComputed(Tablets, d, tablets);
    }
    S.WeeklyTablets = sum;
    edtTotT->setText(dosing::TotalText(sum));
}

void TDosingArea::Recalculate(TColumn edited) {
    // Cleared first, so that a waiting timer or a leave handler does not repeat this work. The
    // edited row is then summed as the source and the other row is derived from it.
    FEdited[size_t(edited)] = false;
    if (edited == Tablets) {
        SumTablets();
        MilligramsFromTablets();
    } else {
        SumMilligrams();
        TabletsFromMilligrams();
    }
}

// ---- day fields ----

void TDosingArea::DayChange(TColumn column, int day) {
    // DayChange runs for each change of text, by the user or by the program. The flag stops it
    // from handling the text it sets itself a few lines below.
    if (FNormalising)
        return;
    QLineEdit* f = Field(column, day);
    const QString typed = f->text();
    const dosing::TDayText r = dosing::NormaliseDayText(typed);
    if (!r.Number) {
        NotANumber(typed);
        return;
    }
    if (r.Replaced) {
        const bool wasNormalising = FNormalising;
        FNormalising = true;
        f->setText(r.Text);
        FNormalising = wasNormalising;
    }
    // Selecting the text lets the next digit typed replace it instead of being added to it. No
    // warning applies to an emptied day.
    if (r.Emptied) {
        f->selectAll();
        return;
    }
    // Neither of the two warnings below is shown while CreateProgress() returns anything other
    // than 99.
    const bool started = FMain.CreateProgress() == 99;
    if (column == Tablets) {
        // Focus is required so that only tablets being entered by hand are questioned. Typing 7 mg
        // at a strength of 5 works out as 1.4 tablets in a field without focus, which brings no
        // warning. FTabCutWarn limits it to one warning until the tablet row is left or
        // ResetWarnings is called.
        if (f->hasFocus() && !FTabCutWarn && started && dosing::UnreliableTabletFraction(r.Fraction)) {
            FTabCutWarn = true;
            ShowMessageBox(QStringLiteral("Fractions of tablets other than one half are not reliable.\r\n"
                                          "You may wish to reconsider."),
                           QStringLiteral("Unreliable Partial Tablet"), mb::OK | mb::IconWarning);
            // The fraction digits are selected, so the next digit typed replaces them.
            const int at = int(f->text().indexOf(TWorkstationFormats::Instance().DecimalSeparator()));
            // In "1.25" the separator is at position 1, so two characters from position 2 are
            // selected.
            if (at >= 0)
                f->setSelection(at + 1, int(r.Fraction.size()));
            else
                f->end(false);
            return;
        }
    } else if (!FDosageWarn && started && dosing::ExcessiveDailyDose(r.Value)) {
        // Unlike the tablet warning, this one does not ask for focus, so milligrams worked out
        // from tablets can raise it as well. It is not repeated until a milligram field is left or
        // ResetWarnings is called.
        FDosageWarn = true;
        ShowMessageBox(dosing::ExcessiveDoseMessage(), QStringLiteral("Excessive Dosage Entered"),
                       mb::OK | mb::IconWarning);
        f->selectAll();
        return;
    }
    // Puts the cursor behind the last digit. The warning branches return before this, because it
    // would undo their selection.
    f->end(false);
}

void TDosingArea::edtCTChange(int day) {
    DayChange(Tablets, day);
}
void TDosingArea::edtCMChange(int day) {
    DayChange(Milligrams, day);
}

// Returns true to refuse a key and false to let it through. Digits, Backspace and a first decimal
// separator pass; letters and a minus sign fall through to the final true.
bool TDosingArea::DayKeyPress(QLineEdit* field, QKeyEvent* e) {
    const QString t = e->text();
    // Keys without a character (arrows, Delete) and shortcuts (copy, paste) are no typing.
    if (t.isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QChar c = t.at(0);
    if (t.size() == 1 && (c == QLatin1Char('\b') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
        return false;
    const QChar sep = TWorkstationFormats::Instance().DecimalSeparator();
    if (t.size() == 1 && c == sep)
        return field->text().contains(sep); // one separator at most, even over a selected one
    // Other control characters (Enter, Escape) insert nothing; let the window have them.
    if (t.size() == 1 && c < QLatin1Char(' '))
        return false;
    return true;
}

bool TDosingArea::edtCTKeyPress(int day, QKeyEvent* e) {
    return DayKeyPress(edtCT[size_t(day)], e);
}
bool TDosingArea::edtCMKeyPress(int day, QKeyEvent* e) {
    return DayKeyPress(edtCM[size_t(day)], e);
}

void TDosingArea::edtCTKeyUp(int) {
    Recalculate(Tablets);
}
void TDosingArea::edtCMKeyUp(int) {
    Recalculate(Milligrams);
}

void TDosingArea::edtCTExit() {
    FTabCutWarn = false;
    // Picks up an edit whose recalculation is still waiting, so the milligram row is up to date
    // when the tablet field is left.
    if (FEdited[Tablets])
        Recalculate(Tablets);
}

void TDosingArea::edtCMExit() {
    FDosageWarn = false;
    if (FEdited[Milligrams])
        Recalculate(Milligrams);
}

// ---- opening, closing, cancelling ----

void TDosingArea::SetDayFieldsEnabled(bool enabled) {
    for (int d = 0; d < 7; ++d) {
        edtCT[size_t(d)]->setEnabled(enabled);
        edtCM[size_t(d)]->setEnabled(enabled);
    }
}

// Locks the grid and restores the button caption, which makes DosingOpen false. The values and the
// group title are left to the callers, since OK and Cancel end with different ones.
void TDosingArea::CloseSchedule() {
    btnCanDose->hide();
    SetDayFieldsEnabled(false);
    edtTotT->setEnabled(false);
    edtTotM->setEnabled(false);
    cboPS->setEnabled(true);
    btnDD->setText(kChangeCaption);
}

// The same button opens and closes the grid. While it is closed, a click only unlocks the fields
// and turns the caption into OK; the second click checks the days and locks them again.
void TDosingArea::btnDDClick() {
    if (!DosingOpen()) {
        btnCanDose->show();
        SetDayFieldsEnabled(true);
        // The strength is locked while days are edited, so the factor between the two rows stays
        // the same until the grid closes.
        cboPS->setEnabled(false);
        // This has to follow the unlocking, since a disabled field cannot take the focus.
        edtCT[0]->setFocus(Qt::OtherFocusReason);
        gbxDailyDosing->setTitle(kNew);
        const bool reader = ScreenReaderActive();
        edtTotT->setEnabled(reader);
        edtTotM->setEnabled(reader);
        btnDD->setText(kOkCaption);
        return;
    }
    // A day that is no dose would leave the other column and the totals behind it.
    for (TColumn column : {Tablets, Milligrams})
        for (int d = 0; d < 7; ++d)
            if (QLineEdit* f = Field(column, d); !dosing::ReadDose(f->text(), nullptr)) {
                // Tablets are checked before milligrams, each from Sunday on. The first bad field
                // gets the focus, and the grid stays open with its OK caption.
                NotANumber(f->text());
                f->setFocus(Qt::OtherFocusReason);
                f->selectAll();
                return;
            }
    CloseSchedule();
    gbxDailyDosing->setTitle(kNew);
}

void TDosingArea::ShowStrength() {
    cboPS->SetText(S.PillStrength > 0 ? dosing::GeneralText(S.PillStrength) : QString());
}

// Fills in one tablet a day. With a strength of 5 that makes 7 tablets and 35 mg a week. The
// strength must be in S before the milligrams are worked out; when it is not above zero, the
// milligram days are left as they are.
void TDosingArea::SetSuggested(float strength) {
    ForgetComputed();
    for (QLineEdit* e : edtCT)
        e->setText(QStringLiteral("1"));
    S.PillStrength = strength;
    ShowStrength();
    SumTablets();
    if (!(S.PillStrength > 0))
        edtTotM->clear(); // no strength, no milligram total to show
    MilligramsFromTablets();
    gbxDailyDosing->setTitle(kSuggested);
}

void TDosingArea::btnCanDoseClick() {
    // cboPSExit stores here the strength that was in force before a new one is taken over. If 5
    // was replaced by 4, cancelling goes back to 5. Without a stored strength the present one is
    // kept.
    const float restored = S.EntryPillStrength > 0 ? S.EntryPillStrength : S.PillStrength;
    if (S.NewPatient == 1) {
        SetSuggested(S.ClinicParameters.DefaultPillStrength);
    } else if (S.LastDailyMg.isEmpty()) {
        // The last entry had no dosing: back to the suggestion that was shown, not to zeros.
        SetSuggested(restored);
    } else {
        ForgetComputed();
        const std::array<QString, 7> mg = dosing::FiledDailyMg(S.LastDailyMg);
        for (int d = 0; d < 7; ++d)
            edtCM[size_t(d)]->setText(mg[size_t(d)]);
        // The record holds milligrams, so that row is the source. The old strength must be back in
        // S before the tablets are derived, or they would be worked out with the one being
        // cancelled.
        SumMilligrams();
        S.PillStrength = restored;
        ShowStrength();
        TabletsFromMilligrams();
        gbxDailyDosing->setTitle(kCurrent);
    }
    CloseSchedule();
}

void TDosingArea::cboPSExit() {
    const QString text = cboPS->Text().trimmed();
    // A new patient has to have a strength, so the focus goes back to the box and S is left
    // untouched.
    if (S.NewPatient == 1 && text.isEmpty()) {
        ShowMessageBox(QStringLiteral("Pill Strength is required for New Patients.\r\n"
                                      "Please enter a valid strenght in milligrams (e.g., 5)..."),
                       QStringLiteral("Pill Strength Required"), mb::OK | mb::IconWarning);
        fieldevents::FocusBack(cboPS);
        return;
    }
    // Saved before the new value is taken over, for btnCanDoseClick to return to.
    S.EntryPillStrength = S.PillStrength;
    float value = 0;
    if (text.isEmpty()) {
        ShowStrength(); // the box shows the strength still in force
        return;
    }
    // Text that is no dose, or a value below 1 such as 0.5, leaves S.PillStrength alone, and the
    // box shows the strength in force again.
    if (!dosing::ReadDose(text, &value) || value < 1) {
        ShowMessageBox(QStringLiteral("A pill strength must be a number of at least 1 mg.\r\n"
                                      "The strength in force is kept."),
                       QStringLiteral("Invalid Pill Strength"), mb::OK | mb::IconWarning);
        ShowStrength();
        return;
    }
    S.PillStrength = value;
    // A new strength keeps the milligrams and changes the tablets: a day of 7.5 mg goes from 1.5
    // tablets of 5 mg to 3 tablets of 2.5 mg.
    TabletsFromMilligrams();
}

// ---- record load ----

void TDosingArea::FillDosingFromRecord(const QString& lastEntry, bool newPatient) {
    // A new patient gets one tablet a day of the clinic's default strength. A last entry without
    // daily dosing gives the same pattern at its own strength, if that is above zero, or else at
    // the default. Otherwise the filed milligrams are loaded and the tablets derived from them.
    const float clinicDefault = S.ClinicParameters.DefaultPillStrength;
    if (newPatient) {
        SetSuggested(clinicDefault);
        return;
    }
    const QString strength = Piece(lastEntry, 5);
    const QString daily = Piece(lastEntry, 7);
    // Kept so that btnCanDoseClick can rebuild the milligram row later; when it is empty,
    // cancelling goes back to the suggestion.
    S.LastDailyMg = daily;
    if (daily.isEmpty()) {
        float filed = 0;
        if (!strength.isEmpty() && dosing::ReadDose(strength, &filed) && filed > 0) {
            S.EntryPillStrength = filed;
            SetSuggested(filed);
        } else {
            SetSuggested(clinicDefault);
        }
        return;
    }
    ForgetComputed();
    const std::array<QString, 7> mg = dosing::FiledDailyMg(daily);
    for (int d = 0; d < 7; ++d)
        edtCM[size_t(d)]->setText(mg[size_t(d)]);
    // As on cancelling, the milligrams are summed first and the strength is set before the tablets
    // are worked out.
    SumMilligrams();
    S.PillStrength = dosing::FiledStrength(strength, clinicDefault);
    ShowStrength();
    TabletsFromMilligrams();
    gbxDailyDosing->setTitle(kCurrent);
}

// ---- for the other areas ----

void TDosingArea::ResetWarnings() {
    FTabCutWarn = false;
    FDosageWarn = false;
}

QString TDosingArea::WeeklyTablets() const {
    return edtTotT->text();
}

QString TDosingArea::WeeklyMilligrams() const {
    return edtTotM->text();
}

void TDosingArea::ShowAmMeds(bool shown) {
    lblAM->setVisible(shown);
}

// Selects the strength in the box, or writes it there as text if it is not in the list. The
// tablets are then worked out with S.PillStrength, not with the argument, so S must already hold
// the strength.
void TDosingArea::ApplyStrength(float strength) {
    const QString text = QString::number(double(strength));
    const int at = cboPS->findText(text);
    if (at >= 0)
        cboPS->setCurrentIndex(at);
    else if (cboPS->isEditable())
        cboPS->setEditText(text);
    TabletsFromMilligrams();
}

void TDosingArea::SetRecordWeeklyTotal(bool record) {
    ckbTWD->setChecked(record);
}

// The leading :: is needed to reach the global function; the plain name would find this method,
// which takes no arguments.
void TDosingArea::MarkRequired() {
    ::MarkRequired(cboPS, lblPillStrength);
}

// Makes Tab go day by day instead of along a row: from Sunday's milligrams to Monday's tablets,
// Monday's milligrams, Tuesday's tablets and so on, then to the two totals. Each call links to the
// field before it, so the order of the calls matters.
void TDosingArea::SetTabOrders() {
    QWidget* previous = edtCM[0];
    for (int d = 1; d < 7; ++d) {
        QWidget::setTabOrder(previous, edtCT[size_t(d)]);
        QWidget::setTabOrder(edtCT[size_t(d)], edtCM[size_t(d)]);
        previous = edtCM[size_t(d)];
    }
    QWidget::setTabOrder(previous, edtTotT);
    QWidget::setTabOrder(edtTotT, edtTotM);
}

QList<QWidget*> TDosingArea::StaticTexts() const {
    return {edtTotT, edtTotM};
}

// Changes only the text shown; S.WeeklyMg keeps its value.
void TDosingArea::SetWeeklyMilligramsText(const QString& text) {
    edtTotM->setText(text);
}

QString TDosingArea::DailyMilligramsText(int day) const {
    return edtCM[size_t(day)]->text();
}

bool TDosingArea::RecordWeeklyTotal() const {
    return ckbTWD->isChecked();
}

QString TDosingArea::DailyTabletsText(int day) const {
    return edtCT[size_t(day)]->text();
}

QString TDosingArea::PillStrengthText() const {
    return cboPS->Text();
}

void TDosingArea::UpdateDoseAdvice(const QString& inr, const QString& goal, bool newPatient) {
    TDoseAdviceInputs in;
    in.InrText = inr;
    in.Goal = goal;
    std::array<float, 7> mg{};
    // The total is taken from the fields, with exact values where they exist. If a day cannot be
    // read, WeeklyMg stays 0 and the panel gets no weekly dose.
    if (ReadColumn(Milligrams, &mg)) {
        float total = 0;
        for (float m : mg)
            total += m;
        in.WeeklyMg = total;
    }
    in.PillStrength = S.PillStrength;
    in.NewPatient = newPatient;
    FAdvice->SetInputs(in);
}

// Opens the grid first if it is closed, as if the user had pressed the change button. The week
// then counts as an edit in progress, which can still be altered, confirmed with OK or taken back
// with Cancel.
void TDosingArea::AcceptProposedTablets(const std::array<float, 7>& tablets) {
    if (!DosingOpen())
        btnDDClick();
    const TWorkstationFormats& f = TWorkstationFormats::Instance();
    for (int d = 0; d < 7; ++d)
        edtCT[size_t(d)]->setText(f.FormatNumber(double(tablets[size_t(d)])));
    // Needed because setText raises no textEdited; without it the milligrams, both totals and S
    // would still belong to the previous tablets.
    Recalculate(Tablets);
}
