/*
 * Reduces an exception to its message text for the error box. If showing it throws as well, the
 * text goes to standard error, so reporting an error cannot raise another one in the caller.
 */
#include "error_display.h"

#include "message_dialogs.h"

#include "host/runtime/exception.h"

#include <cstdio>

namespace varnel {

namespace {

void display(const QString& text) noexcept {
    try {
        showErrorMessage(text);
    } catch (...) {
        // The display itself failed (no memory, a broken backend): standard error still works.
        std::fprintf(stderr, "Error: %s\n", text.toLocal8Bit().constData());
    }
}

} // namespace

void showException(const std::exception& error) noexcept {
    try {
        if (const auto* e = dynamic_cast<const Exception*>(&error))
            display(e->message());
        else
            display(QString::fromUtf8(error.what()));
    } catch (...) {
        std::fprintf(stderr, "Error: %s\n", error.what());
    }
}

void showCurrentException() noexcept {
    if (!std::current_exception())
        return;
    try {
        // Rethrows the exception being handled so the clauses below can sort it by type; with none
        // in flight this would terminate the program, hence the check above.
        throw;
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        display(QStringLiteral("Error desconocido"));
    }
}

} // namespace varnel
