/*
 * Checks the error report from its variables up to the printed page. The first two tests need no
 * database: they set the report's members directly and look at the values it answers and at the
 * rows CopiarErrores adds to the in-memory list. The fixture tests run on a fresh database, where
 * SetUp installs the schema, the demo company and log rows, opens the company dataset and fills
 * the list. GenerarRptError then joins list and log, hands the result to the presenter, and
 * PdfProbe reads the PDF back for text, fonts and colours.
 */
#include "gnlibre/errorreport.h"

#include "host/data/remote_connection.h"
#include "host/report/prepared_report.h"
#include "host/report/report_presenter.h"
#include "host/runtime/exception.h"
#include "pdf_probe.h"
#include "resources/demo/demo_company.h"
#include "resources/schema_installer.h"
#include "tests/support/db_context.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace varnel {
namespace {

using test::PdfProbe;

// The log rows to be printed carry this number in RMT_LOGP and GenerarRptError is asked for it;
// the row stored under kSession + 1 (4712) must stay out of the report.
constexpr int32_t kSession = 4711;

// The error report area alone, over the state it shares with the rest of the module.
class TestErrorReport : public GnErrorReport {
public:
    // Runs before anything else can touch the list, because add and entries work straight on
    // CdsRptErrores.
    TestErrorReport() { ensureErrorList(); }
    void add(const QString& entry) {
        CdsRptErrores.append();
        CdsRptErrores.fieldByName(QStringLiteral("TXT_ERRO")).setAsString(entry);
        CdsRptErrores.post();
    }
    // The lambda gets no row: it reads the field of whichever row the dataset stands on at that
    // step, so the texts come out in the dataset's own order.
    QStringList entries() {
        QStringList out;
        CdsRptErrores.forEachRow(
            [&] { out << CdsRptErrores.fieldByName(QStringLiteral("TXT_ERRO")).asString(); });
        return out;
    }
    // Writes the shared variables directly. The last four parameters have the same type, so
    // swapped arguments still compile and show up only as wrong values.
    void setFields(int16_t company, const QString& user, const QString& program,
                   const QString& title, const QString& definition) {
        gSmCodigoEmpresa = company;
        gStCodUsua = user;
        gStCodProg = program;
        gStTituloRpt = title;
        gStRptDefinicion = definition;
    }
};

TEST(ErrorReportValues, AnswerTheReportVariables) {
    TestErrorReport r;
    r.setFields(1, QStringLiteral("ADMIN"), QStringLiteral("VNmDphdn"),
                QStringLiteral("Reporte de Errores"), QStringLiteral("Definición"));
    // A null title, written as {}, leaves the report's title as it stands, so those rows test a
    // variable that has nothing to do with the title.
    struct Case {
        const char* name;
        QString title;
        Variant expected;
    };
    const Case cases[] = {
        {"gStCodUsua", {}, QStringLiteral("ADMIN")},
        {"gStNomProg", {}, QStringLiteral("VNmDphdn")},
        {"gStRptDefinicion", {}, QStringLiteral("Definición")},
        {"gStTituloReporte", QStringLiteral("Reporte de Errores"),
         QStringLiteral("Reporte de Errores")},
        {"gStTituloReporte", QStringLiteral(" "), QStringLiteral("Reporte Errores")},
        {"gStTituloReporte", QStringLiteral(""), QStringLiteral("")},
        {"gStTituloReporte", QStringLiteral("  "), QStringLiteral("  ")}, // only one blank
        {"gSmCodEmpr", {}, QStringLiteral("sin cambio")},
        {"gststcodusua", {}, QStringLiteral("sin cambio")}, // names compare exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " '" + c.title.toStdString() + "'");
        if (!c.title.isNull())
            r.gStTituloRpt = c.title;
        // Preset marker: RptErroresGetValue must leave the value alone for a name it does not
        // answer. The last two cases expect the marker back, which a blank start value could not
        // tell from a blank answer.
        Variant value = QStringLiteral("sin cambio");
        r.RptErroresGetValue(QString::fromLatin1(c.name), value);
        EXPECT_EQ(value.toString(), c.expected.toString());
    }
}

TEST(ErrorReportCopy, AppendsThePacketsTextsAfterTheEntries) {
    TestErrorReport r;
    r.add(QStringLiteral("ya estaba"));
    // Longer than the 1024 characters expected back: of 1500 the first 1024 are kept and the other
    // 476 dropped, without an error.
    const QString longText(1500, u'x');
    // The packet's field is TEX_EROR while the list's is TXT_ERRO, so the copy maps one to the
    // other. The escaped less-than sign must arrive as the plain character.
    r.CopiarErrores(
        QStringLiteral("<datapacket><rows>"
                       "<row><value field=\"TEX_EROR\">primero &lt; segundo</value></row>"
                       "<row><value field=\"TEX_EROR\">%1</value></row>"
                       "</rows></datapacket>")
            .arg(longText));
    EXPECT_EQ(r.entries(), (QStringList{QStringLiteral("ya estaba"),
                                        QStringLiteral("primero < segundo"), longText.left(1024)}));

    // The packet breaks off inside a row. The count stays at 3, the entry added by hand plus the
    // two copied above.
    EXPECT_THROW(r.CopiarErrores(QStringLiteral("<datapacket><rows><row>")), Exception);
    EXPECT_EQ(r.entries().size(), 3); // a malformed packet appends nothing
}

// The demo company on a fresh database, its company dataset open through the remote server,
// three entries in the in-memory list and two log rows of the session in GN_DLOGE.
class ErrorReportTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        QSqlDatabase db = ctx().db();
        // The order counts: the company is written into the tables the schema creates, and the log
        // rows below go into one of them too.
        installSchema(db, ctx().driver());
        createDemoCompany(db, ctx().driver(), 2024);
        // Each pair is deduced as an int and a character pointer. The shared type is what lets the
        // loop run over a plain braced list.
        for (const auto& [session, text] :
             {std::pair{kSession, "<b>Error GrabarLog: </b>primera fila del log"},
              std::pair{kSession, "segunda fila del log"},
              std::pair{kSession + 1, "fila de otra sesión"}})
            ctx().exec(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, "
                                      "COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
                                      "RMT_THRD, TXT_ERRO) VALUES ('ADMIN', '2026-03-02 10:00:00', "
                                      "'A', %1, %2, 'ADMIN', 'VNmDphdn', '2026-03-02 00:00:00', 0, "
                                      "'%3')")
                           .arg(kDemoCompany)
                           .arg(session)
                           .arg(QString::fromUtf8(text)));

        m_connection.setServerName(QStringLiteral("VNmDphdn.VNmDphdnDmr"));
        m_connection.setLoginParams(ctx().settings());
        m_company.setObjectName(QStringLiteral("QryGnEmpre"));
        m_company.setRemoteServer(&m_connection);
        m_company.setProviderName(QStringLiteral("DtsPTemporal"));
        m_company.setCommandText(
            QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM "
                           "GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR"));
        // Type and value of the parameter are set before open, which runs the query with them.
        m_company.paramByName(QStringLiteral("PSM_COD_EMPR")).setDataType(FieldType::SmallInt);
        m_company.paramByName(QStringLiteral("PSM_COD_EMPR")).setValue(Variant(kDemoCompany));
        // The fields are declared by hand, in the order of the SELECT list, before the dataset is
        // opened.
        m_company.addField(QStringLiteral("COD_EMPR"), FieldType::SmallInt);
        m_company.addField(QStringLiteral("NOM_EMPR"), FieldType::String, 60);
        m_company.addField(QStringLiteral("NIT_EMPR"), FieldType::String, 20);
        m_company.addField(QStringLiteral("PAI_EMPR"), FieldType::SmallInt);
        m_company.addField(QStringLiteral("BMP_REPO"), FieldType::Graphic);
        m_company.open();

        m_report = std::make_unique<TestErrorReport>();
        m_report->setFields(static_cast<int16_t>(kDemoCompany), QStringLiteral("ADMIN"),
                            QStringLiteral("VNmDphdn"), QStringLiteral("Reporte de Errores"),
                            QString());
        m_report->add(QStringLiteral("<b>71234567:</b>  El Empleado no se encuentra activo"));
        m_report->add(QStringLiteral("<b>72345678:</b>  No existe la categoría del docente"));
        // The bare less-than sign has to print as text although the same entry also holds bold
        // tags.
        m_report->add(QStringLiteral("<b>73456789:</b>  Valor < 0 en la hora"));
        m_pdf = m_dir.filePath(QStringLiteral("errores.pdf"));
        m_presenter = std::make_unique<report::PdfReportPresenter>(m_pdf);
        // The report receives a bare pointer while the fixture keeps ownership, so m_presenter
        // must live for as long as the report may print.
        m_report->setReportPresenter(m_presenter.get());
    }

    QTemporaryDir m_dir;
    RemoteConnection m_connection;
    // Declared after m_connection, whose address it is given: members are destroyed in reverse
    // order, so the dataset goes first.
    SClientDataSet m_company;
    std::unique_ptr<TestErrorReport> m_report;
    std::unique_ptr<report::PdfReportPresenter> m_presenter;
    QString m_pdf;
};

