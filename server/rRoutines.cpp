/*
 * Keeps the routine definitions in registration order with a name index beside them, and reads a
 * call's parameters so that an index out of range gives an empty value.
 */
#include "rRoutines.h"

TRoutineTable& TRoutineTable::Instance() {
    static TRoutineTable table;
    return table;
}

void TRoutineTable::Register(TRoutineDef def) {
    // A name registered again replaces its definition in place, so its index entry stays right.
    if (const auto it = FIndex.constFind(def.Name); it != FIndex.constEnd()) {
        FDefs[it.value()] = std::move(def);
        return;
    }
    FIndex.insert(def.Name, FDefs.size());
    FDefs.append(std::move(def));
}

const TRoutineDef* TRoutineTable::Find(const QString& name) const {
    const auto it = FIndex.constFind(name);
    // The pointer goes into FDefs, so a later append may invalidate it.
    return it != FIndex.constEnd() ? &FDefs.at(it.value()) : nullptr;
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
