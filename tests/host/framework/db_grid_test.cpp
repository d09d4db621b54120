/*
 * Tests a grid showing an in-memory dataset, in both directions: changes of the rows, the cursor
 * or the columns must appear in the grid, and selecting a row in the grid must move the dataset's
 * cursor. The fixture builds four rows and attaches the grid; the tests then act on either side
 * and compare the other, mostly through the cell texts and the selected row. Record numbers count
 * from 1 and grid rows from 0, so record 3 is row 2. The last test covers a helper that finds a
 * column by its field name.
 */
#include "host/core/scripted_messages.h"
#include "host/framework/db_grid.h"

#include "gnlibre/sqltext.h"
#include "host/data/local_dataset.h"
#include "host/runtime/date_time.h"
#include "host/runtime/exception.h"
#include "host/runtime/format_settings.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace varnel {
namespace {

// Four teachers in memory under day-month-year dates and a decimal comma, and a grid on them.
class DBGridTest : public ::testing::Test {
protected:
    // The formats are set before any row is shown, because the expected texts depend on them. The
    // grid is attached last, to a dataset that is already filled and standing on its first record.
    void SetUp() override {
        FormatSettings fs = FormatSettings::invariant();
        fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
        fs.decimalSeparator = u',';
        fs.thousandSeparator = u'.';
        setFormatSettings(fs);

        m_ds.setObjectName(QStringLiteral("CdsDocentes"));
        m_ds.addField(QStringLiteral("COD_EMPL"), FieldType::Integer)
            .setDisplayLabel(QStringLiteral("Identificación"));
        m_ds.addField(QStringLiteral("NOM_EMPL"), FieldType::FixedChar, 10)
            .setDisplayLabel(QStringLiteral("Nombre"));
        m_ds.addField(QStringLiteral("FEC_INGR"), FieldType::Date);
        m_ds.addField(QStringLiteral("ACT_HORA"), FieldType::DateTime);
        m_ds.addField(QStringLiteral("SUE_BASI"), FieldType::Float)
            .setDisplayLabel(QStringLiteral("Sueldo"));
        m_ds.createDataSet();
        addRow(1, QStringLiteral("ANA"), encodeDateTime(2024, 3, 15, 8, 30, 0, 0), 1234.5);
        addRow(2, QStringLiteral("BEA  MARIA"), encodeDate(2023, 12, 1), 0.25);
        // Record 3 gets only its code; the other four fields stay null, to show how empty values
        // are displayed and filtered.
        m_ds.append();
        m_ds.fieldByName(QStringLiteral("COD_EMPL")).setAsInteger(3);
        m_ds.post();
        addRow(4, QStringLiteral("CARLOS  "), encodeDate(2020, 1, 31), 1e6);
        m_ds.first();

        m_grid.setObjectName(QStringLiteral("DBGrid1"));
        m_grid.resize(900, 300);
        m_grid.setDataSet(&m_ds);
    }
    // The format settings outlive the fixture, so they are put back for the tests that follow.
    void TearDown() override { resetFormatSettings(); }

    void addRow(int code, const QString& name, TDateTime when, double salary) {
        m_ds.append();
        m_ds.fieldByName(QStringLiteral("COD_EMPL")).setAsInteger(code);
        m_ds.fieldByName(QStringLiteral("NOM_EMPL")).setAsString(name);
        // The whole part of the value is the day and the fraction is the time, so floor leaves
        // midnight: 15/03/2024 08:30 is stored here as 15/03/2024. ACT_HORA keeps both parts.
        m_ds.fieldByName(QStringLiteral("FEC_INGR")).setAsDateTime(std::floor(when));
        m_ds.fieldByName(QStringLiteral("ACT_HORA")).setAsDateTime(when);
        m_ds.fieldByName(QStringLiteral("SUE_BASI")).setAsFloat(salary);
        m_ds.post();
    }

    // What the grid shows, row by row.
    QList<QStringList> shown() const {
        // Reads through the model rather than the painted widget, so the cell texts can be checked
        // without showing the grid.
        const QAbstractItemModel* model = m_grid.model();
        QList<QStringList> rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < model->columnCount(); ++c)
                row << model->data(model->index(r, c)).toString();
            rows << row;
        }
        return rows;
    }
    QStringList titles() const {
        QStringList result;
        for (int c = 0; c < m_grid.model()->columnCount(); ++c)
            result << m_grid.model()->headerData(c, Qt::Horizontal).toString();
        return result;
    }
    int selectedRow() const {
        const QModelIndexList rows = m_grid.selectionModel()->selectedRows();
        // Gives -1 both for no selection and for several selected rows, so a check against a row
        // number also proves that just one row is selected.
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    void click(int row) {
        // Clicks the centre of the cell in the second column. The grid must be visible and laid
        // out, so tests call show() and wait for exposure first.
        const QRect cell = m_grid.visualRect(m_grid.model()->index(row, 1));
        QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, {}, cell.center());
    }

    LocalDataset m_ds;
    TDBGrid m_grid;
};

