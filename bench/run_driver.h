#pragma once

namespace varnel {

// The month's run as the module's window performs it, without a screen: the process form over
// the whole teacher list with week validation and subsidy, Accept clicked. Arguments after
// "--run": driver, database, server, user, process date (day count). Prints
// "statements <per teacher>" and "teachers <n>"; answers 0 when the run ended with one of its
// two final messages.
int runMonth(int argc, char** argv);

} // namespace varnel
