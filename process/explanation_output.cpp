/*
 * Renders the trace of a teacher's payment calculation as indented text, CSV rows or a banded
 * report, and spools traces to a temporary file for later lookup. The small sentence builders are
 * shared, so the text and the report say the same things, and the CSV reuses some of them in its
 * detail column. ExplanationFile::open picks the writer from the path's extension; the caller then
 * passes teachers one by one and ends with commit. ExplanationSpool writes a whole explanation
 * with put, remembers its offset under employee and contract, and reads it back with take, so both
 * must agree on the order of fields.
 */
#include "process/explanation_output.h"

#include "process/run_register.h"

#include "host/data/client_dataset.h"
#include "host/data/local_dataset.h"
#include "host/report/band_report.h"
#include "host/report/prepared_report.h"
#include "host/runtime/atomic_file.h"
#include "host/runtime/csv_writer.h"
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/number_format.h"
#include "host/runtime/text.h"

#include <QDataStream>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace varnel {

using namespace explanation_text;

namespace {

// Up to two decimals, left out when they are zero: 3 stays 3 and 2.5 keeps one decimal.
QString number(double value) {
    return formatFloat(QStringLiteral("#,##0.##"), value);
}

// Up to four decimals, for the quantity before rounding, where two could hide the part that the
// rounding removes.
QString fraction(double value) {
    return formatFloat(QStringLiteral("#,##0.####"), value);
}

// Money keeps two decimals even when they are zero.
QString amount(double value) {
    return formatFloat(QStringLiteral("#,##0.00"), value);
}

// An identification held as a double. The 'f' format without decimals avoids the exponent that the
// default format gives long numbers: 1234567 would come out as 1.23457e+06.
QString code(double value) {
    return QString::number(value, 'f', 0);
}

// The null flags decide, not the values, so an intensity of 0 prints as 0 while an absent one
// prints as empty. With both absent the line has no intensity to multiply by.
QString intensityText(const TimetableLine& l) {
    if (l.dayHoursNull && l.nightHoursNull)
        return QStringLiteral("sin intensidad (cuenta las semanas o los días)");
    return QStringLiteral("intensidad diurna %1, nocturna %2")
        .arg(l.dayHoursNull ? QStringLiteral("vacía") : QString::number(l.dayHours),
             l.nightHoursNull ? QStringLiteral("vacía") : QString::number(l.nightHours));
}

QString lineText(const TeacherExplanation& t, size_t index) {
    const LineTrace& l = t.lines[index];
    const TimetableLine& d = l.line;
    // arg() fills the lowest-numbered placeholders still left, so the calls have to follow the
    // numbering: the line number, two texts, two codes, then five texts up to %10. The index
    // starts at 0 and the printed number at 1.
    return QStringLiteral("Línea %1: asignatura %2, grupo %3, concepto %4, centro de costo %5, "
                          "vigente del %6 al %7, los %8; %9; porcentaje %10 %.")
        .arg(index + 1)
        .arg(trimRight(d.subject).isEmpty() ? QStringLiteral("(vacía)") : trimRight(d.subject),
             trimRight(d.group).isEmpty() ? QStringLiteral("(ninguno)") : trimRight(d.group))
        .arg(d.conceptCode)
        .arg(d.costCentre)
        .arg(dateToStr(d.from), dateToStr(d.to), weekdayName(d.weekday), intensityText(d),
             number(d.percent));
}

// How the hours came: the days counted or the weeks typed, times the intensity.
QString hoursText(const LineTrace& l) {
    // Nothing is multiplied here; all three figures come from the trace. An intensity of 2 with 4
    // counted days and 8 hours reads "Horas: 2 x 4 días contados = 8."
    const QString base = l.validated ? QStringLiteral("%1 días contados").arg(l.count)
                                     : QStringLiteral("%1 semanas").arg(number(l.weeks));
    // Without an intensity the days or weeks themselves are the hours, so no factor is shown.
    if (l.noIntensity)
        return QStringLiteral("Horas: %1 = %2.").arg(base, number(l.hours));
    return QStringLiteral("Horas: %1 x %2 = %3.").arg(QString::number(l.intensity), base,
                                                     number(l.hours));
}

// Shows the percentage of the hours and, when that has a fraction, the rounded quantity as well.
// 50 % of 5 hours is 2.5 unrounded, and rounding half to even gives 2.
QString quantityText(const LineTrace& l) {
    const QString share = QStringLiteral("Cantidad: %1 % de %2 = %3")
                              .arg(number(l.line.percent), number(l.hours), fraction(l.unrounded));
    // A whole number equals its own floor, so the rounding clause would add nothing and is left
    // out.
    if (l.unrounded == std::floor(l.unrounded))
        return share + u'.';
    return share + QStringLiteral(", redondeada a la mitad par: %1.").arg(number(l.quantity));
}

QString valueText(const LineTrace& l) {
    // %1 stands twice in the text and one arg() fills both places, so the hour value appears as
    // the rate and again as the factor. A quantity of 3 at 20 gives 3 x 20 = 60, with the amounts
    // in two decimals.
    return QStringLiteral("Valor hora: %1 (categoría %2). Valor: %3 x %1 = %4.")
        .arg(amount(l.hourValue))
        .arg(l.category)
        .arg(number(l.quantity), amount(l.value));
}

// Separates the days this line added to the subsidy from those another line had already counted.
// The number in the sentence covers the added days alone: two added and one already counted read
// as 2 días with their dates, followed by the third date in its own clause.
QString subsidyDaysText(const LineTrace& l) {
    QStringList added;
    QStringList already;
    for (const LineTrace::SubsidyDay& d : l.subsidyDays)
        (d.added ? added : already) << dateToStr(d.day);
    QString text = QStringLiteral("Subsidio de transporte: %1 %2")
                       .arg(added.size())
                       .arg(added.size() == 1 ? QStringLiteral("día") : QStringLiteral("días"));
    if (!added.isEmpty())
        text += QStringLiteral(" (%1)").arg(added.join(QStringLiteral(", ")));
    if (!already.isEmpty())
        text += QStringLiteral("; ya contados por otra línea: %1")
                    .arg(already.join(QStringLiteral(", ")));
    return text + u'.';
}

// A replaced novelty is named without a sequence; a new one gives the sequence it received.
QString subsidyText(const SubsidyTrace& s) {
    return QStringLiteral("Subsidio de transporte: %1 del concepto %2, centro de costo %3: %4 %5.")
        .arg(s.replaced ? QStringLiteral("se reemplazó la cantidad de la novedad existente")
                        : QStringLiteral("novedad nueva, secuencia %1").arg(s.sequence))
        .arg(s.conceptCode)
        .arg(s.costCentre)
        .arg(number(s.days), s.days == 1 ? QStringLiteral("día") : QStringLiteral("días"));
}

QString windowText(const TeacherExplanation& t) {
    const QString window =
        t.validated ? QStringLiteral("semanas de nómina del %1 al %2 (Validar Semanas por Materia)")
                          .arg(dateToStr(t.windowStart), dateToStr(t.windowEnd))
                    : QStringLiteral("el mes hasta la fecha del proceso, del %1 al %2 (sin validar "
                                     "semanas)")
                          .arg(dateToStr(t.windowStart), dateToStr(t.windowEnd));
    // A contract without its row, or without dates, reads as day 0.
    const auto date = [](TDateTime d) {
        return d == 0 ? QStringLiteral("(sin fecha)") : dateToStr(d);
    };
    // With both dates missing one short clause says so; with one missing, the lambda marks just
    // that one.
    if (t.hired == 0 && t.contractEnds == 0)
        return QStringLiteral("Ventana: %1; el contrato no tiene fechas.").arg(window);
    return QStringLiteral("Ventana: %1; contrato del %2 al %3.")
        .arg(window, date(t.hired), date(t.contractEnds));
}

QString headerText(const TeacherExplanation& t) {
    const QString name = t.name();
    // The name brings its own leading blank, so a teacher without a name leaves no gap before the
    // comma.
    return QStringLiteral("Docente %1%2, contrato %3")
        .arg(code(t.employee), name.isEmpty() ? QString() : u' ' + name, t.contract);
}

QString paymentText(const TeacherExplanation& t) {
    return QStringLiteral("Fecha de pago: %1, %2.").arg(dateToStr(t.paymentDate), paymentReason(t));
}

// The lines of the teacher's block below its header, without indentation.
QStringList teacherDetails(const TeacherExplanation& t) {
    QStringList out{paymentText(t)};
    // A skipped teacher gets the payment date and the reason, and none of the sentences about
    // window and lines.
    if (t.skip != TeacherExplanation::Skip::None) {
        out << skipReason(t) + u'.';
        return out;
    }
    if (t.traced)
        out << windowText(t);
    // When the last line itself has the outcome Failed, the error is left to that line's result.
    // The message is given here when no line was reached or the last one ended otherwise. The test
    // for empty comes first because back() needs an element.
    if (t.failed && (t.lines.empty() || t.lines.back().outcome != LineOutcome::Failed))
        out << QStringLiteral("Error registrado: %1").arg(t.message);
    if (t.traced && t.lines.empty())
        out << QStringLiteral("Ninguna línea del horario cae en la ventana.");
    return out;
}

// A line's calculation, each sentence a line.
QStringList lineDetails(const TeacherExplanation& t, size_t index) {
    const LineTrace& l = t.lines[index];
    QStringList out;
    // These two outcomes carry no figures to explain. A line without a positive value still shows
    // its figures, since they tell why it gave nothing.
    if (l.outcome != LineOutcome::OutsideContract && l.outcome != LineOutcome::Failed) {
        out << hoursText(l) << quantityText(l) << valueText(l);
    }
    out << QStringLiteral("Resultado: %1.").arg(outcome(t, index));
    if (l.subsidyCollected)
        out << subsidyDaysText(l);
    return out;
}

QString dayText(const TracedDay& d) {
    // weekdayName takes the day as text, the way the timetable stores it, so the number is
    // converted first.
    return QStringLiteral("%1 %2: %3")
        .arg(weekdayName(QString::number(dayOfTheWeek(d.day))), dateToStr(d.day), verdict(d.verdict));
}

// Short names for the CSV's result column and the report's table; the full sentence comes from
// outcome(). A value outside the enumeration gives an empty text.
QString outcomeName(LineOutcome o) {
    switch (o) {
    case LineOutcome::NewNovelty:
        return QStringLiteral("Novedad nueva");
    case LineOutcome::Increased:
        return QStringLiteral("Aumento");
    case LineOutcome::NotPositive:
        return QStringLiteral("Sin valor");
    case LineOutcome::OutsideContract:
        return QStringLiteral("Fuera del contrato");
    case LineOutcome::Failed:
        return QStringLiteral("Error");
    }
    return {};
}

// The position of a title is its column index, and explanationCsvRows fills cells by that number,
// from 0 for "Tipo" to 34 for "Detalle". Inserting or moving a title means renumbering the cells
// there; the row width follows the array by itself.
const char* const kCsvHeader[] = {
    "Tipo",         "Identificación",  "Nombre",          "Contrato",     "Fecha Pago",
    "Motivo Fecha", "Línea",           "Asignatura",      "Grupo",        "Concepto",
    "Centro de Costo", "Vigencia Desde", "Vigencia Hasta", "Día Semana",  "Intensidad Diurna",
    "Intensidad Nocturna", "Porcentaje", "Ventana Desde", "Ventana Hasta", "Día",
    "Veredicto",    "Días Contados",   "Semanas",         "Horas",        "Cantidad sin Redondeo",
    "Cantidad",     "Categoría",       "Valor Hora",      "Valor",        "Resultado",
    "Secuencia",    "Cantidad Anterior", "Valor Anterior", "Día de Subsidio", "Detalle",
};
constexpr int kCsvColumns = int(std::size(kCsvHeader));

} // namespace

