#include "requery.h"

#include "host/data/client_dataset.h"
#include "host/data/database.h"
#include "host/data/query.h"
#include "host/data/remote_connection.h"
#include "host/runtime/exception.h"

namespace varnel {

namespace {

// True only when every value is set and already held by its parameter; an empty list never
// matches, so a dataset without parameters is always run again.
bool valuesMatch(const Params& params, const std::vector<Variant>& values) {
    if (values.empty())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        const Variant& value = values[i];
        if (value.isEmptyOrNull())
            return false;
        if (!(value == params[static_cast<int>(i)].value()))
            return false;
    }
    return true;
}

// Parameters whose declared type has no rule take the value in a kind of their own choosing.
void assignByKind(Param& param, const Variant& value) {
    switch (value.type()) {
    case VarType::Int16:
        param.setAsSmallInt(value.toInt());
        break;
    case VarType::Int8:
    case VarType::Int32:
    case VarType::UInt8:
    case VarType::UInt16:
    case VarType::UInt32:
    case VarType::UInt64:
        param.setAsInteger(value.toInt());
        break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        param.setAsFloat(value.toDouble());
        break;
    case VarType::Date:
        param.setAsDateTime(value.toDateTime());
        break;
    case VarType::String:
        param.setAsString(value.toString());
        break;
    default: // 64-bit signed, boolean, arrays: the parameter takes the value as it is
        param.setValue(value);
        break;
    }
}

void assign(Param& param, const Variant& value) {
    switch (param.dataType()) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        param.setAsString(value.toString());
        break;
    case FieldType::SmallInt:
        // Through 32 bits first: 70000 becomes 4464 rather than a range error.
        param.setAsSmallInt(value.toInt());
        break;
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LongWord:
    case FieldType::ShortInt:
    case FieldType::Byte:
        param.setAsInteger(value.toInt());
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Single:
        param.setAsFloat(value.toDouble());
        break;
    case FieldType::Date:
        param.setAsDate(value.toDateTime());
        break;
    case FieldType::DateTime:
        param.setAsDateTime(value.toDateTime());
        break;
    default:
        assignByKind(param, value);
        break;
    }
}

} // namespace

void GnRequery::ReConsultar(SClientDataSet& pQry, std::vector<Variant> pArrayVal) {
    reConsultar(pQry, pArrayVal, false);
}

void GnRequery::ReConsultar(SQuery& pQry, std::vector<Variant> pArrayVal) {
    reConsultar(pQry, pArrayVal, false);
}

void GnRequery::ReConsultar(SClientDataSet& pQry, std::vector<Variant> pArrayVal, bool pBoForzar) {
    reConsultar(pQry, pArrayVal, pBoForzar);
}

void GnRequery::ReConsultar(SQuery& pQry, std::vector<Variant> pArrayVal, bool pBoForzar) {
    reConsultar(pQry, pArrayVal, pBoForzar);
}

void GnRequery::reConsultar(Dataset& dataset, const std::vector<Variant>& values, bool force) {
    Params& params = dataset.params();
    if (force || !dataset.active() || !valuesMatch(params, values)) {
        dataset.close();
        for (size_t i = 0; i < values.size(); ++i) {
            // A missing value leaves the parameter as it was, so the query may run with an
            // earlier value for that position.
            if (!values[i].isEmptyOrNull())
                assign(params[static_cast<int>(i)], values[i]);
        }
        for (int i = 0; i < params.count(); ++i) {
            const Param& param = params[i];
            if (param.paramType() == ParamType::Input && param.isNull())
                throw Exception(
                    QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                        .arg(QString::number(i + 1), dataset.objectName()),
                    ErrorKind::UnassignedParameter);
        }
        dataset.open();
    }
    if (dataset.active() && !dataset.isEmpty())
        dataset.first();
}

} // namespace varnel