TEST_P(ErrorReportTest, PrintsBothBandsUnderTheCompanysHeader) {
    m_report->GenerarRptError(kSession, m_company, false);
    const PdfProbe pdf(m_pdf);
    ASSERT_EQ(pdf.pageCount(), 1);
    const QString text = pdf.text(1);
    SCOPED_TRACE(text.toStdString());
    const QStringList expected = {
        QStringLiteral("INSTITUTO EDUCATIVO LOS ALMENDROS"),
        QStringLiteral("NIT: 900456789-1"),
        QStringLiteral("Página: 1"), // on the NIT's line
        QStringLiteral("Reporte de Errores"),
        QStringLiteral("71234567: El Empleado no se encuentra activo"),
        QStringLiteral("72345678: No existe la categoría del docente"),
        QStringLiteral("73456789: Valor < 0 en la hora"),
        QStringLiteral("Error GrabarLog: primera fila del log"),
        QStringLiteral("segunda fila del log"),
        QStringLiteral("Varnel: VNmDphdn"),
    };
    // Starting at -1 makes the first search begin at 0. A line found at 40 sends the next search
    // to 41, so the lines must appear in the listed order.
    qsizetype at = -1;
    for (const QString& line : expected) {
        const qsizetype found = text.indexOf(line, at + 1);
        EXPECT_GT(found, at) << line.toStdString();
        // A missing line gives -1; keeping the larger position lets the remaining lines still be
        // checked from the last good place.
        at = std::max(at, found);
    }
    EXPECT_TRUE(text.contains(QLatin1String("Usuario: ADMIN")));
    EXPECT_FALSE(text.contains(QStringLiteral("otra sesión")));

    // The code and its colon in bold, the message not.
    const PdfProbe::Run code = pdf.findRun(QStringLiteral("71234567:"));
    // The bold tags split the entry into separate runs, so code and message can be probed for
    // their fonts one by one.
    const PdfProbe::Run message = pdf.findRun(QStringLiteral("El Empleado"));
    EXPECT_TRUE(code.bold);
    EXPECT_FALSE(message.bold);
    EXPECT_TRUE(code.font.contains(QLatin1String("LiberationSans"))) << code.font.toStdString();

    // Odd rows of each band on grey 233, even rows white; band 1 starts below the 25 mm header.
    const int dpi = 100;
    const QImage page = pdf.render(1, dpi);
    // In millimetres: the header starts at 10 and ends at 35, where the first row begins.
    const double top = 10 + 25;
    const QColor grey(233, 233, 233);
    // Three rows from the list, then two from the log. The shading restarts with the second band,
    // which is why two greys follow each other at rows 3 and 4.
    const QColor rows[] = {grey, Qt::white, grey, grey, Qt::white};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row + 1);
        // Rows are 5 mm high and sampled at mid-height: row index 0 at 37.5 mm, index 3 at 35 + 15
        // + 2.5 = 52.5 mm. The point must hit background, not a letter.
        EXPECT_EQ(PdfProbe::colorAt(page, dpi, 190, top + row * 5 + 2.5).rgb(), rows[row].rgb());
    }
    // The demo school's logo is drawn in the header's picture box.
    bool logo = false;
    // Walks a 1 mm grid of at most 38 by 23 points; the flag in both conditions ends both loops at
    // the first point that is not white.
    for (double x = 11; x < 49 && !logo; x += 1)
        for (double y = 11; y < 34 && !logo; y += 1)
            logo = PdfProbe::colorAt(page, dpi, x, y).rgb() != QColor(Qt::white).rgb();
    EXPECT_TRUE(logo);
}

