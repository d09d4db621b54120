/*
 * Keeps a statement's parameters in order and matches them to the names found in its text. The
 * list owns each parameter through a pointer, so growing or reordering it does not move the
 * objects that callers hold references to. When the text changes, assignNames() moves surviving
 * parameters into a new list and sets dropped ones aside in m_retired, from where they return with
 * their type and value if the name comes back. Lookups search the current list and do not see
 * retired parameters.
 */
#include "params.h"

#include "host/runtime/exception.h"

#include <algorithm>

namespace varnel {

namespace {
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

Param& Params::operator[](int index) {
    // Shares the range check with the const overload; the cast gives back the write access this
    // non-const list already has.
    return const_cast<Param&>(static_cast<const Params&>(*this)[index]);
}

const Param& Params::operator[](int index) const {
    if (index < 0 || index >= count())
        throw Exception(
            QStringLiteral("%1Índice de parámetro fuera de rango (%2); la lista tiene %3")
                .arg(m_ownerName.isEmpty() ? QString() : m_ownerName + QStringLiteral(": "))
                .arg(index)
                .arg(count()),
            ErrorKind::NotFound);
    return *m_items[static_cast<size_t>(index)];
}

Param* Params::findParam(const QString& name) {
    for (auto& p : m_items)
        if (sameName(p->name(), name))
            return p.get();
    return nullptr;
}

const Param* Params::findParam(const QString& name) const {
    return const_cast<Params*>(this)->findParam(name);
}

Param& Params::paramByName(const QString& name) {
    if (Param* p = findParam(name))
        return *p;
    throw Exception(
        QStringLiteral("%1No existe el parámetro '%2'")
            .arg(m_ownerName.isEmpty() ? QString() : m_ownerName + QStringLiteral(": "), name),
        ErrorKind::NotFound);
}

const Param& Params::paramByName(const QString& name) const {
    return const_cast<Params*>(this)->paramByName(name);
}

// For a name already present, the given type and direction are ignored.
Param& Params::add(const QString& name, FieldType dataType, ParamType paramType) {
    if (Param* p = findParam(name))
        return *p;
    m_items.push_back(std::make_unique<Param>(name, dataType, paramType));
    return *m_items.back();
}

// With A and B in the list and the names B, C, b given, B is moved over, C is created, the second
// b is skipped and A is retired. A later call that names A brings back the same object.
void Params::assignNames(const QStringList& names) {
    std::vector<std::unique_ptr<Param>> rebuilt;
    for (const QString& name : names) {
        bool repeated = false;
        for (const auto& r : rebuilt)
            repeated = repeated || sameName(r->name(), name);
        if (repeated)
            continue;
        // Parameters already moved to the new list leave null pointers behind in m_items, hence
        // the test of p.
        const auto match = [&](const auto& p) { return p && sameName(p->name(), name); };
        auto old = std::find_if(m_items.begin(), m_items.end(), match);
        auto retired = std::find_if(m_retired.begin(), m_retired.end(), match);
        // A current parameter wins over a retired one of the same name, which add() can bring
        // about because it does not look among the retired.
        if (old != m_items.end()) {
            rebuilt.push_back(std::move(*old)); // the same object: references stay valid
        } else if (retired != m_retired.end()) {
            rebuilt.push_back(std::move(*retired));
            // The emptied slot has to go: the clean-up below reads the name of each retired entry
            // without a null test.
            m_retired.erase(retired);
        } else {
            rebuilt.push_back(std::make_unique<Param>(name));
        }
    }
    for (auto& p : m_items) {
        if (!p)
            continue;
        // An older retired parameter of this name gives way, so one entry is kept per name and the
        // latest value is the one that returns.
        m_retired.erase(
            std::remove_if(m_retired.begin(), m_retired.end(),
                           [&](const auto& r) { return sameName(r->name(), p->name()); }),
            m_retired.end());
        m_retired.push_back(std::move(p));
    }
    m_items = std::move(rebuilt);
}

QStringList Params::names() const {
    QStringList out;
    for (const auto& p : m_items)
        out << p->name();
    return out;
}

} // namespace varnel
