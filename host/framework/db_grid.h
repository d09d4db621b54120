#pragma once

#include "framework_export.h"

#include "host/data/dataset.h"
#include "host/data/grid_columns.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>

namespace varnel {

class DBGridModel;

// A read-only data grid over a dataset: one row per row the dataset shows, one column per
// entry of its column list. The selected row and the dataset's cursor follow each other; a
// move the dataset refuses (a post that fails) goes to the error display and the selection
// returns to the cursor. Fixed-width text is shown without its trailing blanks, numbers, money
// and dates in the regional format, one line per row.
class VARNEL_FRAMEWORK_EXPORT TDBGrid : public QTableView, public DataGridColumns {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString title;
    };

    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    Dataset* dataSet() const { return m_dataset; }
    void setDataSet(Dataset* dataset); // null detaches

    // The columns shown: the explicit list, or without one a column per field of the open
    // dataset (none while it is closed). Titles as shown.
    QList<Column> columns() const;
    bool hasExplicitColumns() const { return m_explicit; }
    // A column showing the field of that name (letter case ignored when reading it); an empty
    // title shows the field's display label. The field need not exist: its cells stay blank.
    void addColumn(const QString& fieldName, const QString& title = QString());
    void clearColumns(); // back to a column per field

    int columnCount() const override;
    // The field name as the column was given it. Throws Exception(NotFound) out of range.
    QString columnFieldName(int index) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitRowHeight();
    QList<Column> shownColumns() const; // titles not yet resolved
    QString titleOf(const Column& column) const;
    void reload();
    void readRows(const QList<Field*>& fields, QList<QStringList>& cells) const;
    void selectCurrentRecord();
    void onCurrentRowChanged(const QModelIndex& current);
    void onDatasetCurrentChanged();

    DBGridModel* m_model;
    QPointer<Dataset> m_dataset;
    QList<Column> m_columns;
    bool m_explicit = false;
    bool m_stale = false;   // rows changed while the dataset was editing
    bool m_syncing = false; // the selection is being set from the cursor
    QStringList m_layout;   // the field names of the columns last shown
};

} // namespace varnel
