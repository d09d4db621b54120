/*
 * Takes small JSON layouts through the whole report path: ReportLayout::fromJson, a BandReport
 * given its datasets and value handler, prepare(), and the writing of a PDF. Positions and wrapped
 * text are checked on the prepared items, in millimetres from the page corner; fonts, colours and
 * reading order are checked on the finished PDF through PdfProbe. The fixture owns a company row
 * and a rows dataset that tests fill before they prepare. The last tests need no fixture: they
 * feed broken layouts to the parser and an impossible path to the presenter.
 */
#include "host/report/band_report.h"
#include "host/report/report_presenter.h"

#include "pdf_probe.h"
#include "tests/support/small_disk.h"

#include "host/data/local_dataset.h"
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace varnel::report {
namespace {

using test::PdfProbe;

// A page header with a growing name and an element below it that moves, one detail band over
// "Filas" (field TXT), a footer; letter page with 10 mm margins.
const char* const kLayout = R"({
  "name": "Prueba",
  "page": {"width": 215.9, "height": 279.4,
           "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
  "variables": [{"name": "gStTitulo", "category": " Globales"},
                {"name": "gStVacio", "category": " Globales"}],
  "bands": [
    {"kind": "pageHeader", "height": 25, "canGrow": true, "elements": [
      {"name": "Nombre", "left": 40, "top": 3, "width": 60, "height": 5,
       "text": "[Empresa.\"NOMBRE\"]", "font": {"pixels": 13, "bold": true}, "stretch": true},
      {"name": "Nit", "left": 70, "top": 8, "width": 30, "height": 4,
       "text": "NIT: [Empresa.\"NIT\"]", "font": {"pixels": 11}, "shift": "overlapped"},
      {"name": "Titulo", "left": 40, "top": 12, "width": 60, "height": 4,
       "text": "[gStTitulo][gStVacio]", "font": {"pixels": 11}, "shift": "overlapped"},
      {"name": "Pagina", "left": 170, "top": 8, "width": 26, "height": 4,
       "text": "Página: [PAGE#]", "font": {"pixels": 8}, "valign": "center"},
      {"name": "Fecha", "left": 170, "top": 12, "width": 26, "height": 4,
       "text": "Fecha: [DATE] [TIME]", "font": {"pixels": 8}}
    ]},
    {"kind": "detail", "dataset": "Filas", "height": 5, "canGrow": true, "canSplit": SPLIT,
     "elements": [
      {"name": "Texto", "left": 0, "top": 0, "width": 195.9, "height": 5,
       "text": "[Filas.\"TXT\"]", "font": {"pixels": 13}, "markup": true, "stretch": true,
       "highlight": {"condition": "(<LINE> MOD 2)<>0", "fill": "#e9e9e9"}}
    ]},
    {"kind": "pageFooter", "height": 4, "elements": [
      {"name": "Pie", "left": 0, "top": 0, "width": 100, "height": 4,
       "text": "Pie [gStTitulo]", "font": {"pixels": 11, "italic": true}}
    ]}
  ]})";

constexpr double kDetailTop = 10 + 25; // page margin and header
// This gives 265.4 mm, so details have 265.4 - 35 = 230.4 mm on a page: 46 rows of 5 mm fit. The
// page-break tests depend on that number, so a change of the layout's heights or margins must be
// carried over to both constants.
constexpr double kFooterTop = 279.4 - 10 - 4;

// Encodes a plain one-colour picture in memory, so that a picture field can be filled without a
// file on disk.
QByteArray pngOf(const QColor& color, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds the datasets that the reports read by address. They are members so that they outlive each
// BandReport built in a test body.
class BandReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // folder for its PDFs.
        ASSERT_TRUE(m_dir.isValid());
        m_company.setObjectName(QStringLiteral("Empresa"));
        m_company.addField(QStringLiteral("NOMBRE"), FieldType::String, 200);
        m_company.addField(QStringLiteral("NIT"), FieldType::String, 20);
        // LOGO stays without a value here; only the picture test fills it.
        m_company.addField(QStringLiteral("LOGO"), FieldType::Graphic);
        m_company.createDataSet();
        m_company.append();
        m_company.fieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("Colegio"));
        m_company.fieldByName(QStringLiteral("NIT")).setAsString(QStringLiteral("900123456-7"));
        m_company.post();
        m_rows.setObjectName(QStringLiteral("Filas"));
        m_rows.addField(QStringLiteral("TXT"), FieldType::Memo);
        // Opens the rows dataset with no rows. A test that adds none still gets a page with header
        // and footer.
        m_rows.createDataSet();
    }

    void addRow(const QString& text) {
        m_rows.append();
        m_rows.fieldByName(QStringLiteral("TXT")).setAsString(text);
        m_rows.post();
    }

    // Builds a ready report from kLayout. SPLIT stands in the layout as a bare word, so the text
    // is not valid JSON until it has been replaced by true or false; a test that uses kLayout
    // directly must do the same replacement.
    BandReport report(bool canSplit = true) {
        QByteArray json(kLayout);
        json.replace("SPLIT", canSplit ? "true" : "false");
        BandReport r(ReportLayout::fromJson(json));
        r.setDataset(QStringLiteral("Empresa"), &m_company);
        r.setDataset(QStringLiteral("Filas"), &m_rows);
        // Only gStTitulo gets a value. gStVacio is left as it comes and must print as nothing,
        // which is why the title "[gStTitulo][gStVacio]" is expected to read just "Titulo de
        // prueba".
        r.setValueHandler([](const QString& name, Variant& value) {
            if (name == QLatin1String("gStTitulo"))
                value = QStringLiteral("Titulo de prueba");
        });
        return r;
    }

    // The layout with one more element first in the page header.
    static QByteArray withHeaderElement(const char* element) {
        // The searched text must match kLayout to the last blank and line break.
        // QByteArray::replace does nothing when it finds no match, so reindenting kLayout would
        // silently drop the extra element and the tests would fail later, when they look for it.
        return QByteArray(kLayout)
            .replace("SPLIT", "true")
            .replace(R"("elements": [
      {"name": "Nombre")",
                     QByteArray(R"("elements": [
      )") + element + R"(,
      {"name": "Nombre")");
    }

    // Numbers the files r1.pdf, r2.pdf and so on, so that a test may write several without one
    // replacing another. The folder goes away with the fixture.
    QString pdfOf(const PreparedReport& prepared) {
        const QString path = m_dir.filePath(QStringLiteral("r%1.pdf").arg(++m_files));
        prepared.writePdf(path);
        return path;
    }

    // Finds the nth item, counted from 0, that came from the given layout element on a page; pages
    // count from 0 here but from 1 in PdfProbe. The result points into the report, so keep the
    // PreparedReport in a variable while using it.
    static const PreparedItem* item(const PreparedReport& r, int page, const QString& element,
                                    PreparedItem::Kind kind = PreparedItem::Kind::Text,
                                    int nth = 0) {
        // The order of the conditions matters: nth is lowered only when element and kind both
        // match, so items of other elements are not counted.
        for (const PreparedItem& i : r.page(page).items)
            if (i.element == element && i.kind == kind && nth-- == 0)
                return &i;
        return nullptr;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
    LocalDataset m_company;
    LocalDataset m_rows;
};

// Nombre spans 40 to 100 mm across and 3 to 8 mm down, and Nit and Titulo lie below it within that
// width, both with "shift": "overlapped". Pagina begins at 170 mm, clear of the name, and has no
// shift.
TEST_F(BandReportTest, GrownTextPushesOverlappedElementsDown) {
    struct Case {
        const char* name;
        QString company;
        bool grows;
    };
    const Case cases[] = {
        {"one line", QStringLiteral("Colegio"), false},
        {"three lines",
         QStringLiteral("Colegio Departamental de Educación Media Técnica "
                        "Agropecuaria y Comercial San José de las Montañas"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_company.edit();
        m_company.fieldByName(QStringLiteral("NOMBRE")).setAsString(c.company);
        m_company.post();
        // The report is built and prepared anew in each round, after the edit has been posted, so
        // that it reads the new company name.
        const PreparedReport r = report().prepare();
        const PreparedItem* name = item(r, 0, QStringLiteral("Nombre"));
        const PreparedItem* nit = item(r, 0, QStringLiteral("Nit"));
        const PreparedItem* title = item(r, 0, QStringLiteral("Titulo"));
        const PreparedItem* page = item(r, 0, QStringLiteral("Pagina"));
        ASSERT_TRUE(name && nit && title && page);
        EXPECT_EQ(nit->text(), QStringLiteral("NIT: 900123456-7"));
        EXPECT_EQ(title->text(), QStringLiteral("Titulo de prueba"));
        // The name in the dataset has no line break of its own. A break in the prepared text
        // therefore comes from wrapping at 60 mm and shows that the name really needed more than
        // one line.
        EXPECT_EQ(name->text().contains(u'\n'), c.grows);
        if (c.grows) {
            EXPECT_GT(nit->rect.top(), 10 + 8);
            // The title moves with the NIT above it, keeping the distance of the design.
            EXPECT_NEAR(title->rect.top() - (10 + 12), nit->rect.top() - (10 + 8), 1e-6);
        } else {
            EXPECT_NEAR(nit->rect.top(), 10 + 8, 1e-6);
            EXPECT_NEAR(title->rect.top(), 10 + 12, 1e-6);
        }
        EXPECT_NEAR(page->rect.top(), 10 + 8, 1e-6); // not below the name: never moves
    }
}

TEST_F(BandReportTest, RowsPrintInOrderWithOddRowsOnGrey) {
    addRow(QStringLiteral("primera entrada"));
    addRow(QStringLiteral("segunda entrada"));
    addRow(QStringLiteral("tercera entrada"));
    const PdfProbe pdf(pdfOf(report().prepare()));
    EXPECT_EQ(pdf.pageCount(), 1);
    const QString text = pdf.text(1);
    const qsizetype first = text.indexOf(QLatin1String("primera entrada"));
    const qsizetype second = text.indexOf(QLatin1String("segunda entrada"));
    const qsizetype third = text.indexOf(QLatin1String("tercera entrada"));
    EXPECT_TRUE(first >= 0 && first < second && second < third) << text.toStdString();

    const int dpi = 100;
    const QImage page = pdf.render(1, dpi);
    // The same colour as the layout's "#e9e9e9", since hexadecimal e9 is 233.
    const QColor grey(233, 233, 233);
    for (int row = 1; row <= 4; ++row) {
        SCOPED_TRACE(row);
        // Right of the text, in the middle of the row's band; row 4 does not exist.
        const QColor expected = row % 2 && row < 4 ? grey : QColor(Qt::white);
        // The point is 180 mm across, inside the text box that ends at 205.9 mm. Down the page it
        // is 35 + 0.5 * 5 = 37.5 mm for row 1, then 42.5, 47.5 and 52.5 mm.
        EXPECT_EQ(PdfProbe::colorAt(page, dpi, 180, kDetailTop + (row - 0.5) * 5).rgb(),
                  expected.rgb());
    }
}

// Data may hold text that merely looks like markup. Here <b> works as a tag, while <no se puede>,
// <br>, the lone < and &amp; must come out letter by letter; an HTML reader would swallow or
// decode them.
TEST_F(BandReportTest, MarkupHonoursOnlyFormattingTags) {
    addRow(QStringLiteral("<b>71234567:</b>  ORA-01400: <no se puede> valor < 5 &amp; <br>"));
    const PdfProbe pdf(pdfOf(report().prepare()));
    // pdftotext runs blanks together.
    EXPECT_TRUE(pdf.text(1).contains(
        QLatin1String("71234567: ORA-01400: <no se puede> valor < 5 &amp; <br>")))
        << pdf.text(1).toStdString();
    // Looks at the fonts used in the PDF itself: the code inside <b> must be bold, and the message
    // after </b> must be back to normal weight.
    const PdfProbe::Run code = pdf.findRun(QStringLiteral("71234567"));
    const PdfProbe::Run message = pdf.findRun(QStringLiteral("ORA-01400"));
    ASSERT_EQ(code.page, 1);
    ASSERT_EQ(message.page, 1);
    EXPECT_TRUE(code.bold) << code.font.toStdString();
    EXPECT_FALSE(message.bold) << message.font.toStdString();
    EXPECT_TRUE(code.font.contains(QLatin1String("LiberationSans"))) << code.font.toStdString();
}

TEST_F(BandReportTest, TallBandSplitsAcrossPagesBetweenLines) {
    addRow(QStringLiteral("antes"));
    QStringList lines;
    // The numbers are padded to three digits so that no line is contained in another. With plain
    // numbers "renglón 1" would also be found in "renglón 10", and the count of 1 below would
    // fail.
    for (int i = 1; i <= 90; ++i)
        lines << QStringLiteral("renglón %1").arg(i, 3, 10, QLatin1Char('0'));
    addRow(lines.join(u'\n'));
    addRow(QStringLiteral("después"));
    const PreparedReport r = report().prepare();
    // The row "antes" takes 5 of the 230.4 mm, and 90 lines need more than what is left on page 1
    // but less than a second page.
    ASSERT_EQ(r.pageCount(), 2);

    // The split part fills page 1 down to the footer and goes on at the top of page 2.
    const PreparedItem* head = item(r, 0, QStringLiteral("Texto"), PreparedItem::Kind::Text, 1);
    // On page 1 the row "antes" is match 0, so the split row is match 1. On page 2 the rest of the
    // split row comes before "después" and is match 0.
    const PreparedItem* tail = item(r, 1, QStringLiteral("Texto"), PreparedItem::Kind::Text, 0);
    ASSERT_TRUE(head && tail);
    EXPECT_NEAR(head->rect.bottom(), kFooterTop, 1e-6);

    // The continuation starts at the same height as a first row, below the page header, which is
    // printed again on page 2.
    EXPECT_NEAR(tail->rect.top(), kDetailTop, 1e-6);

    const PdfProbe pdf(pdfOf(r));
    const QString all = pdf.text(1) + pdf.text(2);
    qsizetype at = all.indexOf(QLatin1String("antes"));
    EXPECT_GE(at, 0);
    // Each line must stand after the one before it in the joined text of both pages, which proves
    // that the cut kept the order as well as the content.
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(all.count(line), 1); // no line lost or printed twice at the cut
        const qsizetype next = all.indexOf(line);
        EXPECT_GT(next, at);
        at = next;
    }
    EXPECT_GT(all.indexOf(QStringLiteral("después")), at);
    EXPECT_TRUE(pdf.text(2).contains(QStringLiteral("Página: 2")));
    EXPECT_TRUE(pdf.text(2).contains(QLatin1String("Pie Titulo de prueba")));
}

// The counterpart of the split test, with canSplit false: a band too tall for the rest of the page
// must move as a whole.
TEST_F(BandReportTest, BandThatMayNotSplitStartsTheNextPage) {
    // 45 rows of 5 mm end at 35 + 225 = 260 mm, which leaves 5.4 mm above the footer. That is room
    // for one more plain row but not for ten lines.
    for (int i = 0; i < 45; ++i)
        addRow(QStringLiteral("fila %1").arg(i + 1));
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("parte %1").arg(i);
    addRow(lines.join(u'\n'));
    const PreparedReport r = report(false).prepare();
    ASSERT_EQ(r.pageCount(), 2);
    const PreparedItem* moved = item(r, 1, QStringLiteral("Texto"));
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->rect.top(), kDetailTop, 1e-6);
    // The whole text in a single item on page 2 shows that nothing was left behind on page 1.
    EXPECT_EQ(moved->text(), lines.join(u'\n'));
}

// Regression: a full disk was told as "No se pudo pasar a la página 2 del reporte", and the
// earlier PDF was left cut short.
TEST_F(BandReportTest, APdfThatCannotBeWrittenSaysWhyAndLeavesTheEarlierFile) {
    test::SmallDisk disk(64);
    // Not every machine can offer the small disk; there the test is skipped with the reason and
    // does not fail.
    if (!disk.available())
        GTEST_SKIP() << disk.why().toStdString();
    // At 46 rows to a page, 200 rows need five pages, so the writing has to go past a page change.
    for (int i = 0; i < 200; ++i)
        addRow(QStringLiteral("fila %1").arg(i + 1));
    const PreparedReport r = report().prepare();
    ASSERT_GT(r.pageCount(), 1);
    const QString target = disk.path(QStringLiteral("r.pdf"));
    {
        // The inner block closes the file before the disk is filled, so "anterior" is already
        // written when the space runs out.
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("anterior");
    }
    disk.fill();
    try {
        r.writePdf(target);
        ADD_FAILURE() << "written on a full disk";
    } catch (const Exception& e) {
        // The error must carry three things: the kind Io, the path of the target and the lack of
        // space as the cause.
        EXPECT_EQ(e.kind(), ErrorKind::Io);
        EXPECT_TRUE(e.message().contains(target)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("No hay espacio en el disco"))) << e.what();
    }
    // Read back only after the failed write: the target must still hold its old bytes, neither
    // emptied nor partly replaced.
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("anterior"));
}

