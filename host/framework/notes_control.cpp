/*
 * Lays out a framed one-line strip: a bold title that takes the spare width and, at its right, the
 * form name. Each setter stores the text and updates the label together.
 */
#include "notes_control.h"

#include <QHBoxLayout>
#include <QLabel>

namespace varnel {

TVNotas::TVNotas(QWidget* parent)
    : QFrame(parent)
    , m_lblTitulo(new QLabel(this))
    , m_lblForma(new QLabel(this)) {
    setFrameShape(QFrame::StyledPanel);
    m_lblTitulo->setObjectName(QStringLiteral("LblTituloForma"));
    m_lblForma->setObjectName(QStringLiteral("LblForma"));
    QFont bold = m_lblTitulo->font();
    bold.setBold(true);
    m_lblTitulo->setFont(bold);
    m_lblForma->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    // Stretch 1 against the other label's 0 gives the title the extra width when the strip grows.
    layout->addWidget(m_lblTitulo, 1);
    layout->addWidget(m_lblForma);
}

void TVNotas::setTituloForma(const QString& titulo) {
    m_titulo = titulo;
    m_lblTitulo->setText(titulo);
}

void TVNotas::setForma(const QString& forma) {
    m_forma = forma;
    m_lblForma->setText(forma);
}

} // namespace varnel
