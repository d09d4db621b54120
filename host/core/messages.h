#pragma once

#include "core_export.h"

#include <QString>

#include <functional>
#include <memory>

namespace varnel {

enum class MessageKind {
    Information, // information icon, OK button
    Plain,       // a plain message with OK
    Question,    // question icon, Yes and No
    Error,       // the host's error display
};

enum class MessageAnswer { Ok, Yes, No };

// The kind's word where a message is written as a line: "Información", "Error" ...
VARNEL_CORE_EXPORT const char* messageKindTag(MessageKind kind);

// Where the host's messages go: message boxes on a screen, the terminal or a script without one.
class VARNEL_CORE_EXPORT MessageBackend {
public:
    virtual ~MessageBackend() = default;
    // Shows the message and returns the button the user chose (Ok for the one-button kinds).
    virtual MessageAnswer show(MessageKind kind, const QString& title, const QString& text) = 0;
};

// Makes the backend used when none was set; it may answer null to fall back to the terminal.
using MessageBackendFactory = std::function<std::unique_ptr<MessageBackend>()>;
// The widget layer installs the message boxes here; without it messages go to the terminal.
// Replacing or clearing the factory also drops a backend it made, so a library that installs
// one at its load and clears it at its unload leaves no code of its own behind.
VARNEL_CORE_EXPORT void setDefaultMessageBackendFactory(MessageBackendFactory factory);

// The backend in use; by default what the installed factory makes, otherwise the terminal
// (questions then answer No).
VARNEL_CORE_EXPORT MessageBackend& messageBackend();
// Replaces the backend (null restores the default) and returns the previous one.
VARNEL_CORE_EXPORT std::unique_ptr<MessageBackend>
setMessageBackend(std::unique_ptr<MessageBackend> backend);

// Puts a backend in for as long as it lives, and the previous one back after, on every way out.
class VARNEL_CORE_EXPORT ScopedMessageBackend {
public:
    explicit ScopedMessageBackend(std::unique_ptr<MessageBackend> backend);
    ~ScopedMessageBackend();
    ScopedMessageBackend(const ScopedMessageBackend&) = delete;
    ScopedMessageBackend& operator=(const ScopedMessageBackend&) = delete;

private:
    std::unique_ptr<MessageBackend> m_previous;
};

// The message kinds the processes use; an empty title takes the application's title.
VARNEL_CORE_EXPORT void showInformation(const QString& text, const QString& title = QString());
VARNEL_CORE_EXPORT void showMessage(const QString& text, const QString& title = QString());
VARNEL_CORE_EXPORT bool askYesNo(const QString& text, const QString& title = QString());
VARNEL_CORE_EXPORT void showErrorMessage(const QString& text, const QString& title = QString());

} // namespace varnel
