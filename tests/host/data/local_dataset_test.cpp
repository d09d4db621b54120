/*
 * Exercises LocalDataset in memory: fields are declared, createDataSet opens it, and rows are
 * added by append, field assignments and post. The tests then check locating, filtering,
 * calculated fields, reading a row away from the cursor, and saving to and loading from XML
 * packets. Loading is all or nothing: a refused packet must leave fields and rows as they were.
 * Many checks depend on the cursor, so the tests position it before reading.
 */
#include "host/data/local_dataset.h"

#include "host/runtime/exception.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {

// The shape of the subsidy-day table: a double, a fixed-width text and a date-time.
class SubsidyDays : public ::testing::Test {
protected:
    // The fields must exist before createDataSet, which opens the dataset with them. The object
    // name is set because error messages are expected to quote it.
    void SetUp() override {
        cds.setObjectName(QStringLiteral("CdsSubTran"));
        cds.addField(QStringLiteral("COD_EMPL"), FieldType::Float);
        cds.addField(QStringLiteral("NRO_CONT"), FieldType::FixedChar, 12);
        cds.addField(QStringLiteral("FEC_HABI"), FieldType::DateTime);
        cds.createDataSet();
    }
    // Adds a row through the full editing cycle. Fields accept values only between append and
    // post, and post leaves the cursor on the new row.
    void add(double empl, const QString& cont, TDateTime day) {
        cds.append();
        cds.fieldByName(QStringLiteral("COD_EMPL")).setAsFloat(empl);
        cds.fieldByName(QStringLiteral("NRO_CONT")).setAsString(cont);
        cds.fieldByName(QStringLiteral("FEC_HABI")).setAsDateTime(day);
        cds.post();
    }
    // GoogleTest builds a new fixture object for each test, so each one starts with its own empty
    // dataset.
    LocalDataset cds;
};

} // namespace

TEST_F(SubsidyDays, CreatedOpenAndEmpty) {
    EXPECT_TRUE(cds.active());
    EXPECT_TRUE(cds.isEmpty());
    // With no rows the cursor is at the end already, so a loop that runs until eof() does not
    // enter its body.
    EXPECT_TRUE(cds.eof());
    EXPECT_EQ(cds.recordCount(), 0);
    // An empty dataset reads null: 0, day 0 and the empty text.
    EXPECT_EQ(cds.fieldByName(QStringLiteral("COD_EMPL")).asFloat(), 0.0);
    EXPECT_EQ(cds.fieldByName(QStringLiteral("FEC_HABI")).asDateTime(), 0.0);
    EXPECT_EQ(cds.fieldByName(QStringLiteral("NRO_CONT")).asString(), QString());
}

TEST_F(SubsidyDays, AppendPostCountAndEmpty) {
    add(1001, QStringLiteral("C1"), encodeDate(2024, 3, 4));
    add(1001, QStringLiteral("C1"), encodeDate(2024, 3, 11));
    EXPECT_EQ(cds.recordCount(), 2);
    EXPECT_EQ(cds.state(), DatasetState::Browse);
    // Removes the rows but keeps the dataset open with its fields, so rows can be appended again
    // without another createDataSet.
    cds.emptyDataSet();
    EXPECT_TRUE(cds.active());
    EXPECT_EQ(cds.recordCount(), 0);
}

