/*
 * Builds a grid with an operator and two value editors per field, fills it from the current
 * criteria and reads the rows back as criteria. The accept button runs tryAccept(), which hands
 * the rows to the callback inside guard and closes the dialog only on success. The rows hold plain
 * pointers to their widgets; Qt's parent chain owns them once the layout is installed.
 */
#include "qbe_dialog.h"

#include "error_display.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel {

QbeDialog::QbeDialog(const QList<QbeField>& fields, const QList<QbeCriterion>& current,
                     ApplyFn apply, QWidget* parent)
    : QDialog(parent)
    , m_apply(std::move(apply)) {
    setObjectName(QStringLiteral("FrmVLDBQbe"));
    setWindowTitle(QStringLiteral("Consulta por Ejemplo"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("<b>Campo</b>")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("<b>Operador</b>")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("<b>Valor</b>")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("<b>Hasta</b>")), 0, 3);

    const QList<QbeOperator> operators = qbeOperators();
    int line = 1;
    for (const QbeField& field : fields) {
        Row row{field.name, new QComboBox, new QLineEdit, new QLineEdit};
        row.op->setObjectName(QStringLiteral("Ope_") + field.name);
        row.value->setObjectName(QStringLiteral("Val_") + field.name);
        row.value2->setObjectName(QStringLiteral("Val2_") + field.name);
        // The operator itself travels as item data, so reading a row back does not depend on the
        // shown text or its position.
        for (QbeOperator op : operators)
            row.op->addItem(qbeOperatorText(op), int(op));
        // A field has a single row, so when several criteria name it the last one fills the row.
        for (const QbeCriterion& c : current) {
            if (c.fieldName.compare(field.name, Qt::CaseInsensitive) != 0)
                continue;
            row.op->setCurrentIndex(row.op->findData(int(c.op)));
            row.value->setText(c.value);
            row.value2->setText(c.value2);
        }
        // Captures the row by value: the local ends with this turn of the loop, while the widgets
        // it points to live on with the dialog.
        auto syncEnabled = [row] {
            const auto op = QbeOperator(row.op->currentData().toInt());
            row.value->setEnabled(op != QbeOperator::IsEmpty);
            row.value2->setEnabled(op == QbeOperator::Between);
        };
        connect(row.op, &QComboBox::currentIndexChanged, this, syncEnabled);
        // Run once by hand, because the index was set before the signal was connected and an
        // untouched row never emits it.
        syncEnabled();

        auto* label = new QLabel(field.displayLabel);
        label->setBuddy(row.value);
        grid->addWidget(label, line, 0);
        grid->addWidget(row.op, line, 1);
        grid->addWidget(row.value, line, 2);
        grid->addWidget(row.value2, line, 3);
        m_rows.append(row);
        ++line;
    }
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 1);

    // Installing the layout makes this widget the parent of the editors, which were created
    // without one.
    auto* inner = new QWidget;
    inner->setLayout(grid);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus); // a tab stop that would show no focus
    scroll->setWidget(inner);

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnAceptar"));
    auto* clear = buttons->addButton(QStringLiteral("&Limpiar"), QDialogButtonBox::ResetRole);
    clear->setObjectName(QStringLiteral("BtnLimpiar"));
    clear->setToolTip(QStringLiteral("Quita todos los criterios"));
    // Enter in a criterion accepts: neither of the others may become the default.
    clear->setAutoDefault(false);
    auto* cancel = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancelar"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { tryAccept(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearRows(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* hint = new QLabel(QStringLiteral(
        "Los criterios se combinan con Y. Un campo sin valor no restringe la consulta."));
    hint->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
    // Only a button inside the dialog can be its default.
    ok->setDefault(true);
    // The clerk types the first criterion at once.
    if (!m_rows.isEmpty())
        m_rows.first().value->setFocus(Qt::OtherFocusReason);
    resize(640, 420);
}

QList<QbeCriterion> QbeDialog::criteria() const {
    QList<QbeCriterion> result;
    for (const Row& row : m_rows) {
        const auto op = QbeOperator(row.op->currentData().toInt());
        // A Between row with one end filled is still returned, so that buildQbeCondition can
        // report the missing end and the row is not silently dropped.
        if (op != QbeOperator::IsEmpty && row.value->text().trimmed().isEmpty() &&
            row.value2->text().trimmed().isEmpty())
            continue;
        // The second editor may still hold text from an earlier Between, so it is read for that
        // operator alone.
        result.append({row.fieldName, op, row.value->text(),
                       op == QbeOperator::Between ? row.value2->text() : QString()});
    }
    return result;
}

void QbeDialog::clearRows() {
    for (const Row& row : m_rows) {
        // Index 0 is Equals; the index change runs the row's syncEnabled, which disables the
        // second value. Nothing is applied until the user accepts.
        row.op->setCurrentIndex(0);
        row.value->clear();
        row.value2->clear();
    }
}

void QbeDialog::tryAccept() {
    // The callback must finish before accept(), so that criteria which fail to apply can be
    // corrected in the open dialog.
    if (guard([this] { m_apply(criteria()); }))
        accept();
}

} // namespace varnel
