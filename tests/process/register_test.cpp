/*
 * Checks the register a payroll run leaves behind: its lines, its totals per cost centre and for
 * the whole process, its CSV and its printed report. One test builds a RunRegister by hand and
 * needs no form; the others press the form's buttons and compare the register with what the
 * database holds. A preview must give the same register, messages and log as the real run that
 * follows it, while leaving the tables as they were. The database tests therefore take their
 * snapshots before accept() and compare afterwards.
 */
#include "tests/process/process_fixture.h"
#include "tests/support/python_csv.h"
#include "tests/support/table_contents.h"

#include "host/framework/db_grid.h"
#include "host/report/report_presenter.h"
#include "host/runtime/number_format.h"
#include "pdf_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cmath>

namespace varnel::test {
namespace {

// The order matters: the tests below read cells by position, with the row type at 0 and the value
// at 7.
const QStringList kHeader = {QStringLiteral("Tipo"),           QStringLiteral("Fecha Pago"),
                             QStringLiteral("Identificación"), QStringLiteral("Nombre"),
                             QStringLiteral("Concepto"),       QStringLiteral("Centro de Costo"),
                             QStringLiteral("Cantidad"),       QStringLiteral("Valor")};

TEST(RunRegisterCsv, ReadsBackWithAStandardReader) {
    RunResult run;
    run.selected = 3;
    run.processed = 3;
    run.inactive = 1;
    const TDateTime may = encodeDate(2024, 5, 31);
    // The first name holds a comma, quotes and a line break, so it survives only if the writer
    // quotes and escapes the field. Centre 10 appears in the first and last lines, so its total
    // has to gather lines that are not adjacent.
    const RunRegister reg(
        run, {{may, 1001, QStringLiteral("PÉREZ, \"ANA\"\nMARÍA"), 101, 10, 1.5, 1234567.25},
              {may, 1002, QStringLiteral("LUIS"), 101, 20, 2, 0.1},
              {may, 1003, QStringLiteral("EVA"), 102, 10, 4, 100}});
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registro.csv"));
    reg.writeCsv(path);
    const QList<QStringList> rows = readWithPythonCsv(path);
    // One heading, three novelties, two centre totals, one process total and four rows of run
    // counts: 11 records, even though the line break in the first name adds a physical line to the
    // file.
    ASSERT_EQ(rows.size(), 1 + 3 + 2 + 1 + 4);
    EXPECT_EQ(rows[0], kHeader);
    EXPECT_EQ(rows[1], (QStringList{"Novedad", "2024-05-31", "1001", "PÉREZ, \"ANA\"\nMARÍA", "101",
                                    "10", "1.5", "1234567.25"}));
    // Centre 10 adds 1.5 + 4 = 5.5 in quantity and 1234567.25 + 100 = 1234667.25 in value. The
    // process total further down adds centre 20, with 2 and 0.1, to reach 7.5 and 1234667.35.
    EXPECT_EQ(rows[4],
              (QStringList{"Total Centro de Costo", "", "", "", "", "10", "5.5", "1234667.25"}));
    EXPECT_EQ(rows[6], (QStringList{"Total Proceso", "", "", "", "", "", "7.5", "1234667.35"}));
    EXPECT_EQ(rows[9], (QStringList{"Docentes Inactivos", "", "", "", "", "", "1", ""}));
}

class RunRegisterTest : public ProcessFormTest {
protected:
    void SetUp() override {
        ProcessFormTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check the lines below would use a form that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        setRunMonth();
        form->ChkPagStra->setChecked(true);
        selectTeachers();
    }

