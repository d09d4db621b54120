#pragma once

#include "host/data/field_type.h"
#include "host/data/provider_registry.h"

#include <QList>
#include <QString>

namespace varnel::DNmDphdn {

// The design data of the process data module: each dataset with its provider, statement,
// parameters and fields, in declaration order, and the providers the module publishes.

enum FieldFlag : unsigned {
    kFixed = 1,      // fixed-width text
    kRequired = 2,   // may not be null
    kCurrency = 4,   // a double shown as money
    kCalculated = 8, // filled by the calculate-fields handler
};

struct FieldDecl {
    const char* name;
    FieldType type;
    int size = 0;
    const char* label = nullptr;
    unsigned flags = 0;
};

struct ParamDecl {
    const char* name;
    FieldType type;
};

enum class DatasetKind {
    Client, // rows from its provider
    Holder, // keeps a statement sent through EjecutarSql; never opened
    Local,  // rows in memory, created open and empty
};

struct DatasetDecl {
    const char* name;
    DatasetKind kind;
    const char* provider;  // null for holders and local datasets
    const char* statement; // the command text it sends; null when the provider's own is used
    QList<ParamDecl> params;
    QList<FieldDecl> fields;
    bool auditFields = true;
};

const QList<DatasetDecl>& moduleDatasets();
const QList<ProviderDef>& moduleProviders();

// Observation texts by which the process recognises its own novelties.
inline const QString kHourObservationPrefix = QStringLiteral("Docentes - Asignatura ");
inline const QString kSubsidyObservation = QStringLiteral("SUBSIDIO TRANSPORTE NOVEDAD DOCENTE");

} // namespace varnel::DNmDphdn