TEST_F(SubsidyDays, FixedWidthReadsPaddedAndLocatesWithoutTrailingBlanks) {
    add(1001, QStringLiteral("C1"), encodeDate(2024, 3, 4));
    // Two trailing blanks are given here; the searches below must find the row both by the bare
    // text and by the text padded to 12.
    add(1002, QStringLiteral("C2  "), encodeDate(2024, 3, 5));
    cds.first();
    // The field is 12 wide, so the two characters of C1 come back followed by ten blanks, from
    // asString and from value() alike.
    EXPECT_EQ(cds.fieldByName(QStringLiteral("NRO_CONT")).asString(),
              QStringLiteral("C1          "));
    EXPECT_EQ(cds.fieldByName(QStringLiteral("NRO_CONT")).value(),
              Variant(QStringLiteral("C1          ")));

    struct Case {
        const char* name;
        Variant key;
        bool found;
        double empl;
    };
    // Only trailing blanks are ignored in a search. A leading blank or a different letter case is
    // a different key.
    const Case cases[] = {
        {"bare", QStringLiteral("C2"), true, 1002},
        {"padded to the width", QStringLiteral("C2          "), true, 1002},
        {"leading blank differs", QStringLiteral(" C2"), false, 0},
        {"letter case differs", QStringLiteral("c2"), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns to row 1 before each search. The key that can be found is on row 2, so recNo()
        // still being 1 shows that a failed search did not move the cursor.
        cds.first();
        EXPECT_EQ(cds.locate(QStringLiteral("NRO_CONT"), c.key), c.found);
        if (c.found)
            EXPECT_EQ(cds.fieldByName(QStringLiteral("COD_EMPL")).asFloat(), c.empl);
        else
            EXPECT_EQ(cds.recNo(), 1); // a failed search leaves the cursor
    }
}

TEST_F(SubsidyDays, LocateOnTwoKeys) {
    add(1001, QStringLiteral("C1"), encodeDate(2024, 3, 4));
    add(1002, QStringLiteral("C1"), encodeDate(2024, 3, 4));
    add(1002, QStringLiteral("C1"), encodeDate(2024, 3, 5));
    // A key over several fields is an array with one value per field, in the order the names are
    // listed.
    const Variant key(
        std::vector<Variant>{Variant(1002.0), Variant::fromDate(encodeDate(2024, 3, 4))});
    // Row 1 has the same day but another employee, and row 3 the same employee but another day.
    // Both parts match on row 2 alone.
    ASSERT_TRUE(cds.locate(QStringLiteral("COD_EMPL;FEC_HABI"), key));
    EXPECT_EQ(cds.recNo(), 2);
    // An integer key finds the double column: equality is by value.
    const Variant intKey(
        std::vector<Variant>{Variant(int32_t{1002}), Variant::fromDate(encodeDate(2024, 3, 5))});
    // The blank after the semicolon must be ignored when the names are split.
    ASSERT_TRUE(cds.locate(QStringLiteral("COD_EMPL; FEC_HABI"), intKey));
    EXPECT_EQ(cds.recNo(), 3);
    // Employee 1001 and 5 March both occur, but on different rows, so nothing may be found.
    EXPECT_FALSE(cds.locate(
        QStringLiteral("COD_EMPL;FEC_HABI"),
        Variant(std::vector<Variant>{Variant(1001.0), Variant::fromDate(encodeDate(2024, 3, 5))})));
    // Two names need two values; a single value is refused with an exception rather than taken as
    // a key that matches nothing.
    EXPECT_THROW(cds.locate(QStringLiteral("COD_EMPL;FEC_HABI"), Variant(1001.0)), Exception);
}

TEST_F(SubsidyDays, ErrorsNameTheFieldAndTheDataset) {
    try {
        cds.fieldByName(QStringLiteral("FEC_NADA"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The kind lets a caller tell a missing field from other errors without reading the
        // message.
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_TRUE(e.message().contains(QStringLiteral("CdsSubTran"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("FEC_NADA"))) << e.what();
    }
    // Writing outside edit or insert state is refused, not silently dropped.
    EXPECT_THROW(cds.fieldByName(QStringLiteral("COD_EMPL")).setAsFloat(1), Exception);
    // Enters insert state first, so that the exception below comes from the text that is no date
    // and not from writing in the wrong state.
    cds.append();
    EXPECT_THROW(
        cds.fieldByName(QStringLiteral("FEC_HABI")).setAsString(QStringLiteral("no es fecha")),
        Exception);
    // Discards the appended row, so the refused value leaves nothing behind.
    cds.cancel();
    EXPECT_EQ(cds.recordCount(), 0);
}

TEST(LocalDataset, RequiredFieldAndReadOnlyAutoIncrement) {
    LocalDataset ds;
    ds.setObjectName(QStringLiteral("CdsLog"));
    ds.addField(QStringLiteral("RMT_ERRO"), FieldType::AutoInc);
    ds.addField(QStringLiteral("ACT_USUA"), FieldType::String, 8).setRequired(true);
    ds.createDataSet();
    ds.append();
    // The dataset is in insert state here, so the refusal comes from the field itself: an
    // auto-increment value cannot be assigned.
    EXPECT_THROW(ds.fieldByName(QStringLiteral("RMT_ERRO")).setAsInteger(1), Exception);
    // ACT_USUA is required and still null, so the row may not be stored.
    EXPECT_THROW(ds.post(), Exception);
    EXPECT_EQ(ds.state(), DatasetState::Insert); // a failed post keeps the row being edited
    ds.fieldByName(QStringLiteral("ACT_USUA")).setAsString(QStringLiteral("ADMIN"));
    // The same row posts once the missing value is set; no second append is needed, and the count
    // is 1.
    ds.post();
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST(LocalDataset, CalculatedFieldsFilledPerRowAndFilter) {
    LocalDataset ds;
    ds.addField(QStringLiteral("cod_pais"), FieldType::SmallInt);
    // A calculated field takes its value from the handler below and not from whoever fills in the
    // row.
    ds.addCalculatedField(QStringLiteral("DOBLE"), FieldType::Integer);
    int calls = 0;
    // Runs when a row is posted and may write DOBLE, which is refused to code outside the handler
    // even while the row is being edited. The counter records how often it runs.
    ds.setOnCalcFields([&](Dataset& d) {
        ++calls;
        d.fieldByName(QStringLiteral("DOBLE"))
            .setAsInteger(d.fieldByName(QStringLiteral("cod_pais")).asInteger() * 2);
    });
    ds.createDataSet();
    for (int code : {0, 57, 58}) {
        ds.append();
        ds.fieldByName(QStringLiteral("cod_pais")).setAsInteger(code);
        EXPECT_THROW(ds.fieldByName(QStringLiteral("DOBLE")).setAsInteger(1), Exception);
        ds.post();
        // For code 57 this reads 114, available right after post without moving the cursor.
        EXPECT_EQ(ds.fieldByName(QStringLiteral("DOBLE")).asInteger(), code * 2);
    }
    // Three posts, three calls: reading the field does not calculate it again.
    EXPECT_EQ(calls, 3);

    // Setting the text alone hides nothing; it takes effect with setFiltered. Of the codes 0, 57
    // and 58 the last two remain.
    ds.setFilter(QStringLiteral("cod_pais > 0"));
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_FALSE(ds.locate(QStringLiteral("cod_pais"), Variant(int16_t{0}))); // the filter hides it
    EXPECT_TRUE(ds.locate(QStringLiteral("cod_pais"), Variant(int16_t{58})));
    // Filtering only hides rows, so switching it off brings all three back.
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 3);
    // The text is parsed when it is set: an incomplete expression throws even though filtering is
    // off.
    EXPECT_THROW(ds.setFilter(QStringLiteral("cod_pais >")), Exception);
}

TEST(LocalDataset, FilterExpressions) {
    LocalDataset ds;
    ds.addField(QStringLiteral("N"), FieldType::Integer);
    ds.addField(QStringLiteral("T"), FieldType::FixedChar, 4);
    ds.createDataSet();
    const std::pair<int, const char*> rows[] = {{1, "A"}, {2, "B"}, {3, nullptr}};
    for (const auto& [n, t] : rows) {
        ds.append();
        ds.fieldByName(QStringLiteral("N")).setAsInteger(n);
        // The third row skips the assignment, which leaves its T null for the null cases below.
        if (t)
            ds.fieldByName(QStringLiteral("T")).setAsString(QString::fromLatin1(t));
        ds.post();
    }
    struct Case {
        const char* filter;
        int count;
    };
    // The rows are (1, A), (2, B) and (3, null). T = NULL finds the null row just as IS NULL does,
    // but T <> 'A' counts only row 2, since a null is neither equal nor unequal to a text. T is 4
    // wide, and 'A' still matches without its padding.
    const Case cases[] = {
        {"N >= 2", 2},
        {"N <> 2", 2},
        {"T = 'A'", 1},
        {"N = 1 OR T = 'B'", 2},
        {"NOT (N = 1)", 2},
        {"T IS NULL", 1},
        {"T = NULL", 1},
        {"T <> 'A'", 1}, // a null compares as nothing
        {"N > 1 AND T IS NOT NULL", 1},
    };
    // Switched on once; each later setFilter then applies at once, without toggling it again.
    ds.setFiltered(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        ds.setFilter(QString::fromLatin1(c.filter));
        EXPECT_EQ(ds.recordCount(), c.count);
    }
}

TEST(LocalDataset, XmlPacketLoadsRowsInOrder) {
    LocalDataset aux;
    aux.setObjectName(QStringLiteral("CdsRptErrorAux"));
    aux.addField(QStringLiteral("TEX_EROR"), FieldType::Memo);
    // The second row writes the field name in small letters, which must still match, and has a
    // carriage return as a character reference before the line break. The empty row element stands
    // for a row whose fields are all null.
    const QString packet =
        QStringLiteral("<datapacket><rows>"
                       "<row><value field=\"TEX_EROR\">&lt;b&gt;123:&lt;/b&gt;  uno</value></row>"
                       "<row><value field=\"tex_eror\">dos&#13;\nlíneas</value></row>"
                       "<row/>"
                       "</rows></datapacket>");
    // Opens the dataset as well: createDataSet is not called on this one, only the field is
    // declared.
    aux.loadFromXml(packet);
    ASSERT_EQ(aux.recordCount(), 3);
    // The rows are read in packet order from here, so the cursor is placed explicitly.
    aux.first();
    EXPECT_EQ(aux.fieldByName(QStringLiteral("TEX_EROR")).asString(),
              QStringLiteral("<b>123:</b>  uno"));
    aux.next();
    EXPECT_EQ(aux.fieldByName(QStringLiteral("TEX_EROR")).asString(),
              QStringLiteral("dos\r\nlíneas"));
    aux.next();
    EXPECT_TRUE(aux.fieldByName(QStringLiteral("TEX_EROR")).isNull());
}

// Packets of a wrong shape; each is refused by a dataset that declares TEX_EROR (Memo) and by
// one without fields, and neither changes.
struct BadPacket {
    const char* name;
    const char* xml;
};
// Packets without a <fields> element rely on the dataset's own TEX_EROR, so there the defect named
// by the case is the reason for refusal. Names are compared without regard to letter case, which
// makes TEX_EROR and tex_eror duplicates both as fields and as values of one row. The date case
// uses 30 February, in a year whose February has 29 days.
const BadPacket kBadPackets[] = {
    // Guards the read past the row's end: rows read before <fields> were shorter than the columns.
    {"fields after rows",
     "<datapacket><rows><row/></rows><fields><field name=\"TEX_EROR\" type=\"Memo\"/></fields>"
     "</datapacket>"},
    {"fields twice", "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\"/></fields>"
                     "<fields><field name=\"B\" type=\"String\"/></fields><rows/></datapacket>"},
    {"rows twice",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\"/></fields><rows/><rows/>"
     "</datapacket>"},
    {"not well-formed", "<datapacket><rows><row><value field=\"TEX_EROR\">x</row></rows>"},
    {"truncated", "<datapacket><rows><row>"},
    {"wrong root", "<paquete/>"},
    {"empty text", ""},
    {"only a comment", "<!-- nada -->"},
    {"content after the root", "<datapacket/><datapacket/>"},
    {"unknown element", "<datapacket><filas/></datapacket>"},
    {"unknown element in a row",
     "<datapacket><rows><row><valor field=\"TEX_EROR\">x</valor></row></rows></datapacket>"},
    {"element inside a value",
     "<datapacket><rows><row><value field=\"TEX_EROR\"><b>x</b></value></row></rows>"
     "</datapacket>"},
    {"element inside a field",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\"><x/></field></fields>"
     "</datapacket>"},
    {"text outside a value", "<datapacket><rows>suelto<row/></rows></datapacket>"},
    {"unknown attribute",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\" sise=\"3\"/></fields>"
     "</datapacket>"},
    {"value for an undeclared field",
     "<datapacket><rows><row><value field=\"OTRO\">x</value></row></rows></datapacket>"},
    {"value for a field not in <fields>",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\"/></fields>"
     "<rows><row><value field=\"OTRO\">x</value></row></rows></datapacket>"},
    {"value without a field",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\"/></fields>"
     "<rows><row><value>x</value></row></rows></datapacket>"},
    {"value given twice in a row",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\"/></fields>"
     "<rows><row><value field=\"TEX_EROR\">a</value><value field=\"tex_eror\">b</value></row>"
     "</rows></datapacket>"},
    {"duplicate field names", "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\"/>"
                              "<field name=\"tex_eror\" type=\"String\"/></fields></datapacket>"},
    {"field without a name", "<datapacket><fields><field type=\"Memo\"/></fields></datapacket>"},
    {"blank field name",
     "<datapacket><fields><field name=\" \" type=\"Memo\"/></fields></datapacket>"},
    {"unknown type text",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Texto\"/></fields></datapacket>"},
    {"type Unknown",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Unknown\"/></fields></datapacket>"},
    {"field without a type",
     "<datapacket><fields><field name=\"TEX_EROR\"/></fields></datapacket>"},
    {"size not a number",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\" size=\"doce\"/></fields>"
     "</datapacket>"},
    {"negative size",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\" size=\"-1\"/></fields>"
     "</datapacket>"},
    {"integer that does not read",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Integer\"/></fields>"
     "<rows><row><value field=\"TEX_EROR\">12a</value></row></rows></datapacket>"},
    {"date that does not exist",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"DateTime\"/></fields>"
     "<rows><row><value field=\"TEX_EROR\">2024-02-30 00:00:00</value></row></rows></datapacket>"},
    {"boolean that does not read",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Boolean\"/></fields>"
     "<rows><row><value field=\"TEX_EROR\">sí</value></row></rows></datapacket>"},
    {"binary that is not base64",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Blob\"/></fields>"
     "<rows><row><value field=\"TEX_EROR\">@@no base64@@</value></row></rows></datapacket>"},
    {"null neither true nor false",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\"/></fields>"
     "<rows><row><value field=\"TEX_EROR\" null=\"si\"/></row></rows></datapacket>"},
    {"null with a value",
     "<datapacket><fields><field name=\"TEX_EROR\" type=\"Memo\"/></fields>"
     "<rows><row><value field=\"TEX_EROR\" null=\"true\">x</value></row></rows></datapacket>"},
};

TEST(LocalDataset, BadPacketLeavesTheRowsAsTheyWere) {
    LocalDataset aux;
    aux.setObjectName(QStringLiteral("CdsRptErrorAux"));
    aux.addField(QStringLiteral("TEX_EROR"), FieldType::Memo);
    // The row that has to survive. It is loaded through the same method, which also shows that a
    // correct packet is accepted by this dataset.
    aux.loadFromXml(QStringLiteral(
        "<datapacket><rows><row><value field=\"TEX_EROR\">kept</value></row></rows></datapacket>"));
    // The same dataset goes through all the cases, so a partial change made by one of them would
    // show in its own checks.
    for (const BadPacket& c : kBadPackets) {
        SCOPED_TRACE(c.name);
        try {
            aux.loadFromXml(QString::fromUtf8(c.xml));
            // Records the failure and goes on, so that one accepted packet does not hide the
            // results of those after it.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            // Whatever is wrong, from broken XML to a value of the wrong type, the caller gets the
            // same kind, with the dataset named in the message.
            EXPECT_EQ(e.kind(), ErrorKind::Io);
            EXPECT_TRUE(e.message().contains(QStringLiteral("CdsRptErrorAux"))) << e.what();
        }
        // Stops the test if the row is gone, since the field read below would then say nothing
        // about its text.
        ASSERT_EQ(aux.recordCount(), 1);
        EXPECT_EQ(aux.fieldByName(QStringLiteral("TEX_EROR")).asString(), QStringLiteral("kept"));
    }
}

TEST(LocalDataset, BadPacketLeavesADatasetWithoutFieldsEmpty) {
    std::vector<BadPacket> cases(std::begin(kBadPackets), std::end(kBadPackets));
    // Correct for a dataset that declares its fields, so it cannot stand in the shared table. Here
    // neither the packet nor the dataset says what the columns are.
    cases.push_back({"no fields for a dataset without any", "<datapacket><rows/></datapacket>"});
    for (const BadPacket& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dataset per case, so that fields taken over from one refused packet could not
        // affect the next.
        LocalDataset ds;
        EXPECT_THROW(ds.loadFromXml(QString::fromUtf8(c.xml)), Exception);
        EXPECT_FALSE(ds.active());
        // Fields read before the defect was found must not stay either. In the case of <fields>
        // given twice, for example, the first of them is correct.
        EXPECT_EQ(ds.fieldCount(), 0);
    }
}

TEST(LocalDataset, PacketMayCarryCommentsBlanksAndExplicitNonNull) {
    LocalDataset ds;
    // Blank text between elements is allowed, while other text there is refused as in the table
    // above. null="false" means the same as leaving the attribute out, so the value x is read. The
    // dataset declares nothing, and its field and size come from the packet.
    ds.loadFromXml(QStringLiteral("<?xml version=\"1.0\"?>\n<!-- exportado -->\n<datapacket>\n"
                                  "  <fields>\n    <field name=\"A\" type=\"String\" size=\"4\"/>\n"
                                  "  </fields>\n  <rows>\n    <!-- una fila -->\n"
                                  "    <row><value field=\"A\" null=\"false\">x</value></row>\n"
                                  "  </rows>\n</datapacket>\n"));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("A")).size(), 4);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("A")).asString(), QStringLiteral("x"));
}