TEST_F(BandReportTest, ExpressionsAnswerPageDateTimeVariablesAndFields) {
    // The row's own text looks like an expression. Only the layout's text is evaluated, so the
    // brackets that come from a field must be printed as they are.
    addRow(QStringLiteral("[Empresa.\"NIT\"] no se evalúa dentro de un dato"));
    BandReport r = report();
    const TDateTime moment = encodeDateTime(2026, 3, 2, 14, 5, 9, 0);
    // With a fixed print time the expected [DATE] and [TIME] can be computed in the test with
    // dateToStr and timeToStr, whatever the clock says.
    r.setPrintTime(moment);
    const PdfProbe pdf(pdfOf(r.prepare()));
    const QString text = pdf.text(1);
    EXPECT_TRUE(text.contains(QStringLiteral("Página: 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Fecha: %1").arg(dateToStr(moment))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(timeToStr(moment))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Pie Titulo de prueba")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Empresa.\"NIT\"] no se evalúa")));
}

// All the altered names stand in the page header, so prepare() must raise the error even though
// the rows dataset is empty.
TEST_F(BandReportTest, UnknownNamesRaiseErrors) {
    struct Case {
        const char* name;
        const char* replace;
        const char* by;
        const char* message;
    };
    // The searched texts keep the backslash before the quote, because they are matched against the
    // raw JSON and not against the parsed text. The fragment expected for a wrong name contains
    // that name, so the message has to tell which one it was.
    const Case cases[] = {
        {"variable", "[gStVacio]", "[gStOtra]", "no conoce la expresión [gStOtra]"},
        {"dataset", "[Empresa.\\\"NIT", "[Otra.\\\"NIT", "no tiene el conjunto de datos 'Otra'"},
        {"field", "NIT\\\"]", "NOPE\\\"]", "NOPE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray json(kLayout);
        json.replace("SPLIT", "true").replace(c.replace, c.by);
        BandReport r(ReportLayout::fromJson(json));
        r.setDataset(QStringLiteral("Empresa"), &m_company);
        r.setDataset(QStringLiteral("Filas"), &m_rows);
        try {
            r.prepare();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message)))
                << e.message().toStdString();
        }
    }
}

