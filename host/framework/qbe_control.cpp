/*
 * Narrows a remote dataset to the records matching the user's criteria by wrapping its statement
 * in an outer SELECT with a WHERE. SetDataset records the unfiltered text as the base; whether the
 * criteria come from setCriterion, the dialog or a script, apply(criteria) checks them, rewrites
 * the command, binds the values and reopens the dataset. Narrowing starts from the base and not
 * from the previous result, so conditions replace each other instead of piling up. When the
 * reopening fails, the earlier command and parameters are put back before the error goes on.
 */
#include "qbe_control.h"

#include "error_display.h"
#include "qbe_dialog.h"

#include "host/data/client_dataset.h"
#include "host/data/provider_registry.h"
#include "host/data/remote_connection.h"
#include "host/data/sql_statement.h"
#include "host/runtime/exception.h"

#include <algorithm>
#include <limits>

namespace varnel {

namespace {

// Describes a field for the query dialog, or returns nothing when it cannot appear in a WHERE:
// calculated fields do not exist in the statement, names that are not SQL identifiers cannot be
// written into it, and graphics and blobs are not compared. Integer kinds carry the range of their
// column type, for example -32768 to 32767 for SmallInt.
std::optional<QbeField> queryField(const Field& f) {
    if (f.isCalculated() || !isSqlIdentifier(f.fieldName()))
        return std::nullopt;
    QbeField q{f.fieldName(), f.displayLabel(), QbeValueKind::Text, 0, 0};
    switch (f.dataType()) {
    case FieldType::Graphic:
    case FieldType::Blob:
        return std::nullopt;
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown:
        q.kind = f.isFixedChar() ? QbeValueKind::FixedText : QbeValueKind::Text;
        break;
    case FieldType::FixedChar:
        q.kind = QbeValueKind::FixedText;
        break;
    case FieldType::ShortInt:
        q = {q.name, q.displayLabel, QbeValueKind::Integer, -128, 127};
        break;
    case FieldType::Byte:
        q = {q.name, q.displayLabel, QbeValueKind::Integer, 0, 255};
        break;
    case FieldType::SmallInt:
        q = {q.name, q.displayLabel, QbeValueKind::Integer, -32768, 32767};
        break;
    case FieldType::Word:
        q = {q.name, q.displayLabel, QbeValueKind::Integer, 0, 65535};
        break;
    case FieldType::Integer:
    case FieldType::AutoInc:
        q = {q.name, q.displayLabel, QbeValueKind::Integer, std::numeric_limits<int32_t>::min(),
             std::numeric_limits<int32_t>::max()};
        break;
    case FieldType::LongWord:
        q = {q.name, q.displayLabel, QbeValueKind::Integer, 0,
             std::numeric_limits<uint32_t>::max()};
        break;
    case FieldType::LargeInt:
        q.kind = QbeValueKind::Integer;
        break;
    case FieldType::Boolean:
        q.kind = QbeValueKind::Boolean;
        break;
    case FieldType::Single:
    case FieldType::Float:
    case FieldType::Currency:
        q.kind = QbeValueKind::Float;
        break;
    case FieldType::Date:
    case FieldType::DateTime:
        q.kind = QbeValueKind::DateTime;
        break;
    }
    return q;
}

FieldType paramTypeFor(const Dataset& dataset, const QString& fieldName, const Variant& value) {
    // LIKE patterns are text whatever the column.
    if (value.isString())
        return FieldType::String;
    // A value that is not text takes its column's type, so a number compared with a SmallInt
    // column is bound as SmallInt; a field the dataset does not have gives Unknown.
    if (const Field* f = dataset.findField(fieldName))
        return f->dataType();
    return FieldType::Unknown;
}

} // namespace

TVLDBQbe::TVLDBQbe(QWidget* parent)
    : QPushButton(parent) {
    setText(QStringLiteral("&Selección"));
    setToolTip(QStringLiteral("Consulta por ejemplo: elige los registros a procesar"));
    connect(this, &QPushButton::clicked, this, [this] { guard([this] { handleClick(); }); });
}

TVLDBQbe::~TVLDBQbe() = default;

// Starts afresh: criteria of the former dataset would name fields the new one may lack. The
// command text at this moment becomes the base, so it should be set before this call; for a
// dataset that is not a SClientDataSet the base stays empty and apply() refuses it.
void TVLDBQbe::SetDataset(Dataset* dataset) {
    m_dataset = dataset;
    m_upperCase = true;
    m_criteria.clear();
    m_narrowedLines.clear();
    m_baseLines.clear();
    if (auto* cds = qobject_cast<SClientDataSet*>(dataset))
        m_baseLines = cds->commandLines();
}

QList<QbeField> TVLDBQbe::queryFields() const {
    QList<QbeField> result;
    if (!m_dataset)
        return result;
    for (int i = 0; i < m_dataset->fieldCount(); ++i)
        if (auto q = queryField(m_dataset->field(i)))
            result.append(*q);
    return result;
}

// Keeps one criterion per field: a second call for the same field replaces the first in place. The
// name is matched without regard to case but stored as the field spells it, so "cod_empr" and
// "COD_EMPR" reach the same entry.
void TVLDBQbe::setCriterion(const QString& fieldName, QbeOperator op, const QString& value,
                            const QString& value2) {
    const QList<QbeField> fields = queryFields();
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const QbeField& f) {
        return f.name.compare(fieldName, Qt::CaseInsensitive) == 0;
    });
    if (it == fields.end())
        throw Exception(
            QStringLiteral("%1: el campo %2 no se puede consultar.").arg(objectName(), fieldName),
            ErrorKind::NotFound);
    QbeCriterion criterion{it->name, op, value, value2};
    for (QbeCriterion& c : m_criteria)
        if (c.fieldName == it->name) {
            c = criterion;
            return;
        }
    m_criteria.append(criterion);
}

