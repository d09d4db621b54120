#pragma once

#include "framework_export.h"
#include "qbe_criteria.h"

#include "host/data/dataset.h"

#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <functional>

namespace varnel {

// The query-by-example control: a button whose dialog narrows a client dataset by criteria on
// its own declared fields. The criteria become a WHERE clause around the dataset's statement
// with every value bound as a parameter. Criteria can also be set and applied without the
// dialog (the headless host).
class VARNEL_FRAMEWORK_EXPORT TVLDBQbe : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool SQLUpperCase READ SQLUpperCase WRITE setSQLUpperCase)
public:
    explicit TVLDBQbe(QWidget* parent = nullptr);
    ~TVLDBQbe() override;

    // The dataset to narrow; turns SQLUpperCase on.
    void SetDataset(Dataset* dataset);
    Dataset* dataset() const { return m_dataset; }

    bool SQLUpperCase() const { return m_upperCase; }
    void setSQLUpperCase(bool on) { m_upperCase = on; }

    // The form's handler, run before the dialog opens; an error it raises keeps it closed.
    std::function<void(QObject* Sender)> OnClick;

    // The fields a criterion may name: the dataset's data fields (not calculated, not binary).
    QList<QbeField> queryFields() const;

    // One criterion per field: setting one replaces the field's earlier one. Throws NotFound
    // for a name that is no query field, Conversion for an operator text that is none.
    void setCriterion(const QString& fieldName, QbeOperator op, const QString& value,
                      const QString& value2 = QString());
    void setCriterion(const QString& fieldName, const QString& operatorText, const QString& value,
                      const QString& value2 = QString());
    void clearCriteria() { m_criteria.clear(); }
    const QList<QbeCriterion>& criteria() const { return m_criteria; }

    // Narrows the dataset by the criteria (none: every row) and reopens it. A value that does
    // not fit its field, or a database error, is raised and leaves the dataset and the
    // criteria as they were.
    void apply();
    // Applies other criteria; they become the control's only when they took effect.
    void apply(const QList<QbeCriterion>& criteria);

    // The click: OnClick, then the dialog (modal). True when the user applied criteria.
    bool Execute();
    // The click without a screen: OnClick, then apply() with the criteria already set, or with
    // `criteria` (several may name one field; they become the control's once applied).
    void executeScripted();
    void executeScripted(const QList<QbeCriterion>& criteria);

signals:
    void applied();

private:
    void handleClick();

    QPointer<Dataset> m_dataset;
    bool m_upperCase = true;
    QList<QbeCriterion> m_criteria;
    QStringList m_baseLines;     // the dataset's own command text
    QStringList m_narrowedLines; // the text we last gave it
};

} // namespace varnel
