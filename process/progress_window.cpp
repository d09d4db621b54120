/*
 * Reports how far a long operation has come and collects the user's wish to stop it, while the
 * work itself stays in the caller's loop. The caller starts with Inicializar, moves on with
 * Siguiente or Estado and ends with Finalizar. Position and maximum go through setBar, which keeps
 * them in range, and then refreshFigure, which updates the text and tells listeners. The caller's
 * loop holds the thread, so several of these methods call processMessages to let clicks in.
 * Button, Escape and window close all end in askCancel, whose answer stays in gBoCancel for the
 * caller to read between steps.
 */
#include "process/progress_window.h"

#include "host/core/application.h"
#include "host/core/messages.h"
#include "host/framework/error_display.h"
#include "host/runtime/text.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace varnel {

namespace {

const QString kDefaultTitle = QStringLiteral("Procesando Información ...");

// The size is that of ImgLogo's box in the constructor; change both together.
QPixmap logoPixmap() {
    QPixmap logo(138, 48);
    logo.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter p(&logo);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Arial"), 16, QFont::Bold);
    p.setFont(font);
    p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("VARNEL"));
    return logo;
}

} // namespace

// The flags give a title bar without the system close button, but a close can still arrive by
// other ways, which closeEvent handles.
TFrmProgress::TFrmProgress(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FrmProgress"));
    setWindowTitle(QStringLiteral("Estado de proceso: "));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(585, 98);

    ImgLogo = new QLabel(this);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    ImgLogo->setPixmap(logoPixmap());
    ImgLogo->setGeometry(8, 24, 138, 48);
    lblMensaje = new QLabel(this);
    lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
    lblMensaje->setGeometry(160, 8, 300, 14);
    lblSubMensaje = new QLabel(this);
    lblSubMensaje->setObjectName(QStringLiteral("lblSubMensaje"));
    lblSubMensaje->setGeometry(160, 24, 417, 14);
    LblRelacion = new QLabel(this);
    LblRelacion->setObjectName(QStringLiteral("LblRelacion"));
    LblRelacion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblRelacion->setGeometry(476, 8, 100, 14); // right edge at 576
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(160, 40, 417, 14);
    BtnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BtnCancel->setGeometry(328, 64, 89, 28);
    connect(BtnCancel, &QPushButton::clicked, this,
            [this] { guard([this] { BtnCancelClick(BtnCancel); }); });
    // Needs ProgressBar1 to exist. It bypasses refreshFigure, so the figure stays blank and no
    // signal goes out before the first Inicializar.
    setBar(0, 0);

    // Relies on the fixed size set above. On a free area of 1920 x 1040 at the origin, the centre
    // (959, 519) less the window's own (292, 48) puts the corner at (667, 471).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    gBoCancel = false;
}

TFrmProgress::~TFrmProgress() = default;

// The maximum is settled first because the position is clamped to it: at 8 of 10, a new maximum of
// 5 leaves 5 of 5, and raising it again does not bring the 8 back.
void TFrmProgress::setBar(int position, int maximum) {
    m_barMax = std::max(maximum, 0);
    m_barPosition = std::clamp(position, 0, m_barMax);
    ProgressBar1->setRange(0, std::max(m_barMax, 1));
    ProgressBar1->setValue(m_barPosition);
}

void TFrmProgress::setProgressBarPosition(int value) {
    FProgressBarPosition = value;
    setBar(value, m_barMax);
    refreshFigure();
}

void TFrmProgress::setProgressBarMax(int value) {
    FProgressBarMax = value;
    setBar(m_barPosition, value);
    refreshFigure();
}

void TFrmProgress::refreshFigure() {
    const int shown = m_barPosition < m_barMax ? m_barPosition : m_barMax;
    LblRelacion->setText(QStringLiteral("%1/%2 ").arg(shown).arg(m_barMax));
    emit progressChanged(m_barPosition, m_barMax);
}

QString TFrmProgress::figure() const {
    return LblRelacion->text();
}

void TFrmProgress::setTituloProgreso(const QString& value) {
    FTituloProgreso = trim(value);
    setWindowTitle(FTituloProgreso);
}

