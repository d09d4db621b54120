#pragma once

#include "command_output.h"
#include "host_login.h"

#include "host/framework/qbe_criteria.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <optional>

namespace varnel {

// The options of `varnel run`, once for its parser, the synopsis of `varnel --help` and the
// district run that hands them on to each company's run.
struct RunOptions {
    RunOptions();

    LoginOptions login{false};
    QCommandLineOption date{QStringLiteral("date"),
                            QStringLiteral("The process date, in the regional short date format "
                                           "(es_CO: 30/11/2026)."),
                            QStringLiteral("text")};
    QCommandLineOption weeks{QStringLiteral("weeks"),
                             QStringLiteral("The number of weeks to pay, 1 to 5."),
                             QStringLiteral("n")};
    QCommandLineOption validateWeeks{
        QStringLiteral("validate-weeks"),
        QStringLiteral("Validar Semanas por Materia: count the working days of the month's "
                       "payroll weeks instead of the number of weeks.")};
    QCommandLineOption subsidy{QStringLiteral("subsidy"),
                               QStringLiteral("Pago Subsidio de Transporte: also write each "
                                              "teacher's transport subsidy novelty.")};
    QCommandLineOption where{QStringLiteral("where"),
                             QStringLiteral("Narrow the teacher list: \"COLUMN OP VALUE\"; may be "
                                            "repeated (at most 100, 1000 characters each)."),
                             QStringLiteral("condition")};
    QCommandLineOption report{QStringLiteral("report"),
                              QStringLiteral("Write the error report to this PDF file (replaced) "
                                             "when the run logged errors; {empresa} in the name "
                                             "stands for the company code."),
                              QStringLiteral("file.pdf")};
    QCommandLineOption registerFile{
        QStringLiteral("register"),
        QStringLiteral("Write the run's register to this file (replaced): CSV or PDF, after its "
                       "extension; {empresa} in the name stands for the company code."),
        QStringLiteral("file.csv|file.pdf")};
    QCommandLineOption explain{
        QStringLiteral("explain"),
        QStringLiteral("Explain every teacher's pay: per line the days counted and skipped and "
                       "why, the hours, rounding, value and what was written. To this file "
                       "(replaced): text, CSV or PDF after its extension (.txt, .csv, .pdf); - "
                       "prints the text on standard output. {empresa} in the name stands for "
                       "the company code."),
        QStringLiteral("file.txt|file.csv|file.pdf|-")};
    QCommandLineOption dryRun{QStringLiteral("dry-run"),
                              QStringLiteral("Solo vista previa (no grabar): run everything, then "
                                             "leave every table as it was.")};
    QCommandLineOption quiet{QStringLiteral("quiet"),
                             QStringLiteral("Print only errors and the final line.")};
    QCommandLineOption statistics{
        QStringLiteral("statistics"),
        QStringLiteral("At the end, print the statements the run sent to the data server and "
                       "its round trips to the database.")};
    // A district: several companies, each an ordinary run of its own.
    QCommandLineOption jobs{QStringLiteral("jobs"),
                            QStringLiteral("With several companies: how many run at once, 1 to "
                                           "64 (default: the number of cores, at most 8)."),
                            QStringLiteral("n")};
    QCommandLineOption skipBusy{
        QStringLiteral("skip-busy"),
        QStringLiteral("With several companies: leave a company that another run or host is "
                       "processing to it, instead of reporting it in progress (exit 4).")};
    QCommandLineOption combinedRegister{
        QStringLiteral("combined-register"),
        QStringLiteral("With several companies: also write one register of them all, a CSV "
                       "file with the company in its first column (replaced)."),
        QStringLiteral("file.csv")};

    // Every option, in the order of the synopsis; `required` ones without brackets.
    QList<SynopsisOption> synopsis() const;
    void addTo(QCommandLineParser& parser) const;
    // The options that name one output file of a company's run; each takes {empresa}.
    QList<const QCommandLineOption*> perCompanyOutputs() const {
        return {&report, &registerFile, &explain};
    }
    // The options given at most once.
    QList<const QCommandLineOption*> singleValued() const;
};

// What the options of a run ask for, checked before anything is opened.
struct RunRequest {
    HostLogin host; // the company is 0 when the options name several
    QList<QbeCriterion> criteria;
    QString date; // as the window takes it (processDateText)
    QString weeks;
    bool validateWeeks = false;
    bool subsidy = false;
    bool dryRun = false;
    bool quiet = false;
    bool statistics = false;
};

// Checks the options of `varnel run`: each given at most once where that is the rule, the
// login (a single company unless `severalCompanies`), --date and --weeks present, every --where
// condition. On failure *error says why in one line, naming the option.
std::optional<RunRequest> runRequest(const QCommandLineParser& parser, const RunOptions& options,
                                     bool severalCompanies, QString* error);

// The output files of one company's run, {empresa} replaced and each checked (outputFile):
// --register must end in .csv or .pdf, --explain in .txt, .csv or .pdf (or be -), and no two
// may name one file. Empty when not
// asked for. On failure *error says why in one line, naming the option.
struct RunOutputs {
    QString report;
    QString registerFile;
    QString explain; // a file, or "-" for standard output
};
std::optional<RunOutputs> runOutputs(const QCommandLineParser& parser, const RunOptions& options,
                                     qint16 company, const ConnectionSettings& database,
                                     QString* error);

// The process date as the window takes it: one of the date words (date_words.h) in the
// regional short date format, anything else as typed (trimmed).
QString processDateText(const QString& value);

} // namespace varnel
