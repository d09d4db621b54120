#pragma once

#include <QString>

namespace varnel {

// Whether standard input is a terminal, where a prompt can be answered.
bool standardInputIsTerminal();

// Writes `prompt` to standard error and reads one line from the terminal on standard input
// with echo off; echo comes back also when the user interrupts. End of input gives "".
QString readPasswordFromTerminal(const QString& prompt);

} // namespace varnel
