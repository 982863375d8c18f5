/*
 * Plain value types without behaviour: a TTolvaLogin starts in lmAVCodes mode with its flags
 * false, and a TTolvaUser starts with empty texts.
 */
#pragma once
// Sign-on inputs and outcome, and the signed-on user, as the broker keeps them.
#include <QString>
#include <QStringList>
#include <functional>

enum class TLoginMode { lmAVCodes, lmAppHandle, lmZantor };
enum class TShowErrorMsgs { semRaise, semQuiet };
enum class TSecure { secureNone, secureAttachmate, securePlink };

struct TTolvaLogin {
    QString LogInHandle;
    QString NTToken;
    QString AccessCode;
    QString VerifyCode;
    QString Division;
    TLoginMode Mode = TLoginMode::lmAVCodes;
    QStringList DivList;
    // Empty until assigned; calling an empty std::function throws std::bad_function_call, so test
    // it first.
    std::function<void()> OnFailedLogin;
    bool MultiDivision = false;
    QString DUZ;
    QString ErrorText;
    bool PromptDivision = false;
    bool IsProductionAccount = false;
    QString DomainName;
};

struct TTolvaUser {
    QString DUZ;
    QString Name;
    QString StandardName;
    QString Division;
    bool VerifyCodeChngd = false;
    QString Title;
    QString ServiceSection;
    QString Language;
    QString DTime;
    QString Vpid;
};
