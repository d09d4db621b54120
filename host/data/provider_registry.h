#pragma once

#include "data_export.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace varnel {

// A provider of the data server: the statement it runs, the table its posted rows go to, and
// the key fields that locate a row of that table.
struct ProviderDef {
    QString name;
    QString statement;            // may be empty when the client always sends its command text
    QString mainTable;            // empty: read-only
    QStringList keyFields;        // needed to modify or delete rows
    bool allowCommandText = true; // a non-blank client command text replaces the statement
};

// The providers the data modules publish (names compare without regard to letter case).
// "DtsPTemporal" is there from the start: it runs the client's own command text, read-only.
// The registry keeps its own copy of every text, so a module's texts may go with the module;
// a module removes what it added (removeModule) before it is unloaded.
class VARNEL_DATA_EXPORT ProviderRegistry {
public:
    static ProviderRegistry& instance(); // the process-wide registry the data server uses

    ProviderRegistry();
    // Adds or replaces. Throws Exception for a main table or key field that is no plain identifier.
    // module: who adds it, for removeModule (blank: the host's own).
    void add(const ProviderDef& def, const QString& module = {});
    void remove(const QString& name);
    void removeModule(const QString& module); // every provider the module added
    std::optional<ProviderDef> find(const QString& name) const;
    QStringList names() const;

private:
    struct Entry {
        ProviderDef def;
        QString module;
    };
    std::vector<Entry> m_entries;
};

} // namespace varnel
