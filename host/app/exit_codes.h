#pragma once

namespace varnel {

// Exit codes of the varnel commands.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

} // namespace varnel
