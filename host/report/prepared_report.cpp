/*
 * Paints prepared pages, measured in millimetres, onto a paged device, and reads the text of their
 * items back. The painter is scaled to millimetres for a page, and items with text scale back to
 * device units so that font sizes stay right. A report can be printed to a device, written as a
 * PDF of its own, or appended to a stream that keeps one painter open over several reports. The
 * stream needs its commit after the last append, which ends the painting before the file is
 * committed.
 */
#include "host/report/prepared_report.h"

#include "host/runtime/atomic_file.h"
#include "host/runtime/exception.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace varnel::report {

namespace {

constexpr double kMillimetresPerInch = 25.4;

// Device units per millimetre of the device the document was laid out on.
double unitsPerMillimetre(const QTextDocument& document) {
    const QPaintDevice* device = document.documentLayout()->paintDevice();
    // Without a device 96 dpi is assumed, about 3.78 units per millimetre.
    return (device ? device->logicalDpiY() : 96) / kMillimetresPerInch;
}

// Saves the painter and sets it to draw in device units inside the item, in its font, so that
// the font's points are points: the item's area in those units.
QRectF inDeviceUnits(QPainter& painter, const PreparedItem& item) {
    const double k = painter.device()->logicalDpiY() / kMillimetresPerInch;
    painter.save();
    // The clip is set while the painter still counts in millimetres; after the scaling below, the
    // same numbers would mean a tiny area. At 1200 dpi k is about 47.24, so an item 100 mm wide is
    // returned as about 4724 units. The caller must restore the painter.
    painter.setClipRect(item.rect);
    painter.scale(1 / k, 1 / k);
    painter.setFont(item.font);
    return QRectF(item.rect.left() * k, item.rect.top() * k, item.rect.width() * k,
                  item.rect.height() * k);
}

// Bars rise from the zero line (negative ones fall below it); the value stands over each bar
// and the label under the chart.
void paintChart(QPainter& painter, const PreparedItem& item) {
    if (item.bars.empty())
        return;
    const QRectF area = inDeviceUnits(painter, item);
    const double textHeight = painter.fontMetrics().height() * 1.2;
    // Both limits start at zero, so the zero line lies within the plot even when all values have
    // the same sign.
    double low = 0;
    double high = 0;
    for (const ChartBar& bar : item.bars) {
        low = std::min(low, bar.value);
        high = std::max(high, bar.value);
    }
    const double plotTop = area.top() + textHeight;
    // One text line is kept above the plot for the values and two below it, the last of them for
    // the labels. In an item too low for that, the height becomes zero rather than negative.
    const double plotHeight = std::max(0.0, area.height() - 3 * textHeight);
    // With all values zero the span would be zero too; 1 keeps the divisions below defined, and
    // the bars come out flat.
    const double span = high - low > 0 ? high - low : 1;
    // For values 30 and -10 the span is 40 and the zero line lies three quarters down the plot.
    // The first bar then reaches the plot's top and the second its bottom.
    const double zero = plotTop + plotHeight * high / span;
    const double slot = area.width() / double(item.bars.size());
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(area.left(), zero), QPointF(area.right(), zero));
    for (size_t i = 0; i < item.bars.size(); ++i) {
        const ChartBar& bar = item.bars[i];
        const double left = area.left() + slot * double(i);
        const double top = zero - plotHeight * bar.value / span;
        // y grows downwards, so a negative bar has its `top` below the zero line; taking the
        // smaller of the two keeps the rectangle's height positive. The bar fills the middle 60%
        // of its slot.
        const QRectF shape(left + slot * 0.2, std::min(top, zero), slot * 0.6,
                           std::abs(zero - top));
        painter.fillRect(shape, item.color.isValid() ? item.color : QColor(Qt::darkGray));
        const QRectF valueBox(left, std::min(top, zero) - textHeight, slot, textHeight);
        painter.drawText(valueBox, Qt::AlignHCenter | Qt::AlignBottom, bar.valueText);
        const QRectF labelBox(left, area.bottom() - textHeight, slot, textHeight);
        painter.drawText(labelBox, Qt::AlignHCenter | Qt::AlignVCenter, bar.label);
    }
    painter.restore();
}

