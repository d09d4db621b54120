/*
 * Obtains a server login's password from an environment value taken earlier or from a line typed
 * with echo off. The terminal's saved state is kept in globals because the signal handler can
 * reach nothing else, so only one prompt may run at a time.
 */
#include "password_prompt.h"

#include "host/data/sql_dialect.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace varnel {

namespace {

termios gSavedTerminal;
volatile std::sig_atomic_t gEchoOff = 0;

// An interrupt at the prompt would otherwise leave the user's shell without echo.
extern "C" void restoreEchoAndReraise(int signal) {
    if (gEchoOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
    // With the default action back in place, raising the signal again ends the process by that
    // signal, and the parent sees an interrupt instead of a normal exit.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

std::optional<QString> takeEnvironmentSecret(const char* name) {
    // A variable that is set but empty yields "", not nullopt; providePassword then uses the empty
    // password and does not prompt.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    const QString value = qEnvironmentVariable(name);
    qunsetenv(name);
    return value;
}

bool standardInputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

QString readPasswordFromTerminal(const QString& prompt) {
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);

    // Fails when input is a pipe or a file; the line is then read without touching terminal or
    // signals.
    const bool terminal = tcgetattr(STDIN_FILENO, &gSavedTerminal) == 0;
    using Handler = void (*)(int);
    Handler oldInt = SIG_DFL;
    Handler oldTerm = SIG_DFL;
    Handler oldHup = SIG_DFL;
    if (terminal) {
        oldInt = std::signal(SIGINT, restoreEchoAndReraise);
        oldTerm = std::signal(SIGTERM, restoreEchoAndReraise);
        oldHup = std::signal(SIGHUP, restoreEchoAndReraise);
        termios quiet = gSavedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // Still echoes the newline, so that later output does not continue on the prompt's line.
        quiet.c_lflag |= ECHONL;
        // TCSAFLUSH also discards whatever was typed before the prompt.
        gEchoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0 ? 1 : 0;
    }

    std::string line;
    char c = 0;
    // One byte at a time, so nothing after the newline is taken from standard input. End of input
    // or a read error ends the line too.
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();

    if (terminal) {
        if (gEchoOff)
            tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
        gEchoOff = 0;
        // The previous handlers return only after echo is restored; until then an interrupt still
        // has to restore it.
        std::signal(SIGINT, oldInt);
        std::signal(SIGTERM, oldTerm);
        std::signal(SIGHUP, oldHup);
    }
    const QString password = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    // Best effort: the plain copy does not outlive the call.
    std::fill(line.begin(), line.end(), '\0');
    return password;
}

void providePassword(ConnectionSettings& settings, std::optional<QString>& environmentPassword,
                     const QString& displayName) {
    // A database in a file has no login of its own.
    if (!SqlDialect::forDriver(settings.driver).storesInFile()) {
        if (environmentPassword)
            settings.password = *environmentPassword;
        else if (standardInputIsTerminal())
            settings.password =
                readPasswordFromTerminal(QStringLiteral("Contraseña de %1: ").arg(displayName));
    }
    // Dropped for a database in a file as well, where it was not used.
    environmentPassword.reset();
}

} // namespace varnel