TEST_F(DBGridTest, ShowsEveryFieldOfTheOpenDatasetInTheRegionalFormat) {
    EXPECT_EQ(m_grid.objectName(), QStringLiteral("DBGrid1"));
    EXPECT_FALSE(m_grid.hasExplicitColumns());
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Identificación"), QStringLiteral("Nombre"),
                                     QStringLiteral("FEC_INGR"), QStringLiteral("ACT_HORA"),
                                     QStringLiteral("Sueldo")}));
    const QList<QStringList> expected = {
        {"1", "ANA", "15/03/2024", "15/03/2024 08:30:00", "1234,5"},
        // blanks inside a fixed-width text stay; a date-time without time shows the date only
        {"2", "BEA  MARIA", "01/12/2023", "01/12/2023", "0,25"},
        {"3", "", "", "", ""},
        {"4", "CARLOS", "31/01/2020", "31/01/2020", "1000000"},
    };
    EXPECT_EQ(shown(), expected);
    // The role may carry vertical flags as well, so the value is masked and only right alignment
    // is compared.
    EXPECT_EQ(m_grid.model()
                      ->data(m_grid.model()->index(0, 4), Qt::TextAlignmentRole)
                      .value<Qt::Alignment>() &
                  Qt::AlignRight,
              Qt::AlignRight);
}

// Regression: rows were two lines high with wrapped names, the titles turned bold with the
// selection, and money showed as a bare number.
TEST_F(DBGridTest, OneTextLinePerRowPlainTitlesAndMoneyAsMoney) {
    FormatSettings fs = formatSettings();
    fs.currencyString = QStringLiteral("$");
    fs.currencyFormat = 0;
    fs.currencyDecimals = 2;
    setFormatSettings(fs);
    m_ds.fieldByName(QStringLiteral("SUE_BASI")).setCurrency(true);
    // The field was marked as currency after the grid had read it; detaching and attaching the
    // dataset again makes the grid build its texts anew.
    m_grid.setDataSet(nullptr);
    m_grid.setDataSet(&m_ds);
    // 1234.5 with two currency decimals, a point for thousands and a comma for decimals becomes
    // $1.234,50. As a plain number the same value showed as 1234,5.
    EXPECT_EQ(shown()[0][4], QStringLiteral("$1.234,50"));
    EXPECT_EQ(shown()[3][4], QStringLiteral("$1.000.000,00"));

    EXPECT_FALSE(m_grid.wordWrap());
    EXPECT_FALSE(m_grid.horizontalHeader()->highlightSections());
    // A row under two text heights can hold a single line only, whatever font the platform
    // supplies.
    for (int row = 0; row < m_grid.model()->rowCount(); ++row)
        EXPECT_LT(m_grid.rowHeight(row), 2 * m_grid.fontMetrics().height());
    // The row height has to follow a later font change: at 30 pixels it must fit one line of the
    // new font and still stay below two.
    QFont bigger = m_grid.font();
    bigger.setPixelSize(30);
    m_grid.setFont(bigger);
    EXPECT_GE(m_grid.rowHeight(0), QFontMetrics(bigger).height());
    EXPECT_LT(m_grid.rowHeight(0), 2 * QFontMetrics(bigger).height());
}

