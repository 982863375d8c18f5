#pragma once
// Screen-reader support: whether one is running, speaking a text, and accessible
// names for the controls of a window.
#include <QColor>
#include <QPalette>
#include <QString>
#include <functional>

class QWidget;

// True while an assistive technology (a screen reader) is attached to the program.
bool ScreenReaderActive();
// Replaces the platform's answer (tests, and platforms without an accessibility
// bridge, such as the offscreen one); returns the previous probe. Empty restores it.
using TScreenReaderProbe = std::function<bool()>;
TScreenReaderProbe SetScreenReaderProbe(TScreenReaderProbe probe);

// Speaks text through the platform's speech engine; does nothing when the platform
// has none. Texts asked for while one is being spoken follow it in order.
void SpeakText(const QString& text);

// Replaces the speech engine (tests record what would be spoken); returns the
// previous handler. An empty handler restores the engine.
using TSpeechHandler = std::function<void(const QString& text)>;
TSpeechHandler SetSpeechHandler(TSpeechHandler handler);

void SetAccessibleName(QWidget* widget, const QString& name);

// The contrast ratio of two colours (1 to 21), as accessibility guidelines measure it.
double ContrastRatio(const QColor& a, const QColor& b);
// The palette with the texts of disabled controls darkened (on a dark palette:
// lightened) until they reach 7:1 against the backgrounds they are drawn on: a
// disabled field stays recognisably disabled and still readable.
QPalette WithReadableDisabledText(QPalette palette);

// The caption a control shows to the sighted user: a button's or group's text, the
// text of the label that names it (its buddy label), a tab's text; mnemonic "&"
// removed. Empty when the control shows none.
QString CaptionOf(QWidget* widget);

// Gives every named child control of window that has no accessible name one from
// its caption. Returns how many controls were named.
int NameChildControls(QWidget* window);

// Makes a read-only text (a label, a read-only edit) reachable with Tab, or not,
// so screen-reader users can move to it and hear it.
void SetStaticTextTabStop(QWidget* widget, bool tabStop);
