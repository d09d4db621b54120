/*
 * Passes the arguments and VARNEL_VERSION to hostMain, whose result becomes the exit code.
 */
#include "host_main.h"

int main(int argc, char* argv[]) {
    return varnel::hostMain(argc, argv, VARNEL_VERSION);
}
