/*
 * Writes the closing lines of a run to standard output, one method for each kind of line. The
 * quiet flag is fixed at construction, and each method that honours it tests it itself. Paths and
 * entries go through terminalText(), so control characters in them reach the terminal as visible
 * codes.
 */
#include "run_printout.h"

#include "command_output.h"
#include "terminal_output.h"

#include <QTextStream>

#include <algorithm>

namespace varnel {

void RunPrintout::statistics(uint64_t statements, uint64_t roundTrips, int teachers) const {
    // An empty teacher list divides by 1 instead of 0; 50 statements for 4 teachers print as 12.5.
    const int per = std::max(1, teachers);
    standardOutput() << QStringLiteral("Sentencias enviadas al servidor de datos: %1 (%2 por "
                                       "docente).\n")
                            .arg(statements)
                            .arg(double(statements) / per, 0, 'f', 1);
    standardOutput() << QStringLiteral("Viajes a la base de datos: %1 (%2 por docente).\n")
                            .arg(roundTrips)
                            .arg(double(roundTrips) / per, 0, 'f', 1);
    standardOutput().flush();
}

void RunPrintout::registerWritten(const QString& path) const {
    if (!m_quiet)
        standardOutput() << "Registro escrito en " << terminalText(path) << "\n";
}

void RunPrintout::explanationWritten(const QString& path) const {
    if (!m_quiet)
        standardOutput() << "Explicación escrita en " << terminalText(path) << "\n";
}

void RunPrintout::noReport() const {
    if (!m_quiet)
        standardOutput() << "No se registró ninguna entrada; no se escribió el reporte de "
                            "errores.\n";
}

void RunPrintout::entries(const QStringList& entries, const QString& reportPath) const {
    if (m_quiet)
        return;
    for (const QString& entry : entries)
        standardOutput() << terminalText(entry) << "\n";
    if (!reportPath.isEmpty())
        standardOutput() << "Reporte de errores escrito en " << terminalText(reportPath) << "\n";
    standardOutput().flush();
}

void RunPrintout::summary(const RunSummary& summary) const {
    standardOutput() << runSummaryLine(summary) << "\n";
    // registerWritten(), explanationWritten() and noReport() do not flush, so their lines can wait
    // in the stream until a later flush such as this one.
    standardOutput().flush();
}

} // namespace varnel