void TVLDBQbe::setCriterion(const QString& fieldName, const QString& operatorText,
                            const QString& value, const QString& value2) {
    const auto op = qbeOperatorFromText(operatorText);
    if (!op) {
        QStringList known;
        for (QbeOperator o : qbeOperators())
            known.append(qbeOperatorText(o));
        throw ConversionError(QStringLiteral("El operador [%1] no existe; use uno de: %2.")
                                  .arg(operatorText, known.join(QStringLiteral(", "))));
    }
    setCriterion(fieldName, *op, value, value2);
}

void TVLDBQbe::apply() {
    // Passes the member itself by reference, which the address test at the end of apply(criteria)
    // recognizes.
    apply(m_criteria);
}

void TVLDBQbe::apply(const QList<QbeCriterion>& criteria) {
    if (!m_dataset)
        throw Exception(
            QStringLiteral("%1: no tiene un conjunto de datos asignado.").arg(objectName()),
            ErrorKind::InvalidOperation);
    auto* cds = qobject_cast<SClientDataSet*>(m_dataset.data());
    if (!cds)
        throw Exception(
            QStringLiteral("%1: solo consulta conjuntos de datos de un servidor remoto.")
                .arg(objectName()),
            ErrorKind::InvalidOperation);

    // Everything the user typed is checked before the dataset is touched.
    const QbeCondition condition = buildQbeCondition(queryFields(), criteria, m_upperCase);

    // Someone else changed the text since we narrowed it: that is the new statement to narrow.
    if (cds->commandLines() != m_narrowedLines)
        m_baseLines = cds->commandLines();

    QStringList lines = m_baseLines;
    // Without a condition the base goes back unchanged, which is how empty criteria remove an
    // earlier narrowing.
    if (!condition.isEmpty()) {
        QStringList base = m_baseLines;
        // An empty command means the provider runs its own statement, so that statement is what
        // gets wrapped. This needs a provider that accepts command text, since the result is sent
        // as such.
        if (base.join(QString()).trimmed().isEmpty()) {
            const auto def = ProviderRegistry::instance().find(cds->providerName());
            if (!def || def->statement.trimmed().isEmpty() || !def->allowCommandText)
                throw Exception(
                    QStringLiteral("%1: el proveedor %2 no admite consultas por ejemplo.")
                        .arg(objectName(), cds->providerName()),
                    ErrorKind::InvalidOperation);
            base = def->statement.split(QLatin1Char('\n'));
        }
        // A base of "SELECT * FROM T WHERE A = 1" becomes "SELECT * FROM (", the base, ") QBE" and
        // "WHERE" with the condition. The parentheses keep the base's own WHERE apart, so an OR in
        // the condition cannot loosen it.
        lines = QStringList{QStringLiteral("SELECT * FROM (")} + base +
                QStringList{QStringLiteral(") QBE"), QStringLiteral("WHERE ") + condition.sql};
    }

    struct SavedParam {
        QString name;
        FieldType type;
        Variant value;
    };
    // Copied before anything changes, so that the rollback can restore types and values by name.
    QList<SavedParam> savedParams;
    for (int i = 0; i < cds->params().count(); ++i) {
        const Param& p = cds->params()[i];
        savedParams.append({p.name(), p.dataType(), p.value()});
    }
    const QStringList previousLines = cds->commandLines();
    const bool wasOpen = cds->active();
    try {
        cds->close();
        cds->setCommandLines(lines);
        // The condition's three lists run in parallel: entry i gives a parameter's name, its
        // column and its value. The parameters are set after the text that names them and before
        // the open that uses them.
        for (int i = 0; i < condition.values.size(); ++i) {
            Param& p = cds->paramByName(condition.parameterNames[i]);
            p.setDataType(paramTypeFor(*cds, condition.valueFields[i], condition.values[i]));
            p.setValue(condition.values[i]);
        }
        cds->open();
    } catch (...) {
        // Put the dataset back as it was; its own error is the one the user needs to read.
        try {
            cds->close();
            cds->setCommandLines(previousLines);
            for (const SavedParam& saved : savedParams)
                if (Param* p = cds->params().findParam(saved.name)) {
                    p->setDataType(saved.type);
                    p->setValue(saved.value);
                }
            if (wasOpen)
                cds->open();
        } catch (...) {
        }
        // The inner handler has finished by now, so this rethrows the error from the narrowing and
        // not one from the rollback.
        throw;
    }
    // Reached only after a successful open, so a failed attempt leaves the remembered criteria and
    // narrowed text as they were.
    m_narrowedLines = lines;
    if (&criteria != &m_criteria)
        m_criteria = criteria;
    emit applied();
}

// OnClick runs before the dataset check, so its handler can still assign the dataset. The dialog
// applies criteria through the callback; the result tells whether it was accepted.
bool TVLDBQbe::Execute() {
    if (OnClick)
        OnClick(this);
    if (!m_dataset)
        throw Exception(
            QStringLiteral("%1: no tiene un conjunto de datos asignado.").arg(objectName()),
            ErrorKind::InvalidOperation);
    QbeDialog dialog(
        queryFields(), m_criteria, [this](const QList<QbeCriterion>& criteria) { apply(criteria); },
        window());
    return dialog.exec() == QDialog::Accepted;
}

void TVLDBQbe::executeScripted() {
    if (OnClick)
        OnClick(this);
    apply();
}

// Runs the same steps as a click but without the dialog; the criteria given replace the remembered
// ones once the dataset has opened.
void TVLDBQbe::executeScripted(const QList<QbeCriterion>& criteria) {
    if (OnClick)
        OnClick(this);
    apply(criteria);
}

void TVLDBQbe::handleClick() {
    Execute();
}

} // namespace varnel
