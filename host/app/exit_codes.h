#pragma once

#include <QString>

namespace varnel {

// Exit codes of the varnel commands.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitLoggedErrors = 3; // the process ran and logged problems
constexpr int kExitBusy = 4;         // another run of the same company is in progress

// How the refusal of kExitBusy begins; the company's code follows.
inline const QString kBusyMessage = QStringLiteral("Ya hay un proceso en curso para la empresa ");

} // namespace varnel