// A closed dataset counts as one without rows: prepare() raises no error, and the page still comes
// out with its footer.
TEST_F(BandReportTest, ClosedDatasetPrintsNoBand) {
    m_rows.close();
    const PreparedReport r = report().prepare();
    EXPECT_EQ(r.pageCount(), 1);
    EXPECT_EQ(item(r, 0, QStringLiteral("Texto")), nullptr);
    EXPECT_NE(item(r, 0, QStringLiteral("Pie")), nullptr);
}

TEST_F(BandReportTest, PictureComesFromItsField) {
    m_company.edit();
    m_company.fieldByName(QStringLiteral("LOGO")).setAsBytes(pngOf(Qt::red, 60, 40));
    m_company.post();
    const QByteArray json = withHeaderElement(
        R"({"kind": "picture", "name": "Logo", "left": 0, "top": 0, "width": 40, "height": 25,
       "dataset": "Empresa", "field": "LOGO", "center": true, "opaque": true})");
    BandReport r(ReportLayout::fromJson(json));
    r.setDataset(QStringLiteral("Empresa"), &m_company);
    r.setDataset(QStringLiteral("Filas"), &m_rows);
    // This handler sets nothing, so both globals stay as they come; the test looks only at the
    // picture.
    r.setValueHandler([](const QString&, Variant&) {});
    const PdfProbe pdf(pdfOf(r.prepare()));
    const int dpi = 100;
    // The picture covers about 22 to 38 mm across and 17 to 28 mm down the page. The first probe,
    // at 30 and 22.5 mm, hits its centre; the second, at 12 and 12 mm, lies in the box but outside
    // the picture and must be white, so the picture was not stretched.
    const QImage page = pdf.render(1, dpi);
    // 60 x 40 pixels at 96 per inch is 15.9 x 10.6 mm, centred in the 40 x 25 mm box.
    const QColor centre = PdfProbe::colorAt(page, dpi, 10 + 20, 10 + 12.5);
    EXPECT_GT(centre.red(), 240);
    EXPECT_LT(centre.green(), 16);
    EXPECT_EQ(PdfProbe::colorAt(page, dpi, 10 + 2, 10 + 2).rgb(), QColor(Qt::white).rgb());
}

