#pragma once

#include "line_condition.h"
#include "report_export.h"

#include <QByteArray>
#include <QColor>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace varnel::report {

// A text element's font: the family and the character height in screen pixels (96 per inch).
struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pixelHeight = 13;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct Highlight {
    LineCondition condition;
    QColor fill;
};

enum class ElementKind { Text, Picture, Chart, Strip };
enum class ShiftMode { Never, WhenOverlapped };

// One element of a band; lengths in millimetres from the band's left and top.
struct ElementLayout {
    ElementKind kind = ElementKind::Text;
    QString name;
    QRectF rect;
    // Text: "[...]" parts are expressions: [PAGE#], [DATE], [TIME], [LINE#], [Dataset."FIELD"]
    // and the report's variables.
    QString text;
    FontSpec font;
    Qt::Alignment horizontal = Qt::AlignLeft;
    Qt::Alignment vertical = Qt::AlignTop;
    bool stretch = false; // grows with its text, then takes the band's full height
    ShiftMode shift = ShiftMode::Never;
    bool markup = false; // <b> <i> <u> honoured
    QColor fill;         // invalid: none
    std::optional<Highlight> highlight;
    // Picture: an image held in a field. Chart: one bar per row of the dataset, its height
    // the field's value, labelled with labelField's text; fill is the bars' colour.
    QString dataset;
    QString field;
    QString labelField;
    bool center = true;
    bool opaque = false; // white behind the picture
    // Strip: the field of the band's dataset holds cells "label:K" separated by blanks, each
    // drawn in the colour its letter K has here.
    std::vector<std::pair<QChar, QColor>> cellColors;
};

enum class BandKind { PageHeader, Detail, PageFooter };

struct BandLayout {
    BandKind kind = BandKind::Detail;
    QString name;
    QString dataset; // detail bands: one band per row of this dataset
    double height = 0;
    bool canGrow = false;
    bool canSplit = false;
    std::vector<ElementLayout> elements;
};

struct VariableDecl {
    QString name;
    QString category;
};

// The layout of a report as data. Loaded from JSON:
//   {"name": "...", "page": {"width": 215.9, "height": 279.4,
//                            "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
//    "variables": [{"name": "gStCodUsua", "category": " Globales"}],
//    "bands": [{"kind": "pageHeader" | "detail" | "pageFooter", "dataset": "...",
//               "height": 25, "canGrow": true, "canSplit": false, "elements": [
//        {"kind": "text", "name": "...", "left": 0, "top": 0, "width": 40, "height": 5,
//         "text": "...", "font": {"family": "Arial", "pixels": 13, "bold": true,
//                                 "italic": false, "underline": false},
//         "align": "left" | "center" | "right", "valign": "top" | "center" | "bottom",
//         "stretch": true, "shift": "never" | "overlapped", "markup": true,
//         "fill": "#rrggbb", "highlight": {"condition": "(<LINE> MOD 2)<>0", "fill": "#e9e9e9"}},
//        {"kind": "picture", "left": 0, "top": 0, "width": 40, "height": 25,
//         "dataset": "...", "field": "...", "center": true, "opaque": true},
//        {"kind": "chart", "left": 0, "top": 0, "width": 100, "height": 50, "dataset": "...",
//         "label": "FIELD", "value": "FIELD", "fill": "#rrggbb", "font": {...}},
//        {"kind": "strip", "left": 0, "top": 0, "width": 100, "height": 5, "dataset": "...",
//         "field": "FIELD", "colors": {"C": "#rrggbb", ...}, "font": {...}}]}]}
// Bands print as listed by kind: detail bands in their order.
struct VARNEL_REPORT_EXPORT ReportLayout {
    QString name;
    QSizeF pageSize{215.9, 279.4};
    QMarginsF margins{10, 10, 10, 10};
    std::vector<VariableDecl> variables;
    std::vector<BandLayout> bands;

    // Throws Exception naming the report and the faulty entry.
    static ReportLayout fromJson(const QByteArray& json);
    // A file or a resource (":/..."); throws Exception(Io) when it cannot be read.
    static ReportLayout fromFile(const QString& path);

    QSizeF printableSize() const;                            // the page within its margins
    const BandLayout* band(BandKind kind) const;             // the first of the kind, or null
    const VariableDecl* variable(const QString& name) const; // exact name, or null
};

} // namespace varnel::report
