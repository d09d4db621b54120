#pragma once

#include "framework_export.h"

#include <QFrame>
#include <QString>

class QLabel;

namespace varnel {

// The notes strip of a process form: the process's title and the name of its form, and the
// help text that the form's help button shows.
class VARNEL_FRAMEWORK_EXPORT TVNotas : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString TituloForma READ TituloForma WRITE setTituloForma)
    Q_PROPERTY(QString Forma READ Forma WRITE setForma)
    Q_PROPERTY(QString Notas READ Notas WRITE setNotas)
public:
    explicit TVNotas(QWidget* parent = nullptr);

    QString TituloForma() const { return m_titulo; }
    void setTituloForma(const QString& titulo);
    QString Forma() const { return m_forma; }
    void setForma(const QString& forma);
    QString Notas() const { return m_notas; }
    void setNotas(const QString& notas) { m_notas = notas; }

private:
    QString m_titulo;
    QString m_forma;
    QString m_notas;
    QLabel* m_lblTitulo;
    QLabel* m_lblForma;
};

} // namespace varnel
