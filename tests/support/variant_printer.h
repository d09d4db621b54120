#pragma once

#include "host/runtime/variant.h"

#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
// Texts as text, not as UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace varnel {

// So that EXPECT_EQ on values shows them: the kind and the text, e.g. Int32(7), String("a").
inline void PrintTo(const Variant& value, std::ostream* os) {
    *os << varTypeName(value.type()).toStdString();
    if (value.isEmptyOrNull())
        return;
    if (value.isArray()) {
        *os << "[";
        for (int i = 0; i < value.size(); ++i) {
            *os << (i ? ", " : "");
            PrintTo(value[i], os);
        }
        *os << "]";
        return;
    }
    const bool text = value.isString();
    *os << (text ? "(\"" : "(") << value.toString().toStdString() << (text ? "\")" : ")");
}

} // namespace varnel
