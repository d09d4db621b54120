/*
 * Shows a dataset as a read-only table and keeps the selected row and the dataset's current record
 * together. The cell texts are copied into the model on each reload, so painting does not move the
 * dataset's cursor. Dataset signals lead to a reload or a new selection, while a row chosen by the
 * user goes back to the dataset as a record number. A flag marks the selection changes the grid
 * makes itself, so they are not sent back, and another remembers a reload put off during editing.
 */
#include "db_grid.h"

#include "error_display.h"

#include "host/data/field.h"
#include "host/runtime/exception.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace varnel {

// The texts of the grid, read from the dataset at each change of its rows.
class DBGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The alignments and each row of cells must be as long as the titles, because data() indexes
    // them by column without a check of its own.
    void reset(QStringList titles, QList<Qt::Alignment> alignments, QList<QStringList> cells) {
        beginResetModel();
        m_titles = std::move(titles);
        m_alignments = std::move(alignments);
        m_cells = std::move(cells);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A table has no child rows, so a valid parent gets 0.
        return parent.isValid() ? 0 : static_cast<int>(m_cells.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_cells.at(index.row()).at(index.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_alignments.at(index.column()));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < m_titles.size())
            return m_titles.at(section);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    QStringList m_titles;
    QList<Qt::Alignment> m_alignments;
    QList<QStringList> m_cells;
};

namespace {

QString cellText(const Field& field) {
    QString text = field.displayText();
    // Drops the trailing padding of fixed-length text: "AB   " is shown as "AB". Leading spaces
    // stay.
    if (field.isFixedChar()) {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == u' ')
            --end;
        text.truncate(end);
    }
    return text;
}

Qt::Alignment alignmentOf(const Field* field) {
    const bool number =
        field && (isIntegerType(field->dataType()) || isFloatType(field->dataType()));
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new DBGridModel(this)) {
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    verticalHeader()->hide();
    // One text line per row; the titles stay as they are when a row is selected.
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowHeight();
    horizontalHeader()->setHighlightSections(false);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { onCurrentRowChanged(current); });
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::fitRowHeight() {
    verticalHeader()->setMinimumSectionSize(0);
    // One line of text plus 4 pixels: a font 16 pixels high gives rows of 20. It is computed again
    // when the font changes.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void TDBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
}

void TDBGrid::setDataSet(Dataset* dataset) {
    if (dataset == m_dataset)
        return;
    // Without this the former dataset would go on reloading the grid.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (dataset) {
        // opened and closed are each followed by rowsChanged.
        connect(dataset, &Dataset::rowsChanged, this, [this] { guard([this] { reload(); }); });
        connect(dataset, &Dataset::currentChanged, this,
                [this] { guard([this] { onDatasetCurrentChanged(); }); });
        connect(dataset, &QObject::destroyed, this, [this] {
            // Cleared before the reload, which then finds no dataset and empties the rows instead
            // of using an object being destroyed.
            m_dataset = nullptr;
            guard([this] { reload(); });
        });
    }
    reload();
}

// Columns added by hand win, even while the dataset is closed. Otherwise there is one per field of
// the open dataset, its title left blank for titleOf to fill.
QList<TDBGrid::Column> TDBGrid::shownColumns() const {
    if (m_explicit)
        return m_columns;
    QList<Column> result;
    if (m_dataset && m_dataset->active())
        for (int i = 0; i < m_dataset->fieldCount(); ++i)
            result.append({m_dataset->field(i).fieldName(), QString()});
    return result;
}

// Takes the column's own title, then the field's label, then the bare field name when the dataset
// has no such field.
QString TDBGrid::titleOf(const Column& column) const {
    if (!column.title.isEmpty())
        return column.title;
    const Field* field = m_dataset ? m_dataset->findField(column.fieldName) : nullptr;
    return field ? field->displayLabel() : column.fieldName;
}

QList<TDBGrid::Column> TDBGrid::columns() const {
    QList<Column> result = shownColumns();
    for (Column& c : result)
        c.title = titleOf(c);
    return result;
}

void TDBGrid::addColumn(const QString& fieldName, const QString& title) {
    m_columns.append({fieldName, title});
    // From the first added column on, the automatic columns are gone until clearColumns.
    m_explicit = true;
    reload();
}

void TDBGrid::clearColumns() {
    m_columns.clear();
    m_explicit = false;
    reload();
}

int TDBGrid::columnCount() const {
    return static_cast<int>(shownColumns().size());
}

