#pragma once
// The parameter model of one server call: an ordered list of positions, each a
// text value or a keyed list of values (TMult).
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

enum class TParamType { literal, reference, list, global, empty, stream, undefined };

// The wire digit of a kind ("0".."5"); undefined has none.
char ParamTypeDigit(TParamType t);
// The kind's name as the call log writes it.
QString ParamTypeName(TParamType t);

class TMult {
public:
    explicit TMult(QString name = QString()) : FName(std::move(name)) {}

    // Writing an existing subscript replaces in place; a new one is appended
    // (or inserted at its sorted place when Sorted is on).
    void Set(const QString& subscript, const QString& value);
    // Reading an absent subscript raises "<owner path>[sub]" CR LF "is undefined".
    QString Get(const QString& subscript) const;
    // Access by position (0-based), for the wire writer and the call log; out of
    // range reads as empty and writes nothing.
    QString ValueAt(int index) const {
        return index >= 0 && index < FItems.size() ? FItems[index].second : QString();
    }
    void SetValueAt(int index, const QString& value) {
        if (index >= 0 && index < FItems.size())
            FItems[index].second = value;
    }

    quint16 Count() const { return quint16(FItems.size()); }
    QString First() const { return FItems.isEmpty() ? QString() : FItems.first().first; }
    QString Last() const { return FItems.isEmpty() ? QString() : FItems.last().first; }
    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    int Position(const QString& subscript) const;
    QString Subscript(int position) const;
    QString Order(const QString& startSubscript, int direction) const;
    void Assign(const TMult& source);
    void Assign(const QStringList& source);
    void Clear();

    QString Name() const { return FName; }
    void SetName(const QString& n) { FName = n; }
    // Set by the owning broker: "<broker>.Param[<i>]." prefixes the name in errors.
    void SetOwner(const QString& brokerName, int paramIndex) {
        FOwnerBroker = brokerName;
        FOwnerIndex = paramIndex;
    }
    QString OwnerPath() const;

private:
    void Reindex();
    QVector<QPair<QString, QString>> FItems;
    QHash<QString, int> FIndex;
    bool FSorted = false;
    QString FName;
    QString FOwnerBroker;
    int FOwnerIndex = -1;
};

struct TParamRecord {
    QString Value;
    TParamType PType = TParamType::undefined;
    TMult Mult{QStringLiteral("Mult")};
};

class TParams {
public:
    TParams() = default;
    TParams(const TParams& other) { Assign(other); }
    TParams& operator=(const TParams& other) {
        if (this != &other)
            Assign(other);
        return *this;
    }

    // Position i, lengthening the list with undefined positions as needed.
    TParamRecord& Param(int i);
    TParamRecord& operator[](int i) { return Param(i); }
    // A position that was never touched reads as undefined without creating it.
    const TParamRecord* At(int i) const;
    quint16 Count() const { return quint16(FItems.size()); }
    void Clear() { FItems.clear(); }
    void Assign(const TParams& source);
    // Names the broker that owns the list, for the "is undefined" owner path.
    void SetOwnerName(const QString& brokerName);

private:
    std::vector<std::unique_ptr<TParamRecord>> FItems;
    QString FOwnerName;
    bool FOwned = false;
};
