#pragma once

#include "host/runtime/runtime_export.h"

#include <QString>

#include <exception>
#include <string>

namespace varnel {

// What went wrong, beside the message the user reads.
enum class ErrorKind {
    General,             // the library's general exception
    Conversion,          // a value that does not convert to the asked kind
    DateEncoding,        // a date or time that does not exist
    Database,            // a statement or connection the database refused
    UnassignedParameter, // an input parameter without value
    NotFound,            // a provider, field, parameter or component that is not there
    InvalidOperation,    // an operation the object's state does not allow
    Io,                  // a file that cannot be read or written
};

// The system's exception: a category and the Spanish message text as the system fixes it.
// The kind is the category callers decide by; the classes below are shorthands for their kind.
class VARNEL_RUNTIME_EXPORT Exception : public std::exception {
public:
    explicit Exception(QString message, ErrorKind kind = ErrorKind::General);

    ErrorKind kind() const noexcept { return m_kind; }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

    // Puts `context` in front of the message, for a layer that rethrows what it caught with what
    // it knew: `catch (Exception& e) { e.addContext(...); throw; }` keeps the thrown class.
    // They are joined by ": " unless the context is empty or already ends in a blank (then as
    // is) or in ':' (then one space).
    void addContext(const QString& context);

private:
    QString m_message;
    ErrorKind m_kind;
    std::string m_utf8;
};

class VARNEL_RUNTIME_EXPORT ConversionError : public Exception {
public:
    explicit ConversionError(QString message)
        : Exception(std::move(message), ErrorKind::Conversion) {}
};

class VARNEL_RUNTIME_EXPORT DateEncodingError : public Exception {
public:
    explicit DateEncodingError(QString message)
        : Exception(std::move(message), ErrorKind::DateEncoding) {}
};

class VARNEL_RUNTIME_EXPORT DatabaseError : public Exception {
public:
    explicit DatabaseError(QString message)
        : Exception(std::move(message), ErrorKind::Database) {}
};

} // namespace varnel