// Indentation shows the level: the header at the margin, teacher sentences and lines two blanks
// in, days and calculations four. The blank line at the end separates one teacher from the next
// when blocks are written one after another.
QString explanationText(const TeacherExplanation& t) {
    QStringList out{headerText(t)};
    for (const QString& line : teacherDetails(t))
        out << QStringLiteral("  ") + line;
    for (size_t i = 0; i < t.lines.size(); ++i) {
        out << QStringLiteral("  ") + lineText(t, i);
        for (const TracedDay& d : t.lines[i].days)
            out << QStringLiteral("    ") + dayText(d);
        for (const QString& line : lineDetails(t, i))
            out << QStringLiteral("    ") + line;
    }
    if (t.subsidy)
        out << QStringLiteral("  ") + subsidyText(*t.subsidy);
    return out.join(u'\n') + QStringLiteral("\n\n");
}

QByteArray explanationCsvHeader() {
    CsvWriter out;
    std::vector<CsvWriter::Cell> row;
    // The titles have accented letters and are read as UTF-8, so the source has to stay in that
    // encoding.
    for (const char* name : kCsvHeader)
        row.push_back(CsvWriter::text(QString::fromUtf8(name)));
    out.row(row);
    return out.bytes();
}

// A skipped teacher gives one row. Otherwise there may be a teacher row for an error or for having
// no lines, then a row per traced day of each line, or a single row for a line without days, and
// last the subsidy row. One line with 4 days, one with none and a subsidy make 4 + 1 + 1 = 6 rows.
QByteArray explanationCsvRows(const TeacherExplanation& t) {
    using C = CsvWriter;
    CsvWriter out;
    // Fills the columns shared by all kinds of row: 0 to 5, and the window in 17 and 18 when there
    // was a trace. The other cells stay default until the kind of row sets them.
    const auto teacherCells = [&](const char* kind) {
        std::vector<C::Cell> row(static_cast<size_t>(kCsvColumns));
        row[0] = C::text(QString::fromUtf8(kind));
        row[1] = C::number(code(t.employee));
        row[2] = C::text(t.name());
        row[3] = C::text(t.contract);
        row[4] = C::text(isoDate(t.paymentDate));
        row[5] = C::text(paymentReason(t));
        if (t.traced) {
            row[17] = C::text(isoDate(t.windowStart));
            row[18] = C::text(isoDate(t.windowEnd));
        }
        return row;
    };
    if (t.skip != TeacherExplanation::Skip::None) {
        std::vector<C::Cell> row = teacherCells("Docente");
        row[29] = C::text(QStringLiteral("No procesado"));
        row[34] = C::text(skipReason(t));
        out.row(row);
        return out.bytes();
    }
    // The teacher row appears without lines, or when a failure is not carried by the last line, so
    // that the error message is not lost. back() is reached only after empty() has been ruled out.
    if (t.lines.empty() || (t.failed && t.lines.back().outcome != LineOutcome::Failed)) {
        std::vector<C::Cell> row = teacherCells("Docente");
        row[29] = C::text(t.failed ? QStringLiteral("Error") : QStringLiteral("Sin líneas"));
        row[34] = C::text(t.failed ? t.message
                                   : QStringLiteral("Ninguna línea del horario cae en la ventana"));
        out.row(row);
    }
    for (size_t i = 0; i < t.lines.size(); ++i) {
        const LineTrace& l = t.lines[i];
        std::vector<C::Cell> row = teacherCells("Línea");
        row[6] = C::number(QString::number(i + 1));
        row[7] = C::text(trimRight(l.line.subject));
        row[8] = C::text(trimRight(l.line.group));
        row[9] = C::number(QString::number(l.line.conceptCode));
        row[10] = C::number(QString::number(l.line.costCentre));
        row[11] = C::text(isoDate(l.line.from));
        row[12] = C::text(isoDate(l.line.to));
        row[13] = C::text(trimRight(l.line.weekday));
        // A null intensity leaves the cell unset, which keeps it distinct from a real 0.
        if (!l.line.dayHoursNull)
            row[14] = C::number(QString::number(l.line.dayHours));
        if (!l.line.nightHoursNull)
            row[15] = C::number(QString::number(l.line.nightHours));
        row[16] = C::number(plainNumber(l.line.percent));
        // Same condition as in lineDetails: without figures, columns 21 to 28 stay unset instead
        // of showing zeros.
        if (l.outcome != LineOutcome::OutsideContract && l.outcome != LineOutcome::Failed) {
            // Days and weeks exclude each other, so the filled column also tells which base the
            // hours were calculated from.
            if (l.validated)
                row[21] = C::number(QString::number(l.count));
            else
                row[22] = C::number(plainNumber(l.weeks));
            row[23] = C::number(plainNumber(l.hours));
            row[24] = C::number(plainNumber(l.unrounded));
            row[25] = C::number(plainNumber(l.quantity));
            row[26] = C::number(QString::number(l.category));
            row[27] = C::number(plainNumber(l.hourValue));
            row[28] = C::number(plainNumber(l.value));
        }
        row[29] = C::text(outcomeName(l.outcome));
        // A sequence of 0 means there is none to show, and the cell stays unset.
        if (const int16_t sequence = t.sequenceOf(i))
            row[30] = C::number(QString::number(sequence));
        // The earlier quantity and value matter only where this line added to an existing novelty.
        if (l.outcome == LineOutcome::Increased) {
            row[31] = C::number(plainNumber(l.oldQuantity));
            row[32] = C::number(plainNumber(l.oldValue));
        }
        row[34] = C::text(outcome(t, i));
        if (l.days.empty()) {
            out.row(row);
        } else {
            // One row object serves all the days; just columns 19, 20 and 33 change. The line's
            // figures therefore repeat on each of its day rows, and a sum over the column counts
            // them once per day.
            for (const TracedDay& d : l.days) {
                row[19] = C::text(isoDate(d.day));
                row[20] = C::text(verdict(d.verdict));
                // True only for a day this line itself added; a day already counted by another
                // line stays unmarked.
                bool subsidy = false;
                for (const LineTrace::SubsidyDay& s : l.subsidyDays)
                    subsidy = subsidy || (s.day == d.day && s.added);
                // The unset cell has to be assigned explicitly, because the row still holds the
                // mark of the previous day.
                row[33] = subsidy ? C::text(QStringLiteral("Sí")) : C::Cell{};
                out.row(row);
            }
        }
    }
    if (t.subsidy) {
        std::vector<C::Cell> row = teacherCells("Subsidio");
        row[9] = C::number(QString::number(t.subsidy->conceptCode));
        row[10] = C::number(QString::number(t.subsidy->costCentre));
        row[25] = C::number(plainNumber(t.subsidy->days));
        row[29] = C::text(t.subsidy->replaced ? QStringLiteral("Reemplazo")
                                              : QStringLiteral("Novedad nueva"));
        // A replaced novelty gets no sequence here, in line with the sentence in the detail
        // column.
        if (!t.subsidy->replaced)
            row[30] = C::number(QString::number(t.subsidy->sequence));
        row[34] = C::text(subsidyText(*t.subsidy));
        out.row(row);
    }
    return out.bytes();
}

