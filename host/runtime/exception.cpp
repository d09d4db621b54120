#include "exception.h"

namespace varnel {

Exception::Exception(QString message, ErrorKind kind)
    : m_message(std::move(message))
    , m_kind(kind)
    , m_utf8(m_message.toStdString()) {}

Exception Exception::withContext(const QString& context) const {
    if (context.isEmpty())
        return *this;
    const QChar last = context.back();
    QString text = context;
    if (last == u':')
        text += u' ';
    else if (last.unicode() > 32)
        text += QStringLiteral(": ");
    return Exception(text + m_message, m_kind);
}

} // namespace varnel
