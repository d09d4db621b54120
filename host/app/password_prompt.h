#pragma once

#include "host/data/connection_settings.h"

#include <QString>

#include <optional>

namespace varnel {

// The value of the environment variable `name`, which is removed from the process environment
// at once so that nothing the process starts or dumps later carries it; nullopt when unset.
std::optional<QString> takeEnvironmentSecret(const char* name);

// Whether standard input is a terminal, where a prompt can be answered.
bool standardInputIsTerminal();

// Writes `prompt` to standard error and reads one line from the terminal on standard input
// with echo off; echo comes back also when the user interrupts. End of input gives "".
QString readPasswordFromTerminal(const QString& prompt);

// Gives a server login its password: `environmentPassword` when set (it is then cleared), else
// a prompt when standard input is a terminal, else none. A database in a file takes none.
void providePassword(ConnectionSettings& settings, std::optional<QString>& environmentPassword,
                     const QString& displayName);

} // namespace varnel