// Copies the explanation into small in-memory datasets, hands them to the report by name and
// prepares it. The report receives the addresses of local variables, so the datasets have to stay
// alive until prepare() has run. Lines go in twice: as sentences in one dataset and as table
// columns in another.
report::PreparedReport prepareExplanation(const TeacherExplanation& t, SClientDataSet& company,
                                          const QString& user, const QString& program,
                                          bool preview) {
    const auto set = [](Dataset& d, const char* field, const QString& text) {
        d.fieldByName(QLatin1String(field)).setAsString(text);
    };
    LocalDataset teacher;
    teacher.setObjectName(QStringLiteral("CdsDocente"));
    teacher.addField(QStringLiteral("TXT_DOCE"), FieldType::String, 200);
    // A memo, since the sentences are joined with line breaks and their number varies.
    teacher.addField(QStringLiteral("TXT_DETA"), FieldType::Memo);
    teacher.createDataSet();
    teacher.append();
    set(teacher, "TXT_DOCE", headerText(t));
    set(teacher, "TXT_DETA", teacherDetails(t).join(u'\n'));
    teacher.post();

    LocalDataset lines;
    lines.setObjectName(QStringLiteral("CdsLineas"));
    lines.addField(QStringLiteral("TXT_LINE"), FieldType::Memo);
    lines.addField(QStringLiteral("TXT_CALC"), FieldType::Memo);
    lines.addField(QStringLiteral("TXT_DIAS"), FieldType::Memo);
    lines.createDataSet();
    for (size_t i = 0; i < t.lines.size(); ++i) {
        QStringList cells;
        // Each day becomes its day of the month, a colon and the verdict's letter, with blanks
        // between the days: the 3rd and the 10th with a letter X give "3:X 10:X".
        for (const TracedDay& d : t.lines[i].days)
            cells << QStringLiteral("%1:%2")
                         .arg(QString::number(decodeDate(d.day).day), QString(verdictLetter(d.verdict)));
        lines.append();
        set(lines, "TXT_LINE", lineText(t, i));
        set(lines, "TXT_CALC", lineDetails(t, i).join(u'\n'));
        set(lines, "TXT_DIAS", cells.join(u' '));
        lines.post();
    }

    // The line table: one row per line, its figures as the text gives them.
    LocalDataset summary;
    summary.setObjectName(QStringLiteral("CdsResumen"));
    // All columns are text because the figures arrive already formatted and some have to be blank.
    for (const char* column :
         {"LIN", "ASI", "GRU", "CON", "CCO", "DIA", "CNT", "HOR", "CAN", "VAL", "RES"})
        summary.addField(QLatin1String(column), FieldType::String, 40);
    summary.createDataSet();
    for (size_t i = 0; i < t.lines.size(); ++i) {
        const LineTrace& l = t.lines[i];
        // Decides whether the hours, quantity and value cells are filled. The day count also needs
        // a validated line, since otherwise the hours come from weeks.
        const bool figured =
            l.outcome != LineOutcome::OutsideContract && l.outcome != LineOutcome::Failed;
        summary.append();
        set(summary, "LIN", QString::number(i + 1));
        set(summary, "ASI", trimRight(l.line.subject));
        set(summary, "GRU", trimRight(l.line.group));
        set(summary, "CON", QString::number(l.line.conceptCode));
        set(summary, "CCO", QString::number(l.line.costCentre));
        set(summary, "DIA", weekdayName(l.line.weekday));
        set(summary, "CNT", figured && l.validated ? QString::number(l.count) : QString());
        set(summary, "HOR", figured ? number(l.hours) : QString());
        set(summary, "CAN", figured ? number(l.quantity) : QString());
        set(summary, "VAL", figured ? amount(l.value) : QString());
        set(summary, "RES", outcomeName(l.outcome));
        summary.post();
    }

    // The table's titles only over lines, the strip's colours only under strips: a dataset
    // of one row or none each.
    const auto oneRowIf = [&](LocalDataset& d, const char* name, bool shown) {
        d.setObjectName(QLatin1String(name));
        d.addField(QStringLiteral("SI"), FieldType::String, 1);
        // Created before the early return, so the report gets an open dataset in both cases, with
        // no row when nothing is to be shown.
        d.createDataSet();
        if (!shown)
            return;
        d.append();
        set(d, "SI", QStringLiteral("S"));
        d.post();
    };
    LocalDataset titles;
    oneRowIf(titles, "CdsTitulos", !t.lines.empty());
    LocalDataset legend;
    oneRowIf(legend, "CdsLeyenda", std::any_of(t.lines.begin(), t.lines.end(), [](const LineTrace& l) {
                 return !l.days.empty();
             }));

    LocalDataset subsidy;
    subsidy.setObjectName(QStringLiteral("CdsSubsidio"));
    subsidy.addField(QStringLiteral("TXT_SUBS"), FieldType::String, 300);
    subsidy.createDataSet();
    if (t.subsidy) {
        subsidy.append();
        set(subsidy, "TXT_SUBS", subsidyText(*t.subsidy));
        subsidy.post();
    }

    // The ":/" path is a Qt resource, so the layout is compiled into the binary and needs no file
    // on disk.
    report::BandReport report(
        report::ReportLayout::fromFile(QStringLiteral(":/varnel/process/rpt_explicacion.json")));
    report.setDataset(QStringLiteral("CdsDocente"), &teacher);
    report.setDataset(QStringLiteral("CdsLineas"), &lines);
    report.setDataset(QStringLiteral("CdsSubsidio"), &subsidy);
    report.setDataset(QStringLiteral("CdsLeyenda"), &legend);
    report.setDataset(QStringLiteral("CdsResumen"), &summary);
    report.setDataset(QStringLiteral("CdsTitulos"), &titles);
    // The datasets and the run header have to be in place before prepare(), which produces the
    // pages from them.
    setRunHeader(report, company, QStringLiteral("Explicación del Pago del Docente"),
                 t.processDate, preview, user, program);
    report::PreparedReport prepared = report.prepare();
    prepared.setTitle(QStringLiteral("Explicación del docente %1").arg(code(t.employee)));
    return prepared;
}