// Cells side by side from the left, each as wide as it is high at most, the label centred.
void paintStrip(QPainter& painter, const PreparedItem& item) {
    if (item.cells.empty())
        return;
    const QRectF area = inDeviceUnits(painter, item);
    // The step from cell to cell is at most 1.6 times the height, so a few cells do not stretch
    // over the whole strip. In an area 100 by 5 mm, 4 cells step by 8 mm and 20 cells by 5 mm. The
    // cell drawn takes 92% of the step, leaving a gap.
    const double width = std::min(area.height() * 1.6, area.width() / double(item.cells.size()));
    for (size_t i = 0; i < item.cells.size(); ++i) {
        const QRectF cell(area.left() + width * double(i), area.top(), width * 0.92,
                          area.height());
        painter.fillRect(cell, item.cells[i].color.isValid() ? item.cells[i].color
                                                            : QColor(Qt::lightGray));
        painter.setPen(Qt::black);
        painter.drawRect(cell);
        painter.drawText(cell, Qt::AlignCenter, item.cells[i].label);
    }
    painter.restore();
}

void paintItem(QPainter& painter, const PreparedItem& item) {
    switch (item.kind) {
    case PreparedItem::Kind::Fill:
        painter.fillRect(item.rect, item.color);
        return;
    case PreparedItem::Kind::Picture:
        painter.save();
        // The clip is the item's area, not the image's, so an image placed beyond its item is cut
        // at the edge.
        painter.setClipRect(item.rect);
        painter.drawImage(item.imageRect, item.image);
        painter.restore();
        return;
    case PreparedItem::Kind::Chart:
        paintChart(painter, item);
        return;
    case PreparedItem::Kind::Strip:
        paintStrip(painter, item);
        return;
    case PreparedItem::Kind::Text: {
        if (!item.document || item.docTo <= item.docFrom)
            return;
        const double k = unitsPerMillimetre(*item.document);
        painter.save();
        painter.setClipRect(item.rect);
        // Moves the document so that `docFrom` lands at the item's top. For a part starting at 40
        // mm in an item at 20 mm, with no offset, the shift is -20 mm. It comes before the scaling
        // because these values are millimetres.
        painter.translate(item.rect.left() + item.gapX,
                          item.rect.top() + item.textOffset - item.docFrom);
        painter.scale(1 / k, 1 / k);
        // Slightly inside the part, so the lines just outside a page cut, which only touch
        // it, are not drawn at all (a clip would hide them from the eye, not from the text).
        const double inset = 0.05 * k;
        const QRectF shown(0, item.docFrom * k + inset, item.document->textWidth(),
                           (item.docTo - item.docFrom) * k - 2 * inset);
        item.document->drawContents(&painter, shown);
        painter.restore();
        return;
    }
    }
}

} // namespace

// Gives the labels of a strip on one line, a chart as one "label value" line per bar, and nothing
// for fills and pictures.
QString PreparedItem::text() const {
    if (kind == Kind::Strip) {
        QStringList labels;
        for (const StripCell& cell : cells)
            labels << cell.label;
        return labels.join(u' ');
    }
    if (kind == Kind::Chart) {
        QStringList lines;
        for (const ChartBar& bar : bars)
            lines << bar.label + u' ' + bar.valueText;
        return lines.join(u'\n');
    }
    if (kind != Kind::Text || !document)
        return {};
    // The lines whose middle lies in the part shown.
    const double k = unitsPerMillimetre(*document);
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const double blockTop = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double middle = (blockTop + line.y() + line.height() / 2) / k;
            // The lower bound is included and the upper is not, so where one part ends and the
            // next begins at the same height, a line counts in just one of them.
            if (middle >= docFrom && middle < docTo)
                lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    return lines.join(u'\n');
}

// Shares ownership of the measuring device, which keeps it alive while the documents in the pages
// were laid out against it.
PreparedReport::PreparedReport(QString title, QSizeF pageSize,
                               std::shared_ptr<QPaintDevice> measure)
    : m_title(std::move(title))
    , m_pageSize(pageSize)
    , m_measure(std::move(measure)) {}

PreparedReport::~PreparedReport() {
    // The documents refer to the measuring device; they go first.
    m_pages.clear();
}

PreparedReport::PreparedReport(PreparedReport&&) noexcept = default;
PreparedReport& PreparedReport::operator=(PreparedReport&&) noexcept = default;

namespace {

// With zero margins the painter's origin is the corner of the sheet, from which the item
// rectangles count.
QPageLayout pageLayoutOf(QSizeF size) {
    return QPageLayout(QPageSize(size, QPageSize::Millimeter),
                       size.width() > size.height() ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait,
                       QMarginsF(), QPageLayout::Millimeter);
}

} // namespace

