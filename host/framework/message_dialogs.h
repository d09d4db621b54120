#pragma once

#include "framework_export.h"

#include <QString>

#include <memory>

namespace varnel {

enum class MessageKind {
    Information, // information icon, OK button
    Plain,       // a plain message with OK
    Question,    // question icon, Yes and No
    Error,       // the host's error display
};

enum class MessageAnswer { Ok, Yes, No };

// Where the host's messages go: message boxes on a screen, the terminal or a script without one.
class VARNEL_FRAMEWORK_EXPORT MessageBackend {
public:
    virtual ~MessageBackend() = default;
    // Shows the message and returns the button the user chose (Ok for the one-button kinds).
    virtual MessageAnswer show(MessageKind kind, const QString& title, const QString& text) = 0;
};

// The backend in use; by default message boxes when there is a screen, otherwise the terminal
// (questions then answer No).
VARNEL_FRAMEWORK_EXPORT MessageBackend& messageBackend();
// Replaces the backend (null restores the default) and returns the previous one.
VARNEL_FRAMEWORK_EXPORT std::unique_ptr<MessageBackend>
setMessageBackend(std::unique_ptr<MessageBackend> backend);

// True when messages can be shown in windows: a widget application on a real display.
VARNEL_FRAMEWORK_EXPORT bool hasScreen();

// The message kinds the processes use; an empty title takes the application's title.
VARNEL_FRAMEWORK_EXPORT void showInformation(const QString& text, const QString& title = QString());
VARNEL_FRAMEWORK_EXPORT void showMessage(const QString& text, const QString& title = QString());
VARNEL_FRAMEWORK_EXPORT bool askYesNo(const QString& text, const QString& title = QString());
VARNEL_FRAMEWORK_EXPORT void showErrorMessage(const QString& text,
                                              const QString& title = QString());

} // namespace varnel
