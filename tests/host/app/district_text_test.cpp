// The lines a district run reads back from each company's run, and the register it joins.
#include "host/app/district_run.h"
#include "host/app/run_summary.h"
#include "host/app/terminal_output.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// A summary the run writes is the summary the district reads.
TEST(DistrictText, TheRunsSummaryAndProgressReadBackAsWritten) {
    const struct {
        const char* name;
        RunSummary summary;
    } cases[] = {
        {"nothing to do", {0, 0, 0, false}},
        {"entries", {41, 41, 2, false}},
        {"a dry run", {3, 40, 1, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RunSummary> read = parseRunSummary(runSummaryLine(c.summary));
        ASSERT_TRUE(read.has_value()) << runSummaryLine(c.summary).toStdString();
        EXPECT_EQ(read->processed, c.summary.processed);
        EXPECT_EQ(read->total, c.summary.total);
        EXPECT_EQ(read->entries, c.summary.entries);
        EXPECT_EQ(read->dryRun, c.summary.dryRun);

        const QString bar = TerminalProgress::bar(c.summary.processed, c.summary.total);
        for (const QString& line : {bar, bar + QStringLiteral(" 1001 ANA MARIA")}) {
            const auto progress = TerminalProgress::parse(line);
            ASSERT_TRUE(progress.has_value()) << line.toStdString();
            EXPECT_EQ(progress->first, c.summary.processed);
            EXPECT_EQ(progress->second, c.summary.total);
        }
    }
    for (const char* other : {"Mensaje: Proceso Terminado con Errores", "1001:  41 de 41 docentes",
                              "varnel run: [##] 1/2"})
        EXPECT_FALSE(parseRunSummary(QLatin1String(other)) ||
                     TerminalProgress::parse(QLatin1String(other)))
            << other;
}

// A name with a line break is one quoted cell: taking the register line by line would give
// its second half a company code of its own.
TEST(DistrictText, TheCombinedRegisterPutsTheCompanyBeforeEachRecord) {
    const QByteArray one = "Tipo,Nombre\r\nNovedad,\"ANA\r\nMARIA\"\r\nTotal Proceso,\r\n";
    const QByteArray other = "Tipo,Nombre\r\nNovedad,\"=LUIS\"\r\n";
    EXPECT_EQ(combinedRegisterCsv({{1, one}, {101, other}}),
              QByteArray("Empresa,Tipo,Nombre\r\n"
                         "1,Novedad,\"ANA\r\nMARIA\"\r\n"
                         "1,Total Proceso,\r\n"
                         "101,Novedad,\"=LUIS\"\r\n"));
    EXPECT_EQ(combinedRegisterCsv({}), QByteArray());
}

} // namespace
} // namespace varnel
