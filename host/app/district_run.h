#pragma once

#include "run_options.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace varnel {

// Whether the options of `varnel run` ask for a district: --company with a list ("1,2,7") or
// "all", or an option that only a district takes.
bool isDistrictRun(const QCommandLineParser& parser, const RunOptions& options);

// `varnel run` over several companies of one database: each company is an ordinary run, in a
// process of its own (`varnel run --company N`), at most --jobs at once, in the order given.
// Every input is checked first, output files for every company included; a company that fails
// or is refused stops no other. Standard error shows the progress of each company running and
// a total; standard output each company's lines, then a table. Returns the worst outcome: 1 a
// run ended by an error, 2 an input the window refused, 4 a company in progress elsewhere,
// 3 entries logged, 0.
int runDistrictCommand(const QCommandLineParser& parser, const RunOptions& options,
                       std::optional<QString>& environmentPassword);

// The CSV registers of several companies as one: the header once with "Empresa" before it,
// then every row of each company's register with its code before it. Rows are CSV records
// (a quoted cell may hold a line break).
QByteArray combinedRegisterCsv(const QList<std::pair<qint16, QByteArray>>& registers);

} // namespace varnel
