/*
 * Computes a CRC-32 by table lookup, one byte at a time. The running value is carried from block
 * to block, so the block size does not affect the result.
 */
#include "uFileCrc.h"

#include <QFile>
#include <array>

namespace {
const std::array<quint32, 256>& Table() {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            // Eight shift steps for one byte value: 128 shifts down to 1 in seven steps, and the
            // eighth gives 0xEDB88320.
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}
} // namespace

quint32 Crc32Update(quint32 crc, const char* data, qint64 size) {
    const auto& t = Table();
    for (qint64 i = 0; i < size; ++i)
        crc = t[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::optional<quint32> Crc32OfDevice(QIODevice& device) {
    constexpr qint64 BlockSize = 16383;
    QByteArray block(int(BlockSize), Qt::Uninitialized);
    quint32 crc = 0xFFFFFFFFu;
    for (;;) {
        const qint64 n = device.read(block.data(), BlockSize);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        crc = Crc32Update(crc, block.constData(), n);
    }
    // An empty device leaves the start value untouched, so the inversion gives 0 and the text is
    // "00000000".
    return crc ^ 0xFFFFFFFFu;
}

std::optional<QString> FileCrcText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<quint32> crc = Crc32OfDevice(f);
    if (!crc)
        return std::nullopt;
    return QStringLiteral("%1").arg(*crc, 8, 16, QLatin1Char('0')).toUpper();
}