// Expects a painter already active on `device` and a fresh page under it.
void PreparedReport::paintPages(QPainter& painter, QPagedPaintDevice& device) const {
    const double scale = device.logicalDpiX() / kMillimetresPerInch;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        // A page is turned only between pages: three pages need two calls, and the first goes on
        // the page the caller began.
        if (i > 0 && !device.newPage()) {
            painter.end();
            throw Exception(QStringLiteral("No se pudo pasar a la página %1 del reporte %2")
                                .arg(i + 1)
                                .arg(m_title),
                            ErrorKind::Io);
        }
        // Without the save and restore the scale would multiply from page to page.
        painter.save();
        painter.scale(scale, scale);
        for (const PreparedItem& item : m_pages[i].items)
            paintItem(painter, item);
        painter.restore();
    }
}

void PreparedReport::print(QPagedPaintDevice& device) const {
    // Set before the painter begins, since beginning opens the first page with the layout then in
    // force.
    device.setPageLayout(pageLayoutOf(m_pageSize));
    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(QStringLiteral("No se pudo imprimir el reporte %1").arg(m_title),
                        ErrorKind::Io);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPages(painter, device);
    painter.end();
}

void PreparedReport::writePdf(const QString& path) const {
    AtomicFile file(path);
    try {
        QPdfWriter writer(&file);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Varnel"));
        print(writer);
    } catch (const Exception&) {
        // A page the writer could not begin is the file's failure, told in its own words.
        if (file.failed())
            file.throwWriteError();
        throw;
    }
    // Reached only after print() has ended the painter, which completes the PDF, and after the
    // writer has been destroyed at the end of the try block.
    file.commit();
}

} // namespace varnel::report

namespace varnel::report {

// The order of the members matters: `pdf` writes to `file` and needs it built first, and
// destruction runs backwards, so the painter goes before the device it draws on.
struct PdfStream::Writer {
    explicit Writer(const QString& path)
        : file(path)
        , pdf(&file) {}
    AtomicFile file;
    QPdfWriter pdf;
    QPainter painter;
};

PdfStream::PdfStream(const QString& path, const QString& title)
    : m_writer(std::make_unique<Writer>(path)) {
    m_writer->pdf.setTitle(title);
    m_writer->pdf.setCreator(QStringLiteral("Varnel"));
}

PdfStream::~PdfStream() {
    // Still active when a series was begun but not committed; it is ended while the writer and the
    // file exist.
    if (m_writer && m_writer->painter.isActive())
        m_writer->painter.end();
}

void PdfStream::append(const PreparedReport& report) {
    Writer& w = *m_writer;
    try {
        if (m_empty) {
            w.pdf.setPageLayout(pageLayoutOf(report.pageSize()));
            if (!w.painter.begin(&w.pdf))
                throw Exception(QStringLiteral("No se pudo imprimir el reporte %1")
                                    .arg(report.title()),
                                ErrorKind::Io);
            w.painter.setRenderHint(QPainter::Antialiasing);
        } else {
            // The layout applies to the page opened next, so reports of different sizes can follow
            // one another. A report without pages still takes up this one, left blank.
            w.pdf.setPageLayout(pageLayoutOf(report.pageSize()));
            if (!w.pdf.newPage())
                throw Exception(QStringLiteral("No se pudo pasar a una página nueva del reporte "
                                               "%1")
                                    .arg(report.title()),
                                ErrorKind::Io);
        }
        // Cleared once a page is open and before it is painted, so a later call does not begin the
        // painter a second time.
        m_empty = false;
        report.paintPages(w.painter, w.pdf);
    } catch (const Exception&) {
        if (w.file.failed())
            w.file.throwWriteError();
        throw;
    }
    // Drawing calls do not report a failed write, so the file is asked after each report and a
    // long series stops early.
    if (w.file.failed())
        w.file.throwWriteError();
}

void PdfStream::commit() {
    Writer& w = *m_writer;
    if (m_empty) {
        // A file without a page is no PDF: one blank page stands for an empty series.
        if (!w.painter.begin(&w.pdf))
            throw Exception(QStringLiteral("No se pudo escribir el archivo %1").arg(w.file.target()),
                            ErrorKind::Io);
        m_empty = false;
    }
    // Ending the painter writes the closing part of the PDF, so it must come before the file's
    // commit.
    w.painter.end();
    w.file.commit();
}

} // namespace varnel::report
