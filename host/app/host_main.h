#pragma once

namespace varnel {

// The whole of the `varnel` program: makes the kind of application its command needs, then
// runs the command line (runCommandLine). Returns the exit code.
int hostMain(int argc, char* argv[], const char* version);

} // namespace varnel
