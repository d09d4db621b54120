#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace varnel {

// A small modeless window a long operation shows while it works: a message, a sub-message, a
// bar with the figure "position/maximum " and a Cancel button whose confirmed prompt raises
// gBoCancel for the operation to poll. It never stops an operation itself. A fixed dialog:
// closing it (or Escape) is its Cancel.
class TFrmProgress : public QWidget {
    Q_OBJECT
public:
    explicit TFrmProgress(QWidget* owner = nullptr);
    ~TFrmProgress() override;

    int ProgressBarPosition() const { return FProgressBarPosition; }
    // The bar keeps a position between 0 and its maximum; the field keeps what was written.
    void setProgressBarPosition(int value);
    int ProgressBarMax() const { return FProgressBarMax; }
    void setProgressBarMax(int value); // a negative maximum counts as 0
    QString TituloProgreso() const { return FTituloProgreso; }
    void setTituloProgreso(const QString& value); // trimmed; becomes the caption
    QString MensajeProgreso() const { return FMensajeProgreso; }
    void setMensajeProgreso(const QString& value); // trimmed; shown as the sub-message

    void Inicializar(const QString& pStTitulo, int pInMaximo);
    void Inicializar(int pInMaximo); // title "Procesando Información ..."
    void Inicializar(const QString& pStProcNomb, const QString& pStTitulo, int pInMaximo);
    void Titulo(const QString& pStTitulo); // the main message, as given
    void Siguiente(const QString& pStMensage);
    void Estado(const QString& pStMensage);
    void Estado(const QString& pStMensage, int pSmConteo);
    // Shows pSmConteo out of pSmTotal: the total becomes the maximum (0 keeps the current one).
    void Estado(const QString& pStMensage, int pSmConteo, int pSmTotal);
    void Finalizar();

    // The Cancel button: asks, and on Yes raises gBoCancel and hides the window.
    void BtnCancelClick(QObject* Sender);
    // The cancel question, for the window's own Cancel and for an owner that is asked to close
    // while the operation goes on. Asks once at a time and not again after a Yes; answers
    // gBoCancel.
    bool askCancel();

    QString figure() const; // the text of LblRelacion

    bool gBoCancel = false;

    QLabel* ImgLogo;
    QLabel* lblMensaje;
    QLabel* lblSubMensaje;
    QLabel* LblRelacion;
    QProgressBar* ProgressBar1;
    QPushButton* BtnCancel;

signals:
    // The bar moved or its maximum changed: what a window-less host shows instead.
    void progressChanged(int position, int maximum);
    void subMessageChanged(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshFigure();
    void setBar(int position, int maximum);

    int FProgressBarPosition = 0;
    int FProgressBarMax = 0;
    QString FTituloProgreso;
    QString FMensajeProgreso;
    // The bar as it stands; a maximum of 0 shows an empty bar rather than Qt's busy one.
    int m_barPosition = 0;
    int m_barMax = 0;
    bool m_asking = false;
};

} // namespace varnel
