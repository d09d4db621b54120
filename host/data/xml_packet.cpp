/*
 * Converts a DataPacket to XML text and back. Writing lists the columns first, then the rows,
 * leaving out empty and null values. Reading walks the text once with a stream reader: each step
 * consumes its element up to the closing tag, and the next step relies on finding the reader
 * there. The packet grows in place, a row starting as nulls and being filled value by value, while
 * flags remember which sections have been met. A problem in the text is thrown with the reader's
 * current line, so the caller gets a whole packet or none.
 */
#include "xml_packet.h"

#include "host/runtime/exception.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace varnel {

namespace {

[[noreturn]] void fail(const QXmlStreamReader& reader, const QString& why) {
    throw Exception(QStringLiteral("Paquete de datos no válido (línea %1): %2")
                        .arg(reader.lineNumber())
                        .arg(why),
                    ErrorKind::Io);
}

// Tries the enumerators from Unknown to Blob in turn, so a type placed outside that range would
// not be found. Case is ignored. The name of Unknown itself also matches with ok true, which is
// why readFields tests for it separately.
FieldType typeFromName(const QString& name, bool* ok) {
    for (int t = static_cast<int>(FieldType::Unknown); t <= static_cast<int>(FieldType::Blob);
         ++t) {
        if (fieldTypeName(static_cast<FieldType>(t)).compare(name, Qt::CaseInsensitive) == 0) {
            *ok = true;
            return static_cast<FieldType>(t);
        }
    }
    *ok = false;
    return FieldType::Unknown;
}

// Uses the same SQLite text form that parseDate reads, so the two must change together.
QString dateText(TDateTime value) {
    return toSqliteText(value);
} // milliseconds kept when present

std::optional<TDateTime> parseDate(const QString& text) {
    return tryFromSqliteText(text);
}

// Converts by the column's declared type. Text for typed columns is trimmed first, so " 42 " reads
// as 42 in an integer column, while other text is kept with its spaces. Empty text does not read
// as a number and is refused.
Variant readValueText(const QXmlStreamReader& reader, const QString& text,
                      const ColumnInfo& column) {
    bool ok = true;
    Variant v;
    const FieldType t = column.type;
    if (isIntegerType(t)) {
        v = Variant(static_cast<int64_t>(text.trimmed().toLongLong(&ok)));
    } else if (isFloatType(t)) {
        v = Variant(text.trimmed().toDouble(&ok));
    } else if (t == FieldType::Boolean) {
        // Accepts true, false, 1 and 0 in any case; other words leave ok false and end in the
        // error below.
        const QString b = text.trimmed().toLower();
        ok = b == QLatin1String("true") || b == QLatin1String("false") || b == QLatin1String("1") ||
             b == QLatin1String("0");
        v = Variant(b == QLatin1String("true") || b == QLatin1String("1"));
    } else if (isDateTimeType(t)) {
        const auto d = parseDate(text.trimmed());
        ok = d.has_value();
        if (ok)
            v = Variant::fromDate(*d);
    } else if (isBinaryType(t)) {
        // A character outside Latin-1 becomes '?', which the strict decoding refuses.
        const auto decoded = QByteArray::fromBase64Encoding(
            text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        ok = bool(decoded);
        // Each decoded byte becomes the character with the same code, 0 to 255, which is how
        // writeValue expects binary data to be held.
        if (ok)
            v = Variant(QString::fromLatin1(*decoded));
    } else {
        v = Variant(text);
    }
    if (!ok)
        fail(reader, QStringLiteral("'%1' no es un valor %2 para el campo '%3'")
                         .arg(text, fieldTypeName(t), column.name));
    return v;
}

// The inverse of readValueText: the column's type is tested first, and only for the remaining
// types does the value's own type choose the form.
QString writeValue(const Variant& v, FieldType t) {
    if (isIntegerType(t))
        return QString::number(v.toInt64());
    // Seventeen significant digits are enough for a double to read back as the same number; 0.1 is
    // written as 0.10000000000000001.
    if (isFloatType(t))
        return QString::number(v.toDouble(), 'g', 17);
    if (t == FieldType::Boolean)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isDateTimeType(t))
        return dateText(v.toDateTime());
    if (isBinaryType(t))
        return QString::fromLatin1(v.toString().toLatin1().toBase64());
    // The column is neither a date nor a number here, but the value may still be one; it gets the
    // same fixed form instead of the variant's general text.
    if (v.type() == VarType::Date)
        return dateText(v.toDateTime());
    if (v.isNumeric() && !v.isInteger())
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// XML 1.0 cannot hold these; the writer would drop them without a word.
bool isXmlChar(char32_t c) {
    // Besides most control characters, the gaps leave out the surrogate range D800 to DFFF and the
    // two codes FFFE and FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A reader turns a carriage return written as is into a line feed, so it goes as a character
// reference; a character XML cannot hold is refused rather than lost.
void writeValueText(QXmlStreamWriter& w, const QString& text, const QString& field) {
    // The check runs on whole code points, so a surrogate pair counts as one character and passes.
    // Code 1 is reported as U+0001. It comes before any of the text is written.
    for (const char32_t c : text.toUcs4())
        if (!isXmlChar(c))
            throw Exception(QStringLiteral("El campo '%1' tiene el carácter U+%2, que un paquete "
                                           "de datos no puede guardar")
                                .arg(field)
                                .arg(uint(c), 4, 16, QLatin1Char('0')),
                            ErrorKind::Io);
    // Splitting at the carriage returns leaves one reference to write between neighbouring pieces:
    // a, CR, b gives the pieces a and b with &#13; between them. Text without one is a single
    // piece.
    const QStringList pieces = text.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        w.writeCharacters(pieces.at(i));
    }
}

// Reads the packet strictly: every row must end up with one value per column, so a shape
// the writer never produces (a <fields> after <rows>, a stray element, attribute or text) is
// refused rather than guessed at.
class PacketReader {
public:
    // Keeps a reference to the known columns, not a copy, so they must outlive the reader.
    PacketReader(const QString& xml, const QVector<ColumnInfo>& known)
        : m_reader(xml)
        , m_known(known) {}

    // Good for one call, since the reader is used up and the packet is moved out at the end.
    DataPacket read() {
        if (!nextTopLevelElement())
            fail(QStringLiteral("el texto no contiene un <datapacket>"));
        if (m_reader.name() != QLatin1String("datapacket"))
            fail(
                QStringLiteral("se esperaba <datapacket> y se encontró <%1>").arg(m_reader.name()));
        allowAttributes({});
        while (nextChild()) {
            if (m_reader.name() == QLatin1String("fields"))
                readFields();
            else if (m_reader.name() == QLatin1String("rows"))
                readRows();
            else
                fail(QStringLiteral("elemento <%1> inesperado en <datapacket>")
                         .arg(m_reader.name()));
        }
        // Reading on to the end of the document also brings out errors in whatever follows the
        // root element.
        if (nextTopLevelElement())
            fail(QStringLiteral("sobra el elemento <%1> después de <datapacket>")
                     .arg(m_reader.name()));
        return std::move(m_packet);
    }

private:
    [[noreturn]] void fail(const QString& why) const { varnel::fail(m_reader, why); }

    // Moves to the next element at the top level; false at the end of the text.
    bool nextTopLevelElement() {
        for (;;) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                m_sawRoot = true;
                return true;
            case QXmlStreamReader::EndDocument:
                return false;
            case QXmlStreamReader::Invalid:
                // Text that ends before any element was seen counts as having none, so read() can
                // say that the packet is missing. The same error after the root has opened means
                // the text was cut short and is reported as such.
                if (m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_sawRoot)
                    return false;
                fail(m_reader.errorString());
            default:
                break;
            }
        }
    }