namespace {

// Writes teachers as UTF-8 text blocks in the order they arrive. It is also the base of the CSV
// writer, which shares the file, the error check and commit.
class TextFile : public ExplanationFile {
public:
    explicit TextFile(const QString& path)
        : m_file(path) {}
    void teacher(const TeacherExplanation& t) override { write(explanationText(t).toUtf8()); }
    void commit() override { m_file.commit(); }

protected:
    // The error state is checked after each write, so a failure stops at the teacher being written
    // instead of surfacing at the end.
    void write(const QByteArray& bytes) {
        m_file.write(bytes);
        if (m_file.failed())
            m_file.throwWriteError();
    }
    AtomicFile m_file;
};

// Writes the titles in the constructor, so they come before any row and are there even when no
// teacher follows.
class CsvFile : public TextFile {
public:
    explicit CsvFile(const QString& path)
        : TextFile(path) {
        write(explanationCsvHeader());
    }
    void teacher(const TeacherExplanation& t) override { write(explanationCsvRows(t)); }
};

// Prepares a separate report for each teacher and appends it to one PDF. The company dataset is
// held by reference and used for every teacher, so it has to outlive this object; the texts are
// held as members.
class PdfFile : public ExplanationFile {
public:
    PdfFile(const QString& path, SClientDataSet& company, QString user, QString program,
            bool preview)
        : m_stream(path, QStringLiteral("Explicación del Pago de los Docentes"))
        , m_company(company)
        , m_user(std::move(user))
        , m_program(std::move(program))
        , m_preview(preview) {}
    void teacher(const TeacherExplanation& t) override {
        m_stream.append(prepareExplanation(t, m_company, m_user, m_program, m_preview));
    }
    void commit() override { m_stream.commit(); }

private:
    report::PdfStream m_stream;
    SClientDataSet& m_company;
    QString m_user;
    QString m_program;
    bool m_preview;
};

} // namespace