TEST_P(ErrorReportTest, BlankTitleReadsReporteErrores) {
    // Replaces the full title given in SetUp, so the fallback is followed through to the printed
    // page and not just to the variable's value.
    m_report->gStTituloRpt = QStringLiteral(" ");
    m_report->GenerarRptError(kSession, m_company, true);
    EXPECT_TRUE(PdfProbe(m_pdf).text(1).contains(QLatin1String("Reporte Errores")));
}

// Regression: the preview was captioned "RptErrores", the layout's name.
TEST_P(ErrorReportTest, ThePreviewIsCaptionedWithTheTitleTheHeaderPrints) {
    // Stands in for the PDF presenter and keeps just the title, so no file is written.
    struct Caption : report::ReportPresenter {
        QString title;
        void present(const report::PreparedReport& report) override { title = report.title(); }
    } caption;
    m_report->setReportPresenter(&caption);
    // The captions all differ, so a run that presented nothing would leave the previous caption
    // behind and fail the comparison.
    const struct {
        const char* field;
        const char* caption;
    } cases[] = {
        {"Reporte de Errores", "Reporte de Errores"}, {" ", "Reporte Errores"}, {"", "RptErrores"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        m_report->gStTituloRpt = QString::fromUtf8(c.field);
        m_report->GenerarRptError(kSession, m_company, false);
        EXPECT_EQ(caption.title, QString::fromUtf8(c.caption));
    }
}

TEST_P(ErrorReportTest, WithoutPresenterRaisesAndShowsNothing) {
    m_report->setReportPresenter(nullptr);
    // The error is expected where neither the report nor the process has a presenter; with a
    // default one set, the next check would prove nothing.
    ASSERT_EQ(report::defaultReportPresenter(), nullptr);
    EXPECT_THROW(m_report->GenerarRptError(kSession, m_company, false), Exception);
    EXPECT_FALSE(QFile::exists(m_pdf));
}

VARNEL_INSTANTIATE_DB_TEST(ErrorReportTest);

} // namespace
} // namespace varnel
