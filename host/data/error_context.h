#pragma once

#include "host/runtime/exception.h"

#include <QString>

namespace varnel {

// Rethrows `error` with `context` in front of its message, keeping its kind and its class
// (a DatabaseError stays a DatabaseError for the callers that catch it by type).
[[noreturn]] inline void rethrowWithContext(const Exception& error, const QString& context) {
    const QString message = context + error.message();
    switch (error.kind()) {
    case ErrorKind::Database:
        throw DatabaseError(message);
    case ErrorKind::Conversion:
        throw ConversionError(message);
    case ErrorKind::DateEncoding:
        throw DateEncodingError(message);
    default:
        throw Exception(message, error.kind());
    }
}

} // namespace varnel
