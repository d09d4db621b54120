/*
 * Sends the host's messages to one process-wide backend and implements the scripted one. The
 * helpers fill in the title and call show() on messageBackend(), which fills an empty slot from
 * the installed factory or else with a ScriptedMessages that echoes to the terminal.
 * setMessageBackend swaps the slot and hands back what was in it. The scoped classes build on that
 * swap, so nested ones must be destroyed in reverse order of their creation.
 */
#include "messages.h"

#include "application.h"
#include "host_string.h"
#include "scripted_messages.h"

#include <QCoreApplication>

#include <cstdio>

namespace varnel {

namespace {

// One object, so the factory and what it made are destroyed together, after any library that
// installed a factory at its load has cleared it at its unload.
struct BackendState {
    std::unique_ptr<MessageBackend> slot;
    MessageBackendFactory factory;
    bool slotFromFactory = false;
};

// Built on the first call, so a library can install its factory while it loads, whatever the order
// of static initialisation.
BackendState& state() {
    static BackendState s;
    return s;
}

// Tries the caller's title, then the host application's, then Qt's application name; the result
// can still be empty.
QString titleOrDefault(const QString& title) {
    if (!title.isEmpty())
        return title;
    QString t = application().title();
    return t.isEmpty() ? QCoreApplication::applicationName() : t;
}

} // namespace

const char* messageKindTag(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information:
        return "Información";
    case MessageKind::Plain:
        return "Mensaje";
    case MessageKind::Question:
        return "Pregunta";
    case MessageKind::Error:
        return "Error";
    }
    // Reached only by a value outside the enumeration. Without a default in the switch, compilers
    // can warn about a new kind that has no word yet.
    return "";
}

void setDefaultMessageBackendFactory(MessageBackendFactory factory) {
    BackendState& s = state();
    if (s.slotFromFactory) {
        s.slot.reset();
        s.slotFromFactory = false;
    }
    s.factory = std::move(factory);
}

// The reference is good only until the backend is replaced, so callers should not keep it.
MessageBackend& messageBackend() {
    BackendState& s = state();
    if (!s.slot && s.factory) {
        s.slot = s.factory();
        s.slotFromFactory = s.slot != nullptr;
    }
    if (!s.slot)
        s.slot = std::make_unique<ScriptedMessages>(true);
    return *s.slot;
}

std::unique_ptr<MessageBackend> setMessageBackend(std::unique_ptr<MessageBackend> backend) {
    BackendState& s = state();
    std::unique_ptr<MessageBackend> previous = std::move(s.slot);
    s.slot = std::move(backend);
    s.slotFromFactory = false;
    return previous;
}

void showInformation(const QString& text, const QString& title) {
    messageBackend().show(MessageKind::Information, titleOrDefault(title), text);
}

void showMessage(const QString& text, const QString& title) {
    messageBackend().show(MessageKind::Plain, titleOrDefault(title), text);
}

bool askYesNo(const QString& text, const QString& title) {
    // Only Yes gives true: an Ok from a backend counts as a refusal.
    return messageBackend().show(MessageKind::Question, titleOrDefault(title), text) ==
           MessageAnswer::Yes;
}

void showErrorMessage(const QString& text, const QString& title) {
    messageBackend().show(MessageKind::Error, titleOrDefault(title), text);
}

MessageAnswer ScriptedMessages::show(MessageKind kind, const QString& title, const QString& text) {
    MessageAnswer answer = MessageAnswer::Ok;
    // Only questions take from the queue: with a single Yes queued, an information and two
    // questions get Ok, Yes and No.
    if (kind == MessageKind::Question)
        answer = m_answers.isEmpty() ? MessageAnswer::No : m_answers.dequeue();
    // Kept past the module that raised the message, which may be unloaded before they are read.
    m_shown.append({kind, ownedCopy(title), ownedCopy(text), answer});
    if (m_echo) {
        std::FILE* out = kind == MessageKind::Error ? stderr : stdout;
        QByteArray line = QByteArray(messageKindTag(kind)) + ": " + text.toUtf8();
        if (kind == MessageKind::Question)
            line += answer == MessageAnswer::Yes ? " [Sí]" : " [No]";
        // The text is an argument and not the format, so a % in it prints as it stands.
        std::fprintf(out, "%s\n", line.constData());
        std::fflush(out);
    }
    return answer;
}

QStringList ScriptedMessages::texts() const {
    QStringList result;
    for (const auto& m : m_shown)
        result.append(m.text);
    return result;
}

ScopedMessageBackend::ScopedMessageBackend(std::unique_ptr<MessageBackend> backend)
    : m_previous(setMessageBackend(std::move(backend))) {}

ScopedMessageBackend::~ScopedMessageBackend() {
    // The call returns the backend that was in use, and dropping that result destroys it.
    setMessageBackend(std::move(m_previous));
}

namespace {

std::unique_ptr<ScriptedMessages> madeScripted(bool echo, ScriptedMessages*& kept) {
    auto scripted = std::make_unique<ScriptedMessages>(echo);
    kept = scripted.get();
    return scripted;
}

} // namespace

// m_messages is declared before m_installed, so its null initialiser runs first and cannot wipe
// the pointer that madeScripted stores.
ScopedScriptedMessages::ScopedScriptedMessages(bool echo)
    : m_installed(madeScripted(echo, m_messages)) {}

ScopedScriptedMessages::~ScopedScriptedMessages() = default;

} // namespace varnel
