#pragma once

#include "core_export.h"
#include "host_string.h"

#include <QString>

class QDebug;

namespace varnel {

// A text that must not reach a log, a message or the screen, such as a login password.
// It gives its text only through reveal(), so it cannot slip into a message by conversion,
// and prints as a mask in a debug stream.
class VARNEL_CORE_EXPORT SecretText {
public:
    SecretText() = default;
    SecretText(const QString& text)
        : m_text(ownedCopy(text)) {}
    SecretText& operator=(const QString& text) {
        m_text = ownedCopy(text);
        return *this;
    }

    bool isEmpty() const { return m_text.isEmpty(); }
    // The clear text, for the one place that hands it to the database driver.
    const QString& reveal() const { return m_text; }
    void clear() { m_text.clear(); }

    friend bool operator==(const SecretText& a, const SecretText& b) {
        return a.m_text == b.m_text;
    }

private:
    QString m_text;
};

VARNEL_CORE_EXPORT QDebug operator<<(QDebug stream, const SecretText& secret);

} // namespace varnel