TEST_F(DBGridTest, ExplicitColumnsChooseFieldsOrderAndTitles) {
    m_grid.addColumn(QStringLiteral("NOM_EMPL"));
    // The field is found regardless of letter case, while columns() keeps the name just as it was
    // given. A title passed here takes precedence over the field's display label.
    m_grid.addColumn(QStringLiteral("cod_empl"), QStringLiteral("Código"));
    // A column naming no field of the dataset is accepted: it is titled with the given name and
    // its cells are empty.
    m_grid.addColumn(QStringLiteral("NO_EXISTE"));
    EXPECT_TRUE(m_grid.hasExplicitColumns());
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Nombre"), QStringLiteral("Código"),
                                     QStringLiteral("NO_EXISTE")}));
    EXPECT_EQ(shown().value(0), (QStringList{"ANA", "1", ""}));
    ASSERT_EQ(m_grid.columns().size(), 3);
    EXPECT_EQ(m_grid.columns().at(1).fieldName, QStringLiteral("cod_empl"));
    EXPECT_EQ(m_grid.columns().at(0).title, QStringLiteral("Nombre"));

    // Closed, the explicit columns stay (titled from the declared fields) over no rows.
    m_ds.close();
    EXPECT_EQ(titles().value(0), QStringLiteral("Nombre"));
    EXPECT_EQ(m_grid.model()->columnCount(), 3);
    EXPECT_EQ(m_grid.model()->rowCount(), 0);

    m_grid.clearColumns();
    EXPECT_FALSE(m_grid.hasExplicitColumns());
    EXPECT_EQ(m_grid.columnCount(), 0); // a closed dataset gives no default columns
    // Reopening brings back one default column for each of the five fields, without attaching the
    // dataset again.
    m_ds.open();
    EXPECT_EQ(m_grid.columnCount(), 5);
    EXPECT_EQ(m_grid.model()->columnCount(), 5);
}

TEST_F(DBGridTest, FollowsChangesOfTheRows) {
    auto codes = [this] {
        QStringList result;
        for (const QStringList& row : shown())
            result << row.value(0);
        return result;
    };
    // Of the salaries 1234.5, 0.25, null and 1000000, only the first and last are above 1; the
    // null does not pass.
    m_ds.setFilter(QStringLiteral("SUE_BASI > 1"));
    m_ds.setFiltered(true);
    EXPECT_EQ(codes(), (QStringList{"1", "4"}));
    m_ds.setFiltered(false);

    // Record 2 is grid row 1, BEA MARIA. It is edited and posted here, and it is also the record
    // deleted below.
    m_ds.setRecNo(2);
    m_ds.edit();
    m_ds.fieldByName(QStringLiteral("NOM_EMPL")).setAsString(QStringLiteral("BEATRIZ"));
    EXPECT_EQ(shown().value(1).value(1), QStringLiteral("BEA  MARIA")); // not posted yet
    m_ds.post();
    EXPECT_EQ(shown().value(1).value(1), QStringLiteral("BEATRIZ"));

    m_ds.deleteRecord();
    EXPECT_EQ(codes(), (QStringList{"1", "3", "4"}));
    addRow(5, QStringLiteral("DIANA"), encodeDate(2021, 5, 5), 10);
    EXPECT_EQ(codes(), (QStringList{"1", "3", "4", "5"}));
    m_ds.emptyDataSet();
    EXPECT_EQ(m_grid.model()->rowCount(), 0);
    // With no rows left the selection must be empty too, not stay on a row that is gone.
    EXPECT_EQ(selectedRow(), -1);
}

TEST_F(DBGridTest, CursorAndSelectionFollowEachOther) {
    m_grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_grid));
    EXPECT_EQ(selectedRow(), 0);

    // From here to locate the dataset moves and the grid must follow; after that the grid moves
    // and the dataset must follow.
    m_ds.setRecNo(3);
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(m_grid.currentIndex().row(), 2);
    m_ds.first();
    EXPECT_EQ(selectedRow(), 0);
    m_ds.last();
    EXPECT_EQ(selectedRow(), 3);
    EXPECT_TRUE(m_ds.locate(QStringLiteral("COD_EMPL"), Variant(2)));
    EXPECT_EQ(selectedRow(), 1);

    m_grid.selectRow(0);
    EXPECT_EQ(m_ds.recNo(), 1);
    click(2);
    EXPECT_EQ(m_ds.recNo(), 3);
    // The key press starts from the clicked row 2, so it lands on row 3, which is record 4.
    QTest::keyClick(&m_grid, Qt::Key_Down);
    EXPECT_EQ(m_ds.recNo(), 4);
    EXPECT_EQ(selectedRow(), 3);

    // A second grid on the same dataset follows the first one's moves.
    TDBGrid other;
    other.setDataSet(&m_ds);
    EXPECT_EQ(other.selectionModel()->currentIndex().row(), 3);
    // The move travels from the first grid to the shared dataset and from there to the second
    // grid, which has no link to the first.
    m_grid.selectRow(1);
    EXPECT_EQ(other.selectionModel()->currentIndex().row(), 1);
}

