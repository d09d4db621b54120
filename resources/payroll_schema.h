#pragma once

#include "host/data/schema_declaration.h"

namespace varnel {

// The payroll, timetable and general-library tables, declared once; the dialect writes each
// database's script from them (schemaScriptText).
const QList<SchemaTable>& payrollSchema();

} // namespace varnel
