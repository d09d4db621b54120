#pragma once

#include "framework_export.h"

#include <QDate>
#include <QString>
#include <QToolButton>

#include <functional>

namespace varnel {

// A date button: a click opens a calendar; afterwards TextoFecha holds the picked date in the
// regional short date format, or "Unknown" when the user gave up, and OnClick runs.
class VARNEL_FRAMEWORK_EXPORT TVlFecha : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QString TextoFecha READ TextoFecha WRITE setTextoFecha)
public:
    // What TextoFecha holds when no date was picked.
    static QString unknownText();

    explicit TVlFecha(QWidget* parent = nullptr);

    QString TextoFecha() const { return m_textoFecha; }
    void setTextoFecha(const QString& texto) { m_textoFecha = texto; }

    // The form's handler, run after the pick; an error it raises goes to the error display.
    std::function<void(QObject* Sender)> OnClick;

    // Opens the calendar (modal) on the date of TextoFecha, or today when that is no date,
    // and stores the outcome in TextoFecha. Returns the picked date, or an invalid one.
    QDate pickDate();

private:
    void handleClick();

    QString m_textoFecha;
};

} // namespace varnel