TEST_F(BandReportTest, ChartHasABarPerRowWithItsLabelAndValue) {
    // This dataset has no object name. The layout's "Centros" finds it through the name given to
    // setDataset, and it must live until prepare() has run.
    LocalDataset centres;
    centres.addField(QStringLiteral("CCOS"), FieldType::String, 10);
    centres.addField(QStringLiteral("VALOR"), FieldType::Float);
    centres.createDataSet();
    // One positive, one negative and one zero value: each row must give a bar entry, even where
    // there is nothing to draw upwards.
    for (const auto& [label, value] : {std::pair{"110", 2500.0}, {"120", -300.0}, {"150", 0.0}}) {
        centres.append();
        centres.fieldByName(QStringLiteral("CCOS")).setAsString(QLatin1String(label));
        centres.fieldByName(QStringLiteral("VALOR")).setAsFloat(value);
        centres.post();
    }
    const QByteArray json = withHeaderElement(
        R"({"kind": "chart", "name": "Barras", "left": 0, "top": 0, "width": 120, "height": 25,
       "dataset": "Centros", "label": "CCOS", "value": "VALOR", "fill": "#ff0000"})");
    BandReport r(ReportLayout::fromJson(json));
    r.setDataset(QStringLiteral("Empresa"), &m_company);
    r.setDataset(QStringLiteral("Filas"), &m_rows);
    r.setDataset(QStringLiteral("Centros"), &centres);
    r.setValueHandler([](const QString&, Variant&) {});
    const PreparedReport prepared = r.prepare();
    const PreparedItem* chart =
        item(prepared, 0, QStringLiteral("Barras"), PreparedItem::Kind::Chart);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->bars.size(), 3u);
    EXPECT_EQ(chart->bars[0].label, QStringLiteral("110"));
    EXPECT_EQ(chart->bars[1].value, -300.0);
    EXPECT_EQ(chart->color, QColor(Qt::red));

    const PdfProbe pdf(pdfOf(prepared));
    EXPECT_TRUE(pdf.text(1).contains(QStringLiteral("150"))) << pdf.text(1).toStdString();
    // The tallest bar stands in the first of three slots of the 120 mm chart.
    const int dpi = 100;
    const QImage page = pdf.render(1, dpi);
    // Each slot is 120 / 3 = 40 mm wide, so 20 mm from the margin is the middle of the first one.
    // It also lies left of Nombre, which begins at 40 mm and could cover the bar with its text.
    const QColor bar = PdfProbe::colorAt(page, dpi, 10 + 20, 10 + 12);
    EXPECT_GT(bar.red(), 200);
    EXPECT_LT(bar.green(), 60);
}

