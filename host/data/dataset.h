#pragma once

#include "data_export.h"
#include "data_packet.h"
#include "field.h"
#include "params.h"

#include "host/runtime/exception.h"
#include "host/runtime/variant.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace varnel {

class FilterExpression;

enum class DatasetState { Inactive, Browse, Edit, Insert, CalcFields };

// The common dataset: an in-memory table of rows read at open, a cursor, declared and result
// fields, parameters, an optional filter, editing and the open/close/calculate events.
// The component name is objectName(); every message quotes it.
// Errors are varnel::Exception with a kind: NotFound (field, parameter), InvalidOperation
// (a state that does not allow the call), Database (the statement or the server), Conversion.
class VARNEL_DATA_EXPORT Dataset : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(Dataset&)>;

    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // ---- fields (declare while closed) ----
    // A declared field takes precedence over what the result reports for a column of its name.
    Field& addField(const QString& name, FieldType type, int size = 0);
    // Filled per row by the calculate-fields handler; starts null on every row.
    Field& addCalculatedField(const QString& name, FieldType type, int size = 0);
    void clearFields(); // removes the declared fields; throws unless closed

    int fieldCount() const; // fields of the open result, or the declared ones while closed
    Field& field(int index) const;
    Field* findField(const QString& name) const;   // letter case ignored
    Field& fieldByName(const QString& name) const; // throws NotFound naming field and dataset
    QStringList fieldNames() const;

    // ---- parameters ----
    Params& params() { return m_params; }
    const Params& params() const { return m_params; }
    Param& paramByName(const QString& name) { return m_params.paramByName(name); }

    // ---- open and close ----
    // Runs the statement with the current parameter values, stands on the first row, fills the
    // calculated fields and calls the after-open handler. Opening an open dataset does nothing.
    void open();
    // Opens as open() does, with rows read beforehand by the same statement (several read
    // together): no statement is sent.
    void openFrom(DataPacket packet);
    void close(); // posts nothing: an edit in progress is cancelled; calls the after-close handler
    bool active() const { return m_state != DatasetState::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    DatasetState state() const { return m_state; }

    // ---- cursor (over the rows the filter lets through) ----
    bool isEmpty() const;    // true also while closed
    int recordCount() const; // 0 while closed
    int recNo() const;       // 1-based; 0 when empty
    void setRecNo(int recNo);
    void first();
    void last();
    void next(); // past the last row: eof() becomes true and the cursor stays on the last row
    void prior();
    bool eof() const; // true also while closed
    bool bof() const;

    // Finds the first row whose key fields (names joined by ";") equal the values: one value,
    // or an array of one value per field. Exact equality; fixed-width text ignores trailing
    // blanks. Found: the cursor moves there and true; else the cursor stays and false.
    bool locate(const QString& keyFields, const Variant& keyValues);

    // Calls visit once per row the filter lets through, in order, with every field reading that
    // row; the cursor does not move and nothing is announced (views read all rows with it).
    // Throws unless open and browsing.
    void forEachRow(const std::function<void()>& visit) const;
    // The same for the one row at that place among those shown (from 0), as a view reads the
    // rows it shows: as stored, also while a row is edited. Throws unless open, or for a place
    // out of range.
    void readRow(int shownIndex, const std::function<void()>& visit) const;

    // ---- editing (an edit in progress is posted before a move) ----
    void append(); // a new empty row at the end; fields not set stay unassigned
    void edit();   // the current row; throws on an empty dataset
    void post();   // stores the row (subclass), then recalculates; on failure the state stays
    void cancel();
    void deleteRecord();

    // ---- filter: comparisons "field op literal" (op = < <= > >= <>), AND, OR, NOT, () ----
    // literals: numbers, 'quoted text', NULL. Throws Exception for a malformed filter.
    void setFilter(const QString& filter);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // ---- events (run synchronously; an exception propagates to the caller of open/close) ----
    void setAfterOpen(Event handler) { m_afterOpen = std::move(handler); }
    void setAfterClose(Event handler) { m_afterClose = std::move(handler); }
    void setOnCalcFields(Event handler) { m_onCalcFields = std::move(handler); }

    // The message prefix "<name>: " used in this dataset's errors.
    QString errorPrefix() const;

signals:
    // Notifications for views, sent after the events above.
    void opened();
    void closed();
    void rowsChanged();    // rows added, removed, changed or re-filtered
    void currentChanged(); // the cursor moved

protected:
    // Reads the rows; called by open() with the dataset still closed.
    virtual DataPacket fetchPacket() = 0;
    // The same rows handed over as they are read (by default from fetchPacket()).
    virtual void fetchInto(RowReceiver& receiver);
    // Stores a posted row. May replace `row` (one value per field, calculated ones included)
    // with what was stored. Default: nothing to store (in-memory rows).
    virtual void storeRow(RowUpdate& update, QVector<Variant>& row);
    // Called before a row is removed from memory. Default: nothing.
    virtual void storeDeletion(const RowUpdate& update);
    virtual void afterCloseCleanup() {}

    // Loads rows while open (local datasets), keeping the declared fields. Replaces all rows.
    void replaceRows(const DataPacket& packet);
    // Builds the update of the current edit from the field list.
    RowUpdate buildUpdate(RowUpdate::Kind kind) const;
    // Values of a stored row, placed into the matching fields of `row` by name.
    void mergeStoredRow(const DataPacket& packet, QVector<Variant>& row) const;
    [[noreturn]] void throwError(const QString& message,
                                 ErrorKind kind = ErrorKind::InvalidOperation) const;
    void requireActive() const;
    void requireInactive(const char* what) const;
    const QVector<QVector<Variant>>& allRows() const { return m_rows; }
    const QVector<int>& visibleRowIndexes() const { return m_visible; }
    const QVector<Field*>& declaredFields() const { return m_declared; }

private:
    friend class Field;
    Variant cellValue(int fieldIndex) const;
    void setCellValue(int fieldIndex, const Variant& value);
    void buildFieldsFor(const DataPacket& packet, QVector<int>& columnOfField);
    void loadRows(DataPacket packet, const QVector<int>& columnOfField);
    QVector<Variant> convertRow(const QVector<Variant>& source,
                                const QVector<int>& columnOfField) const;
    void openWith(const std::function<void(RowReceiver&)>& read);
    void calculateRow(int rowIndex);
    void rebuildVisible();
    bool rowPasses(int rowIndex) const;
    void checkBrowseMode();
    int currentRowIndex() const;
    bool rowMatches(int rowIndex, const QVector<Field*>& keys,
                    const QVector<Variant>& values) const;

    Params m_params;
    std::vector<std::unique_ptr<Field>>
        m_allFields; // owns every field ever made: references stay valid
    QVector<Field*> m_declared;
    QVector<Field*> m_fields; // the current list
    QVector<QVector<Variant>> m_rows;
    QVector<QVector<Variant>> m_originalRows; // as read or last stored (old values of an update)
    QVector<int> m_visible;                   // row indexes the filter lets through, in row order
    int m_cursor = -1;                        // index into m_visible
    mutable int m_readRow = -1;               // the row forEachRow has the fields read, or -1
    bool m_eof = true;
    bool m_bof = true;
    DatasetState m_state = DatasetState::Inactive;
    DatasetState m_stateBeforeCalc = DatasetState::Inactive;
    QVector<Variant> m_buffer; // the row being edited or appended
    int m_calcRow = -1;
    QString m_filterText;
    std::shared_ptr<FilterExpression> m_filterExpr;
    bool m_filtered = false;
    Event m_afterOpen;
    Event m_afterClose;
    Event m_onCalcFields;
};

} // namespace varnel