TEST(LocalDataset, XmlPacketRoundTripOfEveryKind) {
    LocalDataset out;
    out.addField(QStringLiteral("S"), FieldType::String, 20);
    out.addField(QStringLiteral("I"), FieldType::SmallInt);
    out.addField(QStringLiteral("F"), FieldType::Float);
    out.addField(QStringLiteral("D"), FieldType::DateTime);
    out.addField(QStringLiteral("B"), FieldType::Boolean);
    out.addField(QStringLiteral("P"), FieldType::Graphic);
    out.createDataSet();
    // Includes 250 milliseconds, so that a packet storing whole seconds would be noticed.
    const TDateTime moment = encodeDate(2023, 12, 31) + encodeTime(23, 59, 58, 250);
    out.append();
    out.fieldByName(QStringLiteral("S")).setAsString(QStringLiteral("a<b & \"c\""));
    // The smallest value a 16-bit integer can hold.
    out.fieldByName(QStringLiteral("I")).setAsInteger(-32768);
    // This sum is not exactly 0.3 but about 0.30000000000000004, so the packet has to carry 17
    // significant digits for the exact comparison below to hold.
    out.fieldByName(QStringLiteral("F")).setAsFloat(0.1 + 0.2);
    out.fieldByName(QStringLiteral("D")).setAsDateTime(moment);
    out.fieldByName(QStringLiteral("B")).setAsBoolean(true);
    // The length is given because the first byte is zero, which would otherwise end the C string
    // before any data.
    out.fieldByName(QStringLiteral("P")).setAsBytes(QByteArray("\x00\x01\xff", 3));
    out.post();
    // A row posted without assigning anything; no field is required, so post accepts it.
    out.append();
    out.post(); // all null

    LocalDataset in; // takes its fields from the packet
    in.loadFromXml(out.saveToXml());
    ASSERT_EQ(in.recordCount(), 2);
    EXPECT_EQ(in.fieldByName(QStringLiteral("I")).dataType(), FieldType::SmallInt);
    EXPECT_EQ(in.fieldByName(QStringLiteral("S")).asString(), QStringLiteral("a<b & \"c\""));
    EXPECT_EQ(in.fieldByName(QStringLiteral("I")).asInteger(), -32768);
    EXPECT_EQ(in.fieldByName(QStringLiteral("F")).asFloat(), 0.1 + 0.2);
    // The tolerance is in days: 1e-9 is about 0.09 ms, far below the 250 ms that must survive.
    EXPECT_NEAR(in.fieldByName(QStringLiteral("D")).asDateTime(), moment, 1e-9);
    EXPECT_TRUE(in.fieldByName(QStringLiteral("B")).asBoolean());
    EXPECT_EQ(in.fieldByName(QStringLiteral("P")).asBytes(), QByteArray("\x00\x01\xff", 3));
    // Loading leaves the cursor on the first row, so one step reaches the row that is all null.
    in.next();
    for (int i = 0; i < in.fieldCount(); ++i)
        EXPECT_TRUE(in.field(i).isNull()) << in.field(i).fieldName().toStdString();
}

