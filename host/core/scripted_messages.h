#pragma once

#include "messages.h"

#include <QList>
#include <QQueue>
#include <QString>

namespace varnel {

struct ShownMessage {
    MessageKind kind;
    QString title;
    QString text;
    MessageAnswer answer;
};

// Answers questions from a queue of scripted answers (No once the queue is empty) and records
// every message it is given. With echo on it also writes each one to the terminal as one line:
// errors to standard error, the others to standard output.
class VARNEL_CORE_EXPORT ScriptedMessages : public MessageBackend {
public:
    explicit ScriptedMessages(bool echo = false)
        : m_echo(echo) {}

    MessageAnswer show(MessageKind kind, const QString& title, const QString& text) override;

    void enqueueAnswer(MessageAnswer answer) { m_answers.enqueue(answer); }
    int pendingAnswers() const { return int(m_answers.size()); }

    const QList<ShownMessage>& shown() const { return m_shown; }
    QStringList texts() const;
    void clearShown() { m_shown.clear(); }

private:
    bool m_echo;
    QQueue<MessageAnswer> m_answers;
    QList<ShownMessage> m_shown;
};

// Swaps in a ScriptedMessages for as long as it lives, and puts the previous backend back.
class VARNEL_CORE_EXPORT ScopedScriptedMessages {
public:
    explicit ScopedScriptedMessages(bool echo = false);
    ~ScopedScriptedMessages();
    ScopedScriptedMessages(const ScopedScriptedMessages&) = delete;
    ScopedScriptedMessages& operator=(const ScopedScriptedMessages&) = delete;

    ScriptedMessages& messages() { return *m_messages; }
    ScriptedMessages* operator->() { return m_messages; }

private:
    ScriptedMessages* m_messages = nullptr; // set before m_installed takes ownership
    ScopedMessageBackend m_installed;
};

} // namespace varnel