    // Clears the recorded messages first, so that messages->texts() afterwards holds only those of
    // this run.
    void accept() {
        messages->clearShown();
        form->BitBtnAcepta->click();
    }
    // Needs the test:: prefix, since the plain name would find this member again and not the free
    // function.
    QStringList tableContents() { return test::tableContents(ctx()); }
    QByteArray sqliteFileHash() {
        // Moves what is still in the write-ahead log into the main file; otherwise a committed
        // change could be absent from the bytes hashed here.
        ctx().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QFile file(ctx().settings().database);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    struct Novelty {
        int id = 0;
        int centre = 0;
        double quantity = 0;
        double value = 0;
        QString text; // every column
    };
    // Reads the novelties of company 1 keyed by RMT_NOVE. Taken before and after a run, two such
    // maps show which rows were added or changed.
    QMap<int, Novelty> novelties() {
        QMap<int, Novelty> out;
        QSqlQuery q(ctx().db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM NM_NOVED WHERE COD_EMPR = 1")));
        while (q.next()) {
            Novelty n;
            const QSqlRecord r = q.record();
            n.id = q.value(r.indexOf(ctx().storedName(QStringLiteral("RMT_NOVE")))).toInt();
            n.centre = q.value(r.indexOf(ctx().storedName(QStringLiteral("COD_CCOS")))).toInt();
            n.quantity =
                q.value(r.indexOf(ctx().storedName(QStringLiteral("CAN_NOVE")))).toDouble();
            n.value = q.value(r.indexOf(ctx().storedName(QStringLiteral("VAL_CUOT")))).toDouble();
            // Joins all columns into one string, so a change in any of them shows in a single
            // comparison. The separator keeps neighbouring values apart: 1 and 23 differ from 12
            // and 3.
            for (int i = 0; i < r.count(); ++i)
                n.text += q.value(i).toString() + u'|';
            out.insert(n.id, n);
        }
        return out;
    }

    ScopedScriptedMessages messages;
};

TEST_P(RunRegisterTest, PreviewChangesNoTableYetRegistersWhatTheRealRunThenWrites) {
    // An earlier run's log row of this session: a real run removes it, a preview may not.
    ctx().exec(QStringLiteral(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
        "COD_PROG, RMT_THRD, FEC_PROC, TXT_ERRO) VALUES ('ADMIN', '2024-05-01 10:00:00', 'A', 1, "
        "77, 'ADMIN', 'VNmDphdn', 0, '2024-05-01 00:00:00', 'de antes')"));
    // Taken after the insert above, so the old log row is part of what the preview must leave
    // alone.
    const QStringList before = tableContents();
    const QByteArray fileBefore = backend() == Backend::Sqlite ? sqliteFileHash() : QByteArray();
    EXPECT_FALSE(form->BitBtnRegistro->isEnabled());

    form->ChkVistaPrevia->setChecked(true);
    accept();
    // Copied now because the next accept() clears the recorded messages.
    const QStringList previewMessages = messages->texts();
    const QStringList previewLog = logEntries();
    ASSERT_NE(form->lastRegister(), nullptr) << previewMessages.join(u'\n').toStdString();
    EXPECT_TRUE(form->lastRegister()->run().preview);
    // Keeps the comparisons below from passing on an empty register.
    EXPECT_GT(form->lastRegister()->lines().size(), 30u);
    const QByteArray previewCsv = form->registerCsv();
    EXPECT_TRUE(form->BitBtnRegistro->isEnabled());

    EXPECT_EQ(tableContents(), before);
    if (backend() == Backend::Sqlite) {
        EXPECT_EQ(sqliteFileHash(), fileBefore);
    }

    form->ChkVistaPrevia->setChecked(false);
    accept();
    EXPECT_FALSE(form->lastRegister()->run().preview);
    EXPECT_EQ(messages->texts(), previewMessages);
    EXPECT_EQ(logEntries(), previewLog);
    // The CSV has to match byte for byte, so nothing in it may tell a preview from a real run.
    EXPECT_EQ(form->registerCsv(), previewCsv);
    EXPECT_NE(tableContents(), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE")), 0);
}

TEST_P(RunRegisterTest, TotalsAreTheSumsOverWhatTheRunWroteAndTheCsvSaysSo) {
    const QMap<int, Novelty> before = novelties();
    accept();
    // What the run wrote: rows it added and rows it changed, whatever their observation.
    double quantity = 0;
    double value = 0;
    QMap<int, double> centreValue;
    // For an added row, before.value() returns a default Novelty with empty text, so it counts as
    // different. A changed row adds its whole present quantity and value, not the difference from
    // before.
    for (const Novelty& n : novelties())
        if (before.value(n.id).text != n.text) {
            quantity += n.quantity;
            value += n.value;
            centreValue[n.centre] += n.value;
        }
    const RunRegister& reg = *form->lastRegister();
    const RunResult& run = reg.run();
    EXPECT_EQ(run.selected, module->QryNmDhodo->recordCount());
    // Inactive teachers count as processed but get no entry in run.teachers, which is why the two
    // are subtracted below.
    EXPECT_EQ(run.processed, run.selected);
    EXPECT_EQ(run.inactive, 2);
    EXPECT_EQ(run.failed, 0);
    EXPECT_EQ(int(run.teachers.size()), run.selected - run.inactive);

    EXPECT_GT(reg.totalValue(), 0);
    // A tolerance is needed because doubles added in a different order can differ in the last
    // digits.
    EXPECT_NEAR(reg.totalValue(), value, 1e-6);
    EXPECT_NEAR(reg.totalQuantity(), quantity, 1e-6);
    // With equal sizes, and each centre then looked up by its code, neither side can hold a centre
    // the other lacks unless its value is practically zero.
    ASSERT_EQ(int(reg.centres().size()), centreValue.size());
    ASSERT_GT(reg.centres().size(), 1u);
    for (const RunRegister::CentreTotal& centre : reg.centres()) {
        SCOPED_TRACE(centre.codCcos);
        EXPECT_NEAR(centre.value, centreValue.value(centre.codCcos), 1e-6);
    }

    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.csv"));
    reg.writeCsv(path);
    const QList<QStringList> rows = readWithPythonCsv(path);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), kHeader);
    int novelties = 0;
    for (const QStringList& row : rows) {
        ASSERT_EQ(row.size(), kHeader.size());
        if (row[0] == QLatin1String("Novedad"))
            ++novelties;
        if (row[0] == QLatin1String("Total Proceso")) {
            EXPECT_NEAR(row[7].toDouble(), reg.totalValue(), 1e-5);
        }
    }
    EXPECT_EQ(novelties, int(reg.lines().size()));
}

TEST_P(RunRegisterTest, RegistroButtonPrintsTheTotalsAndTheChart) {
    accept();
    const RunRegister& reg = *form->lastRegister();
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registro.pdf"));
    report::PdfReportPresenter pdf(path);
    report::setDefaultReportPresenter(&pdf);
    messages->clearShown();
    form->BitBtnRegistro->click();
    // The presenter is a local object registered by address, so it is withdrawn before it goes out
    // of scope.
    report::setDefaultReportPresenter(nullptr);
    EXPECT_TRUE(messages->texts().isEmpty()) << messages->texts().join(u'\n').toStdString();

    const QString text = PdfProbe(path).text();
    EXPECT_TRUE(text.contains(QStringLiteral("Registro del Proceso de Horario Docentes")));
    // Formats the total with the mask the report is expected to use, so the search compares text
    // with text.
    EXPECT_TRUE(text.contains(formatFloat(QStringLiteral("#,##0.00"), reg.totalValue())))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("Docentes seleccionados: %1").arg(reg.run().selected)));
    EXPECT_TRUE(text.contains(QStringLiteral("Valor por Centro de Costo")));
    for (const RunRegister::CentreTotal& centre : reg.centres())
        EXPECT_TRUE(text.contains(formatFloat(QStringLiteral("#,##0.00"), centre.value)));
}

// The new box and button where they stand: widgets only.
class RunRegisterWidgets : public ProcessFormTest {};

TEST_P(RunRegisterWidgets, PreviewBoxStandsBelowTheOtherTwoUnticked) {
    const QCheckBox* box = form->ChkVistaPrevia;
    EXPECT_EQ(box->text(), QStringLiteral("Solo vista previa (no grabar)"));
    EXPECT_FALSE(box->isChecked());
    const QWidget* content = box->parentWidget();
    // Mapped into the coordinates of the box's parent, because positions taken relative to
    // different parents cannot be compared.
    const QRect pagStra(form->ChkPagStra->mapTo(content, QPoint(0, 0)), form->ChkPagStra->size());
    EXPECT_EQ(box->x(), pagStra.x());
    // QRect::bottom() is the last row inside the rectangle: a box at y 10 with height 20 ends at
    // 29, so the new one may start at 30.
    EXPECT_GT(box->y(), pagStra.bottom());
    for (const QWidget* other : {static_cast<const QWidget*>(form->Panel1),
                                 static_cast<const QWidget*>(form->LblCantidadRegistros),
                                 static_cast<const QWidget*>(form->DBGNmDhodo)}) {
        SCOPED_TRACE(other->objectName().toStdString());
        EXPECT_FALSE(
            box->geometry().intersects(QRect(other->mapTo(content, QPoint(0, 0)), other->size())));
    }
    EXPECT_EQ(form->BitBtnRegistro->text(), QStringLiteral("&Registro"));
    EXPECT_FALSE(form->BitBtnRegistro->geometry().intersects(form->PnlBotones->geometry()));
}

// TEST_P bodies run only once their suite is instantiated, so a new fixture here needs its own
// line.
VARNEL_INSTANTIATE_DB_TEST(RunRegisterTest);
VARNEL_INSTANTIATE_WIDGET_TEST(RunRegisterWidgets);

} // namespace
} // namespace varnel::test