namespace {

// A long-text column whose value goes through a packet and back.
struct TextTrip {
    // The text is saved from out and loaded into in, so nothing read back can be left over from
    // the dataset that wrote it.
    LocalDataset out, in;
    // Both declare the same Memo field, but only out is opened here; in is opened by loadFromXml.
    TextTrip() {
        out.addField(QStringLiteral("TEX_EROR"), FieldType::Memo);
        in.addField(QStringLiteral("TEX_EROR"), FieldType::Memo);
        out.createDataSet();
    }
    // Empties the dataset first, so the packet holds just this text however often the object is
    // used, also after an earlier save threw with its row already posted.
    QString save(const QString& text) {
        out.emptyDataSet();
        out.append();
        out.fieldByName(QStringLiteral("TEX_EROR")).setAsString(text);
        out.post();
        return out.saveToXml();
    }
};

} // namespace

// Regression (fuzzing): a carriage return came back from a saved packet as a line feed.
TEST(LocalDataset, XmlPacketKeepsCarriageReturns) {
    // An XML parser turns a carriage return, alone or before a line feed, into a line feed, unless
    // it is written as a character reference. The texts put one alone, between letters, before a
    // line feed and at the end.
    const QString texts[] = {QStringLiteral("línea 1\r\nlínea 2"), QStringLiteral("a\rb"),
                             QStringLiteral("\r"), QStringLiteral("a\n\r\n\tb\r")};
    TextTrip trip;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        trip.in.loadFromXml(trip.save(text));
        ASSERT_EQ(trip.in.recordCount(), 1);
        EXPECT_EQ(trip.in.fieldByName(QStringLiteral("TEX_EROR")).asString(), text);
    }
}

