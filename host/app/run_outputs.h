#pragma once

#include "host/data/connection_settings.h"

#include <QString>

#include <optional>

namespace varnel {

// What stands for the company code in the name of a run's output file.
inline const QString kCompanyPattern = QStringLiteral("{empresa}");

// `value` with every {empresa} replaced by the company code.
QString forCompany(const QString& value, qint16 company);

// The path with its folder's symbolic links resolved (when the folder exists); the name is kept.
QString canonicalOutputPath(const QString& path);

// Why the output file `path` (absolute, clean) would be refused; empty when the run may write
// it: the folder must exist and be writable, the file be absent or a regular writable file (a
// symbolic link is replaced, never followed), and none of the database's own files. Asked
// before the run writes anything, so that a refusal leaves the database untouched.
QString outputProblem(const QString& path, const ConnectionSettings& database);

// The output file an option names, made absolute and checked (outputProblem). On failure
// *error says why in one line, naming the option.
std::optional<QString> outputFile(const QString& value, const QString& option,
                                  const ConnectionSettings& database, QString* error);

} // namespace varnel