// The field holds cells parted by blanks, each a text, a colon and a letter. In "13:F" the text 13
// is printed and F picks the colour "#ff0000" from the layout; Q is not in the list, so its cell
// gets an invalid colour.
TEST_F(BandReportTest, StripDrawsEachCellInItsLettersColour) {
    LocalDataset days;
    days.addField(QStringLiteral("TIRA"), FieldType::String, 100);
    days.createDataSet();
    days.append();
    days.fieldByName(QStringLiteral("TIRA")).setAsString(QStringLiteral("6:C 13:F 20:Q"));
    days.post();
    const QByteArray json = withHeaderElement(
        R"({"kind": "strip", "name": "Tira", "left": 0, "top": 0, "width": 120, "height": 5,
       "dataset": "Dias", "field": "TIRA", "colors": {"C": "#00ff00", "F": "#ff0000"}})");
    BandReport r(ReportLayout::fromJson(json));
    r.setDataset(QStringLiteral("Empresa"), &m_company);
    r.setDataset(QStringLiteral("Filas"), &m_rows);
    r.setDataset(QStringLiteral("Dias"), &days);
    r.setValueHandler([](const QString&, Variant&) {});
    const PreparedReport prepared = r.prepare();
    const PreparedItem* strip =
        item(prepared, 0, QStringLiteral("Tira"), PreparedItem::Kind::Strip);
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->cells.size(), 3u);
    EXPECT_EQ(strip->text(), QStringLiteral("6 13 20"));
    EXPECT_EQ(strip->cells[1].color, QColor(Qt::red));
    EXPECT_FALSE(strip->cells[2].color.isValid()) << "a letter without colour is drawn grey";

    // Cells 8 mm wide (1.6 times the height) from the margin: green, then red.
    const PdfProbe pdf(pdfOf(prepared));
    EXPECT_TRUE(pdf.text(1).contains(QStringLiteral("13"))) << pdf.text(1).toStdString();
    const int dpi = 100;
    const QImage page = pdf.render(1, dpi);
    // The first cell runs from 0 to 8 mm and the second from 8 to 16 mm after the margin, so 2 mm
    // and 10 mm fall in one each.
    const QColor first = PdfProbe::colorAt(page, dpi, 10 + 2, 10 + 1);
    const QColor second = PdfProbe::colorAt(page, dpi, 10 + 10, 10 + 1);
    EXPECT_GT(first.green(), 200);
    EXPECT_LT(first.red(), 60);
    EXPECT_GT(second.red(), 200);
    EXPECT_LT(second.green(), 60);
}

