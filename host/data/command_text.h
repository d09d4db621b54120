#pragma once

#include <QString>
#include <QStringList>

namespace varnel {

// A statement kept as lines, as SQuery's SQL and SClientDataSet's command text are: joined,
// each line is followed by a line break ("" for none); split at line breaks ("\r\n" too), a
// text ending with a line break has no extra empty line.
inline QString joinCommandLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return text;
}

inline QStringList splitCommandText(const QString& text) {
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normalized.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace varnel