QString TDBGrid::columnFieldName(int index) const {
    const QList<Column> shown = shownColumns();
    if (index < 0 || index >= shown.size())
        throw Exception(QStringLiteral("%1: índice de columna fuera de rango (%2)")
                            .arg(objectName(), QString::number(index)),
                        ErrorKind::NotFound);
    return shown.at(index).fieldName;
}

// The fields read from whichever row forEachRow has reached. A column without a field gets an
// empty cell, so the later cells stay under their titles.
void TDBGrid::readRows(const QList<Field*>& fields, QList<QStringList>& cells) const {
    m_dataset->forEachRow([&] {
        QStringList row;
        row.reserve(fields.size());
        for (const Field* f : fields)
            row.append(f ? cellText(*f) : QString());
        cells.append(std::move(row));
    });
}

void TDBGrid::reload() {
    const QList<Column> shown = shownColumns();
    const bool active = m_dataset && m_dataset->active();
    QStringList titles;
    QStringList layout;
    QList<Field*> fields;
    QList<Qt::Alignment> alignments;
    for (const Column& c : shown) {
        Field* f = active ? m_dataset->findField(c.fieldName) : nullptr;
        titles.append(titleOf(c));
        layout.append(c.fieldName);
        fields.append(f);
        alignments.append(alignmentOf(f));
    }

    // Moving the cursor while a row is edited would post it: keep the old rows until then.
    const bool browsing = !active || m_dataset->state() == DatasetState::Browse;
    // Remembers the skipped reload; onDatasetCurrentChanged tries it again.
    m_stale = !browsing;
    if (!browsing)
        return;
    QList<QStringList> cells;
    if (active && !m_dataset->isEmpty())
        readRows(fields, cells);

    // A reset gives every column its default width: keep the user's while the layout stays.
    QList<int> widths;
    // The comparison is by field names in order, so a changed title alone keeps the widths. They
    // must be read before the model is reset.
    if (layout == m_layout) {
        for (int i = 0; i < shown.size(); ++i)
            widths.append(columnWidth(i));
    } else {
        const int charWidth = fontMetrics().averageCharWidth();
        for (int i = 0; i < shown.size(); ++i) {
            // The wider of field and title, at most 40 characters, plus 2 for margin. A field of
            // 10 under a title of 14 gets 16 average characters; one of 100 gets 42.
            const int chars = std::max(fields[i] ? fields[i]->displayWidth() : 10,
                                       static_cast<int>(titles[i].size()));
            widths.append((std::min(chars, 40) + 2) * charWidth);
        }
    }
    m_layout = layout;

    // While this is set, onCurrentRowChanged ignores row changes, so refilling the model cannot
    // move the dataset.
    m_syncing = true;
    m_model->reset(std::move(titles), std::move(alignments), std::move(cells));
    m_syncing = false;
    for (int i = 0; i < widths.size(); ++i)
        setColumnWidth(i, widths[i]);
    selectCurrentRecord();
}

void TDBGrid::selectCurrentRecord() {
    // Record numbers start at 1 and rows at 0: record 3 is row 2. Record 0 or a closed dataset
    // gives a negative row, which clears the selection.
    const int row = m_dataset && m_dataset->active() ? m_dataset->recNo() - 1 : -1;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount() && m_model->columnCount() > 0) {
        // Keeps the column the user was in; with no current cell the column is -1 and becomes 0.
        const int column = std::max(currentIndex().column(), 0);
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void TDBGrid::onCurrentRowChanged(const QModelIndex& current) {
    if (m_syncing || !current.isValid() || !m_dataset || !m_dataset->active())
        return;
    const int recNo = current.row() + 1;
    // The dataset is already there, so no move is needed.
    if (recNo == m_dataset->recNo())
        return;
    // When the move fails, the selection returns to the record the dataset reports, so that the
    // grid does not show another row as current.
    if (!guard([&] { m_dataset->setRecNo(recNo); })) {
        selectCurrentRecord();
        // A mouse press selects the clicked row after this returns.
        QMetaObject::invokeMethod(
            this, [this] { selectCurrentRecord(); }, Qt::QueuedConnection);
    }
}

void TDBGrid::onDatasetCurrentChanged() {
    // A reload also selects the current record, so one of the two calls is enough. If the dataset
    // is still being edited, the reload is put off again.
    if (m_stale)
        reload();
    else
        selectCurrentRecord();
}

} // namespace varnel