// Letter case does not matter, so "pago.CSV" gives a CSV file. Any other ending, or none, gives
// plain text. The company, user, program and preview arguments are used by the PDF alone.
std::unique_ptr<ExplanationFile> ExplanationFile::open(const QString& path,
                                                       SClientDataSet& company,
                                                       const QString& user,
                                                       const QString& program, bool preview) {
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return std::make_unique<CsvFile>(path);
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return std::make_unique<PdfFile>(path, company, user, program, preview);
    return std::make_unique<TextFile>(path);
}

} // namespace varnel

namespace varnel {

namespace {

// The order and types of the fields are the whole format, with no tags or version. A field added
// here has to be added at the same place in the matching take(), or all that follows is read
// shifted.
void put(QDataStream& out, const TimetableLine& l) {
    out << l.employee << l.contract << l.conceptCode << l.dayHoursNull << l.nightHoursNull
        << l.dayHours << l.nightHours << l.costCentre << l.subject << l.from << l.to << l.weekday
        << l.percent << l.group;
}

void take(QDataStream& in, TimetableLine& l) {
    in >> l.employee >> l.contract >> l.conceptCode >> l.dayHoursNull >> l.nightHoursNull >>
        l.dayHours >> l.nightHours >> l.costCentre >> l.subject >> l.from >> l.to >> l.weekday >>
        l.percent >> l.group;
}

// An enumeration takes one byte, so its values have to stay between 0 and 255.
template <typename E> void putEnum(QDataStream& out, E value) {
    out << quint8(value);
}

template <typename E> void takeEnum(QDataStream& in, E& value) {
    quint8 raw = 0;
    in >> raw;
    value = E(raw);
}

// Writes the teacher's fields, then the lines with their days and subsidy days, then the optional
// subsidy. Each list is preceded by its size as a quint32, because the reader has to size its
// vector first and size_t differs between platforms.
void put(QDataStream& out, const TeacherExplanation& t) {
    out << t.employee << t.contract << t.firstNames << t.lastNames << t.processDate
        << t.paymentDate << t.paidAtAssignmentEnd;
    putEnum(out, t.skip);
    out << t.contractState << t.message << t.failed << t.traced << t.validated << t.windowStart
        << t.windowEnd << t.hired << t.contractEnds << quint32(t.lines.size());
    for (const LineTrace& l : t.lines) {
        put(out, l.line);
        putEnum(out, l.outcome);
        out << l.validated << l.countStart << l.countEnd;
        putEnum(out, l.startBy);
        putEnum(out, l.endBy);
        out << quint32(l.days.size());
        for (const TracedDay& d : l.days) {
            out << d.day;
            putEnum(out, d.verdict);
        }
        out << l.count << l.weeks << l.noIntensity << l.intensity << l.hours << l.unrounded
            << l.quantity << l.category << l.hourValue << l.value << l.sequence << l.oldQuantity
            << l.oldValue << l.hiredAfterLine << l.subsidyCollected << quint32(l.subsidyDays.size());
        for (const LineTrace::SubsidyDay& d : l.subsidyDays)
            out << d.day << d.added;
    }
    // The flag is written in both cases, so the reader knows whether the subsidy fields follow.
    out << t.subsidy.has_value();
    if (t.subsidy)
        out << t.subsidy->replaced << t.subsidy->conceptCode << t.subsidy->sequence
            << t.subsidy->costCentre << t.subsidy->days;
}

// Mirrors put() field by field. It expects a new object, as find() passes: the subsidy is set when
// the flag is true but not cleared when it is false.
void take(QDataStream& in, TeacherExplanation& t) {
    in >> t.employee >> t.contract >> t.firstNames >> t.lastNames >> t.processDate >>
        t.paymentDate >> t.paidAtAssignmentEnd;
    takeEnum(in, t.skip);
    quint32 lines = 0;
    in >> t.contractState >> t.message >> t.failed >> t.traced >> t.validated >> t.windowStart >>
        t.windowEnd >> t.hired >> t.contractEnds >> lines;
    // The vector gets its full length first and the loop then fills the elements in place; the
    // same goes for the days and subsidy days below.
    t.lines.resize(lines);
    for (LineTrace& l : t.lines) {
        take(in, l.line);
        takeEnum(in, l.outcome);
        in >> l.validated >> l.countStart >> l.countEnd;
        takeEnum(in, l.startBy);
        takeEnum(in, l.endBy);
        quint32 days = 0;
        in >> days;
        l.days.resize(days);
        for (TracedDay& d : l.days) {
            in >> d.day;
            takeEnum(in, d.verdict);
        }
        quint32 subsidyDays = 0;
        in >> l.count >> l.weeks >> l.noIntensity >> l.intensity >> l.hours >> l.unrounded >>
            l.quantity >> l.category >> l.hourValue >> l.value >> l.sequence >> l.oldQuantity >>
            l.oldValue >> l.hiredAfterLine >> l.subsidyCollected >> subsidyDays;
        l.subsidyDays.resize(subsidyDays);
        for (LineTrace::SubsidyDay& d : l.subsidyDays)
            in >> d.day >> d.added;
    }
    bool subsidy = false;
    in >> subsidy;
    if (subsidy) {
        SubsidyTrace s;
        in >> s.replaced >> s.conceptCode >> s.sequence >> s.costCentre >> s.days;
        t.subsidy = s;
    }
}

// Used for opening, writing and reading alike. It never returns, so the callers need no exit of
// their own after it.
[[noreturn]] void spoolFailed(const QTemporaryFile& file) {
    throw Exception(QStringLiteral("No se pudo guardar la explicación del proceso en %1: %2")
                        .arg(file.fileName(), file.errorString()),
                    ErrorKind::Io);
}

} // namespace

ExplanationSpool::ExplanationSpool() {
    // teacher() and find() both work on this one open file, each setting the position it needs.
    if (!m_file.open())
        spoolFailed(m_file);
}

void ExplanationSpool::teacher(const TeacherExplanation& t) {
    // find() may have left the position in the middle of the file, so a new record first moves to
    // the end; otherwise it would overwrite earlier ones.
    if (!m_file.seek(m_file.size()))
        spoolFailed(m_file);
    const qint64 at = m_file.pos();
    QDataStream out(&m_file);
    put(out, t);
    if (out.status() != QDataStream::Ok)
        spoolFailed(m_file);
    // Recorded only after the stream reports success, so a failed write cannot be found. If the
    // same employee and contract come again, a lookup gets the later record.
    m_where.insert({t.employee, trimRight(t.contract)}, at);
}

// Answers nothing when the pair was not spooled; trouble with the file throws instead. The
// contract is trimmed on the right here and in teacher(), so "A1" and "A1  " are the same key,
// while the employee number has to match exactly.
std::optional<TeacherExplanation> ExplanationSpool::find(double employee,
                                                         const QString& contract) {
    const auto it = m_where.constFind({employee, trimRight(contract)});
    if (it == m_where.constEnd())
        return std::nullopt;
    if (!m_file.seek(*it))
        spoolFailed(m_file);
    QDataStream in(&m_file);
    TeacherExplanation t;
    take(in, t);
    // QDataStream keeps the first error, so one check after the whole read covers every field, and
    // a partly read explanation is not returned.
    if (in.status() != QDataStream::Ok)
        spoolFailed(m_file);
    return t;
}

} // namespace varnel