// Guards against reading the rows through the cursor leaving it elsewhere or announcing moves.
TEST_F(DBGridTest, ReadingTheRowsLeavesTheCursorAsItWas) {
    // Counts the cursor announcements; other grids and listeners would react to each one, so
    // reading the rows must cause none.
    QSignalSpy moves(&m_ds, &Dataset::currentChanged);
    struct Case {
        const char* name;
        std::function<void(Dataset&)> place;
        int recNo;
        bool bof, eof;
    };
    const Case cases[] = {
        {"first", [](Dataset& d) { d.first(); }, 1, true, false},
        {"middle", [](Dataset& d) { d.setRecNo(2); }, 2, false, false},
        {"past the end",
         [](Dataset& d) {
             // last() stands on record 4 without setting eof; the extra next() sets it while the
             // record number stays 4. Restoring the number alone would therefore lose the flag.
             d.last();
             d.next();
         },
         4, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.place(m_ds);
        // Placing the cursor may announce moves of its own, so these are dropped before the part
        // under test.
        moves.clear();
        m_grid.addColumn(QStringLiteral("COD_EMPL")); // reads every row again
        EXPECT_EQ(m_ds.recNo(), c.recNo);
        EXPECT_EQ(m_ds.bof(), c.bof);
        EXPECT_EQ(m_ds.eof(), c.eof);
        EXPECT_EQ(moves.count(), 0);
        EXPECT_EQ(selectedRow(), c.recNo - 1);
    }
}

TEST_F(DBGridTest, AMoveTheDatasetRefusesGoesToTheErrorDisplay) {
    // Set after the rows were posted, so record 3, whose name is null, is not refused while the
    // fixture fills the dataset.
    m_ds.fieldByName(QStringLiteral("NOM_EMPL")).setRequired(true);
    m_grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_grid));
    m_ds.edit();
    m_ds.fieldByName(QStringLiteral("NOM_EMPL")).clear();

    // Takes the place of the message display before the click, so the error is recorded and can be
    // counted.
    ScopedScriptedMessages messages;
    click(2); // posting the edit fails: the required name is empty
    // Lets queued events run before the checks, so anything the refused click left pending is
    // already done.
    QApplication::processEvents();
    ASSERT_EQ(messages->shown().size(), 1);
    EXPECT_TRUE(messages->shown().first().text.contains(QStringLiteral("NOM_EMPL")))
        << messages->shown().first().text.toStdString();
    // The refused move must leave both sides together: the dataset still editing record 1, and the
    // grid's selection and current cell back on row 0 although row 2 was clicked.
    EXPECT_EQ(m_ds.recNo(), 1);
    EXPECT_EQ(m_ds.state(), DatasetState::Edit);
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(m_grid.currentIndex().row(), 0);
    // The name is still empty, so the edit is cancelled instead of being left for a later post to
    // fail on.
    m_ds.cancel();
}

TEST_F(DBGridTest, NumeroColumnaFindsTheFirstColumnShowingTheField) {
    // Default columns: the field's position in the dataset.
    EXPECT_EQ(GnSqlText::NumeroColumna(m_grid, QStringLiteral("FEC_INGR")), 2);

    // NOM_EMPL is added twice, at positions 1 and 3, so that the search has a duplicate to choose
    // from.
    for (const char* name : {"COD_EMPL", "NOM_EMPL", "FEC_INGR", "NOM_EMPL"})
        m_grid.addColumn(QString::fromLatin1(name));
    struct Case {
        const char* field;
        int expected; // -1: the search fails
    };
    const Case cases[] = {
        {"COD_EMPL", 0},  {"NOM_EMPL", 1},  // shown twice: the first
        {"FEC_INGR", 2},  {"nom_empl", -1}, // letter case counts
        {"SUE_BASI", -1},                   // a field of the dataset that no column shows
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromLatin1(c.field);
        if (c.expected >= 0) {
            EXPECT_EQ(GnSqlText::NumeroColumna(m_grid, field), c.expected);
            continue;
        }
        // Written as try and catch because the kind of the exception is checked too, not just that
        // one is thrown.
        try {
            GnSqlText::NumeroColumna(m_grid, field);
            ADD_FAILURE() << "a column was answered";
        } catch (const Exception& e) {
            EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        }
    }

    // Closed, the default columns are gone and nothing is found.
    m_grid.clearColumns();
    m_ds.close();
    EXPECT_THROW(GnSqlText::NumeroColumna(m_grid, QStringLiteral("COD_EMPL")), Exception);
}

} // namespace
} // namespace varnel
