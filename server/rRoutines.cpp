#include "rRoutines.h"

TRoutineTable& TRoutineTable::Instance() {
    static TRoutineTable table;
    return table;
}

void TRoutineTable::Register(TRoutineDef def) {
    for (auto& d : FDefs)
        if (d.Name == def.Name) {
            d = std::move(def);
            return;
        }
    FDefs.append(std::move(def));
}

const TRoutineDef* TRoutineTable::Find(const QString& name) const {
    for (const auto& d : FDefs)
        if (d.Name == name)
            return &d;
    return nullptr;
}

QStringList TRoutineTable::Names() const {
    QStringList n;
    for (const auto& d : FDefs)
        n << d.Name;
    return n;
}

QString TCallContext::Literal(int i) const {
    if (i < 0 || i >= Request.Params.size())
        return QString();
    return Request.Params[i].Value;
}

const QVector<QPair<QString, QString>>& TCallContext::List(int i) const {
    static const QVector<QPair<QString, QString>> none;
    if (i < 0 || i >= Request.Params.size())
        return none;
    return Request.Params[i].Mult;
}