TEST_F(BandReportTest, APdfStreamHoldsEveryReportInTurnOnceCommitted) {
    const PreparedReport one = report().prepare();
    const QString path = m_dir.filePath(QStringLiteral("serie.pdf"));
    {
        // The block ends the stream's life before any commit. The report already appended must
        // then leave no file under the final name.
        PdfStream unfinished(path, QStringLiteral("Serie"));
        unfinished.append(one);
    }
    EXPECT_FALSE(QFile::exists(path)) << "a stream never committed left its file";
    PdfStream stream(path, QStringLiteral("Serie"));
    for (int i = 0; i < 3; ++i)
        stream.append(one);
    stream.commit();
    const PdfProbe pdf(path);
    EXPECT_EQ(pdf.pageCount(), 3 * one.pageCount());
    // The same prepared report was appended each time, so the last page repeats the first, page
    // number included: numbering does not run on across reports.
    EXPECT_EQ(pdf.text(pdf.pageCount()), pdf.text(1));
}

TEST(ReportLayout, RefusesBrokenLayouts) {
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    // Each layout has one fault, and the message must contain a fragment that identifies it, such
    // as the missing key or the bad text itself. In "no room for details" the bands take 30 + 20 =
    // 50 mm of a 50 mm page, so nothing is left whatever the margins are.
    const Case cases[] = {
        {"not json", "{", "no válido"},
        {"detail without dataset", R"({"bands": [{"kind": "detail", "height": 5}]})",
         "\"dataset\""},
        {"bad colour",
         R"({"bands": [{"dataset": "D", "height": 5, "elements": [{"left": 0, "top": 0,
             "width": 1, "height": 1, "fill": "gris"}]}]})",
         "gris"},
        {"bad highlight",
         R"({"bands": [{"dataset": "D", "height": 5, "elements": [{"left": 0, "top": 0,
             "width": 1, "height": 1, "highlight": {"condition": "<LINE> MOD"}}]}]})",
         "<LINE> MOD"},
        {"negative length", R"({"bands": [{"dataset": "D", "height": -5}]})", "\"height\""},
        {"no room for details",
         R"({"page": {"width": 100, "height": 50}, "bands": [
             {"kind": "pageHeader", "height": 30}, {"kind": "pageFooter", "height": 20}]})",
         "no dejan espacio"},
        {"chart without value",
         R"({"bands": [{"dataset": "D", "height": 5, "elements": [{"kind": "chart", "left": 0,
             "top": 0, "width": 1, "height": 1, "dataset": "D", "label": "L"}]}]})",
         "\"value\""},
        {"two headers",
         R"({"bands": [{"kind": "pageHeader", "height": 3}, {"kind": "pageHeader", "height": 3}]})",
         "una vez"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReportLayout::fromJson(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message)))
                << e.message().toStdString();
        }
    }
}

TEST(PreparedReport, UnwritablePathRaisesIo) {
    // A report without pages is enough, because the folder of the target does not exist and the
    // file cannot be created.
    const PreparedReport r(QStringLiteral("x"), {215.9, 279.4}, nullptr);
    try {
        PdfReportPresenter(QStringLiteral("/nonexistent-folder/r.pdf")).present(r);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
        EXPECT_TRUE(e.message().contains(QLatin1String("/nonexistent-folder/r.pdf")));
    }
}

} // namespace
} // namespace varnel::report
