#pragma once
// Caret-delimited records and free-text cleaning, shared by client and server.
// Pieces are numbered from 1; positions in texts are counted from 1 as well.
#include <QString>

// Field PieceNum of Text (0 or less counts as 1); Text is read only up to its first #0.
QString Piece(const QString& Text, QChar Delim, int PieceNum);
inline QString Piece(const QString& Text, int PieceNum) {
    return Piece(Text, QLatin1Char('^'), PieceNum);
}
// Fields FirstNum..LastNum joined by Delim; missing fields are empty.
QString Pieces(const QString& Text, QChar Delim, int FirstNum, int LastNum);
// Replaces field PieceNum, lengthening the record with empty fields as needed.
QString SetPiece(const QString& Text, QChar Delim, int PieceNum, const QString& Value);

// Non-overlapping occurrences of Sub in Text; an empty Sub gives 0.
int CountOccurrences(const QString& Text, const QString& Sub);
QString StripNulls(const QString& Text);
// Makes free text fit one server line (tabs expanded to TabWidth, controls dropped).
QString TextForServer(const QString& Text, int TabWidth = 8);
// Seven date digits (YYYMMDD), optionally "." and time digits.
bool IsServerDateText(const QString& Text);