// Regression (fuzzing): characters XML cannot hold were dropped from a saved packet silently.
TEST(LocalDataset, XmlPacketRefusesToSaveWhatXmlCannotHold) {
    // The first literal is split in two because b is a hexadecimal digit and would otherwise
    // become part of the escape. Below U+0020, XML 1.0 allows only tab, line feed and carriage
    // return, and it excludes U+FFFE as well.
    const QString texts[] = {QStringLiteral("a\x01"
                                            "b"),
                             QString(QChar(0)), QStringLiteral("fin") + QChar(0xFFFE),
                             QStringLiteral("\x1b[0m")};
    TextTrip trip;
    for (const QString& text : texts) {
        // Traced as hexadecimal bytes, because the texts contain characters that do not print.
        SCOPED_TRACE(QString::fromLatin1(text.toUtf8().toHex()).toStdString());
        try {
            // The packet is not used: the exception has to come while saving, before there is one
            // to load.
            trip.save(text);
            ADD_FAILURE() << "the packet was written without the character";
        } catch (const Exception& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Io);
            // Naming the field lets the user find the value that holds the character.
            EXPECT_TRUE(e.message().contains(QStringLiteral("TEX_EROR"))) << e.what();
        }
    }
    // Characters beyond the basic plane are held.
    const QString emoji = QString::fromUtf8("nota \xF0\x9F\x93\x9D");
    // Such a character is a surrogate pair in a QString, so a check that looked at single 16-bit
    // units would refuse it wrongly.
    trip.in.loadFromXml(trip.save(emoji));
    EXPECT_EQ(trip.in.fieldByName(QStringLiteral("TEX_EROR")).asString(), emoji);
}

