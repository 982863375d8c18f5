#pragma once
// The two kinds of failure the broker layer raises: plain errors (programming
// mistakes and message-building limits, with a fixed text) and EBrokerError
// (socket, protocol and server errors, with the operation and a code).
#include <QString>
#include <exception>

class ETessalineError : public std::exception {
public:
    explicit ETessalineError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString& Message() const { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

protected:
    void SetMessage(const QString& m) {
        FMessage = m;
        FUtf8 = m.toUtf8();
    }

private:
    QString FMessage;
    QByteArray FUtf8;
};

class EBrokerError : public ETessalineError {
public:
    // Message: "Error encountered." CR LF "Function was: " Action CR LF "Error was: " Mnemonic
    EBrokerError(QString action, int code, QString mnemonic)
        : ETessalineError(FormatMessage(action, mnemonic)), Action(std::move(action)), Code(code),
          Mnemonic(std::move(mnemonic)) {}
    // An error whose message is given as it stands (e.g. the reply's security segment).
    static EBrokerError WithMessage(QString message, QString action, int code, QString mnemonic) {
        EBrokerError e(std::move(action), code, std::move(mnemonic));
        e.SetMessage(message);
        return e;
    }
    static QString FormatMessage(const QString& action, const QString& mnemonic) {
        return QStringLiteral("Error encountered.\r\nFunction was: ") + action +
               QStringLiteral("\r\nError was: ") + mnemonic;
    }

    QString Action;
    int Code = 0;
    QString Mnemonic;
};

// The program is ending (the connection was lost and its message shown): raised by
// the call layer only where a caller asked for it, so that a sequence of calls
// stops at once rather than going on with empty answers.
class EProgramEnding : public std::exception {
public:
    const char* what() const noexcept override { return "the program is ending"; }
};
