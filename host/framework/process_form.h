#pragma once

#include "framework_export.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace varnel {

class DataSource;
class RemoteConnection;
class SClientDataSet;
class TVLDBQbe;
class TVNotas;

// The base of every process form. A process places its own controls on scrollBoxContent() at
// fixed positions; the base supplies the button panel, the connection to the process's data
// server, the data source, the query-by-example control, the notes strip and the company
// selector. Every control's object name is its component name.
//
// A derived form builds its controls in its constructor and then runs its creation handler,
// which calls the base's FormCreate; create<T>() does both.
class VARNEL_FRAMEWORK_EXPORT TFrmFormaProcesos : public QWidget {
    Q_OBJECT
public:
    explicit TFrmFormaProcesos(QWidget* parent = nullptr);
    ~TFrmFormaProcesos() override;

    // Constructs the form and runs its creation handler. An error there destroys the form and
    // reaches the caller.
    template <class T, class... Args> static T* create(Args&&... args) {
        std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
        form->FormCreate(form.get());
        return form.release();
    }

    // Creation handler: connects DCOMCnction with the login (protocol, alias, server, user,
    // password of the login globals), fills the company selector from GN_EMPRE and selects the
    // login's company, which runs cmbEmpresaChange once. Throws when the connection fails or
    // the login's company does not exist.
    virtual void FormCreate(QObject* Sender);
    // Company change: sets the application's tag to the selected company and reopens
    // QryGnEmpre on it. A derived handler calls this first.
    virtual void cmbEmpresaChange(QObject* Sender);
    virtual void BitBtnAceptaClick(QObject* Sender);  // nothing: the process runs here
    virtual void BitBtnCancelaClick(QObject* Sender); // closes the form
    virtual void BitBtnAyudaClick(QObject* Sender);   // shows the notes' help text

    // The embedding host resizes the form through these; negative sizes count as 0.
    void CambiarAltura(int pInAltura);
    void CambiarTamano(int pInAncho, int pInAlto);

    // The data modules whose reports this form previews, items 0 to pInUltimo.
    // Throws InvalidOperation when pInUltimo lies outside the list.
    void DwAsignarRptPreview(const QList<QObject*>& pDmModulos, int pInUltimo);
    QList<QObject*> reportModules() const;

    // Selects a company by its code, as the user does in the selector.
    // Throws NotFound when the selector has no such company.
    void selectCompany(int companyCode);
    QWidget* scrollBoxContent() const { return m_scrollContent; }

    // Components.
    QScrollArea* ScrollBox;
    QFrame* PnlBotones;
    QPushButton* BitBtnAcepta;
    QPushButton* BitBtnCancela;
    QPushButton* BitBtnAyuda;
    RemoteConnection* DCOMCnction;
    DataSource* DtsFrm;
    TVLDBQbe* VLDBQbe1;
    TVNotas* NotasVarnel;
    QLabel* LblEmpresa;
    QComboBox* cmbEmpresa;
    SClientDataSet* QryGnEmpresas; // every company, for the selector
    SClientDataSet* QryGnEmpre;    // the selected company, for report headers

private:
    void companySelected();
    void fillCompanies();

    QWidget* m_scrollContent;
    QList<QPointer<QObject>> m_reportModules;
};

} // namespace varnel
