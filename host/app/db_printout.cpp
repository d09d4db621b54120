/*
 * Writes the Spanish report of a finished database setup and words the refusal given when the
 * schema is already there. The summary goes from the schema to the demo company to the enlarged
 * school, and the last two parts appear only when the result carries them. The figures come from
 * the setup result, so nothing is queried here. The refusal is only returned as text, and the
 * caller decides where it goes.
 */
#include "db_printout.h"

#include "command_output.h"
#include "database_url.h"

#include "resources/demo/load_school.h"

#include <QStringList>
#include <QTextStream>

namespace varnel {

// Call this only after the setup has succeeded: it reads the counts without looking at the
// result's status. `replace` affects just the sentence on dropped tables.
void printDbSummary(const ConnectionSettings& settings, const DatabaseSetupResult& result,
                    bool replace) {
    const QString where = databaseDisplayName(settings);
    // A replace that found nothing to drop still gets a sentence of its own, so the user sees that
    // the option was taken into account.
    if (replace)
        standardOutput() << (result.tablesDropped > 0
                                 ? QStringLiteral(
                                       "Se borraron las %1 tablas de nómina que había.\n")
                                       .arg(result.tablesDropped)
                                 : QStringLiteral("No había tablas de nómina que borrar.\n"));
    // Each arg call fills the lowest-numbered marker still left, so here and below the calls must
    // stay in the order of the numbers in the text.
    standardOutput() << QStringLiteral("Se creó el esquema de nómina en %1: %2 tablas.\n")
                            .arg(where)
                            .arg(result.tablesCreated);
    if (const auto& demo = result.demo) {
        standardOutput() << QStringLiteral("Se escribió la empresa de demostración %1 \"%2\", año "
                                           "escolar %3:\n")
                                .arg(demo->company)
                                .arg(demo->companyName)
                                .arg(demo->year);
        standardOutput() << QStringLiteral(
                                "  %1 docentes con %2 contratos (%3 en la tabla de empleados, "
                                "%4 sin fila de contrato)\n")
                                .arg(demo->teachers)
                                .arg(demo->contracts)
                                .arg(demo->employees)
                                .arg(demo->withoutContract);
        standardOutput() << QStringLiteral(
                                "  %1 líneas de horario, %2 categorías docentes, %3 grupos de "
                                "proceso\n")
                                .arg(demo->timetableLines)
                                .arg(demo->categories)
                                .arg(demo->processGroups);
        // The 2 calendars are fixed wording, not a count from the result, so this text must be
        // changed by hand if the demo data gains another. The holidays are reported for the school
        // year and the next: a year of 2024 prints "2024 y 2025".
        standardOutput()
            << QStringLiteral("  %1 días de calendario en 2 calendarios (%2 festivos en %3 y %4)\n")
                   .arg(demo->calendarDays)
                   .arg(demo->holidays)
                   .arg(demo->year)
                   .arg(demo->year + 1);
        standardOutput() << QStringLiteral("  %1 semanas de nómina, %2 períodos de nómina\n")
                                .arg(demo->payrollWeeks)
                                .arg(demo->payrollPeriods);
        standardOutput() << QStringLiteral("  %1 países, %2 divisiones políticas\n")
                                .arg(demo->countries)
                                .arg(demo->divisions);
        standardOutput() << QStringLiteral("  %1 novedades de meses anteriores y de otros "
                                           "procesos\n")
                                .arg(demo->novelties);
        // The company number comes from a constant, while its name, teachers and lines come from
        // the result.
        standardOutput() << QStringLiteral(
                                "y la empresa %1 \"%2\": %3 docente con %4 de las líneas de "
                                "horario, sin parámetros de nómina\n")
                                .arg(kDemoSecondCompany)
                                .arg(demo->secondCompanyName)
                                .arg(demo->secondCompanyTeachers)
                                .arg(demo->secondCompanyLines);
    }
    // Tested apart from the demo block, so either part can be printed without the other.
    if (const auto& school = result.school) {
        standardOutput() << QStringLiteral("Se amplió el colegio en %1 docentes: %2 contratos, %3 "
                                           "líneas de horario, %4 novedades de %5 "
                                           "meses anteriores y de otros procesos\n")
                                .arg(school->teachers)
                                .arg(school->contracts)
                                .arg(school->timetableLines)
                                .arg(school->novelties)
                                .arg(school->historyMonths);
        // With a single school the shares would only repeat the total above, so they are left out.
        if (school->schools.size() > 1) {
            QStringList shares;
            // Builds entries such as "101 (40)", the company and then its teachers; joined, two of
            // them read "101 (40), 102 (40)".
            for (const SchoolLoadSummary::School& s : school->schools)
                shares << QStringLiteral("%1 (%2)").arg(s.company).arg(s.teachers);
            standardOutput() << QStringLiteral("repartidos en %1 empresas, cada una con su "
                                               "calendario, semanas y categorías: %2\n")
                                    .arg(school->schools.size())
                                    .arg(shares.join(QStringLiteral(", ")));
        }
    }
    // Pushes the buffered text out now, so the summary is complete before the command returns its
    // exit code.
    standardOutput().flush();
}

// Giving both the tables found and the tables the schema has lets the reader tell a partial schema
// from a whole one before choosing --replace.
QString schemaPresentMessage(const DatabaseSetupResult& result) {
    return QStringLiteral("La base de datos ya tiene el esquema de nómina (%1 de sus %2 tablas); "
                          "no se cambió nada. Con --replace se borra y se crea de nuevo.")
        .arg(result.tablesFound)
        .arg(result.schemaTables);
}

} // namespace varnel
