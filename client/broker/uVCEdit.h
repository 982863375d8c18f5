#pragma once
// The rules of the verify-code change window, apart from its widgets.
#include "uSignonBroker.h"

#include <QString>

class TVCEdit {
public:
    TVCEdit(TSignonBroker& broker, const QString& oldCode);

    // An old code of at least 8 characters is shown (and not editable).
    bool OldCodeKnown() const { return FOldKnown; }
    QString OldCode() const { return FOldKnown ? FOldCode : QString(); }
    TSignonBroker& RPCBroker() { return FBroker; }

    // What the window does after OK.
    struct TOutcome {
        bool Success = false;
        bool ClearNew = false;
        bool ClearConfirm = false;
        enum TFocus { None, NewCode, ConfirmCode } Focus = None;
    };
    // OK: checks the three entries (upper-cased) and sends them with "ZES CVC";
    // shows the messages. A broker error is recorded in RPCBError and raised again.
    TOutcome Submit(const QString& OldCode, const QString& NewCode, const QString& ConfirmCode);
    // Leaving the new-code field after changing it: a different new code starts
    // the mismatch count again (typing the same one again after it was cleared does not).
    void NewCodeLeft(const QString& NewCode);
    // Cancel: tells the user nothing was changed.
    void Cancel();
    // The help text; "ZES AV HELP" is asked on first use only.
    QString HelpText();

    int ConfirmFailCnt = 0;

    // "Your VERIFY code was not changed." CR + message + CR
    static QString NotChangedText(const QString& Message);
    static QString Caption() { return QStringLiteral("Change Tolva Verify Code"); }

private:
    void Fail(const QString& message);
    TSignonBroker& FBroker;
    QString FOldCode;
    bool FOldKnown = false;
    bool FHelpFetched = false;
    QString FHelpLine;
    QString FMismatchedNew;
};
