/*
 * Lays out a banded report as pages of positioned items, repeating each detail band for the rows
 * of its dataset. For one run, Preparer takes each row through layoutBand, which measures the band
 * in its own coordinates, then place, which finds room and splits or breaks the page, then
 * putOnPage, which adds the items to the last page. The vertical position and the page and line
 * numbers are shared state, so they must be up to date before a band that prints them is laid out.
 * prepare() makes a new Preparer each time, so the numbering starts again with every call.
 */
#include "host/report/band_report.h"

#include "host/report/markup.h"

#include "host/data/dataset.h"
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace varnel::report {

namespace {

constexpr double kGapX = 0.5;  // text inset from the element's sides, millimetres
constexpr double kGapY = 0.25; // and from its top and bottom
// Tolerance for sums of millimetres, so that a band which exactly fills the page is not pushed off
// it by rounding.
constexpr double kEpsilon = 1e-6;
constexpr int kMeasureDpi = 1200;

// Text is laid out once, on a device of fixed resolution, so a page breaks the same way on
// the screen, on paper and in the PDF.
struct MeasureBuffer {
    QBuffer buffer;
};
// The buffer sits in a base class listed first because bases are built in that order: it exists
// before QPdfWriter takes its address and outlives it. As a member it would be built too late.
class MeasureDevice : private MeasureBuffer, public QPdfWriter {
public:
    MeasureDevice()
        : QPdfWriter(&buffer) {
        setResolution(kMeasureDpi);
    }
};

// About 47.24 units, so a width of 100 mm is about 4724 units.
constexpr double unitsPerMillimetre() {
    return kMeasureDpi / 25.4;
}

QFont fontOf(const FontSpec& style) {
    QFont font;
    QStringList families{style.family};
    // Liberation Sans has Arial's metrics; it stands in where Arial is not installed.
    if (style.family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        families << QStringLiteral("Liberation Sans");
    font.setFamilies(families);
    // Pixel heights count 96 to the inch and points 72, so 16 pixels become 12 points.
    font.setPointSizeF(style.pixelHeight * 72.0 / 96.0);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
}

// An element as placed in one band instance; lengths in millimetres, band coordinates.
struct Placed {
    const ElementLayout* layout = nullptr;
    QRectF rect;
    QColor fill;
    // Shared, not copied, when split() cuts an element; each piece shows its own range of the same
    // document.
    std::shared_ptr<QTextDocument> document;
    // The full height at first; in the upper piece of a split it is where the shown range ends.
    double docHeight = 0;
    std::vector<double> lineBottoms; // in the document, ascending
    double docFrom = 0;
    // Distance from the top of the rectangle to the first shown line; vertical alignment increases
    // it.
    double textOffset = kGapY;
    QImage image;
    std::vector<ChartBar> bars;
    std::vector<StripCell> cells;
};

struct BandInstance {
    std::vector<Placed> elements;
    double height = 0;
};

struct PrintContext {
    int page = 0;
    int line = 0;
    TDateTime moment = 0;
};

class Preparer {
public:
    Preparer(const BandReport& report, const QHash<QString, QPointer<Dataset>>& datasets,
             const BandReport::ValueHandler& handler, TDateTime moment)
        : m_layout(report.layout())
        , m_datasets(datasets)
        , m_handler(handler)
        , m_measure(std::make_shared<MeasureDevice>())
        , m_result(report.layout().name, report.layout().pageSize, m_measure) {
        m_context.moment = moment;
        m_area = m_layout.printableSize();
    }

    // Moves the result out, so a Preparer can run once.
    PreparedReport run() {
        // Started before any row is read, so a report without rows still has one page with its
        // header and footer.
        startPage();
        for (const BandLayout& band : m_layout.bands) {
            if (band.kind != BandKind::Detail)
                continue;
            Dataset& source = datasetNamed(band.dataset);
            // A closed dataset just prints no rows, whereas one that was never set, or has been
            // destroyed, raises an error in datasetNamed.
            if (!source.active())
                continue;
            m_context.line = 0;
            // The band is laid out inside the callback because its expressions read the dataset's
            // current row. A page header started from here sees that row as well.
            source.forEachRow([&] {
                ++m_context.line;
                place(band, layoutBand(band));
            });
        }
        return std::move(m_result);
    }

private:
    Dataset& datasetNamed(const QString& name) const {
        const auto it = m_datasets.constFind(name);
        if (it == m_datasets.constEnd() || it->isNull())
            throw Exception(QStringLiteral("El reporte %1 no tiene el conjunto de datos '%2'")
                                .arg(m_layout.name, name),
                            ErrorKind::NotFound);
        return **it;
    }

    // Tries the built-in names, then dataset.field, then the layout's variables, and raises an
    // error for the rest. Names are compared with their case.
    QString evaluate(const QString& expression) const {
        const QString name = expression.trimmed();
        if (name == QLatin1String("PAGE#"))
            return QString::number(m_context.page);
        if (name == QLatin1String("LINE#"))
            return QString::number(m_context.line);
        if (name == QLatin1String("DATE"))
            return dateToStr(m_context.moment);
        if (name == QLatin1String("TIME"))
            return timeToStr(m_context.moment);
        const qsizetype dot = name.indexOf(u'.');
        // Splits at the first dot, so Ventas."Fecha.Alta" reads field Fecha.Alta of dataset Ventas
        // once the quotes are removed.
        if (dot > 0) {
            QString fieldName = name.mid(dot + 1).trimmed();
            if (fieldName.size() >= 2 && fieldName.startsWith(u'"') && fieldName.endsWith(u'"'))
                fieldName = fieldName.mid(1, fieldName.size() - 2);
            return datasetNamed(name.left(dot).trimmed()).fieldByName(fieldName).displayText();
        }
        // The layout must declare the variable even if the handler knows it. Without a handler, or
        // when it sets nothing, the text is that of a null value.
        if (m_layout.variable(name)) {
            Variant value = Variant::null();
            if (m_handler)
                m_handler(name, value);
            return value.toString();
        }
        throw Exception(
            QStringLiteral("El reporte %1 no conoce la expresión [%2]").arg(m_layout.name, name),
            ErrorKind::NotFound);
    }

    // The element's text with its expressions replaced; what they give is not read again.
    QString expand(const QString& text) const {
        QString out;
        qsizetype pos = 0;
        while (pos < text.size()) {
            const qsizetype open = text.indexOf(u'[', pos);
            const qsizetype close = open < 0 ? -1 : text.indexOf(u']', open + 1);
            // A bracket that is never closed prints as it stands: on page 3, "Pág. [PAGE#] [x"
            // gives "Pág. 3 [x".
            if (close < 0) {
                out += text.mid(pos);
                break;
            }
            out += text.mid(pos, open - pos);
            out += evaluate(text.mid(open + 1, close - open - 1));
            pos = close + 1;
        }
        return out;
    }

    void layOutText(const ElementLayout& element, Placed& placed) const {
        const QString text = expand(element.text);
        auto document = std::make_shared<QTextDocument>();
        // Must come before any measuring, or the text would be laid out at another resolution and
        // its units would not match the conversion below.
        document->documentLayout()->setPaintDevice(m_measure.get());
        // Qt's default margin would add to the gaps already taken off the width.
        document->setDocumentMargin(0);
        document->setUndoRedoEnabled(false);
        const QFont font = fontOf(element.font);
        document->setDefaultFont(font);
        QTextOption option;
        option.setAlignment(element.horizontal);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
        // An element 50 mm wide leaves 49 mm for text. The floor of 0 matters because Qt takes a
        // text width of -1 as no wrapping.
        const double width = std::max(0.0, element.rect.width() - 2 * kGapX);
        document->setTextWidth(width * unitsPerMillimetre());
        QTextCharFormat base;
        base.setFont(font);
        // Markup is read after the expressions are replaced, so it applies to field values as
        // well.
        fillDocument(*document, element.markup ? parseMarkup(text) : std::vector<MarkupRun>{{text}},
                     base);

        const double k = unitsPerMillimetre();
        // Asking for the size also completes the layout, which the line positions read below
        // depend on.
        placed.docHeight = document->size().height() / k;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // Line positions are relative to their block, so the block's own position is
                // added: a block at 600 units with a line at 200 and 200 high ends at 1000, about
                // 21.2 mm.
                placed.lineBottoms.push_back((layout->position().y() + line.y() + line.height()) /
                                             k);
            }
        }
        std::sort(placed.lineBottoms.begin(), placed.lineBottoms.end());
        placed.document = std::move(document);
        // Stretching makes the element taller but never shorter: with a design height of 5 mm,
        // text of 9 mm gives 9.5 and text of 3 mm leaves 5.
        if (element.stretch)
            placed.rect.setHeight(std::max(element.rect.height(), placed.docHeight + 2 * kGapY));
    }

    void readBars(const ElementLayout& element, Placed& placed) const {
        const Dataset& source = datasetNamed(element.dataset);
        if (!source.active())
            return;
        // Reads every row of the chart's dataset each time the band is laid out, unlike a strip,
        // which reads the current row alone.
        source.forEachRow([&] {
            const Field& value = source.fieldByName(element.field);
            placed.bars.push_back({source.fieldByName(element.labelField).displayText(),
                                   value.asFloat(), value.displayText()});
        });
    }

    void readCells(const ElementLayout& element, Placed& placed) const {
        const Dataset& source = datasetNamed(element.dataset);
        if (!source.active() || source.isEmpty())
            return;
        const QString cells = source.fieldByName(element.field).asString();
        for (const QString& cell : cells.split(u' ', Qt::SkipEmptyParts)) {
            // The last colon separates the colour letter, so "10:30:R" shows "10:30" in the colour
            // listed for R. A cell without a colon, or with a letter not listed, keeps the default
            // colour.
            const qsizetype colon = cell.lastIndexOf(u':');
            StripCell out{colon < 0 ? cell : cell.left(colon), {}};
            if (colon >= 0 && colon + 1 < cell.size())
                for (const auto& [letter, color] : element.cellColors)
                    if (letter == cell.at(colon + 1))
                        out.color = color;
            placed.cells.push_back(std::move(out));
        }
    }

    void loadPicture(const ElementLayout& element, Placed& placed) const {
        const QByteArray bytes = datasetNamed(element.dataset).fieldByName(element.field).asBytes();
        // A missing or unreadable picture leaves its place empty; the report still prints.
        if (!bytes.isEmpty())
            placed.image = QImage::fromData(bytes);
    }

    // The steps build on each other: elements are measured at their design place, then pushed down
    // by growth above them, then the band's height is taken, and only then can stretched elements
    // and vertical alignment use that height.
    BandInstance layoutBand(const BandLayout& band) const {
        BandInstance instance;
        for (const ElementLayout& element : band.elements) {
            Placed placed;
            placed.layout = &element;
            placed.rect = element.rect;
            placed.fill = element.fill;
            // The condition is tested against the row number that run() counts.
            if (element.highlight && element.highlight->condition.holds(m_context.line))
                placed.fill = element.highlight->fill;
            if (element.kind == ElementKind::Text)
                layOutText(element, placed);
            else if (element.kind == ElementKind::Chart)
                readBars(element, placed);
            else if (element.kind == ElementKind::Strip)
                readCells(element, placed);
            else
                loadPicture(element, placed);
            instance.elements.push_back(std::move(placed));
        }

        // An element moves down by the growth of the elements above it that now reach into it.
        std::vector<size_t> order(instance.elements.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Going from top to bottom means an element's own shift is final before those below it are
        // examined. Indices are sorted and not the elements, because putOnPage adds items in the
        // layout's order; the stable sort keeps that order among equal tops.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return instance.elements[a].layout->rect.top() <
                   instance.elements[b].layout->rect.top();
        });
        for (size_t n = 0; n < order.size(); ++n) {
            Placed& e = instance.elements[order[n]];
            if (e.layout->shift != ShiftMode::WhenOverlapped)
                continue;
            const QRectF design = e.layout->rect;
            double delta = 0;
            for (size_t m = 0; m < n; ++m) {
                const Placed& a = instance.elements[order[m]];
                const QRectF aDesign = a.layout->rect;
                // Elements that start level with this one, or lie wholly beside it, do not push
                // it.
                if (aDesign.top() >= design.top() - kEpsilon)
                    continue;
                if (a.rect.left() >= design.right() || design.left() >= a.rect.right())
                    continue;
                // Measured from the design bottom, so it includes any shift the upper element
                // received. One designed from 0 to 5 mm that grows to 9 has a growth of 4: an
                // element at 6 moves to 10 and keeps its 1 mm gap, while one at 12 is not reached
                // and stays.
                const double growth = a.rect.bottom() - aDesign.bottom();
                // Compared with the top as moved so far, and the largest growth is taken, not the
                // sum, so elements side by side above do not push twice.
                if (growth > kEpsilon && a.rect.bottom() > design.top() + delta + kEpsilon)
                    delta = std::max(delta, growth);
            }
            e.rect.translate(0, delta);
        }

        // The design height is a minimum; a band that may not grow keeps it even when an element
        // reaches beyond.
        instance.height = band.height;
        if (band.canGrow)
            for (const Placed& e : instance.elements)
                instance.height = std::max(instance.height, e.rect.bottom());
        for (Placed& e : instance.elements) {
            if (e.layout->kind != ElementKind::Text)
                continue;
            // Brings stretched elements down to the band's bottom, so that neighbours in a row end
            // level.
            if (e.layout->stretch && e.rect.bottom() < instance.height)
                e.rect.setBottom(instance.height);
            // In a rectangle 10.5 mm high the room is 10; text of 4 mm that is centred moves down
            // 3, to an offset of 3.25.
            const double room = e.rect.height() - 2 * kGapY;
            if (e.docHeight < room) {
                if (e.layout->vertical & Qt::AlignVCenter)
                    e.textOffset += (room - e.docHeight) / 2;
                else if (e.layout->vertical & Qt::AlignBottom)
                    e.textOffset += room - e.docHeight;
            }
        }
        return instance;
    }

    // Cuts an instance at `cut` millimetres: what fits, and the rest as a band of its own.
    // Text is cut between lines. Returns false when nothing of substance fits.
    bool split(const BandInstance& whole, double cut, BandInstance& first,
               BandInstance& rest) const {
        bool progressed = false;
        for (const Placed& p : whole.elements) {
            if (p.rect.bottom() <= cut + kEpsilon) {
                first.elements.push_back(p);
                progressed = true;
                continue;
            }
            // What starts below the cut moves up by it, from 12 to 2 with a cut at 10. A crossing
            // element that is not text cannot be divided and goes whole to the top of the rest.
            if (p.rect.top() >= cut - kEpsilon || !p.document) {
                Placed later = p;
                later.rect.moveTop(std::max(0.0, p.rect.top() - cut));
                rest.elements.push_back(later);
                continue;
            }
            // The cut in document coordinates: with top 2, offset 0.25 and a cut at 12 it is 9.75,
            // so of line bottoms 4, 8 and 12 the text breaks at 8. The bottoms ascend, so the last
            // match is the one furthest down.
            const double limit = p.docFrom + (cut - p.rect.top() - p.textOffset);
            double at = p.docFrom;
            for (const double bottom : p.lineBottoms)
                if (bottom > p.docFrom + kEpsilon && bottom <= limit + kEpsilon)
                    at = bottom;
            Placed head = p;
            // The upper piece reaches the cut even when no line fits, so its background has no
            // gap.
            head.rect.setBottom(cut);
            if (at > p.docFrom + kEpsilon) {
                progressed = true;
                head.docHeight = at; // shows [docFrom, at)
            } else {
                head.docHeight = p.docFrom; // shows nothing
            }
            first.elements.push_back(head);

            Placed tail = p;
            tail.docFrom = at;
            // Continued text starts at the very top; text of which no line was shown keeps its
            // offset.
            if (at > p.docFrom + kEpsilon)
                tail.textOffset = 0;
            const double remaining = p.docHeight - at;
            // Can be taller than the part below the cut, since the space left under the last
            // fitting line is lost. In the example, a box ending at 14.5 leaves 2.5, but the 4 mm
            // line still to come needs 4.25.
            tail.rect =
                QRectF(p.rect.left(), 0, p.rect.width(),
                       std::max(p.rect.bottom() - cut, tail.textOffset + remaining + kGapY));
            rest.elements.push_back(tail);
        }
        first.height = cut;
        rest.height = 0;
        for (const Placed& p : rest.elements)
            rest.height = std::max(rest.height, p.rect.bottom());
        // False tells place() that a cut would show no complete element or line, so a new page is
        // the better try.
        return progressed;
    }

    void putOnPage(const BandInstance& instance, double top) {
        PreparedPage& page = m_result.pages().back();
        const double left = m_layout.margins.left();
        // Bands are positioned within the printable area; the margins are added here and nowhere
        // else.
        const double pageTop = m_layout.margins.top() + top;
        for (const Placed& p : instance.elements) {
            const QRectF rect = p.rect.translated(left, pageTop);
            const QString name = p.layout->name;
            if (p.layout->kind == ElementKind::Chart) {
                PreparedItem chart;
                chart.kind = PreparedItem::Kind::Chart;
                chart.element = name;
                chart.rect = rect;
                chart.color = p.layout->fill;
                chart.font = fontOf(p.layout->font);
                chart.bars = p.bars;
                page.items.push_back(std::move(chart));
                continue;
            }
            if (p.layout->kind == ElementKind::Strip) {
                PreparedItem strip;
                strip.kind = PreparedItem::Kind::Strip;
                strip.element = name;
                strip.rect = rect;
                strip.font = fontOf(p.layout->font);
                strip.cells = p.cells;
                page.items.push_back(std::move(strip));
                continue;
            }
            if (p.layout->kind == ElementKind::Picture) {
                // The white ground goes in ahead of the picture, and also when there is no picture
                // to show.
                if (p.layout->opaque)
                    page.items.push_back(fillItem(name, rect, Qt::white));
                if (!p.image.isNull())
                    page.items.push_back(pictureItem(name, rect, p));
                continue;
            }
            if (p.fill.isValid())
                page.items.push_back(fillItem(name, rect, p.fill));
            PreparedItem text;
            text.kind = PreparedItem::Kind::Text;
            text.element = name;
            text.rect = rect;
            text.document = p.document;
            // The range from docFrom to docTo is what lets pieces of one shared document appear on
            // different pages.
            text.docFrom = p.docFrom;
            text.docTo = p.docHeight;
            text.textOffset = p.textOffset;
            text.gapX = kGapX;
            page.items.push_back(std::move(text));
        }
    }

    static PreparedItem fillItem(const QString& name, const QRectF& rect, const QColor& color) {
        PreparedItem item;
        item.kind = PreparedItem::Kind::Fill;
        item.element = name;
        item.rect = rect;
        item.color = color;
        return item;
    }

    static PreparedItem pictureItem(const QString& name, const QRectF& rect, const Placed& p) {
        PreparedItem item;
        item.kind = PreparedItem::Kind::Picture;
        item.element = name;
        item.rect = rect;
        item.image = p.image;
        // A picture that states no resolution counts as 96 dots per inch, so 378 pixels are about
        // 100 mm.
        const double dpmX = p.image.dotsPerMeterX() > 0 ? p.image.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = p.image.dotsPerMeterY() > 0 ? p.image.dotsPerMeterY() : 96 / 0.0254;
        QSizeF size(p.image.width() * 1000.0 / dpmX, p.image.height() * 1000.0 / dpmY);
        // Shrinks to fit but never enlarges: 200 by 100 mm in a place of 50 by 50 becomes 50 by
        // 25.
        if (size.width() > rect.width() || size.height() > rect.height())
            size.scale(rect.size(), Qt::KeepAspectRatio);
        QRectF target(rect.topLeft(), size);
        if (p.layout->center)
            target.moveCenter(rect.center());
        item.imageRect = target;
        return item;
    }

    // The page is added and counted before the header and footer are laid out, since they go onto
    // the last page and may print its number.
    void startPage() {
        m_result.pages().emplace_back();
        ++m_context.page;
        m_y = 0;
        m_bottom = m_area.height();
        // True until a detail band is placed; the header and footer do not count.
        m_fresh = true;
        if (const BandLayout* header = m_layout.band(BandKind::PageHeader)) {
            const BandInstance instance = layoutBand(*header);
            putOnPage(instance, 0);
            m_y = instance.height;
        }
        if (const BandLayout* footer = m_layout.band(BandKind::PageFooter)) {
            const BandInstance instance = layoutBand(*footer);
            // The footer is laid out before it is placed because its final height decides where it
            // starts, and that is also where detail bands must stop.
            m_bottom = m_area.height() - instance.height;
            putOnPage(instance, m_bottom);
        }
    }

    // Each turn places the band, cuts it or starts a page. It ends because a cut must make
    // progress and a page is skipped only when it already holds detail.
    void place(const BandLayout& band, BandInstance instance) {
        for (;;) {
            const double room = m_bottom - m_y;
            if (instance.height <= room + kEpsilon) {
                putOnPage(instance, m_y);
                m_y += instance.height;
                m_fresh = false;
                return;
            }
            if (band.canSplit && room > kEpsilon) {
                BandInstance first, rest;
                if (split(instance, room, first, rest)) {
                    // The upper part must go down before startPage(), as putOnPage writes to the
                    // last page. The rest may be cut again on the next one.
                    putOnPage(first, m_y);
                    startPage();
                    instance = std::move(rest);
                    continue;
                }
            }
            // On a fresh page another page would offer no more room, so this test is what stops
            // endless page breaks.
            if (!m_fresh) {
                startPage();
                continue;
            }
            // Taller than an empty page and not to be split: it prints cut at the footer.
            putOnPage(instance, m_y);
            // Leaves no room, so the next band that has any height starts a new page.
            m_y = m_bottom;
            m_fresh = false;
            return;
        }
    }

    // The references borrow from the BandReport, which outlives this object because it exists only
    // within prepare().
    const ReportLayout& m_layout;
    const QHash<QString, QPointer<Dataset>>& m_datasets;
    const BandReport::ValueHandler& m_handler;
    // Must stay declared before m_result, which is built from it: members are initialised in the
    // order of declaration.
    std::shared_ptr<MeasureDevice> m_measure;
    PreparedReport m_result;
    PrintContext m_context;
    QSizeF m_area;
    double m_y = 0;
    double m_bottom = 0;
    bool m_fresh = true;
};

} // namespace

BandReport::BandReport(ReportLayout layout)
    : m_layout(std::move(layout)) {}

void BandReport::setDataset(const QString& name, Dataset* dataset) {
    // A null dataset removes the name, and setting a name again replaces its dataset. The pointers
    // are guarded and own nothing, so one whose dataset was destroyed reads as null.
    if (dataset)
        m_datasets.insert(name, dataset);
    else
        m_datasets.remove(name);
}

Dataset* BandReport::dataset(const QString& name) const {
    return m_datasets.value(name);
}

PreparedReport BandReport::prepare() const {
    // Qt's fonts and text layout need a graphical application, so its absence is raised as an
    // error before any layout starts.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Exception(
            QStringLiteral("El reporte %1 necesita una aplicación gráfica (QGuiApplication)")
                .arg(m_layout.name),
            ErrorKind::InvalidOperation);
    // The moment is fixed once for the whole run, so every page prints the same DATE and TIME.
    return Preparer(*this, m_datasets, m_valueHandler, m_printTime.value_or(now())).run();
}

} // namespace varnel::report
