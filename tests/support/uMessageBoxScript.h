#pragma once
// Replaces ShowMessageBox for the life of the object: every box is recorded and
// answered from a script. A box nobody expected fails the test, and so does a
// scripted answer that no box used (checked by Verify() and at destruction).
#include "uMessageBox.h"

#include <QList>
#include <QString>

struct TShownBox {
    QString Text, Caption;
    int Flags = 0;
};

class TMessageBoxScript {
public:
    TMessageBoxScript();
    ~TMessageBoxScript();

    // Expects a box whose caption equals caption (and whose text contains textPart
    // when given); answers with answer.
    TMessageBoxScript& Expect(const QString& caption, int answer = mb::IDOK,
                              const QString& textPart = QString());
    // Any number of boxes with this caption are answered, none required.
    TMessageBoxScript& Allow(const QString& caption, int answer = mb::IDOK);

    const QList<TShownBox>& Shown() const { return FShown; }
    QString Failure() const { return FFailure; }
    // True when every expectation was met and nothing unexpected appeared.
    bool Verify();

private:
    struct TExpect {
        QString Caption, TextPart;
        int Answer;
        bool Repeat;
    };
    int Answer(const QString& text, const QString& caption, int flags);
    QList<TExpect> FScript;
    QList<TShownBox> FShown;
    QString FFailure;
    TMessageBoxHandler FPrevious;
    bool FVerified = false;
};

// In a test function: QVERIFY2(script.Verify(), qPrintable(script.Failure()));
#define VERIFY_BOXES(script) QVERIFY2((script).Verify(), qPrintable((script).Failure()))
