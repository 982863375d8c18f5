/*
 * Turns message-box flags into buttons, a default and an icon, and routes each box to one
 * replaceable handler. ShowApplicationError goes through ShowMessageBox, which uses the handler
 * or, without one, answers with the default from LayoutForFlags.
 */
#include "uMessageBox.h"

#include "uExceptions.h"

#include <QCoreApplication>

#include <cstdio>

namespace mb {
// The low three bits pick the buttons and bits 4 to 7 the icon. For 291 (3 + 32 + 256), 291 & 7 is
// 3, Yes/No/Cancel; (291 >> 4) & 15 is 2, the question icon; and 256 makes No the default.
// DefButton2 wins when both default bits are set, and DefButton3 counts only for three-button
// boxes.
TBoxLayout LayoutForFlags(int flags) {
    TBoxLayout l;
    const bool second = flags & DefButton2;
    const bool third = flags & DefButton3;
    switch (flags & 7) { // flags mod 8, also for a stray sign bit
    case 0:
        l.Buttons = {IDOK};
        l.DefaultButton = IDOK;
        break;
    case 1:
        l.Buttons = {IDOK, IDCANCEL};
        l.DefaultButton = second ? IDCANCEL : IDOK;
        break;
    case 2:
        l.Buttons = {IDABORT, IDRETRY, IDIGNORE};
        l.DefaultButton = second ? IDRETRY : third ? IDIGNORE : IDABORT;
        break;
    case 3:
        l.Buttons = {IDYES, IDNO, IDCANCEL};
        l.DefaultButton = second ? IDNO : third ? IDCANCEL : IDYES;
        break;
    case 4:
        l.Buttons = {IDYES, IDNO};
        l.DefaultButton = second ? IDNO : IDYES;
        break;
    case 5:
        l.Buttons = {IDRETRY, IDCANCEL};
        l.DefaultButton = second ? IDCANCEL : IDRETRY;
        break;
    default: // 6, 7: no standard buttons and no default
        break;
    }
    switch ((flags >> 4) & 15) {
    case 1:
        l.BoxIcon = Icon::Error;
        break;
    case 2:
        l.BoxIcon = Icon::Question;
        break;
    case 3:
        l.BoxIcon = Icon::Warning;
        break;
    case 4:
        l.BoxIcon = Icon::Information;
        break;
    default:
        l.BoxIcon = Icon::None;
        break;
    }
    return l;
}
} // namespace mb

namespace {
// Built on first use, so a handler can be installed even during static initialisation.
TMessageBoxHandler& Handler() {
    static TMessageBoxHandler h;
    return h;
}
} // namespace

int ShowMessageBox(const QString& Text, const QString& Caption, int Flags) {
    if (Handler())
        return Handler()(Text, Caption, Flags);
    std::fprintf(stderr, "%s: %s\n", Caption.toLocal8Bit().constData(), Text.toLocal8Bit().constData());
    // A box without buttons is dismissed, which answers Cancel.
    const int answer = mb::LayoutForFlags(Flags).DefaultButton;
    return answer ? answer : mb::IDCANCEL;
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
    TMessageBoxHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

void ShowApplicationError(const std::exception& e) {
    QString text;
    // Own errors give their QString directly; their what() is UTF-8 and could be garbled by the
    // local 8-bit conversion used for other exceptions.
    if (const auto* own = dynamic_cast<const ETessalineError*>(&e))
        text = own->Message();
    else
        text = QString::fromLocal8Bit(e.what());
    const QString title = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Tessaline")
                                                                        : QCoreApplication::applicationName();
    ShowMessageBox(text, title, mb::OK | mb::IconError);
}