void TFrmProgress::setMensajeProgreso(const QString& value) {
    FMensajeProgreso = trim(value);
    lblSubMensaje->setText(FMensajeProgreso);
    emit subMessageChanged(FMensajeProgreso);
    application().processMessages();
}

void TFrmProgress::Titulo(const QString& pStTitulo) {
    lblMensaje->setText(pStTitulo);
}

void TFrmProgress::Inicializar(const QString& pStTitulo, int pInMaximo) {
    Titulo(pStTitulo);
    lblMensaje->setText(trim(pStTitulo));
    lblSubMensaje->clear();
    LblRelacion->clear();
    // The maximum goes first, so listeners may get the old position, cut to the new maximum,
    // before the 0 that follows.
    setProgressBarMax(std::max(pInMaximo, 0));
    setProgressBarPosition(0);
    application().processMessages();
    // Cleared here as well as in showEvent, because a window that is already visible gets no new
    // show event.
    gBoCancel = false;
    if (!isVisible())
        show();
}

void TFrmProgress::Inicializar(int pInMaximo) {
    Inicializar(kDefaultTitle, pInMaximo);
}

void TFrmProgress::Inicializar(const QString& pStProcNomb, const QString& pStTitulo,
                               int pInMaximo) {
    setTituloProgreso(pStProcNomb);
    Inicializar(pStTitulo, pInMaximo);
}

void TFrmProgress::Siguiente(const QString& pStMensage) {
    setMensajeProgreso(pStMensage);
    // Counts from the clamped position, not from the written field: at 10 of 10 the bar stays at
    // 10 while ProgressBarPosition reads 11.
    setProgressBarPosition(m_barPosition + 1);
    // Lets a Cancel click be handled before the caller's next look at gBoCancel.
    application().processMessages();
}

void TFrmProgress::Estado(const QString& pStMensage) {
    setMensajeProgreso(pStMensage);
}

void TFrmProgress::Estado(const QString& pStMensage, int pSmConteo) {
    setMensajeProgreso(pStMensage);
    setProgressBarPosition(pSmConteo);
}

void TFrmProgress::Estado(const QString& pStMensage, int pSmConteo, int pSmTotal) {
    setMensajeProgreso(pStMensage);
    // The total must precede the count. Going from a maximum of 10 to 15 of 20, the other order
    // would cut 15 down to 10.
    if (pSmTotal != 0)
        setProgressBarMax(pSmTotal);
    setProgressBarPosition(pSmConteo);
}

void TFrmProgress::Finalizar() {
    hide();
}

void TFrmProgress::BtnCancelClick(QObject*) {
    askCancel();
}

bool TFrmProgress::askCancel() {
    // The question runs its own event loop: a second close or click meanwhile asks nothing.
    if (m_asking || gBoCancel)
        return gBoCancel;
    m_asking = true;
    // Released on every way out, an exception from the question included; otherwise the window
    // could never ask again.
    const auto done = qScopeGuard([this] { m_asking = false; });
    if (!askYesNo(QStringLiteral("Esta seguro de cancelar el proceso?"), application().title()))
        return false;
    // Only marks the request: runTeachers reads it before each teacher, so the one in progress is
    // finished first.
    gBoCancel = true;
    hide();
    return true;
}

void TFrmProgress::closeEvent(QCloseEvent* event) {
    // Once hidden, by Finalizar or a confirmed cancel, the window may close in the normal way.
    if (!isVisible()) {
        QWidget::closeEvent(event);
        return;
    }
    // Hiding it would leave the operation running with no way to cancel it.
    event->ignore();
    guard([this] { askCancel(); });
}

void TFrmProgress::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        guard([this] { askCancel(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrmProgress::showEvent(QShowEvent* event) {
    // Each showing starts with no cancel pending, so an answer from an earlier use cannot stop the
    // next one.
    gBoCancel = false;
    setWindowTitle(trim(FTituloProgreso).isEmpty() ? application().title() : FTituloProgreso);
    QWidget::showEvent(event);
}

} // namespace varnel
