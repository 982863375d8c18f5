// Feeds arbitrary bytes to the client's reply reader, once as a whole buffer and
// once in reads of varying size, and checks what it promises: the segments and the
// data are exactly the bytes they came from, a reply ends only on a read whose last
// byte is #4, and nothing past the reply is taken.
#include "uNQBWinsock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);

    TReply whole;
    if (ParseReply(bytes, size, whole)) {
        const size_t sec = size_t(whole.SecuritySegment.size());
        const size_t app = size_t(whole.ApplicationSegment.size());
        const size_t body = size_t(whole.Data.size());
        Check(2 + sec + app + body + 1 == size);
        Check(bytes[size - 1] == nqb::EndOfMessage);
        Check(quint8(bytes[0]) == sec && quint8(bytes[1 + sec]) == app);
        Check(ToWireText(whole.SecuritySegment) == QByteArray(bytes + 1, qsizetype(sec)));
        Check(ToWireText(whole.ApplicationSegment) == QByteArray(bytes + 2 + sec, qsizetype(app)));
        Check(ToWireText(whole.Data) == QByteArray(bytes + 2 + sec + app, qsizetype(body)));
    }

    // Reads as the socket loop makes them: never more than the reader wants, the
    // size of each data read taken from the input itself.
    if (size == 0)
        return 0;
    const size_t step = size_t(quint8(bytes[0]) % 17) + 1;
    TReplyReader reader;
    size_t pos = 1, taken = 0;
    while (pos < size && reader.State() != TReplyReader::Done) {
        const size_t wanted = reader.Wanted(step);
        Check(wanted > 0);
        const size_t n = std::min(wanted, size - pos);
        const size_t used = reader.Feed(bytes + pos, n);
        Check(used == n);
        taken += used;
        pos += n;
        if (reader.State() == TReplyReader::Done)
            Check(bytes[pos - 1] == nqb::EndOfMessage);
    }
    const size_t text =
        size_t(reader.SecuritySegment().size() + reader.ApplicationSegment().size() + reader.Data().size());
    Check(text <= taken);
    if (reader.State() == TReplyReader::Done) {
        Check(reader.Wanted() == 0);
        Check(reader.Feed("x", 1) == 0);
        Check(text + 3 == taken);
    }
    return 0;
}
