#pragma once
// The typing rules of the outside lab fields, without widgets: what a key would
// make of a field, whether a lab value may read so, and which characters a lab's
// location, phone and fax may hold.
#include <QChar>
#include <QString>

// Decimals allowed after the separator: the INR takes two, the hematocrit one.
inline constexpr int kInrDecimals = 2;
inline constexpr int kHctDecimals = 1;
// Longest texts of the fields.
inline constexpr int kLabValueLength = 6;
inline constexpr int kLocationLength = 30;

// The text a field would hold after ch is typed: the selection (selStart, selLength)
// is replaced, or, without one, ch goes in at cursor.
QString TextAfterKey(const QString& text, int selStart, int selLength, int cursor, QChar ch);

// A lab value as it may stand while typed: digits, then at most one separator
// followed by at most `decimals` digits ("2." on the way to "2.5" is fine; a
// leading separator is not). The empty text is allowed too.
bool LabValueTextAcceptable(const QString& text, int decimals, QChar separator);
// The numeric filter of a key: backspace always; otherwise only a digit or the
// separator, and only when the text after the key is still acceptable.
bool LabValueKeyAccepted(const QString& after, QChar ch, int decimals, QChar separator);

// Letters, digits, space and "," (no full stop, apostrophe, dash or caret).
bool LocationKeyAccepted(QChar ch);
// Pasted text: line feeds become spaces, carriage returns go, and the
// characters that cannot be typed (the filing's own delimiters among them) go.
QString CleanLocation(const QString& text);
// Digits, "(", ")", "-", "X" and "x"; no space.
bool PhoneKeyAccepted(QChar ch);
bool PhoneTextAcceptable(const QString& text);
