/*
 * Decides which keys and texts the outside lab fields take, as plain functions without widgets or
 * state. A lab value is judged by the whole text that would result, which TextAfterKey builds
 * before the key is applied; location and phone keys are judged one character at a time.
 */
#include "mOutsideLab.h"

namespace {
bool AsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool AsciiLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}
const QChar kBackspace(8);
} // namespace

QString TextAfterKey(const QString& text, int selStart, int selLength, int cursor, QChar ch) {
    QString t = text;
    int at = cursor;
    if (selLength > 0 && selStart >= 0 && selStart <= t.size()) {
        t.remove(selStart, selLength);
        at = selStart;
    }
    // Clamped after the selection is removed, since the text may have become shorter than the
    // cursor position.
    at = qBound(0, at, int(t.size()));
    t.insert(at, ch);
    return t;
}

// Accepts unfinished input so typing can go on: with one decimal "2." and "2.4" pass, while ".5"
// and "2.45" do not.
bool LabValueTextAcceptable(const QString& text, int decimals, QChar separator) {
    if (text.isEmpty())
        return true;
    int i = 0;
    const int n = int(text.size());
    while (i < n && AsciiDigit(text[i]))
        ++i;
    if (i == 0)
        return false; // a value starts with a digit
    if (i == n)
        return true;
    if (text[i] != separator)
        return false;
    ++i;
    const int fractionStart = i;
    while (i < n && AsciiDigit(text[i]))
        ++i;
    return i == n && i - fractionStart <= decimals;
}

bool LabValueKeyAccepted(const QString& after, QChar ch, int decimals, QChar separator) {
    // Must come before the check of the text, where an inserted backspace character would be
    // refused.
    if (ch == kBackspace)
        return true;
    if (!AsciiDigit(ch) && ch != separator)
        return false;
    return LabValueTextAcceptable(after, decimals, separator);
}

bool LocationKeyAccepted(QChar ch) {
    return ch == kBackspace || ch == QLatin1Char(' ') || ch == QLatin1Char(',') || AsciiDigit(ch) ||
           AsciiLetter(ch);
}

QString CleanLocation(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // A line feed becomes a space but a carriage return is dropped, so a pasted "\r\n" leaves
        // one space.
        if (c == QLatin1Char('\n'))
            out += QLatin1Char(' ');
        else if (c != kBackspace && LocationKeyAccepted(c))
            out += c;
    }
    return out;
}

bool PhoneKeyAccepted(QChar ch) {
    return ch == kBackspace || AsciiDigit(ch) || ch == QLatin1Char('(') || ch == QLatin1Char(')') ||
           ch == QLatin1Char('-') || ch == QLatin1Char('X') || ch == QLatin1Char('x');
}

bool PhoneTextAcceptable(const QString& text) {
    // Backspace is valid as a key but not as a character in the text.
    for (QChar c : text)
        if (c == kBackspace || !PhoneKeyAccepted(c))
            return false;
    return true;
}