    // Moves to the current element's next child element; false at the element's end.
    // Blank text, comments and processing instructions between elements are let through.
    bool nextChild() {
        // The reader must stand on the parent's start tag or on the end tag of its previous child.
        // If a child were left half read, its own end tag would be taken for the parent's.
        for (;;) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!m_reader.isWhitespace())
                    fail(QStringLiteral("texto '%1' fuera de un <value>")
                             .arg(m_reader.text().left(40)));
                break;
            case QXmlStreamReader::Invalid:
                fail(m_reader.errorString());
            default:
                break;
            }
        }
    }

    // As nextChild(), refusing a child other than `name` (any child when null) in `parent`.
    bool nextChild(const char* name, const char* parent) {
        if (!nextChild())
            return false;
        if (!name || m_reader.name() != QLatin1String(name))
            fail(QStringLiteral("elemento <%1> inesperado en <%2>")
                     .arg(m_reader.name(), QLatin1String(parent)));
        return true;
    }

    // Compares qualified names, so a prefixed attribute is refused even when its local name is
    // allowed. An empty list allows no attribute.
    void allowAttributes(std::initializer_list<const char*> allowed) {
        for (const QXmlStreamAttribute& a : m_reader.attributes()) {
            bool known = false;
            for (const char* name : allowed)
                known = known || a.qualifiedName() == QLatin1String(name);
            if (!known)
                fail(QStringLiteral("atributo '%1' inesperado en <%2>")
                         .arg(a.qualifiedName(), m_reader.name()));
        }
    }

    void readFields() {
        if (m_haveFields)
            fail(QStringLiteral("la sección <fields> está repetida"));
        // Rows read earlier would already have taken their columns from the known fields, and
        // their values would no longer match a list declared afterwards.
        if (m_haveRows)
            fail(QStringLiteral("la sección <fields> debe ir antes de <rows>"));
        // Set even when the section turns out empty; from then on columnOf no longer falls back on
        // the known fields.
        m_haveFields = true;
        allowAttributes({});
        while (nextChild("field", "fields")) {
            allowAttributes({"name", "type", "size"});
            const auto attrs = m_reader.attributes();
            ColumnInfo c;
            c.name = attrs.value(QLatin1String("name")).toString();
            if (c.name.trimmed().isEmpty())
                fail(QStringLiteral("un <field> sin nombre"));
            if (m_packet.columnIndex(c.name) >= 0)
                fail(QStringLiteral("el campo '%1' está repetido").arg(c.name));
            const QString typeName = attrs.value(QLatin1String("type")).toString();
            if (typeName.isEmpty())
                fail(QStringLiteral("el campo '%1' no tiene tipo").arg(c.name));
            bool ok = false;
            c.type = typeFromName(typeName, &ok);
            // Unknown has a name that typeFromName finds, but no values can be read by it; the
            // writer declares such columns as String.
            if (!ok || c.type == FieldType::Unknown)
                fail(QStringLiteral("tipo '%1' desconocido del campo '%2'").arg(typeName, c.name));
            // The size is optional. When present it must be a whole number from 0 up: "20" and "0"
            // pass, while "-1" and an empty text are refused.
            if (attrs.hasAttribute(QLatin1String("size"))) {
                const QString size = attrs.value(QLatin1String("size")).toString();
                c.size = size.toInt(&ok);
                if (!ok || c.size < 0)
                    fail(QStringLiteral("tamaño '%1' no válido del campo '%2'").arg(size, c.name));
            }
            m_packet.columns.append(c);
            nextChild(nullptr, "field"); // up to </field>: <field> has no children
        }
    }

    void readRows() {
        if (m_haveRows)
            fail(QStringLiteral("la sección <rows> está repetida"));
        m_haveRows = true;
        allowAttributes({});
        while (nextChild("row", "rows")) {
            allowAttributes({});
            // Starting from nulls lets a row omit values, as the writer does for empty ones. An
            // empty string written out therefore comes back as null.
            m_packet.rows.append(QVector<Variant>(m_packet.columns.size(), Variant::null()));
            // Marks the columns already filled in this row, because a null in the row cannot tell
            // a value given as null from one not given.
            QVector<bool> given(m_packet.columns.size(), false);
            while (nextChild("value", "row"))
                readValue(given);
        }
    }

    // Fills one cell of the last row. The attributes belong to the start tag, so they are taken
    // before readText moves the reader on.
    void readValue(QVector<bool>& given) {
        allowAttributes({"field", "null"});
        const auto attrs = m_reader.attributes();
        const QString name = attrs.value(QLatin1String("field")).toString();
        if (name.isEmpty())
            fail(QStringLiteral("un <value> sin campo"));
        const int col = columnOf(name);
        // columnOf may just have added a column, which would put col past the end of the marks.
        // With one column known and a second one named here, col is 1 and the marks grow from one
        // to two.
        given.resize(m_packet.columns.size(), false);
        if (given[col])
            fail(QStringLiteral("el campo '%1' se repite en la fila").arg(name));
        given[col] = true;
        const QString nullText = attrs.value(QLatin1String("null")).toString();
        const bool isNull = nullText == QLatin1String("true");
        // Only the exact words true and false are taken, and a missing or empty attribute means
        // false; "TRUE" or "1" is refused.
        if (!isNull && !nullText.isEmpty() && nullText != QLatin1String("false"))
            fail(QStringLiteral("null=\"%1\" no válido para el campo '%2'").arg(nullText, name));
        const QString text = readText();
        // The text is not trimmed, so even a single space inside a null value is refused.
        if (isNull && !text.isEmpty())
            fail(QStringLiteral("el campo '%1' es nulo y trae un valor").arg(name));
        m_packet.rows.last()[col] =
            isNull ? Variant::null() : readValueText(m_reader, text, m_packet.columns[col]);
    }

    // The current element's text, up to its end; an element inside it is refused.
    QString readText() {
        QString text;
        for (;;) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                // The text can arrive in several pieces, for example around a comment, which is
                // skipped: ab, a comment and cd give abcd.
                text += m_reader.text();
                break;
            case QXmlStreamReader::EndElement:
                return text;
            case QXmlStreamReader::StartElement:
                fail(QStringLiteral("elemento <%1> inesperado en <value>").arg(m_reader.name()));
            case QXmlStreamReader::Invalid:
                fail(m_reader.errorString());
            default:
                break;
            }
        }
    }

    // Without a <fields> section the columns are the declared fields the rows name, in the
    // order they first appear.
    int columnOf(const QString& name) {
        const int i = m_packet.columnIndex(name);
        if (i >= 0)
            return i;
        if (!m_haveFields) {
            for (const ColumnInfo& c : m_known) {
                if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                    // The known column is taken over with its type and size, so the value about to
                    // be read is converted by it.
                    m_packet.columns.append(c);
                    // The rows read so far, including the current one, get a null for the new
                    // column and stay as long as the column list. With three rows of one column,
                    // the new column is index 1 and the three rows become two wide.
                    for (auto& row : m_packet.rows)
                        row.append(Variant::null());
                    return static_cast<int>(m_packet.columns.size()) - 1;
                }
            }
        }
        fail(QStringLiteral("el campo '%1' no está declarado").arg(name));
    }

    QXmlStreamReader m_reader;
    const QVector<ColumnInfo>& m_known;
    DataPacket m_packet;
    // Tells a text without elements from one that breaks off inside the root.
    bool m_sawRoot = false;
    bool m_haveFields = false;
    bool m_haveRows = false;
};

} // namespace

