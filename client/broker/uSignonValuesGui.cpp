/*
 * Keeps the look and placement of the sign-on window, turns them into stored texts and back, and
 * applies them to widgets. Two shared objects carry the state: the defaults, taken from the system
 * or from a designed window, and the current values. ReadSignonValues starts from the defaults and
 * lays the user's stored settings over them; ResetSignonValues deletes those settings and returns
 * to the defaults. NoteSignonDesign therefore has to run before either of them for the designed
 * look to count. Unreadable stored text falls back to a usable value.
 */
#include "uSignonValuesGui.h"

#include "uSignonSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace {
const QSize DesignSize(720, 420);

// Reads pieces 1 and 2 of a "mode^first^second" text: "2^100^40" gives 100 and 40. Both are parsed
// before either output is written, so "2^100" fails and leaves the caller's values alone.
bool ReadTwoNumbers(const QString& Value, int& First, int& Second) {
    bool ok1 = false, ok2 = false;
    const int a = Value.section(QLatin1Char('^'), 1, 1).trimmed().toInt(&ok1);
    const int b = Value.section(QLatin1Char('^'), 2, 2).trimmed().toInt(&ok2);
    if (!ok1 || !ok2)
        return false;
    First = a;
    Second = b;
    return true;
}

QRect ScreenArea(QWidget* w) {
    // A null widget, or one without a screen, uses the primary screen. With no screen at all a
    // fixed rectangle keeps the centring arithmetic working.
    QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// An area of 1920 by 1040 at the origin and a size of 720 by 420 give (600, 310). Adding the
// area's own origin keeps the result on the right screen when there are several.
QPoint CentredOn(const QRect& area, QSize size) {
    return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

TSignonValues SystemLook() {
    TSignonValues v;
    const QPalette palette = QApplication::palette("QTextBrowser");
    v.BackColor = palette.color(QPalette::Base);
    v.TextColor = palette.color(QPalette::Text);
    v.Font = QApplication::font("QTextBrowser");
    v.Width = DesignSize.width();
    v.Height = DesignSize.height();
    const QPoint at = CentredOn(ScreenArea(nullptr), DesignSize);
    v.Left = at.x();
    v.Top = at.y();
    return v;
}

TSignonValues& Defaults() {
    // Deferred to the first call because the palette, font and screen need a running QApplication.
    static TSignonValues v = SystemLook();
    return v;
}
} // namespace

// The vertical number comes first: "2^100^40" sets Top 100 and Left 40. The raw text is kept even
// when unreadable, so Position() must be used together with PositionValid().
void TSignonValues::SetPosition(const QString& Value) {
    FPosition = Value;
    FPositionValid = false;
    if (Value != QLatin1String("0"))
        FPositionValid = ReadTwoNumbers(Value, Top, Left);
}

void TSignonValues::SetSize(const QString& Value) {
    FSize = Value;
    FSizeValid = false;
    if (Value != QLatin1String("0")) {
        // Parsed into locals so that a rejected size such as "2^0^300" leaves Width and Height
        // unchanged. Unlike the position, the horizontal number comes first.
        int w = 0, h = 0;
        // A window of no width or height cannot be used: the designed size is taken then.
        if (ReadTwoNumbers(Value, w, h) && w > 0 && h > 0) {
            Width = w;
            Height = h;
            FSizeValid = true;
        }
    }
}

// Anything other than 1 or 2 in front, including empty text, counts as 0.
int TSignonValues::Mode(const QString& Value) {
    const QString mode = Value.section(QLatin1Char('^'), 0, 0).trimmed();
    if (mode == QLatin1String("1"))
        return 1;
    if (mode == QLatin1String("2"))
        return 2;
    return 0;
}

// Qt reports a point size of -1 for a font set in pixels; SetIntroFont ignores such a size when
// the text is read back.
QString TSignonValues::IntroFont() const {
    return Font.family() + QLatin1Char('^') + QString::number(Font.pointSize());
}

// Name and size apply independently: "^12" changes the size and keeps the family.
void TSignonValues::SetIntroFont(const QString& Value) {
    const QString name = Value.section(QLatin1Char('^'), 0, 0).trimmed();
    if (!name.isEmpty())
        Font.setFamily(name);
    bool ok = false;
    const int size = Value.section(QLatin1Char('^'), 1, 1).trimmed().toInt(&ok);
    if (ok && size > 0)
        Font.setPointSize(size);
}

QString TSignonValues::IntroFontStyles() const {
    QString letters;
    if (Font.bold())
        letters += QLatin1Char('B');
    if (Font.italic())
        letters += QLatin1Char('I');
    if (Font.underline())
        letters += QLatin1Char('U');
    if (Font.strikeOut())
        letters += QLatin1Char('S');
    return letters;
}

// Sets all four styles, so a missing letter switches its style off and empty text clears them all.
// Case does not matter.
void TSignonValues::SetIntroFontStyles(const QString& Value) {
    const QString letters = Value.toUpper();
    Font.setBold(letters.contains(QLatin1Char('B')));
    Font.setItalic(letters.contains(QLatin1Char('I')));
    Font.setUnderline(letters.contains(QLatin1Char('U')));
    Font.setStrikeOut(letters.contains(QLatin1Char('S')));
}

// Red is the lowest byte: red 255, green 128, blue 0 gives 255 + 32768 = 33023. Transparency is
// not stored.
QString ColorNumberText(const QColor& Color) {
    const QColor c = Color.toRgb();
    return QString::number(c.red() + 256 * c.green() + 65536 * c.blue());
}

// The inverse of ColorNumberText: 33023 splits into 255, 128 and 0. Numbers outside 0 to 16777215
// are refused, and Color is untouched on failure.
bool ColorFromNumberText(const QString& Text, QColor& Color) {
    bool ok = false;
    const qlonglong n = Text.trimmed().toLongLong(&ok);
    if (!ok || n < 0 || n > 0xFFFFFF)
        return false;
    Color = QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
    return true;
}

const TSignonValues& SignonDefaults() {
    return Defaults();
}

// Both widgets must exist, and the window must still have its designed size and look, because what
// it shows now becomes the defaults. The current values do not change here.
void NoteSignonDesign(QWidget* Window, QWidget* Intro) {
    TSignonValues v;
    v.Width = Window->width();
    v.Height = Window->height();
    const QPoint at = CentredOn(ScreenArea(Window), Window->size());
    v.Left = at.x();
    v.Top = at.y();
    v.BackColor = Intro->palette().color(QPalette::Base);
    v.TextColor = Intro->palette().color(QPalette::Text);
    v.Font = Intro->font();
    Defaults() = v;
}

TSignonValues& SignonCurrent() {
    // Copied from the defaults on the first call; a later change of the defaults arrives through
    // ReadSignonValues or ResetSignonValues.
    static TSignonValues v = Defaults();
    return v;
}

const TSignonValues& ReadSignonValues() {
    TSignonValues v = Defaults();
    // "0" marks position and size as not stored and clears their valid flags, while the numbers
    // copied from the defaults remain.
    v.SetPosition(QStringLiteral("0"));
    v.SetSize(QStringLiteral("0"));
    const QPalette system = QApplication::palette();
    v.BackColor = system.color(QPalette::Base);
    v.TextColor = system.color(QPalette::Text);
    bool found = false;
    // Existence is tested apart from the text because an empty stored value has a meaning: an
    // empty style removes bold, italic and the rest, whereas an absent one keeps the default
    // font's styles.
    auto stored = [&found](const char* name) {
        found = SignonUserSettingExists(QString::fromLatin1(name));
        return found ? SignonUserSetting(QString::fromLatin1(name)) : QString();
    };
    QString text = stored(signonvalue::Position);
    if (found)
        v.SetPosition(text);
    text = stored(signonvalue::Size);
    if (found)
        v.SetSize(text);
    text = stored(signonvalue::BackColor);
    if (found)
        ColorFromNumberText(text, v.BackColor); // an unreadable colour keeps the system's
    text = stored(signonvalue::TextColor);
    if (found)
        ColorFromNumberText(text, v.TextColor);
    text = stored(signonvalue::Font);
    if (found)
        v.SetIntroFont(text);
    text = stored(signonvalue::Style);
    if (found)
        v.SetIntroFontStyles(text);
    SignonCurrent() = v;
    // The reference is to the shared current values, so a later read or reset changes what the
    // caller sees.
    return SignonCurrent();
}

// An open window keeps its look until the values are applied to it again.
void ResetSignonValues() {
    for (const char* name : {signonvalue::BackColor, signonvalue::TextColor, signonvalue::Font,
                             signonvalue::Style, signonvalue::Position, signonvalue::Size})
        DeleteSignonUserSetting(QString::fromLatin1(name));
    SignonCurrent() = Defaults();
}

QWidget* SignonIntroWidget(QWidget* Window) {
    if (!Window)
        return nullptr;
    // "introText" takes precedence over "mmoMsg". With neither the result is null, which
    // ApplySignonIntroLook accepts.
    if (auto* w = Window->findChild<QWidget*>(QStringLiteral("introText")))
        return w;
    return Window->findChild<QWidget*>(QStringLiteral("mmoMsg"));
}

void ApplySignonIntroLook(QWidget* Intro, const TSignonValues& Values) {
    if (!Intro)
        return;
    // Starts from the widget's own palette so that its other colours survive; an invalid colour
    // keeps the present one.
    QPalette p = Intro->palette();
    if (Values.BackColor.isValid())
        p.setColor(QPalette::Base, Values.BackColor);
    if (Values.TextColor.isValid())
        p.setColor(QPalette::Text, Values.TextColor);
    Intro->setPalette(p);
    Intro->setFont(Values.Font);
}

void PlaceSignonWindow(QWidget* Window, const TSignonValues& Values, QSize Design) {
    // The size is settled first because both the title bar test and the centring depend on it.
    const QSize size = Values.Size() != QLatin1String("0") && Values.SizeValid()
                           ? QSize(Values.Width, Values.Height)
                           : Design;
    Window->resize(size);
    if (Values.Position() != QLatin1String("0") && Values.PositionValid()) {
        // A stored place that would leave the title bar on no screen (a screen since
        // removed) would hide the window: it is centred instead.
        const QRect titleBar(Values.Left, Values.Top, size.width(), qMin(size.height(), 30));
        for (QScreen* screen : QGuiApplication::screens()) {
            // Touching any screen is enough. With a single screen 1920 wide, a stored Left of 3000
            // touches none, so the loop ends and the window is centred.
            if (screen->availableGeometry().intersects(titleBar)) {
                Window->move(Values.Left, Values.Top);
                return;
            }
        }
    }
    Window->move(CentredOn(ScreenArea(Window), size));
}

// Values starting with "2" follow the window; other stored values, and absent ones, are left
// alone.
void RememberSignonWindow(QWidget* Window) {
    const QString size = QString::fromLatin1(signonvalue::Size);
    const QString position = QString::fromLatin1(signonvalue::Position);
    if (SignonUserSetting(size).startsWith(QLatin1Char('2')))
        SetSignonUserSetting(size, QStringLiteral("2^%1^%2").arg(Window->width()).arg(Window->height()));
    // Written as y, then x, to match SetPosition: a window at x 40, y 100 is stored as "2^100^40".
    if (SignonUserSetting(position).startsWith(QLatin1Char('2')))
        SetSignonUserSetting(position, QStringLiteral("2^%1^%2").arg(Window->y()).arg(Window->x()));
}
