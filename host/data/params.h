#pragma once

#include "data_export.h"
#include "param.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace varnel {

// The ordered parameter list of a statement. Names compare without regard to letter case.
// References to its parameters stay valid until the parameter is removed.
class VARNEL_DATA_EXPORT Params {
public:
    explicit Params(QString ownerName = {})
        : m_ownerName(std::move(ownerName)) {}

    // The component whose list this is; quoted in error messages.
    void setOwnerName(const QString& name) { m_ownerName = name; }

    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }

    // Throws Exception(NotFound) for an index outside 0 .. count()-1.
    Param& operator[](int index);
    const Param& operator[](int index) const;

    Param* findParam(const QString& name);
    const Param* findParam(const QString& name) const;
    // Throws Exception(NotFound) naming the parameter and the owner.
    Param& paramByName(const QString& name);
    const Param& paramByName(const QString& name) const;

    // Adds a parameter at the end; a name already present returns the existing one unchanged.
    Param& add(const QString& name, FieldType dataType = FieldType::Unknown,
               ParamType paramType = ParamType::Input);
    void clear() {
        m_items.clear();
        m_retired.clear();
    }

    // Rebuilds the list from these names, in order: a parameter whose name survives keeps
    // its declared type, direction and value; new names are input parameters of unknown type.
    // A name that comes back after a text was cleared and composed again line by line is the
    // same parameter as before.
    void assignNames(const QStringList& names);

    QStringList names() const;

private:
    QString m_ownerName;
    std::vector<std::unique_ptr<Param>> m_items;
    std::vector<std::unique_ptr<Param>> m_retired; // names the text dropped, kept for their return
};

} // namespace varnel