DataPacket parseXmlPacket(const QString& xml, const QVector<ColumnInfo>& known) {
    return PacketReader(xml, known).read();
}

// Builds the whole text in memory; if writeValueText refuses a character, the exception leaves no
// partial text with the caller.
QString writeXmlPacket(const DataPacket& packet) {
    QString out;
    QXmlStreamWriter w(&out);
    // The line breaks and indents this puts between elements are blank text, which nextChild lets
    // through.
    w.setAutoFormatting(true);
    w.writeStartElement(QStringLiteral("datapacket"));
    w.writeStartElement(QStringLiteral("fields"));
    for (const ColumnInfo& c : packet.columns) {
        w.writeEmptyElement(QStringLiteral("field"));
        w.writeAttribute(QStringLiteral("name"), c.name);
        // The reader refuses Unknown as a type, so such a column is declared as String and its
        // values read back as text.
        w.writeAttribute(QStringLiteral("type"),
                         fieldTypeName(c.type == FieldType::Unknown ? FieldType::String : c.type));
        if (c.size > 0)
            w.writeAttribute(QStringLiteral("size"), QString::number(c.size));
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("rows"));
    for (const auto& row : packet.rows) {
        w.writeStartElement(QStringLiteral("row"));
        for (int i = 0; i < packet.columns.size(); ++i) {
            // value() yields a default variant past the end, so a row shorter than the column list
            // does not cause an access out of range.
            const Variant& v = row.value(i);
            if (v.isEmptyOrNull())
                continue;
            w.writeStartElement(QStringLiteral("value"));
            w.writeAttribute(QStringLiteral("field"), packet.columns[i].name);
            writeValueText(w, writeValue(v, packet.columns[i].type), packet.columns[i].name);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    return out;
}

} // namespace varnel
