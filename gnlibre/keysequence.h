#pragma once

#include "host/runtime/variant.h"

#include <cstdint>
#include <vector>

namespace varnel {

class SDatabase;

// Running numbers per company of the suite's tables, kept in GN_CORMT. The number given is
// always above the counter and above the highest number the table holds for the company.
class GnKeySequence {
public:
    // pDataIn: [company (low 16 bits, signed), table name, number column name]. The names come
    // from the caller's constants; one that is no plain identifier throws Exception before any
    // statement runs. The read, the maximum and the write run as one locked transaction on the
    // library's connection, so concurrent callers, in any process, never share a number.
    // A statement's failure rolls the transaction back and propagates the database's error.
    int32_t GenerarRMT(const std::vector<Variant>& pDataIn);

    // The library's own connection, on which the counters and the flag rows are written. Until
    // one is set, GenerarRMT throws Exception(InvalidOperation).
    void setLibraryConnection(SDatabase* database) { m_libraryConnection = database; }
    SDatabase* libraryConnection() const { return m_libraryConnection; }

private:
    SDatabase* m_libraryConnection = nullptr;
};

} // namespace varnel
