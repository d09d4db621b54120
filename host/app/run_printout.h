#pragma once

#include "run_summary.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace varnel {

// What `varnel run` prints on standard output once the run has ended, in this order; --quiet
// keeps the statistics and the summary line only.
class RunPrintout {
public:
    explicit RunPrintout(bool quiet)
        : m_quiet(quiet) {}

    // The statements sent to the data server and the round trips to the database, in all and
    // per teacher of the list.
    void statistics(uint64_t statements, uint64_t roundTrips, int teachers) const;
    void registerWritten(const QString& path) const;
    void explanationWritten(const QString& path) const;
    // A run without entries writes no error report, although one was asked for.
    void noReport() const;
    // Each entry of the error list, then where the report went when it was written.
    void entries(const QStringList& entries, const QString& reportPath) const;
    void summary(const RunSummary& summary) const;

private:
    bool m_quiet;
};

} // namespace varnel
