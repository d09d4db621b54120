/*
 * Declares the options of the run command and turns a parsed command line into a request and a set
 * of output files. runRequest() refuses repeated single options, missing ones and bad conditions;
 * runOutputs() then settles the file names for one company and checks them. Both stop at the first
 * problem, put its text into the caller's error string and answer nothing, so that string is
 * meaningful only after an empty answer. Neither prints anything.
 */
#include "run_options.h"

#include "date_words.h"
#include "run_outputs.h"
#include "where_criteria.h"

#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"

namespace varnel {

RunOptions::RunOptions() {
    login.company.setDescription(QStringLiteral(
        "The company code, as GN_EMPRE holds it; picked as the window's company selector picks "
        "it. Several as 1,2,7, or all: a district, each company a run of its own."));
}

QList<SynopsisOption> RunOptions::synopsis() const {
    // Date and weeks are marked true here and refused by runRequest() when absent; the two places
    // have to agree.
    return {{&login.database, true},
            {&login.company, true},
            {&login.user, true},
            {&date, true},
            {&weeks, true},
            {&validateWeeks},
            {&subsidy},
            {&where, false, true},
            {&report},
            {&registerFile},
            {&explain},
            {&dryRun},
            {&quiet},
            {&statistics},
            {&jobs},
            {&skipBusy},
            {&combinedRegister},
            {&login.module}};
}

void RunOptions::addTo(QCommandLineParser& parser) const {
    login.addTo(parser);
    for (const QCommandLineOption* option :
         {&date, &weeks, &validateWeeks, &subsidy, &where, &report, &dryRun, &registerFile,
          &explain, &quiet, &statistics, &jobs, &skipBusy, &combinedRegister})
        parser.addOption(*option);
}

// --where is left out because it may be repeated, and the plain switches because they carry no
// value. A new option with a value belongs here, else the parser's value() would quietly take the
// last one given.
QList<const QCommandLineOption*> RunOptions::singleValued() const {
    return {&login.database, &login.company, &login.user, &login.module,
            &date,           &weeks,         &report,     &registerFile,
            &explain,        &jobs,          &combinedRegister};
}

std::optional<RunRequest> runRequest(const QCommandLineParser& parser, const RunOptions& options,
                                     bool severalCompanies, QString* error) {
    // Stores the reason and answers the empty optional, so each check below can refuse in a single
    // return.
    const auto fail = [error](const QString& why) {
        *error = why;
        return std::nullopt;
    };
    for (const QCommandLineOption* single : options.singleValued())
        if (parser.values(*single).size() > 1)
            return fail(QStringLiteral("la opción --%1 se dio más de una vez")
                            .arg(single->names().constLast()));
    RunRequest request;
    QString why;
    std::optional<HostLogin> host =
        loginFromOptions(parser, options.login, false, &why, !severalCompanies);
    if (!host)
        return fail(why);
    request.host = std::move(*host);
    // A date given blank is the window's to refuse, in its own words.
    if (!parser.isSet(options.date))
        return fail(QStringLiteral("falta la opción --date"));
    // Only the presence is checked; the text itself, blank or not, goes to the window, which
    // judges it.
    if (!parser.isSet(options.weeks))
        return fail(QStringLiteral("falta la opción --weeks"));
    const QStringList conditions = parser.values(options.where);
    // The count is checked before any condition is parsed, so an overlong list is refused for its
    // length first.
    if (conditions.size() > kMaxWhereConditions)
        return fail(QStringLiteral("--where se dio %1 veces; el límite es %2")
                        .arg(conditions.size())
                        .arg(kMaxWhereConditions));
    for (const QString& text : conditions) {
        // The first condition that does not parse ends the request; the others are kept in the
        // order given.
        std::optional<QbeCriterion> criterion = parseWhereCondition(text, &why);
        if (!criterion)
            return fail(why);
        request.criteria.append(*criterion);
    }
    request.date = processDateText(parser.value(options.date));
    request.weeks = parser.value(options.weeks);
    request.validateWeeks = parser.isSet(options.validateWeeks);
    request.subsidy = parser.isSet(options.subsidy);
    request.dryRun = parser.isSet(options.dryRun);
    request.quiet = parser.isSet(options.quiet);
    request.statistics = parser.isSet(options.statistics);
    return request;
}

std::optional<RunOutputs> runOutputs(const QCommandLineParser& parser, const RunOptions& options,
                                     qint16 company, const ConnectionSettings& database,
                                     QString* error) {
    RunOutputs outputs;
    if (parser.isSet(options.report)) {
        // The company's code is put into the name first, so the path that is checked is the very
        // one written later.
        const std::optional<QString> file =
            outputFile(forCompany(parser.value(options.report), company), QStringLiteral("report"),
                       database, error);
        if (!file)
            return std::nullopt;
        outputs.report = *file;
    }
    if (parser.isSet(options.registerFile)) {
        // The ending is tested on the replaced name and without regard to case: notas.CSV passes,
        // notas.txt is refused. The driver picks the format of the register from it.
        const QString value = forCompany(parser.value(options.registerFile), company);
        if (!value.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) &&
            !value.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            *error = QStringLiteral("--register lleva un archivo terminado en .csv o .pdf");
            return std::nullopt;
        }
        const std::optional<QString> file =
            outputFile(value, QStringLiteral("register"), database, error);
        if (!file)
            return std::nullopt;
        outputs.registerFile = *file;
        // The canonical paths are compared, not the texts as typed, since one file can be spelled
        // in several ways. An absent report leaves nothing to compare.
        if (!outputs.report.isEmpty() &&
            canonicalOutputPath(outputs.registerFile) == canonicalOutputPath(outputs.report)) {
            *error = QStringLiteral("--report y --register nombran el mismo archivo %1")
                         .arg(outputs.registerFile);
            return std::nullopt;
        }
    }
    if (parser.isSet(options.explain)) {
        const QString value = forCompany(parser.value(options.explain), company);
        // Has to come before the test of the ending, which "-" would fail. There is no file to
        // check, so the outputs are complete at this point.
        if (value == QLatin1String("-")) {
            outputs.explain = value;
            return outputs;
        }
        if (!value.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) &&
            !value.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) &&
            !value.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            *error = QStringLiteral("--explain lleva un archivo terminado en .txt, .csv o .pdf, "
                                    "o - para la salida estándar");
            return std::nullopt;
        }
        const std::optional<QString> file =
            outputFile(value, QStringLiteral("explain"), database, error);
        if (!file)
            return std::nullopt;
        // The explanation is compared with both earlier files; an empty name means that option was
        // not given and is skipped. The paired word goes into the message, as in --register y
        // --explain.
        for (const auto& [other, name] : {std::pair{&outputs.report, "report"},
                                          std::pair{&outputs.registerFile, "register"}})
            if (!other->isEmpty() && canonicalOutputPath(*file) == canonicalOutputPath(*other)) {
                *error = QStringLiteral("--%1 y --explain nombran el mismo archivo %2")
                             .arg(QLatin1String(name), *file);
                return std::nullopt;
            }
        outputs.explain = *file;
    }
    return outputs;
}

// A date word becomes a date written by dateToStr(), as if it had been typed into the window.
// Other text is only trimmed, " 15/03/2024 " to "15/03/2024", and left for the window to accept or
// refuse.
QString processDateText(const QString& value) {
    if (const std::optional<TDateTime> date = processDateWord(value, today()))
        return dateToStr(*date);
    return value.trimmed();
}

} // namespace varnel
