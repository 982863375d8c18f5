#pragma once
// The routine table: name -> handler, whether it needs a signed-on user, and the
// application context it belongs to. Each routine group registers itself from
// its own file with a static TRoutineRegistrar.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <stdexcept>

class TStore;
struct TSession;

// One parameter as it arrived: the kind digit of the wire and its value(s).
struct TRpcParam {
    enum Kind { Literal = 0, Reference = 1, List = 2, Global = 3, Empty = 4, Stream = 5 };
    Kind PType = Literal;
    QString Value;
    QVector<QPair<QString, QString>> Mult; // list/global: (subscript, value) in wire order
};

struct TRpcRequest {
    QString Name;
    QString Version;
    QVector<TRpcParam> Params;
};

// A handler's own failure: answered with the error reply (#24 + text); the session goes on.
class ERoutineError : public std::runtime_error {
public:
    explicit ERoutineError(const QString& text) : std::runtime_error(text.toStdString()), Text(text) {}
    QString Text;
};

struct TCallContext {
    TSession& Session;
    TStore& Store;
    const TRpcRequest& Request;

    // Parameter i as text ("" when absent); list parameters give their values in order via List().
    QString Literal(int i) const;
    const QVector<QPair<QString, QString>>& List(int i) const;
    int Count() const { return Request.Params.size(); }
};

// The reply lines; the listener joins them with CR LF.
using TRoutineHandler = std::function<QStringList(TCallContext&)>;

struct TRoutineDef {
    QString Name;
    TRoutineHandler Handler;
    bool NeedsSignOn = true;
    // Empty: callable in any context (broker and sign-on routines).
    QString Context;
    // Parameters never to be written to a log (codes, tokens); true hides all values.
    bool Sensitive = false;
};

class TRoutineTable {
public:
    static TRoutineTable& Instance();
    void Register(TRoutineDef def);
    const TRoutineDef* Find(const QString& name) const;
    QStringList Names() const;

private:
    QVector<TRoutineDef> FDefs;
    QHash<QString, qsizetype> FIndex; // name -> position in FDefs: every call looks its routine up
};

struct TRoutineRegistrar {
    explicit TRoutineRegistrar(std::initializer_list<TRoutineDef> defs) {
        for (const auto& d : defs)
            TRoutineTable::Instance().Register(d);
    }
};
