/*
 * Writes the closing line of a run and reads it back into the same four values. Both directions
 * share the wording, so a change to the format string needs the same change in the pattern.
 */
#include "run_summary.h"

#include <QRegularExpression>

namespace varnel {

namespace {

const QString kDryRunEnd = QStringLiteral("; vista previa: no se grabó nada en la base de datos.");

} // namespace

QString runSummaryLine(const RunSummary& summary) {
    return QStringLiteral("%1 de %2 docentes procesados; %3 entradas registradas%4")
        .arg(summary.processed)
        .arg(summary.total)
        .arg(summary.entries)
        .arg(summary.dryRun ? kDryRunEnd : QStringLiteral("."));
}

std::optional<RunSummary> parseRunSummary(const QString& line) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d+) de (\\d+) docentes procesados; (\\d+) entradas registradas(.*)$"));
    const QRegularExpressionMatch m = pattern.match(line.trimmed());
    // The tail must be exactly one of the two endings written above, which also decides dryRun.
    if (!m.hasMatch() || (m.captured(4) != u"." && m.captured(4) != kDryRunEnd))
        return std::nullopt;
    return RunSummary{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toLongLong(),
                      m.captured(4) == kDryRunEnd};
}

} // namespace varnel
