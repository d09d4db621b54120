#pragma once

#include "framework_export.h"
#include "qbe_criteria.h"

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QLineEdit;

namespace varnel {

// The query-by-example dialog: one row per field with its display label, an operator and a
// value (two for "entre"). Accepting hands the criteria to `apply`; when that raises, its
// message is shown and the dialog stays open.
class VARNEL_FRAMEWORK_EXPORT QbeDialog : public QDialog {
    Q_OBJECT
public:
    using ApplyFn = std::function<void(const QList<QbeCriterion>&)>;

    QbeDialog(const QList<QbeField>& fields, const QList<QbeCriterion>& current, ApplyFn apply,
              QWidget* parent = nullptr);

    // What the rows hold now; rows without value (other than "vacío") give nothing.
    QList<QbeCriterion> criteria() const;
    void clearRows();

private:
    struct Row {
        QString fieldName;
        QComboBox* op;
        QLineEdit* value;
        QLineEdit* value2;
    };
    void tryAccept();

    QList<Row> m_rows;
    ApplyFn m_apply;
};

} // namespace varnel
