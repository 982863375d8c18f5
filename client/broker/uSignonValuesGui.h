#pragma once
// The appearance of the sign-on windows: where they open, how large they are,
// and the colours and font of their introductory text, kept per user under
// "Software\Tolva\Signon".
#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QWidget;

namespace signonvalue {
inline const char* const Position = "SignonPos";
inline const char* const Size = "SignonSiz";
inline const char* const BackColor = "IntroBackClr";
inline const char* const TextColor = "IntroTextClr";
inline const char* const Font = "IntroTextFont";
inline const char* const Style = "IntroTextStyle";
} // namespace signonvalue

// One set of appearance values.
class TSignonValues {
public:
    // "0", or mode "^" top "^" left (mode 1 kept as saved, mode 2 remembered at every close).
    QString Position() const { return FPosition; }
    void SetPosition(const QString& Value);
    // "0", or mode "^" width "^" height.
    QString Size() const { return FSize; }
    void SetSize(const QString& Value);
    // Whether the numbers of a position or size other than "0" can be used.
    bool PositionValid() const { return FPositionValid; }
    bool SizeValid() const { return FSizeValid; }
    // Piece 1 of the position or size as a mode 0..2 (anything unknown is 0).
    static int Mode(const QString& Value);

    int Top = 0;
    int Left = 0;
    int Width = 0;
    int Height = 0;
    QColor BackColor;
    QColor TextColor;
    QFont Font; // also holds the styles

    // Font name "^" size; a part that cannot be read leaves the font's part as it was.
    QString IntroFont() const;
    void SetIntroFont(const QString& Value);
    // Style letters "B", "I", "U", "S" in any order.
    QString IntroFontStyles() const;
    void SetIntroFontStyles(const QString& Value);

private:
    QString FPosition = QStringLiteral("0");
    QString FSize = QStringLiteral("0");
    bool FPositionValid = false;
    bool FSizeValid = false;
};

// Colours are stored as the decimal number of red + 256 * green + 65536 * blue.
QString ColorNumberText(const QColor& Color);
// False (and Color untouched) when Text is not such a number.
bool ColorFromNumberText(const QString& Text, QColor& Color);

// The design values of the sign-on window: set from the window as it is created
// (NoteSignonDesign), else the system's own look at the designed size.
const TSignonValues& SignonDefaults();
void NoteSignonDesign(QWidget* Window, QWidget* Intro);
// The values last read or saved.
TSignonValues& SignonCurrent();
// Reads the user's stored values over the defaults and makes them current.
const TSignonValues& ReadSignonValues();
// Deletes the six stored values and makes the defaults current.
void ResetSignonValues();

// The intro text of a sign-on window ("introText" or "mmoMsg"), or null.
QWidget* SignonIntroWidget(QWidget* Window);
// Colours and font of the intro text.
void ApplySignonIntroLook(QWidget* Intro, const TSignonValues& Values);
// Size and place of a window: a usable stored size, else Design; a usable stored
// position on a screen, else centred.
void PlaceSignonWindow(QWidget* Window, const TSignonValues& Values, QSize Design);
// On close: a stored size or position in mode 2 takes the window's own.
void RememberSignonWindow(QWidget* Window);