// A view reads the row it shows without moving the cursor, as stored while another is edited.
TEST_F(SubsidyDays, ReadRowReadsOneShownRowAsStored) {
    add(1001, QStringLiteral("C1"), encodeDate(2024, 3, 4));
    add(1002, QStringLiteral("C2"), encodeDate(2024, 3, 5));
    add(1003, QStringLiteral("C3"), encodeDate(2024, 3, 6));
    cds.first();
    // One reference serves the whole test: it reads the row at the cursor, except inside readRow,
    // where it reads the requested one.
    const Field& employee = cds.fieldByName(QStringLiteral("COD_EMPL"));
    // The value has to be taken inside the callback, because the field shows the cursor's row
    // again once readRow returns. The starting -1 matches none of the stored numbers, so a
    // callback that never ran would be noticed.
    const auto read = [&](int row) {
        double value = -1;
        cds.readRow(row, [&] { value = employee.asFloat(); });
        return value;
    };
    // readRow counts from 0 and recNo() from 1, so index 2 is the third row, employee 1003, while
    // the cursor stays on row 1.
    EXPECT_EQ(read(2), 1003);
    EXPECT_EQ(cds.recNo(), 1);
    EXPECT_EQ(employee.asFloat(), 1001);

    // Moves to the second row, index 1, so that the row being edited is the same one readRow is
    // asked for.
    cds.next();
    cds.edit();
    cds.fieldByName(QStringLiteral("COD_EMPL")).setAsFloat(2002);
    EXPECT_EQ(read(1), 1002); // the edit is not posted
    // Outside the callback the field shows the unposted value again, so the read in between did
    // not disturb the edit.
    EXPECT_EQ(employee.asFloat(), 2002);
    cds.post();
    // After post the stored row has the new number, and readRow now gives the same value as the
    // cursor.
    EXPECT_EQ(read(1), 2002);

    // With three rows the valid indexes are 0 to 2. One past the end and a negative index are both
    // refused.
    EXPECT_THROW(read(3), Exception);
    EXPECT_THROW(read(-1), Exception);
}
