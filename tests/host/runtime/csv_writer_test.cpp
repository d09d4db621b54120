/*
 * Checks how CsvWriter turns cells into fields and rows, above all that text a spreadsheet would
 * run as a formula stays text while numbers are written as they are.
 */
#include "host/runtime/csv_writer.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// Regression: a name such as =HYPERLINK(...) reached the spreadsheet as a formula.
TEST(CsvWriter, TextThatWouldBeAFormulaIsDefusedNumbersAreNot) {
    struct Case {
        const char* name;
        CsvWriter::Cell cell;
        const char* written;
    };
    // Text beginning with =, +, -, @, a tab or a carriage return gets an apostrophe in front and
    // is quoted, so -1+1 is written as "'-1+1". Only the start counts: A=B is unchanged.
    const Case cases[] = {
        {"plain text", CsvWriter::text(QStringLiteral("ANA PEREZ")), "ANA PEREZ"},
        {"empty", CsvWriter::text(QString()), ""},
        {"a comma is quoted", CsvWriter::text(QStringLiteral("PEREZ, ANA")), "\"PEREZ, ANA\""},
        {"a quote is doubled", CsvWriter::text(QStringLiteral("ANA \"LA\" PEREZ")),
         "\"ANA \"\"LA\"\" PEREZ\""},
        {"a line break is quoted", CsvWriter::text(QStringLiteral("A\nB")), "\"A\nB\""},
        {"equals", CsvWriter::text(QStringLiteral("=HYPERLINK(\"http://x\",\"y\")")),
         "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"plus", CsvWriter::text(QStringLiteral("+57 300")), "\"'+57 300\""},
        {"minus", CsvWriter::text(QStringLiteral("-1+1")), "\"'-1+1\""},
        {"at", CsvWriter::text(QStringLiteral("@SUM(A1)")), "\"'@SUM(A1)\""},
        {"tab", CsvWriter::text(QStringLiteral("\t=1")), "\"'\t=1\""},
        {"carriage return", CsvWriter::text(QStringLiteral("\r=1")), "\"'\r=1\""},
        {"inside is harmless", CsvWriter::text(QStringLiteral("A=B")), "A=B"},
        {"a negative number stays a number", CsvWriter::number(QStringLiteral("-1500.5")),
         "-1500.5"},
        {"a number", CsvWriter::number(QStringLiteral("2042500")), "2042500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CsvWriter::field(c.cell), QString::fromUtf8(c.written));
    }
    CsvWriter csv;
    csv.row({CsvWriter::text(QStringLiteral("Año")), CsvWriter::number(QStringLiteral("-2"))});
    csv.row({CsvWriter::text(QStringLiteral("=1"))});
    // Rows end in CRLF and the bytes are UTF-8 with no byte order mark. The escape for ñ ends
    // before the o because o is no hex digit.
    EXPECT_EQ(csv.bytes(), QByteArray("A\xc3\xb1o,-2\r\n\"'=1\"\r\n"));
}

} // namespace
} // namespace varnel
