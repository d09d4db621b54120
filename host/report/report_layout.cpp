/*
 * Turns the JSON text of a report's layout into a ReportLayout, or throws an Exception that says
 * which entry was refused. fromFile reads the bytes and hands them to fromJson, which takes the
 * name first, then the page, the variables and the bands. Below the root, Reader does the work:
 * band calls element for each entry, and both draw on the small typed readers for single keys. A
 * "where" text is passed down with each call and grows on the way, so that a failure deep inside
 * still names its place. fromJson uses the layout's own lookups, printableSize and band, for its
 * checks while building it.
 */
#include "host/report/report_layout.h"

#include "host/runtime/exception.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace varnel::report {

namespace {

// Reads typed values out of JSON objects; its only state is the report's name for messages. Keys
// it does not look up are passed over without an error, so a misspelt optional key acts like an
// absent one.
class Reader {
public:
    explicit Reader(QString report)
        : m_report(std::move(report)) {}

    // Being noreturn, it lets callers use a value after the check without an else, and lets choice
    // end without a return.
    [[noreturn]] void fail(const QString& where, const QString& why) const {
        // The three texts go into one arg call, so a "%2" inside the report's name or the reason
        // is left as it is and not taken for a placeholder.
        throw Exception(QStringLiteral("Diseño del reporte %1, %2: %3").arg(m_report, where, why));
    }

    // Without a fallback the key is required: an absent value is not a number and ends in the same
    // failure as a wrong type.
    double length(const QJsonObject& object, const char* key, const QString& where,
                  std::optional<double> fallback = std::nullopt) const {
        const QJsonValue value = object.value(QLatin1String(key));
        // Only an absent key takes the fallback. An explicit null is not undefined, so it goes on
        // to the type check and fails.
        if (value.isUndefined() && fallback)
            return *fallback;
        // Numbers in quotes are refused too: "width": "40" fails while "width": 40 passes. Zero is
        // allowed here; callers that can't take it check for themselves.
        if (!value.isDouble() || value.toDouble() < 0)
            fail(where, QStringLiteral("\"%1\" debe ser un número no negativo").arg(key));
        return value.toDouble();
    }

    bool flag(const QJsonObject& object, const char* key, const QString& where,
              bool fallback = false) const {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return fallback;
        if (!value.isBool())
            fail(where, QStringLiteral("\"%1\" debe ser true o false").arg(key));
        return value.toBool();
    }

    // "required" asks only that the key is there: an empty string passes even then. An absent
    // optional key also gives an empty string, so callers can't tell the two apart.
    QString text(const QJsonObject& object, const char* key, const QString& where,
                 bool required = false) const {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() && !required)
            return {};
        if (!value.isString())
            fail(where, QStringLiteral("\"%1\" debe ser un texto").arg(key));
        return value.toString();
    }

    // Maps a word to the option paired with it, by exact, case-sensitive match. An absent key
    // gives the fallback, but an unknown word never does.
    template <class T>
    T choice(const QJsonObject& object, const char* key, const QString& where,
             std::initializer_list<std::pair<const char*, T>> options, T fallback) const {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return fallback;
        QStringList names;
        for (const auto& [name, option] : options) {
            // A value that is not a string converts to an empty one, matches no option and so ends
            // in the failure below.
            if (value.toString() == QLatin1String(name))
                return option;
            names << QLatin1String(name);
        }
        // Reached only after the loop has passed every option, so the message lists all the
        // accepted words.
        fail(where, QStringLiteral("\"%1\" debe ser uno de: %2").arg(key, names.join(u", ")));
    }

    // An absent key and an empty string both give an invalid QColor, which the layout takes as no
    // colour.
    QColor color(const QJsonObject& object, const char* key, const QString& where) const {
        const QString name = text(object, key, where);
        if (name.isEmpty())
            return {};
        const QColor color = QColor::fromString(name);
        if (!color.isValid())
            fail(where, QStringLiteral("el color \"%1\" no es válido").arg(name));
        return color;
    }

    // Keys that are absent keep FontSpec's defaults, so an empty object gives Arial at 13 pixels,
    // upright and plain.
    FontSpec font(const QJsonObject& object, const QString& where) const {
        FontSpec font;
        const QString family = text(object, "family", where);
        if (!family.isEmpty())
            font.family = family;
        font.pixelHeight = length(object, "pixels", where, font.pixelHeight);
        // length lets zero through, but a character height of zero is no use for text.
        if (font.pixelHeight <= 0)
            fail(where, QStringLiteral("\"pixels\" debe ser mayor que cero"));
        font.bold = flag(object, "bold", where);
        font.italic = flag(object, "italic", where);
        font.underline = flag(object, "underline", where);
        return font;
    }

