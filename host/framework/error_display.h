#pragma once

#include "framework_export.h"

#include <QObject>

#include <exception>
#include <utility>

namespace varnel {

// The host's standard error display: the error's message in a message box when there is a
// screen, on standard error when there is none. It never throws.
VARNEL_FRAMEWORK_EXPORT void showException(const std::exception& error) noexcept;
// For use inside a catch block: shows whatever is being handled, of any type.
VARNEL_FRAMEWORK_EXPORT void showCurrentException() noexcept;

// Runs an event handler so that an error it raises goes to the error display instead of
// unwinding through Qt's event loop. Returns false when the handler raised.
template <class F> bool guard(F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (...) {
        showCurrentException();
        return false;
    }
}

// Connects a signal to a handler run under guard().
template <class Sender, class Signal, class Handler>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, QObject* context,
                                       Handler handler) {
    return QObject::connect(sender, signal, context,
                            [handler = std::move(handler)]() { guard(handler); });
}

} // namespace varnel
