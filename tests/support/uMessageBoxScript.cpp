/*
 * Takes over the message box handler and answers each box from a list of scripted entries. Expect
 * and Allow fill that list, Answer records the box and looks it up, and Verify reports what went
 * wrong or was left over. The former handler returns on destruction, so nested scripts must end in
 * reverse order.
 */
#include "uMessageBoxScript.h"

#include <QtTest>

TMessageBoxScript::TMessageBoxScript() {
    FPrevious =
        SetMessageBoxHandler([this](const QString& t, const QString& c, int f) { return Answer(t, c, f); });
}

TMessageBoxScript::~TMessageBoxScript() {
    SetMessageBoxHandler(FPrevious);
    if (!FVerified && !Verify())
        qWarning("message box script not met: %s", qPrintable(FFailure));
}

TMessageBoxScript& TMessageBoxScript::Expect(const QString& caption, int answer, const QString& textPart) {
    FScript.append({caption, textPart, answer, false});
    return *this;
}

TMessageBoxScript& TMessageBoxScript::Allow(const QString& caption, int answer) {
    FScript.append({caption, QString(), answer, true});
    return *this;
}

int TMessageBoxScript::Answer(const QString& text, const QString& caption, int flags) {
    FShown.append({text, caption, flags});
    for (int i = 0; i < FScript.size(); ++i) {
        const TExpect& e = FScript[i];
        if (e.Caption == caption && (e.TextPart.isEmpty() || text.contains(e.TextPart))) {
            // Copied out first, since e refers into the list that removeAt changes.
            const int a = e.Answer;
            if (!e.Repeat)
                FScript.removeAt(i);
            return a;
        }
    }
    // The first failure is kept; the default button then lets the caller go on.
    if (FFailure.isEmpty())
        FFailure = QStringLiteral("unexpected box \"%1\": %2").arg(caption, text);
    return mb::LayoutForFlags(flags).DefaultButton;
}

bool TMessageBoxScript::Verify() {
    FVerified = true;
    if (!FFailure.isEmpty())
        return false;
    for (const TExpect& e : FScript)
        if (!e.Repeat) {
            FFailure = QStringLiteral("expected box \"%1\" (%2) was not shown").arg(e.Caption, e.TextPart);
            return false;
        }
    return true;
}
