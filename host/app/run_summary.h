#pragma once

#include <QString>

#include <optional>

namespace varnel {

// The last line of a run on standard output: what it did, and whether any of it was kept.
struct RunSummary {
    int processed = 0; // teachers taken up
    int total = 0;     // teachers of the list
    qsizetype entries = 0;
    bool dryRun = false;
};

// "3 de 40 docentes procesados; 2 entradas registradas." (the dry run says so instead of the
// full stop).
QString runSummaryLine(const RunSummary& summary);
// The summary of such a line; nullopt for any other line.
std::optional<RunSummary> parseRunSummary(const QString& line);

} // namespace varnel
