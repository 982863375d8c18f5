/*
 * Sends the calls that complete a visit and turns the replies into outcomes. Filing, ordering and
 * enrolling go through Run, which catches a broker error and otherwise lets Confirmed judge the
 * first reply line. The clinic's erase and the key check read their replies themselves and let
 * broker errors reach the caller.
 */
#include "rCompletion.h"

#include "uBroker.h"
#include "uCallLayer.h"
#include "uExceptions.h"
#include "uParams.h"
#include "uPieces.h"
#include "uRoutines.h"

namespace {
QString R(const char* name) {
    return QString::fromLatin1(name);
}

// A reply that confirms: piece 1 present and not "0" or a negative number.
TCallOutcome Confirmed(const QString& routine, const QStringList& reply) {
    TCallOutcome r;
    r.Reply = reply.value(0);
    const QString first = Piece(r.Reply, 1).trimmed();
    // Tested before the empty reply, so that a shutdown is reported as a lost connection and not
    // as a missing confirmation.
    if (ApplicationTerminating()) {
        r.Problem = QStringLiteral("The connection to the server was lost.");
        return r;
    }
    if (first.isEmpty()) {
        r.Problem = QStringLiteral("The server did not confirm \"%1\".").arg(routine);
        return r;
    }
    // "0^No such item" fails with "No such item" as the problem, while a bare "0" or "-1" has no
    // second piece and gets the general sentence naming the routine.
    if (first == QLatin1String("0") || first.startsWith(QLatin1Char('-'))) {
        const QString why = Piece(r.Reply, 2).trimmed();
        r.Problem = why.isEmpty() ? QStringLiteral("The server refused \"%1\".").arg(routine) : why;
        return r;
    }
    r.Ok = true;
    return r;
}

// The server's own error carries its text as the failed action.
QString ServerErrorText(const EBrokerError& e) {
    return e.Code == 20002 && !e.Action.isEmpty() ? e.Action.trimmed() : e.Message();
}

TCallOutcome Run(const char* routine, const TRpcValues& values) {
    const QString name = R(routine);
    try {
        CallRemote(name, values);
    } catch (const EBrokerError& e) {
        TCallOutcome r;
        r.Problem = ServerErrorText(e);
        return r;
    }
    return Confirmed(name, CallResults());
}
} // namespace

TCallOutcome FileCompletion(const TFilingList& list) {
    // The list is captured by value, so the filler works on its own copy and does not depend on
    // the caller's list.
    return Run(rpc::CompTest, {TRpcValue::Fill([list](TParamRecord& p) {
                   p.PType = TParamType::list;
                   for (const auto& [subscript, value] : list)
                       p.Mult.Set(subscript, value);
               })});
}

TCallOutcome PlaceOrderCall(const QString& patientId, const QString& provider, const QString& location,
                            const QString& orderItem, const QString& drawDateTime) {
    return Run(rpc::Order, {patientId, provider, location, orderItem, drawDateTime});
}

TCallOutcome EnrolPatient(const QString& patientId) {
    return Run(rpc::PtEnter, {patientId});
}

TCallOutcome EraseClinicDraw(const QString& patientId, const QString& clinicId) {
    const QString reply = CallRemoteString(R(rpc::TErase), {patientId, clinicId});
    TCallOutcome r;
    r.Reply = reply;
    r.Ok = Piece(reply, 1) != QLatin1String("0");
    if (!r.Ok)
        r.Problem = Piece(reply, 2);
    return r;
}

bool UserHasKey(const QString& keyName) {
    return CallRemoteString(R(rpc::HasKey), {keyName}) == QLatin1String("1");
}