    // The kind is read first because it decides which other keys count. Picture, chart and strip
    // return early, so keys meant for text, such as "stretch" or "markup", are not even looked at
    // on them.
    ElementLayout element(const QJsonObject& object, const QString& where) const {
        ElementLayout e;
        e.kind = choice<ElementKind>(object, "kind", where,
                                     {{"text", ElementKind::Text},
                                      {"picture", ElementKind::Picture},
                                      {"chart", ElementKind::Chart},
                                      {"strip", ElementKind::Strip}},
                                     ElementKind::Text);
        e.name = text(object, "name", where);
        // All four lengths are required, whatever the kind, and negative ones are refused, so an
        // element can't start left of or above its band.
        e.rect = QRectF(length(object, "left", where), length(object, "top", where),
                        length(object, "width", where), length(object, "height", where));
        if (e.kind == ElementKind::Picture) {
            e.dataset = text(object, "dataset", where, true);
            e.field = text(object, "field", where, true);
            e.center = flag(object, "center", where, true);
            e.opaque = flag(object, "opaque", where);
            return e;
        }
        if (e.kind == ElementKind::Chart) {
            e.dataset = text(object, "dataset", where, true);
            e.labelField = text(object, "label", where, true);
            e.field = text(object, "value", where, true);
            // An absent "font" becomes an empty object here, which leaves the default font.
            e.font = font(object.value(QLatin1String("font")).toObject(), where);
            e.fill = color(object, "fill", where);
            return e;
        }
        if (e.kind == ElementKind::Strip) {
            e.shift = choice<ShiftMode>(
                object, "shift", where,
                {{"never", ShiftMode::Never}, {"overlapped", ShiftMode::WhenOverlapped}},
                ShiftMode::Never);
            e.dataset = text(object, "dataset", where, true);
            e.field = text(object, "field", where, true);
            e.font = font(object.value(QLatin1String("font")).toObject(), where);
            const QJsonObject colors = object.value(QLatin1String("colors")).toObject();
            for (auto it = colors.begin(); it != colors.end(); ++it) {
                // A cell's letter is stored as one QChar, so the key must be exactly one UTF-16
                // unit: "C" passes, while "", "CC" and a character outside the basic plane, which
                // takes two units, fail. This also makes at(0) below valid.
                if (it.key().size() != 1)
                    fail(where, QStringLiteral("\"colors\" lleva letras sueltas: \"%1\"")
                                    .arg(it.key()));
                // Unlike the colour of a fill, an empty text is refused here: a listed letter must
                // have a real colour.
                const QColor c = QColor::fromString(it.value().toString());
                if (!c.isValid())
                    fail(where, QStringLiteral("el color \"%1\" no es válido")
                                    .arg(it.value().toString()));
                e.cellColors.emplace_back(it.key().at(0), c);
            }
            return e;
        }
        // Not required: a text element may serve only as a filled area.
        e.text = text(object, "text", where);
        e.font = font(object.value(QLatin1String("font")).toObject(), where);
        e.horizontal = choice<Qt::Alignment>(
            object, "align", where,
            {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}},
            Qt::AlignLeft);
        e.vertical = choice<Qt::Alignment>(
            object, "valign", where,
            {{"top", Qt::AlignTop}, {"center", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}},
            Qt::AlignTop);
        e.stretch = flag(object, "stretch", where);
        e.shift = choice<ShiftMode>(
            object, "shift", where,
            {{"never", ShiftMode::Never}, {"overlapped", ShiftMode::WhenOverlapped}},
            ShiftMode::Never);
        e.markup = flag(object, "markup", where);
        e.fill = color(object, "fill", where);
        const QJsonValue highlight = object.value(QLatin1String("highlight"));
        // Presence alone asks for a highlight; its condition is then required, so an empty
        // "highlight" object fails instead of being ignored.
        if (!highlight.isUndefined()) {
            const QJsonObject h = highlight.toObject();
            const QString condition = text(h, "condition", where, true);
            try {
                e.highlight = Highlight{LineCondition::parse(condition), color(h, "fill", where)};
            } catch (const Exception& error) {
                // The parser's message knows nothing of the layout, so it is thrown again with the
                // report's name and the element's place in front.
                fail(where, error.message());
            }
        }
        return e;
    }

    BandLayout band(const QJsonObject& object, const QString& where) const {
        BandLayout b;
        b.kind = choice<BandKind>(object, "kind", where,
                                  {{"pageHeader", BandKind::PageHeader},
                                   {"detail", BandKind::Detail},
                                   {"pageFooter", BandKind::PageFooter}},
                                  BandKind::Detail);
        b.name = text(object, "name", where);
        // Only a detail band must name a dataset, since it prints once per row of it. As an absent
        // kind means detail, a band with neither key is refused for its dataset.
        b.dataset = text(object, "dataset", where, b.kind == BandKind::Detail);
        b.height = length(object, "height", where);
        b.canGrow = flag(object, "canGrow", where);
        b.canSplit = flag(object, "canSplit", where);
        const QJsonArray elements = object.value(QLatin1String("elements")).toArray();
        // Positions count from 1 in messages: the third element of the second band is reported as
        // "banda 2, elemento 3".
        for (qsizetype i = 0; i < elements.size(); ++i)
            b.elements.push_back(element(elements[i].toObject(),
                                         QStringLiteral("%1, elemento %2").arg(where).arg(i + 1)));
        return b;
    }

