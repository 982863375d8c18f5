/*
 * Keeps a bounded, in-memory list of call records behind one program-wide TCallList. The Log
 * overloads add a record through Append, which makes room first, and then run AfterLog if it is
 * set. A reply logged as raw bytes is split into lines only when Record is first asked for it.
 * Creating a new shared broker clears AfterLog but keeps the records.
 */
#include "uCallList.h"

#include "uBroker.h"
#include "uNQBWinsock.h"

void TCallList::Append(TRecord Record) {
    // The new record is kept even when MaxCalls is 0 or negative: the list is emptied, then holds
    // that one.
    while (!FRecords.isEmpty() && FRecords.size() >= MaxCalls)
        FRecords.removeFirst();
    FRecords.append(std::move(Record));
}

void TCallList::Add(const QStringList& Record) {
    Append(TRecord{Record, QByteArray(), false});
}

void TCallList::Log(const QStringList& Record) {
    Add(Record);
    if (AfterLog)
        AfterLog();
}

void TCallList::Log(const QStringList& Head, const QByteArray& ReplyData) {
    Append(TRecord{Head, ReplyData, true});
    if (AfterLog)
        AfterLog();
}

// Const for callers, yet the first read rewrites the stored record, which is why FRecords is
// mutable. Index must be in range; LoadCallLog checks it.
const QStringList& TCallList::Record(int Index) const {
    TRecord& r = FRecords[Index];
    if (r.HasReply) {
        r.Lines += ReplyLines(r.Reply.constData(), std::size_t(r.Reply.size()));
        r.Reply.clear();
        r.HasReply = false;
    }
    return r.Lines;
}

void TCallList::Log(const QString& Text) {
    QString t = Text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // "a\r\nb\r\n" splits into "a", "b" and an empty piece; dropping that piece leaves two lines.
    if (t.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    Log(lines);
}

namespace {
// A new shared broker starts with no one listening to the log; any earlier hook still runs.
struct TClearAfterLogOnNewBroker {
    TClearAfterLogOnNewBroker() {
        // The earlier hook is known only once the setter returns, so the lambda holds a shared
        // slot that is filled afterwards.
        auto previous = std::make_shared<TBrokerEvent>();
        *previous = SetSharedBrokerCreatedHook([previous](TRPCBroker& b) {
            CallList().AfterLog = nullptr;
            if (*previous)
                (*previous)(b);
        });
    }
} s_clearAfterLog;
} // namespace

TCallList& CallList() {
    static TCallList list;
    return list;
}

int MaxCalls() {
    return CallList().MaxCalls;
}

void SetMaxCalls(int Value) {
    CallList().MaxCalls = Value;
}

void LoadCallLog(QStringList& Lines, int Index) {
    const TCallList& list = CallList();
    if (Index < 0 || Index >= list.Count())
        return;
    Lines = list.Record(Index);
}
