#pragma once

#include "host/runtime/date_time.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace varnel {

class LocalDataset;
class RemoteConnection;
class SClientDataSet;

namespace report {
class BandReport;
class PreparedReport;
} // namespace report

// A number as a machine reads it: a dot, no grouping, no exponent, no trailing zeros.
QString plainNumber(double value);
// A date as ISO writes it: 2026-03-31.
QString isoDate(TDateTime value);

// The header a run's reports print: the company's name, NIT and logo (GN_EMPRE's row), the
// title, the process date (and that nothing was kept, after a preview), the user and program.
void setRunHeader(report::BandReport& report, SClientDataSet& company, const QString& title,
                  TDateTime processDate, bool preview, const QString& user,
                  const QString& program);

// What one run of the process did: its counts, and the teachers whose novelties it wrote, each
// with the contract and payment date it wrote them for.
struct RunResult {
    struct Teacher {
        double codEmpl = 0;
        QString nroCont;
        // As the teacher list holds them (shared with its rows, not copied for each teacher).
        QString firstNames;
        QString lastNames;
        TDateTime paymentDate = 0;
        // First names and surnames, as the teacher list shows them.
        QString name() const;
    };

    bool preview = false; // nothing was kept: the run's transaction was rolled back
    bool cancelled = false;
    int16_t company = 0;
    TDateTime processDate = 0;
    int selected = 0;  // rows of the teacher list
    int processed = 0; // teachers the run went through (fewer than selected after a cancel)
    int inactive = 0;  // contract "I" or "R": logged, nothing written
    int failed = 0;    // active teachers whose novelties raised an error (logged)
    std::vector<Teacher> teachers; // the active teachers, in the list's order
};

// The register of a run: the novelties it wrote, grouped by payment date, teacher, concept and
// cost centre, with totals per cost centre and for the run, and the run's counts.
class RunRegister {
public:
    struct Line {
        TDateTime paymentDate = 0;
        double codEmpl = 0;
        QString name;
        int codConc = 0;
        int codCcos = 0;     // 0: none
        double quantity = 0; // CAN_NOVE
        double value = 0;    // VAL_CUOT: what the run valued the hours or days at
    };
    struct CentreTotal {
        int codCcos = 0;
        double quantity = 0;
        double value = 0;
    };

    RunRegister() = default;
    RunRegister(RunResult run, std::vector<Line> lines);

    // Reads, through the run's own connection (inside its unit of work, so a preview's rows are
    // seen before they are rolled back), the process's novelties that the run wrote: those of
    // its teachers, contracts and payment dates. One statement per distinct payment date.
    // Throws Exception with the server's text.
    static RunRegister collect(RemoteConnection& connection, const RunResult& run);

    const RunResult& run() const { return m_run; }
    const std::vector<Line>& lines() const { return m_lines; } // ordered by the group's key
    const std::vector<CentreTotal>& centres() const { return m_centres; } // by cost centre
    double totalQuantity() const { return m_totalQuantity; }
    double totalValue() const { return m_totalValue; }

    // CSV as CsvWriter writes it (a name that would read as a formula is defused), one header
    // row, numbers with a dot, dates ISO. The same run gives the same bytes.
    QByteArray csv() const;
    // Written whole or not at all (AtomicFile); throws Exception(Io) naming the file and the
    // system's reason, the earlier file left as it was.
    void writeCsv(const QString& path) const;
    // The printed register under the company's header (company: GN_EMPRE's row, as the
    // process form's QryGnEmpre holds it), with a bar chart of value per cost centre.
    // Needs a QGuiApplication; throws the report engine's errors.
    report::PreparedReport prepare(SClientDataSet& company, const QString& user,
                                   const QString& program) const;

private:
    RunResult m_run;
    std::vector<Line> m_lines;
    std::vector<CentreTotal> m_centres;
    double m_totalQuantity = 0;
    double m_totalValue = 0;
};

} // namespace varnel
