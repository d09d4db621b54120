#pragma once

// The one way a school is written, whichever model of it a caller holds (the demo company, the
// load school, a test's small school): a row type per table it lives in, and a writer that binds
// every value and sends the rows of each table in its order.

#include "host/data/sql_dialect.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace varnel {

// What is not given is written as null.
struct CompanyRow { // GN_EMPRE
    int code = 0;
    QString name;
    QString taxId;
    int country = 170;
    QByteArray logo; // empty: null
};
struct PayrollParametersRow { // NM_PARCO
    int company = 0;
    int transportConcept = 0;
};
struct ProgramRow { // GN_PROGR
    QString code;
    QString name;
};
struct CategoryRow { // NM_DCADO
    int company = 0;
    int code = 0;
    std::optional<QString> name;
    double hourValue = 0;
};
struct ProcessGroupRow { // NM_GPROT
    int company = 0;
    int code = 0;
    std::optional<QString> name;
    int calendar = 0;
    QString calendarInitials;
    int periods = 0; // COD_PARE
};
struct CalendarDayRow { // GN_CALEN
    int company = 0;
    int calendar = 0;
    QString initials;
    QDate day;
    QString kind; // H working weekday, S Saturday, D Sunday, F public holiday
    bool working = false;
};
struct PayrollWeekRow { // NM_SEMHN
    int company = 0;
    int year = 0;
    int month = 0;
    QDate from;
    QDate to;
};
struct PayrollPeriodRow { // NM_PERIO
    int company = 0;
    int periods = 0; // COD_PARE
    QDate from;
    QDate to;
};
struct EmployeeRow { // BI_EMPLE
    int company = 0;
    double id = 0;
    QString givenNames;
    QString surnames;
};
struct ContractRow { // NM_CONTR
    int company = 0;
    double id = 0;
    QString number;
    QString indicator = QStringLiteral("A");
    QDate start;
    QDate end;
    std::optional<QDate> left;
    int group = 1;
};
struct AssignmentRow { // NM_DHODO
    int company = 0;
    double id = 0;
    QString contract;
    std::optional<QString> position;
    int costCentre = 0;
    std::optional<int> payrollType;
    std::optional<QString> academicPeriod;
    std::optional<QDate> ends;
    int category = 0;
    std::optional<int> weeklyHours;
    std::optional<double> salary;
    QString indicator = QStringLiteral("A");
};
struct TimetableLineRow { // NM_DDHOD
    int company = 0;
    double id = 0;
    QString contract;
    std::optional<int> conceptCode;
    std::optional<int> dayHours;
    std::optional<int> nightHours;
    int costCentre = 0;
    std::optional<QString> subject;
    QString group;
    QDate from;
    QDate to;
    QString weekday;
    double percent = 100;
    QString franchise = QStringLiteral("A");
    std::optional<int> key; // RMT_HORA; none: the database numbers the line

    int hours() const { return dayHours.value_or(0) + nightHours.value_or(0); }
};
struct NoveltyRow { // NM_NOVED, numbered by the database
    int company = 0;
    double id = 0;
    QString contract;
    int conceptCode = 0;
    int sequence = 0;
    QDate paid; // FEC_PAGO and FEC_REAL
    double quantity = 0;
    double value = 0; // VAL_CUOT
    int costCentre = 0;
    QString observation;
    QString state;
};

// Who wrote the rows and when: the audit columns (ACT_USUA, ACT_HORA, ACT_ESTA "A") of each.
struct RowStamp {
    QString user;
    QDateTime at;
};

class SchoolRows {
public:
    enum class Sending {
        Batched, // rows wait to go many to a statement; flush() sends the rest
        AtOnce,  // each row is in the database when add() returns
    };

    // Throws DatabaseError, naming `context`, for a statement the database refuses. Without a
    // stamp the audit columns stay null.
    SchoolRows(QSqlDatabase& db, const SqlDialect& dialect, std::optional<RowStamp> stamp,
               Sending sending, QString context);
    ~SchoolRows();
    SchoolRows(const SchoolRows&) = delete;
    SchoolRows& operator=(const SchoolRows&) = delete;

    void add(const CompanyRow& row);
    void add(const PayrollParametersRow& row);
    void add(const ProgramRow& row);
    void add(const CategoryRow& row);
    void add(const ProcessGroupRow& row);
    void add(const CalendarDayRow& row);
    void add(const PayrollWeekRow& row);
    void add(const PayrollPeriodRow& row);
    void add(const EmployeeRow& row);
    void add(const ContractRow& row);
    void add(const AssignmentRow& row);
    void add(const TimetableLineRow& row);
    void add(const NoveltyRow& row);
    // A row of another table; `table` and `columns` are the caller's constants.
    void add(const QString& table, const QStringList& columns, QVariantList values);

    // Sends every row still waiting.
    void flush();

    // The rows added so far to `table` (as the row types name it: "NM_DDHOD", ...).
    int rows(const QString& table) const;

    // A date as the database takes it.
    const QVariant& date(const QDate& d);

private:
    class Inserter;
    Inserter& inserter(const QString& table, const QStringList& columns);
    void send(const QString& table, const QStringList& columns, QVariantList values);

    QSqlDatabase& m_db;
    const SqlDialect& m_dialect;
    std::optional<RowStamp> m_stamp;
    QVariant m_stampValue;
    Sending m_sending;
    QString m_context;
    std::vector<std::unique_ptr<Inserter>> m_inserters; // in the order first used
    QHash<QString, Inserter*> m_byShape;
    QHash<QString, int> m_rows;
    QHash<qint64, QVariant> m_dates;
};

} // namespace varnel
