// The broker's own routines: the keep-alive and the broker information the
// client uses to pace its keep-alive.
#include "rRoutines.h"
#include "rSession.h"
#include "uRoutines.h"

namespace {
QStringList ImHere(TCallContext&) {
    return {QStringLiteral("1")};
}

// The idle time-out this session's connection is held to, in seconds.
QStringList GetBrokerInfo(TCallContext& ctx) {
    return {QString::number(ctx.Session.IdleTimeoutSeconds)};
}

const TRoutineRegistrar s_broker{
    {QString::fromLatin1(rpc::ImHere), ImHere, false, QString(), false},
    {QString::fromLatin1(rpc::GetBrokerInfo), GetBrokerInfo, false, QString(), false},
};
} // namespace
