/*
 * Builds the exception and prefixes context to it, keeping the UTF-8 copy behind what() in step
 * with the message.
 */
#include "exception.h"

namespace varnel {

Exception::Exception(QString message, ErrorKind kind)
    : m_message(std::move(message))
    , m_kind(kind)
    , m_utf8(m_message.toStdString()) {}

void Exception::addContext(const QString& context) {
    if (context.isEmpty())
        return;
    const QChar last = context.back();
    QString text = context;
    if (last == u':')
        text += u' ';
    else if (last.unicode() > 32)
        text += QStringLiteral(": ");
    m_message = text + m_message;
    // Invalidates any pointer obtained earlier from what().
    m_utf8 = m_message.toStdString();
}

} // namespace varnel
