// Feeds arbitrary bytes to the server's request reader and checks what it
// promises: it never reads out of bounds, a complete message ends with the end
// byte within the input, and a complete message's shorter prefixes are unfinished.
#include "uWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const TWireResult r = ReadRequest(bytes, qsizetype(size));
    switch (r.Status) {
    case TWireStatus::Complete: {
        if (r.Consumed <= 0 || r.Consumed > qsizetype(size) || bytes[r.Consumed - 1] != wire::EndOfMessage)
            std::abort();
        if (r.Message.Request.Name.isEmpty())
            std::abort();
        const TWireResult shorter = ReadRequest(bytes, r.Consumed - 1);
        if (shorter.Status != TWireStatus::NeedMore)
            std::abort();
        const TWireResult again = ReadRequest(bytes, r.Consumed);
        if (again.Status != TWireStatus::Complete || again.Consumed != r.Consumed ||
            again.Message.Request.Params.size() != r.Message.Request.Params.size())
            std::abort();
        for (const auto& p : r.Message.Request.Params)
            if (p.Mult.size() > wire::MaxListPairs)
                std::abort();
        // What a routine answers goes back out through the reply writer.
        const QByteArray reply = BuildReply(r.Message.Request.Name, r.Message.Request.Version);
        if (reply.isEmpty() || reply.back() != wire::EndOfMessage)
            std::abort();
        break;
    }
    case TWireStatus::Malformed:
        if (r.Error.isEmpty())
            std::abort();
        break;
    case TWireStatus::NeedMore:
        break;
    }
    return 0;
}
