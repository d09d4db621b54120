#pragma once

#include "report_export.h"

#include <QString>

#include <memory>

namespace varnel::report {

// A highlight condition over the row number of a band, such as "(<LINE> MOD 2)<>0":
// integers, <LINE> (or <LINE#>), + - * DIV MOD, parentheses and one comparison
// (= <> < > <= >=). Without a comparison the condition holds when the value is not zero.
class VARNEL_REPORT_EXPORT LineCondition {
public:
    LineCondition(); // always false
    // Throws Exception naming the text and the position for anything else.
    static LineCondition parse(const QString& text);

    // Division or MOD by zero makes the condition false.
    bool holds(int line) const;
    const QString& text() const { return m_text; }
    bool isEmpty() const { return !m_root; }

    struct Node;

private:
    QString m_text;
    std::shared_ptr<const Node> m_root;
};

} // namespace varnel::report
