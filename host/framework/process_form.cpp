/*
 * Builds the common window of a process and keeps the chosen company in step with the rest of the
 * form. The constructor makes and wires the components but opens nothing; FormCreate then
 * connects, fills the selector and picks the starting company. A company change made by the user,
 * by FormCreate or by selectCompany goes through companySelected, which sets the application's tag
 * and runs the virtual cmbEmpresaChange to reopen QryGnEmpre. Signal handlers run under guard, so
 * their errors are displayed, while errors in direct calls reach the caller.
 */
#include "process_form.h"

#include "host/core/application.h"
#include "data_source.h"
#include "error_display.h"
#include "message_dialogs.h"
#include "notes_control.h"
#include "qbe_control.h"
#include "host/core/ugnproce.h"

#include "host/data/client_dataset.h"
#include "host/data/remote_connection.h"
#include "host/runtime/exception.h"
#include "host/runtime/number_text.h"
#include "host/runtime/text.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel {

namespace {

// The process's controls sit at fixed places: the scroll box scrolls over all of them.
class ScrollContent : public QWidget {
public:
    using QWidget::QWidget;
    // Measured from the origin to the far edge of the visible children, so the space left of and
    // above them counts, plus a margin of 8. QRect::right() is left + width - 1: the button panel
    // alone, at 153,247 and 325 by 41, gives 477 and 287, hence a hint of 485 by 295.
    QSize sizeHint() const override {
        const QRect r = childrenRect();
        return QSize(r.right() + 8, r.bottom() + 8).expandedTo(QSize(1, 1));
    }
    // The resizable scroll area shrinks its widget no further than this; with a smaller minimum,
    // controls would be cut off instead of scrolled to.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Each button is 75 wide, so the offsets 6, 81 and 156 passed below set them edge to edge; the
// third ends at 231, inside the panel's 325.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int left) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(left, 9, 75, 25);
    return b;
}

} // namespace

TFrmFormaProcesos::TFrmFormaProcesos(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FrmFormaProcesos"));

    DCOMCnction = new RemoteConnection(this);
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));
    DtsFrm = new DataSource(this);
    DtsFrm->setObjectName(QStringLiteral("DtsFrm"));

    QryGnEmpresas = new SClientDataSet(this);
    QryGnEmpresas->setObjectName(QStringLiteral("QryGnEmpresas"));
    QryGnEmpresas->setRemoteServer(DCOMCnction);
    QryGnEmpresas->setProviderName(QStringLiteral("DtsPTemporal"));
    QryGnEmpresas->setCommandText(
        QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
    QryGnEmpresas->addField(QStringLiteral("COD_EMPR"), FieldType::SmallInt);
    QryGnEmpresas->addField(QStringLiteral("NOM_EMPR"), FieldType::String, 60);

    QryGnEmpre = new SClientDataSet(this);
    QryGnEmpre->setObjectName(QStringLiteral("QryGnEmpre"));
    QryGnEmpre->setRemoteServer(DCOMCnction);
    QryGnEmpre->setProviderName(QStringLiteral("DtsPTemporal"));
    QryGnEmpre->setCommandText(
        QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM GN_EMPRE "
                       "WHERE COD_EMPR = :PSM_COD_EMPR"));
    // Only the type is fixed here; cmbEmpresaChange supplies the value before each open.
    QryGnEmpre->paramByName(QStringLiteral("PSM_COD_EMPR")).setDataType(FieldType::SmallInt);
    QryGnEmpre->addField(QStringLiteral("COD_EMPR"), FieldType::SmallInt)
        .setDisplayLabel(QStringLiteral("Código Empresa"));
    QryGnEmpre->addField(QStringLiteral("NOM_EMPR"), FieldType::String, 60)
        .setDisplayLabel(QStringLiteral("Nombre"));
    QryGnEmpre->addField(QStringLiteral("NIT_EMPR"), FieldType::String, 20)
        .setDisplayLabel(QStringLiteral("NIT"));
    QryGnEmpre->addField(QStringLiteral("PAI_EMPR"), FieldType::SmallInt)
        .setDisplayLabel(QStringLiteral("País"));
    QryGnEmpre->addField(QStringLiteral("BMP_REPO"), FieldType::Graphic)
        .setDisplayLabel(QStringLiteral("Logo"));

    NotasVarnel = new TVNotas(this);
    NotasVarnel->setObjectName(QStringLiteral("NotasVarnel"));
    // Alt+E is the processes' errors button.
    LblEmpresa = new QLabel(QStringLiteral("E&mpresa"), this);
    LblEmpresa->setObjectName(QStringLiteral("LblEmpresa"));
    cmbEmpresa = new QComboBox(this);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setMinimumContentsLength(24);
    cmbEmpresa->setToolTip(QStringLiteral("Empresa sobre la que corre el proceso"));
    LblEmpresa->setBuddy(cmbEmpresa);
    VLDBQbe1 = new TVLDBQbe(this);
    VLDBQbe1->setObjectName(QStringLiteral("VLDBQbe1"));

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // Its controls take the focus; the box itself would be a tab stop that shows none.
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    // Made without a parent because setWidget hands its ownership to the scroll area.
    m_scrollContent = new ScrollContent;
    m_scrollContent->setObjectName(QStringLiteral("ScrollBoxContent"));
    ScrollBox->setWidget(m_scrollContent);

    PnlBotones = new QFrame(m_scrollContent);
    PnlBotones->setObjectName(QStringLiteral("PnlBotones"));
    PnlBotones->setFrameShape(QFrame::StyledPanel);
    PnlBotones->setGeometry(153, 247, 325, 41);
    BitBtnAcepta = makeButton(PnlBotones, "BitBtnAcepta", QStringLiteral("&Aceptar"), 6);
    BitBtnAcepta->setToolTip(QStringLiteral("Ejecuta el proceso"));
    BitBtnCancela = makeButton(PnlBotones, "BitBtnCancela", QStringLiteral("&Cancelar"), 81);
    BitBtnCancela->setToolTip(QStringLiteral("Cierra la ventana del proceso"));
    BitBtnAyuda = makeButton(PnlBotones, "BitBtnAyuda", QStringLiteral("A&yuda"), 156);
    BitBtnAyuda->setToolTip(QStringLiteral("Muestra la ayuda del proceso"));

    auto* top = new QHBoxLayout;
    top->addWidget(NotasVarnel, 1);
    top->addWidget(LblEmpresa);
    top->addWidget(cmbEmpresa);
    top->addWidget(VLDBQbe1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(ScrollBox, 1);

    // The lambdas call virtual handlers, so a click reaches the override of a derived form.
    connect(BitBtnAcepta, &QPushButton::clicked, this,
            [this] { guard([this] { BitBtnAceptaClick(BitBtnAcepta); }); });
    connect(BitBtnCancela, &QPushButton::clicked, this,
            [this] { guard([this] { BitBtnCancelaClick(BitBtnCancela); }); });
    connect(BitBtnAyuda, &QPushButton::clicked, this,
            [this] { guard([this] { BitBtnAyudaClick(BitBtnAyuda); }); });
    // Connected before the selector has items, so code that later fills it or sets its index
    // blocks its signals to keep the handler from running midway.
    connect(cmbEmpresa, &QComboBox::currentIndexChanged, this,
            [this] { guard([this] { companySelected(); }); });
}

