#pragma once

#include "host/runtime/variant.h"

#include <vector>

namespace varnel {

class Dataset;
class SClientDataSet;
class SQuery;

// The library's one way of running a parameterised query: value i goes to parameter i.
// An open dataset whose parameters already hold every value (none empty or null) is not run
// again; it is only moved back to its first record. Otherwise the dataset is closed, the
// non-empty, non-null values are assigned by the parameter's declared type (or, for types
// without a rule, by the kind of the value), and it is opened on its first record.
// Errors: Exception(UnassignedParameter) "No se ha asignado el parámetro %d de la consulta %s"
// for the first input parameter left without value (the dataset stays closed); a value that
// does not convert, more values than parameters, and the data layer's own errors propagate.
class GnRequery {
public:
    static void ReConsultar(SClientDataSet& pQry, std::vector<Variant> pArrayVal);
    static void ReConsultar(SQuery& pQry, std::vector<Variant> pArrayVal);
    // pBoForzar true re-opens whatever the dataset's state and values.
    static void ReConsultar(SClientDataSet& pQry, std::vector<Variant> pArrayVal, bool pBoForzar);
    static void ReConsultar(SQuery& pQry, std::vector<Variant> pArrayVal, bool pBoForzar);

private:
    static void reConsultar(Dataset& dataset, const std::vector<Variant>& values, bool force);
};

} // namespace varnel
