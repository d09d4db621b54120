#pragma once

#include "report_export.h"

#include <QString>

#include <vector>

class QTextDocument;
class QTextCharFormat;

namespace varnel::report {

// A piece of text and the formatting tags open over it.
struct MarkupRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const MarkupRun&, const MarkupRun&) = default;
};

// Splits text at the formatting tags <b> </b> <i> </i> <u> </u> (any letter case). Anything
// else, a lone "<" or another tag included, is text as it stands. A closing tag without its
// opening one is dropped; nested tags of one kind count.
VARNEL_REPORT_EXPORT std::vector<MarkupRun> parseMarkup(const QString& text);

// Writes the runs into an empty document over `base` (tags add bold, italics, underline to it);
// line breaks (\n, \r\n, \r) start blocks.
VARNEL_REPORT_EXPORT void fillDocument(QTextDocument& document, const std::vector<MarkupRun>& runs,
                                       const QTextCharFormat& base);

} // namespace varnel::report