TFrmFormaProcesos::~TFrmFormaProcesos() = default;

void TFrmFormaProcesos::FormCreate(QObject*) {
    using namespace Ugnproce;
    // A connection that is already open is kept as it is, and a server name or GUID set beforehand
    // wins over the login globals.
    if (!DCOMCnction->connected()) {
        if (DCOMCnction->serverName().isEmpty())
            DCOMCnction->setServerName(gStServerName);
        if (DCOMCnction->serverGuid().isEmpty())
            DCOMCnction->setServerGuid(gStServerGUID);
        ConnectionSettings login;
        // The protocol takes precedence; the driver is used only when no protocol was given.
        login.driver = gStProtocolo.isEmpty() ? gStDriver : gStProtocolo;
        login.database = gStAliasCnx;
        login.server = gStParSrv;
        login.user = gStParUsu;
        login.password = gStParPas.reveal();
        DCOMCnction->setLoginParams(login);
        DCOMCnction->open();
    }

    fillCompanies();

    // Without a login company the first item is chosen, which is the lowest code because the query
    // orders by COD_EMPR. A login company of "7" is looked up as the number 7; text that is not a
    // number gives -1 and fails like an unknown code.
    int index = 0;
    const QString login = trim(gStParEmp);
    if (!login.isEmpty()) {
        const auto code = tryStrToInt64(login);
        index = code ? cmbEmpresa->findData(int(*code)) : -1;
        if (index < 0)
            throw Exception(QStringLiteral("La Empresa [%1] de la sesión no existe.").arg(login),
                            ErrorKind::NotFound);
    } else if (cmbEmpresa->count() == 0) {
        throw Exception(QStringLiteral("No hay empresas registradas."), ErrorKind::NotFound);
    }
    {
        // Setting the index may or may not emit a change, since adding the first item already
        // makes it current. Blocking the signal and calling companySelected directly runs the
        // handler exactly once in both cases, and lets its error reach the caller of FormCreate.
        const QSignalBlocker block(cmbEmpresa);
        cmbEmpresa->setCurrentIndex(index);
    }
    companySelected();

    // Controls placed by fixed geometry do not tell the scroll area that the content's size hint
    // has changed, so it is asked to read it again.
    m_scrollContent->updateGeometry();
}

