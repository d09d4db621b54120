/*
 * Lets the user pick a date in a modal calendar and keeps the outcome as text. A click runs the
 * pick and then the form's handler, which reads the result from that text. The same text chooses
 * the day the calendar opens on next time.
 */
#include "date_button.h"

#include "error_display.h"

#include "host/runtime/date_text.h"
#include "host/runtime/date_time.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel {

QString TVlFecha::unknownText() {
    return QStringLiteral("Unknown");
}

TVlFecha::TVlFecha(QWidget* parent)
    : QToolButton(parent)
    , m_textoFecha(unknownText()) {
    setAutoRaise(true);
    setText(QStringLiteral("..."));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // An exception from the pick or the handler is caught by guard here and does not travel
    // through Qt's signal delivery.
    connect(this, &QToolButton::clicked, this, [this] { guard([this] { handleClick(); }); });
}

QDate TVlFecha::pickDate() {
    QDate initial = QDate::currentDate();
    if (auto day = tryStrToDate(m_textoFecha))
        initial = toQDate(*day);

    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("DlgVlFecha"));
    dialog.setWindowTitle(toolTip().isEmpty() ? QStringLiteral("Fecha") : toolTip());
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("Calendario"));
    calendar->setGridVisible(true);
    calendar->setSelectedDate(initial);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click or Enter on a day picks it, as on the host's calendar.
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted) {
        // Cancelling replaces a date picked earlier, so the next opening starts from today.
        m_textoFecha = unknownText();
        return QDate();
    }
    const QDate picked = calendar->selectedDate();
    m_textoFecha = dateToStr(fromQDate(picked));
    return picked;
}

void TVlFecha::handleClick() {
    pickDate();
    // Runs after a cancelled pick too; the handler must check for the unknown text.
    if (OnClick)
        OnClick(this);
}

} // namespace varnel
