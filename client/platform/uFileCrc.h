#pragma once
// CRC-32 of a file's whole content (reflected polynomial 0xEDB88320, initial value
// all ones, final inversion), as the About window shows it for the program file.
#include <QIODevice>
#include <QString>
#include <optional>

quint32 Crc32Update(quint32 crc, const char* data, qint64 size);
// Reads the device to its end in blocks of 16 383 bytes; nullopt on a read error.
std::optional<quint32> Crc32OfDevice(QIODevice& device);
// Eight upper-case hexadecimal digits, or nullopt when the file cannot be read.
std::optional<QString> FileCrcText(const QString& path);