// Signals stay blocked for the whole refill because both clear() and the first addItem() change
// the current index. Closing before opening runs the query anew. The code travels as the item's
// data, where findData looks it up; the text, such as "7 - NAME", is for display.
void TFrmFormaProcesos::fillCompanies() {
    const QSignalBlocker block(cmbEmpresa);
    cmbEmpresa->clear();
    QryGnEmpresas->close();
    QryGnEmpresas->open();
    for (QryGnEmpresas->first(); !QryGnEmpresas->eof(); QryGnEmpresas->next()) {
        const int code = QryGnEmpresas->fieldByName(QStringLiteral("COD_EMPR")).asInteger();
        const QString name =
            trim(QryGnEmpresas->fieldByName(QStringLiteral("NOM_EMPR")).asString());
        cmbEmpresa->addItem(QStringLiteral("%1 - %2").arg(code).arg(name), code);
    }
}

void TFrmFormaProcesos::companySelected() {
    // Clearing the selector leaves index -1, which is no company: the tag and the company query
    // stay as they were.
    if (cmbEmpresa->currentIndex() < 0)
        return;
    // The tag is set before any handler runs, so no handler can read the previous company.
    application().setTag(cmbEmpresa->currentData().toInt());
    cmbEmpresaChange(cmbEmpresa);
}

void TFrmFormaProcesos::cmbEmpresaChange(QObject*) {
    if (cmbEmpresa->currentIndex() < 0)
        return;
    const int code = cmbEmpresa->currentData().toInt();
    // Set again here because this handler is public and can be called without companySelected.
    application().setTag(code);
    // The query is closed before its parameter changes, so the open below fetches the new
    // company's row.
    QryGnEmpre->close();
    QryGnEmpre->paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(code);
    QryGnEmpre->open();
}

void TFrmFormaProcesos::selectCompany(int companyCode) {
    const int index = cmbEmpresa->findData(companyCode);
    if (index < 0)
        throw Exception(QStringLiteral("La Empresa [%1] no existe.").arg(companyCode),
                        ErrorKind::NotFound);
    // Selecting the current company again does nothing, as in the selector itself; in particular
    // the handler does not run and QryGnEmpre is not reopened.
    if (index == cmbEmpresa->currentIndex())
        return;
    {
        // With the signal let through, the handler would run under guard, which displays its
        // error; blocked, the direct call below passes the error to the caller.
        const QSignalBlocker block(cmbEmpresa);
        cmbEmpresa->setCurrentIndex(index);
    }
    companySelected();
}

void TFrmFormaProcesos::BitBtnAceptaClick(QObject*) {}

void TFrmFormaProcesos::BitBtnCancelaClick(QObject*) {
    close();
}

void TFrmFormaProcesos::BitBtnAyudaClick(QObject*) {
    QString text = NotasVarnel->Notas();
    // Both values go in through a single arg() call, so a title that happens to contain "%2" is
    // not taken for a placeholder.
    if (text.isEmpty())
        text = QStringLiteral(
                   "%1\nForma: %2\n\nElija la empresa, seleccione los registros con el botón "
                   "Selección y pulse Aceptar para ejecutar el proceso.")
                   .arg(NotasVarnel->TituloForma(), NotasVarnel->Forma());
    showInformation(text, NotasVarnel->TituloForma());
}

void TFrmFormaProcesos::CambiarAltura(int pInAltura) {
    resize(width(), qMax(0, pInAltura));
}

void TFrmFormaProcesos::CambiarTamano(int pInAncho, int pInAlto) {
    resize(qMax(0, pInAncho), qMax(0, pInAlto));
}

// pInUltimo is the last index to keep, not a count: with three modules, 1 keeps items 0 and 1, -1
// empties the list and 3 is rejected. The check comes before the clear, so a rejected call leaves
// the earlier list intact.
void TFrmFormaProcesos::DwAsignarRptPreview(const QList<QObject*>& pDmModulos, int pInUltimo) {
    if (pInUltimo < -1 || pInUltimo >= pDmModulos.size())
        throw Exception(
            QStringLiteral(
                "DwAsignarRptPreview: el índice %1 está fuera de la lista de %2 módulos.")
                .arg(pInUltimo)
                .arg(pDmModulos.size()),
            ErrorKind::InvalidOperation);
    m_reportModules.clear();
    for (int i = 0; i <= pInUltimo; ++i)
        m_reportModules.append(pDmModulos[i]);
}

QList<QObject*> TFrmFormaProcesos::reportModules() const {
    QList<QObject*> result;
    // The list does not own the modules: one destroyed meanwhile has become null and is skipped,
    // so later modules move up and the result can be shorter than what was assigned.
    for (const auto& m : m_reportModules)
        if (m)
            result.append(m);
    return result;
}

} // namespace varnel
