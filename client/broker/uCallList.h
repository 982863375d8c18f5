#pragma once
// The call log: the last calls made through the call layer, each a list of text
// lines, kept in memory for the "&Last Broker Call" viewer. Oldest first.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TCallList {
public:
    // Records retained; the oldest are dropped beyond it.
    int MaxCalls = 100;
    // Called after each record Log adds.
    std::function<void()> AfterLog;

    // Drops the oldest records while the count is at least MaxCalls, then appends.
    void Add(const QStringList& Record);
    // Add, then AfterLog.
    void Log(const QStringList& Record);
    // A record made of the text's lines.
    void Log(const QString& Text);
    // A record of Head followed by the lines of a reply's data (single-byte, lines
    // ending in CR LF). The reply is kept as it came and split only when the record
    // is read: a large reply's thousands of lines would otherwise be held, and later
    // freed, once more for every call.
    void Log(const QStringList& Head, const QByteArray& ReplyData);

    int Count() const { return int(FRecords.size()); }
    const QStringList& Record(int Index) const;
    void Clear() { FRecords.clear(); }

private:
    struct TRecord {
        QStringList Lines; // the whole record, or its head while Reply is unread
        QByteArray Reply;  // reply data not yet split into Lines
        bool HasReply = false;
    };
    void Append(TRecord Record);
    mutable QList<TRecord> FRecords;
};

// The program's one call log.
TCallList& CallList();

// The number of calls retained (read and write).
int MaxCalls();
void SetMaxCalls(int Value);
// Copies call record Index (from 0, oldest first) into Lines; out of range leaves Lines unchanged.
void LoadCallLog(QStringList& Lines, int Index);
