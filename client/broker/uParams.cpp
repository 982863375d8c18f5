/*
 * Keeps the parameters of one server call: a list of positions whose records are created on
 * demand, each with a text value, a kind and a keyed list. The keyed list holds its pairs in a
 * vector, which gives the order, and a hash from subscript to vector position, which makes lookups
 * quick. The two must agree, so whatever moves pairs has to rebuild the hash before the next
 * lookup. Owner names are passed down to the keyed lists to build the path in the "is undefined"
 * error.
 */
#include "uParams.h"

#include "uExceptions.h"

#include <algorithm>

// Undefined yields the NUL character, not the digit '0', so a caller can tell it from literal.
char ParamTypeDigit(TParamType t) {
    switch (t) {
    case TParamType::literal:
        return '0';
    case TParamType::reference:
        return '1';
    case TParamType::list:
        return '2';
    case TParamType::global:
        return '3';
    case TParamType::empty:
        return '4';
    case TParamType::stream:
        return '5';
    case TParamType::undefined:
        break;
    }
    return 0;
}

QString ParamTypeName(TParamType t) {
    switch (t) {
    case TParamType::literal:
        return QStringLiteral("literal");
    case TParamType::reference:
        return QStringLiteral("reference");
    case TParamType::list:
        return QStringLiteral("list");
    case TParamType::global:
        return QStringLiteral("global");
    case TParamType::empty:
        return QStringLiteral("empty");
    case TParamType::stream:
        return QStringLiteral("stream");
    case TParamType::undefined:
        return QStringLiteral("undefined");
    }
    return QStringLiteral("unknown");
}

void TMult::Reindex() {
    FIndex.clear();
    FIndex.reserve(FItems.size());
    for (int i = 0; i < FItems.size(); ++i)
        FIndex.insert(FItems[i].first, i);
}

// The hash finds an existing subscript, so no subscript is held twice. An append needs one new
// hash entry, while a sorted insert shifts the later pairs and costs a full Reindex.
void TMult::Set(const QString& subscript, const QString& value) {
    auto it = FIndex.constFind(subscript);
    if (it != FIndex.constEnd()) {
        FItems[it.value()].second = value;
        return;
    }
    if (!FSorted) {
        FIndex.insert(subscript, FItems.size());
        FItems.append({subscript, value});
        return;
    }
    // The binary search relies on the items already being in order. Subscripts compare as text, so
    // "10" goes before "2".
    auto pos =
        std::lower_bound(FItems.begin(), FItems.end(), subscript,
                         [](const QPair<QString, QString>& p, const QString& s) { return p.first < s; });
    FItems.insert(pos, {subscript, value});
    Reindex();
}

// An unnamed broker with index 2 and the name "Mult" gives "TRPCBroker_instance.Param[2].Mult";
// without an owner it is just "Mult".
QString TMult::OwnerPath() const {
    const QString own = FName.isEmpty() ? QStringLiteral("TMult_instance") : FName;
    if (FOwnerIndex < 0)
        return own;
    const QString broker = FOwnerBroker.isEmpty() ? QStringLiteral("TRPCBroker_instance") : FOwnerBroker;
    return broker + QStringLiteral(".Param[") + QString::number(FOwnerIndex) + QStringLiteral("].") + own;
}

QString TMult::Get(const QString& subscript) const {
    auto it = FIndex.constFind(subscript);
    if (it == FIndex.constEnd())
        throw ETessalineError(OwnerPath() + QLatin1Char('[') + subscript +
                              QStringLiteral("]\r\nis undefined"));
    return FItems[it.value()].second;
}

// Sorts only on the change from off to on. Turning it off leaves the present order and makes later
// subscripts append.
void TMult::SetSorted(bool sorted) {
    if (sorted && !FSorted) {
        std::stable_sort(FItems.begin(), FItems.end(),
                         [](const QPair<QString, QString>& a, const QPair<QString, QString>& b) {
                             return a.first < b.first;
                         });
        Reindex();
    }
    FSorted = sorted;
}

int TMult::Position(const QString& subscript) const {
    return FIndex.value(subscript, -1);
}

QString TMult::Subscript(int position) const {
    if (position < 0 || position >= FItems.size())
        return QString();
    return FItems[position].first;
}

// An empty start enters the list at one end, and an empty result means there is no neighbour or
// the start is absent. With a, b, c, going forward from "b" gives "c", and from "c" gives an empty
// string.
QString TMult::Order(const QString& startSubscript, int direction) const {
    if (startSubscript.isEmpty())
        return direction > 0 ? First() : Last();
    const int pos = Position(startSubscript);
    if (pos < 0 || direction == 0)
        return QString();
    if (direction > 0)
        return pos + 1 < FItems.size() ? FItems[pos + 1].first : QString();
    return pos > 0 ? FItems[pos - 1].first : QString();
}

// Copies the pairs only: this list keeps its own name, owner and sorted setting.
void TMult::Assign(const TMult& source) {
    if (&source == this)
        return;
    FItems = source.FItems;
    // The source may be unsorted, and SetSorted does nothing when the flag is already on, so it is
    // switched off first to force the sort.
    if (FSorted)
        SetSorted(false), SetSorted(true);
    Reindex();
}

// The subscripts are "0", "1" and so on; in a sorted list they end up in text order.
void TMult::Assign(const QStringList& source) {
    Clear();
    for (int i = 0; i < source.size(); ++i)
        Set(QString::number(i), source[i]);
}

void TMult::Clear() {
    FItems.clear();
    FIndex.clear();
}

TParamRecord& TParams::Param(int i) {
    // Count is 16-bit on the wire; a position past it would silently vanish from the call.
    if (i < 0 || i > 0xFFFF - 1)
        throw ETessalineError(QStringLiteral("List index out of bounds (%1)").arg(i));
    // Skipped positions stay null pointers until touched. Records live on the heap, so references
    // handed out earlier survive this resize.
    if (size_t(i) >= FItems.size())
        FItems.resize(size_t(i) + 1);
    if (!FItems[size_t(i)]) {
        FItems[size_t(i)] = std::make_unique<TParamRecord>();
        if (FOwned)
            FItems[size_t(i)]->Mult.SetOwner(FOwnerName, i);
    }
    return *FItems[size_t(i)];
}

const TParamRecord* TParams::At(int i) const {
    if (i < 0 || size_t(i) >= FItems.size())
        return nullptr;
    return FItems[size_t(i)].get();
}

// Goes through Param for each position, so one untouched in the source becomes a real undefined
// record here and the count is kept. Owner names remain those of this list.
void TParams::Assign(const TParams& source) {
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TParamRecord* src = source.At(i);
        TParamRecord& dst = Param(i);
        if (src) {
            dst.Value = src->Value;
            dst.PType = src->PType;
            dst.Mult.Assign(src->Mult);
        }
    }
}

void TParams::SetOwnerName(const QString& brokerName) {
    // A broker without a name still owns its list: the path then uses the default name.
    FOwned = true;
    FOwnerName = brokerName;
    // Covers the records that exist now; Param names the ones created later.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i])
            FItems[i]->Mult.SetOwner(FOwnerName, int(i));
}
