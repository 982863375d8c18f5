#pragma once
// The call log: the last calls made through the call layer, each a list of text
// lines, kept in memory for the "&Last Broker Call" viewer. Oldest first.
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

    int Count() const { return int(FRecords.size()); }
    const QStringList& Record(int Index) const { return FRecords.at(Index); }
    void Clear() { FRecords.clear(); }

private:
    QList<QStringList> FRecords;
};

// The program's one call log.
TCallList& CallList();

// The number of calls retained (read and write).
int MaxCalls();
void SetMaxCalls(int Value);
// Copies call record Index (from 0, oldest first) into Lines; out of range leaves Lines unchanged.
void LoadCallLog(QStringList& Lines, int Index);
