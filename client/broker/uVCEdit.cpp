/*
 * Checks a verify-code change and sends it to the broker, leaving the window to carry out the
 * returned TOutcome. Submit compares the upper-cased entries locally before any call;
 * ConfirmFailCnt and FMismatchedNew carry the mismatch history between Submit and NewCodeLeft.
 * Broker errors are recorded with SetRPCBError and thrown on.
 */
#include "uVCEdit.h"

#include "uExceptions.h"
#include "uMessageBox.h"
#include "uObscure.h"
#include "uRoutines.h"
#include "uSignon.h"

TVCEdit::TVCEdit(TSignonBroker& broker, const QString& oldCode)
    : FBroker(broker), FOldCode(oldCode), FOldKnown(oldCode.size() >= 8) {}

QString TVCEdit::NotChangedText(const QString& Message) {
    return QStringLiteral("Your VERIFY code was not changed.\r") + Message + QStringLiteral("\r");
}

void TVCEdit::Fail(const QString& message) {
    ShowMessageBox(NotChangedText(message), Caption(), mb::OK | mb::IconError);
}

TVCEdit::TOutcome TVCEdit::Submit(const QString& OldCode, const QString& NewCode,
                                  const QString& ConfirmCode) {
    // A known old code wins over whatever is passed in.
    const QString oldc = (FOldKnown ? FOldCode : OldCode).toUpper();
    const QString newc = NewCode.toUpper();
    const QString confirm = ConfirmCode.toUpper();
    TOutcome out;
    if (newc == oldc) {
        Fail(QStringLiteral("The new code is the same as the current one."));
        out.ClearNew = out.ClearConfirm = true;
        out.Focus = TOutcome::NewCode;
        return out;
    }
    if (newc != confirm) {
        // Kept so that NewCodeLeft can tell a retyped code from a different one.
        FMismatchedNew = newc;
        ++ConfirmFailCnt;
        // Mismatches 1 to 3 clear just the confirmation and keep the new code; the fourth clears
        // both and returns to the new code.
        if (ConfirmFailCnt > 3) {
            out.ClearNew = out.ClearConfirm = true;
            out.Focus = TOutcome::NewCode;
            Fail(QStringLiteral("The confirmation code does not match."));
        } else {
            out.ClearConfirm = true;
            out.Focus = TOutcome::ConfirmCode;
            Fail(QStringLiteral("The confirmation code does not match.  Try again."));
        }
        return out;
    }
    QStringList reply;
    try {
        reply = SignonCall(FBroker, QString::fromLatin1(rpc::ChangeVerify),
                           {ObscureText(oldc) + QLatin1Char('^') + ObscureText(newc) + QLatin1Char('^') +
                            ObscureText(confirm)});
    } catch (const EBrokerError& e) {
        FBroker.SetRPCBError(e.Message());
        throw;
    }
    // value(0) of an empty reply is empty text, so it counts as a refusal.
    if (reply.value(0) == QLatin1String("0")) {
        FBroker.User().VerifyCodeChngd = true;
        ShowMessageBox(QStringLiteral("Your VERIFY CODE has been changed"), Caption(),
                       mb::OK | mb::IconInformation);
        out.Success = true;
        return out;
    }
    // The second line of the reply is shown as the reason; without one the message has no detail.
    Fail(reply.size() >= 2 ? reply[1] : QString());
    out.ClearNew = out.ClearConfirm = true;
    out.Focus = TOutcome::NewCode;
    return out;
}

// Compared in upper case, as Submit stored it.
void TVCEdit::NewCodeLeft(const QString& NewCode) {
    if (NewCode.toUpper() != FMismatchedNew)
        ConfirmFailCnt = 0;
}

void TVCEdit::Cancel() {
    ShowMessageBox(NotChangedText(QStringLiteral("You chose to cancel the change.")), Caption(),
                   mb::OK | mb::IconInformation);
}

QString TVCEdit::HelpText() {
    if (!FHelpFetched) {
        try {
            FHelpLine = SignonCall(FBroker, QString::fromLatin1(rpc::AvHelp)).value(0);
        } catch (const EBrokerError& e) {
            FBroker.SetRPCBError(e.Message());
            throw;
        }
        // Set after the call has succeeded, so a failed one is tried again next time.
        FHelpFetched = true;
    }
    QString text = QStringLiteral("Enter a new verify code and then confirm it.\r\r") + FHelpLine;
    if (!FOldKnown)
        text.prepend(QStringLiteral("Enter your current verify code first.\r\n"));
    return text;
}
