/*
 * Runs poppler's command-line tools on one PDF and turns what they print or draw into values a
 * test can assert on. run() starts the tool; if that fails it records a gtest failure and hands
 * back an empty string, which the callers parse into an empty result. Nothing is cached, so each
 * query runs its tool again on the file as it is at that moment.
 */
#include "pdf_probe.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace varnel::test {

PdfProbe::PdfProbe(QString path)
    : m_path(std::move(path)) {}

QString PdfProbe::run(const QString& program, const QStringList& arguments) const {
    QProcess process;
    process.start(program, arguments);
    // Waits at most 60000 ms; false also covers a program that could not be started. The exit
    // status is tested first because exitCode() means nothing after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed on " << m_path.toStdString() << ": "
                      << process.errorString().toStdString() << " "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfProbe::pageCount() const {
    const QString info = run(QStringLiteral("pdfinfo"), {m_path});
    // Without MultilineOption ^ would match only at the start of the whole output. No match, as
    // with the empty text of a failed run, counts as 0 pages.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString PdfProbe::text(int page) const {
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    // The dash sends the text to standard output, where run() collects it.
    args << m_path << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

std::vector<PdfProbe::Run> PdfProbe::runs() const {
    const QString xml =
        run(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"),
                                          QStringLiteral("-stdout"), QStringLiteral("-q"), m_path});
    std::vector<Run> result;
    // Font id to family, kept across pages because a later page can use a font declared earlier.
    QHash<QString, QString> fonts;
    QXmlStreamReader reader(xml);
    int page = 0;
    // pdftohtml reports positions at 1.5 pixels per point.
    const double mmPerPx = 25.4 / 72.0 / 1.5;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attrs = reader.attributes();
        if (reader.name() == u"page") {
            page = attrs.value(QLatin1String("number")).toInt();
        } else if (reader.name() == u"fontspec") {
            fonts.insert(attrs.value(QLatin1String("id")).toString(),
                         attrs.value(QLatin1String("family")).toString());
        } else if (reader.name() == u"text") {
            // One pixel is about 0.2352 mm, so a left of 108 gives 25.4 mm. The rectangle is that
            // of the whole text element; its bold and plain pieces all share it.
            const QRectF rect(attrs.value(QLatin1String("left")).toDouble() * mmPerPx,
                              attrs.value(QLatin1String("top")).toDouble() * mmPerPx,
                              attrs.value(QLatin1String("width")).toDouble() * mmPerPx,
                              attrs.value(QLatin1String("height")).toDouble() * mmPerPx);
            const QString font = fonts.value(attrs.value(QLatin1String("font")).toString());
            // pdftohtml marks bold pieces with <b>; each piece becomes a run of its own.
            int boldDepth = 0;
            // Reads up to the closing text tag; atEnd() stops the loop if the XML breaks off
            // before it.
            while (!reader.atEnd()) {
                const auto token = reader.readNext();
                if (token == QXmlStreamReader::EndElement && reader.name() == u"text")
                    break;
                if (token == QXmlStreamReader::StartElement && reader.name() == u"b")
                    ++boldDepth;
                else if (token == QXmlStreamReader::EndElement && reader.name() == u"b")
                    --boldDepth;
                else if (token == QXmlStreamReader::Characters)
                    result.push_back({page, rect, reader.text().toString(), font, boldDepth > 0});
            }
        }
    }
    return result;
}

PdfProbe::Run PdfProbe::findRun(const QString& needle) const {
    // A needle that spans a change between bold and plain text is in no single run and is not
    // found.
    for (const Run& r : runs())
        if (r.text.contains(needle))
            return r;
    return {};
}

QImage PdfProbe::render(int page, int dpi) const {
    QTemporaryDir dir;
    // With -singlefile the output is exactly prefix.png, with no page number. The image is in
    // memory before dir removes the folder.
    const QString prefix = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), m_path, prefix});
    QImage image(prefix + QStringLiteral(".png"));
    if (image.isNull())
        ADD_FAILURE() << "pdftoppm gave no image of page " << page;
    return image;
}

QColor PdfProbe::colorAt(const QImage& image, int dpi, double xMm, double yMm) {
    // 25.4 mm at 100 dpi is pixel 100, so dpi has to be the one the image was rendered with. A
    // position outside the image gives an invalid QColor.
    const int x = static_cast<int>(xMm / 25.4 * dpi);
    const int y = static_cast<int>(yMm / 25.4 * dpi);
    if (!image.valid(x, y))
        return {};
    return image.pixelColor(x, y);
}

} // namespace varnel::test