private:
    QString m_report;
};

} // namespace

ReportLayout ReportLayout::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Only text that is not JSON stops here. A root that is an array gives an empty object below,
    // and so a layout with default page size and no bands.
    if (document.isNull())
        throw Exception(QStringLiteral("Diseño de reporte no válido en la posición %1: %2")
                            .arg(error.offset)
                            .arg(error.errorString()));
    const QJsonObject root = document.object();
    ReportLayout layout;
    layout.name = root.value(QLatin1String("name")).toString();
    // Built after the name is read, because the reader keeps its own copy for messages.
    const Reader reader(layout.name);

    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    const QString pageWhere = QStringLiteral("página");
    layout.pageSize = QSizeF(reader.length(page, "width", pageWhere, layout.pageSize.width()),
                             reader.length(page, "height", pageWhere, layout.pageSize.height()));
    const QJsonObject margins = page.value(QLatin1String("margins")).toObject();
    // Margins left out count as 0, not as the 10 mm a default ReportLayout starts with, so a
    // layout without "margins" prints up to the paper's edge.
    layout.margins = QMarginsF(reader.length(margins, "left", pageWhere, 0),
                               reader.length(margins, "top", pageWhere, 0),
                               reader.length(margins, "right", pageWhere, 0),
                               reader.length(margins, "bottom", pageWhere, 0));
    const QSizeF area = layout.printableSize();
    // A page 20 mm wide with side margins of 10 and 10 has a width of 0 left and is refused.
    if (area.width() <= 0 || area.height() <= 0)
        reader.fail(pageWhere, QStringLiteral("los márgenes no dejan espacio para imprimir"));

    for (const QJsonValue& v : root.value(QLatin1String("variables")).toArray()) {
        const QJsonObject o = v.toObject();
        layout.variables.push_back({reader.text(o, "name", QStringLiteral("variables"), true),
                                    reader.text(o, "category", QStringLiteral("variables"))});
    }

    const QJsonArray bands = root.value(QLatin1String("bands")).toArray();
    // Sums the page header and the page footer only. With a printable height of 259.4, a header of
    // 25 and a footer of 15 make 40 and leave 219.4 for detail bands.
    double fixedHeight = 0;
    for (qsizetype i = 0; i < bands.size(); ++i) {
        BandLayout band = reader.band(bands[i].toObject(), QStringLiteral("banda %1").arg(i + 1));
        if (band.kind != BandKind::Detail) {
            // Looks among the bands already added, so it must run before the push_back below;
            // afterwards a band would find itself and the first header would be refused.
            if (layout.band(band.kind))
                reader.fail(QStringLiteral("banda %1").arg(i + 1),
                            QStringLiteral("el encabezado y el pie de página van una vez"));
            fixedHeight += band.height;
        }
        layout.bands.push_back(std::move(band));
    }
    // A detail band needs room between the page header and footer, or no page could hold it.
    if (fixedHeight >= area.height())
        reader.fail(pageWhere,
                    QStringLiteral("el encabezado y el pie no dejan espacio para el detalle"));
    return layout;
}

ReportLayout ReportLayout::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer el diseño de reporte '%1': %2")
                            .arg(path, file.errorString()),
                        ErrorKind::Io);
    // An empty file opens without error and is then refused by fromJson as invalid JSON.
    return fromJson(file.readAll());
}

// Does no check of its own: margins wider than the page give a negative size, which fromJson
// refuses but a layout filled in by hand may still have.
QSizeF ReportLayout::printableSize() const {
    return {pageSize.width() - margins.left() - margins.right(),
            pageSize.height() - margins.top() - margins.bottom()};
}

// The pointer leads into the bands vector, so it holds only until bands are added or removed or
// the layout goes away.
const BandLayout* ReportLayout::band(BandKind kind) const {
    for (const BandLayout& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// The match is case-sensitive. Loading does not refuse repeated names; the first one declared is
// found. The pointer lasts as long as the variables vector is left unchanged.
const VariableDecl* ReportLayout::variable(const QString& name) const {
    for (const VariableDecl& v : variables)
        if (v.name == name)
            return &v;
    return nullptr;
}

} // namespace varnel::report
