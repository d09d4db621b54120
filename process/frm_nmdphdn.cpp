/*
 * Builds the process window for teachers' timetables and answers its controls, from the process
 * date to the reports on the last run. The constructor lays out and wires the widgets; FormCreate
 * then ties the data module to the connection and to this form, which serves as its ProcessInputs
 * and hands over the control values as they stand when asked. Three members carry the last run's
 * outcome: m_registerToRead waits to be turned into m_register on first use, and m_explanations
 * answers for single teachers. Handlers report refusals by throwing Exception, and the signal
 * connections run them inside guard. While m_running is set, closing is put off rather than
 * carried out.
 */
#include "process/frm_nmdphdn.h"
#include "process/explanation_output.h"

#include "engine/dtm_nmdphdn.h"
#include "gnlibre/dtm_gnlibre.h"
#include "host/core/application.h"
#include "host/core/messages.h"
#include "host/core/ugnproce.h"
#include "host/data/client_dataset.h"
#include "host/data/data_server.h"
#include "host/data/local_dataset.h"
#include "host/data/remote_connection.h"
#include "host/framework/data_source.h"
#include "host/framework/date_button.h"
#include "host/framework/db_grid.h"
#include "host/framework/error_display.h"
#include "host/framework/notes_control.h"
#include "host/framework/qbe_control.h"
#include "host/report/markup.h"
#include "host/report/prepared_report.h"
#include "host/report/report_presenter.h"
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "host/runtime/text.h"
#include "process/progress_window.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <utility>

namespace varnel {

namespace {

// The label is sized to the text given here, so a later change of text needs its own adjustSize(),
// as setRecordCountCaption does. The parent owns the label, and left and top are in that parent's
// coordinates.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(left, top);
    l->adjustSize();
    return l;
}

// The width is the caller's and the height is fixed at 17 pixels, so a longer text needs a larger
// width passed in. Left and top are relative to the parent: the same column is 387 inside Panel1
// but 29 + 387 = 416 in the scroll box.
QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text, int left, int top,
                     int width) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(left, top, width, 17);
    return c;
}

} // namespace

// Only creates and connects; the module gets its connection and inputs in FormCreate. Both modules
// are held through QPointer, so the destructor can tell whether the data module is still there.
// The widgets have Qt parents and are not deleted by hand.
TFrmNmDphdn::TFrmNmDphdn(TDtmNmDphdn& module, TDtmGnLibre& library, QWidget* parent)
    : TFrmFormaProcesos(parent)
    , m_module(&module)
    , m_library(&library) {
    setObjectName(QStringLiteral("FrmNmDphdn"));
    setWindowTitle(QStringLiteral(
        "GESTION ADMON. DE REC. HUMANOS - Nómina - Proceso de Horario Docentes a Novedades"));
    // The places are designer pixels at 96 dpi for an 8-point sans font (11 pixels); the wider
    // default font would run the texts past their controls. Arial is Liberation Sans here.
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(11);
    setFont(small);
    NotasVarnel->setTituloForma(QStringLiteral("Proceso de Horario Docentes a Novedades"));
    NotasVarnel->setForma(QStringLiteral("FrmNmDphdn"));

    DCOMCnction->setServerGuid(QString::fromLatin1(DataServer::kClassId));
    DCOMCnction->setServerName(QString::fromLatin1(DataServer::kClassName));
    // Set before the grid exists: the grid later takes its dataset from DtsFrm instead of from the
    // module, so both show the same teacher list.
    DtsFrm->setDataSet(module.QryNmDhodo);

    QryError = new SClientDataSet(this);
    QryError->setObjectName(QStringLiteral("QryError"));
    QryError->setRemoteServer(DCOMCnction);
    QryError->setProviderName(QStringLiteral("DtsPError"));
    QryError->setCompany(0);
    QryError->setAuditFields(true);

    QWidget* box = scrollBoxContent();
    Panel1 = new QFrame(box);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(29, 16, 573, 57);
    // The panel's children are placed in the panel's own coordinates, as the form designer
    // keeps them: the two check boxes stand 11 and 28 pixels below its top edge.
    LblFecProc = makeLabel(Panel1, "LblFecProc", QStringLiteral("Fecha"), 42, 22);
    EdtFecProc = new QLineEdit(Panel1);
    EdtFecProc->setObjectName(QStringLiteral("EdtFecProc"));
    EdtFecProc->setGeometry(85, 18, 80, 22);
    LblFecProc->setBuddy(EdtFecProc);
    VlFecProc = new TVlFecha(Panel1);
    VlFecProc->setObjectName(QStringLiteral("VlFecProc"));
    VlFecProc->setGeometry(166, 17, 22, 22);
    VlFecProc->setAutoRaise(true);
    VlFecProc->setFocusPolicy(Qt::NoFocus); // a mouse control: the date is typed in the box
    VlFecProc->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    VlFecProc->setToolTip(QStringLiteral("Fecha Proceso"));
    Label1 = makeLabel(Panel1, "Label1", QStringLiteral("Nro. de Semanas"), 219, 22);
    CBxNroSema = new QComboBox(Panel1);
    CBxNroSema->setObjectName(QStringLiteral("CBxNroSema"));
    // Editable, so the text can be anything the clerk types, not just a listed number. NoInsert
    // keeps such text out of the list, and CBxNroSemaExit checks it when the focus leaves.
    CBxNroSema->setEditable(true);
    CBxNroSema->setInsertPolicy(QComboBox::NoInsert);
    CBxNroSema->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                          QStringLiteral("4"), QStringLiteral("5")});
    CBxNroSema->setGeometry(314, 18, 47, 22);
    CBxNroSema->setToolTip(QStringLiteral("Nro. de Semanas"));
    Label1->setBuddy(CBxNroSema);
    ChkValSema = makeCheck(Panel1, "ChkValSema", QStringLiteral("Validar Semanas por Materia"), 387,
                           11, 174);
    ChkPagStra = makeCheck(Panel1, "ChkPagStra", QStringLiteral("Pago Subsidio de Transporte"), 387,
                           28, 166);
    // The panel holds no third line: the box stands under it, in the check boxes' column,
    // between the panel and the grid.
    ChkVistaPrevia = makeCheck(box, "ChkVistaPrevia",
                               QStringLiteral("Solo vista previa (no grabar)"), 29 + 387, 78, 180);

    LblCantidadRegistros = makeLabel(box, "LblCantidadRegistros", QString(), 29, 82);
    // The label starts empty and would have next to no width. The minimum also holds when
    // setRecordCountCaption calls adjustSize(), so a short caption keeps 300 pixels and a longer
    // one grows past them.
    LblCantidadRegistros->setMinimumWidth(300);

    DBGNmDhodo = new TDBGrid(box);
    DBGNmDhodo->setObjectName(QStringLiteral("DBGNmDhodo"));
    DBGNmDhodo->setGeometry(29, 100, 573, 135);
    QPalette palette = DBGNmDhodo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    DBGNmDhodo->setPalette(palette);
    QFont titles(QStringLiteral("Arial"), 8);
    DBGNmDhodo->horizontalHeader()->setFont(titles);
    QPalette titlePalette = DBGNmDhodo->horizontalHeader()->palette();
    titlePalette.setColor(QPalette::ButtonText, Qt::black);
    DBGNmDhodo->horizontalHeader()->setPalette(titlePalette);
    // The order here is the order of the grid's columns, and the width loop below uses the same
    // position as the column index. The two must stay in step when a column is added or moved.
    static const char* const kColumns[] = {
        "COD_EMPL", "DtfNmbEmpleado", "DtfApeEmpleado", "NRO_CONT", "COD_CARG",
        "COD_CCOS", "COD_TNOM",       "FEC_REIN",       "PER_ACAD", "FEC_VENC",
        "COD_CADO", "HOR_SEMA",       "SUE_BASI",       "IND_ACTI"};
    for (const char* name : kColumns)
        DBGNmDhodo->addColumn(QLatin1String(name));
    // DtsFrm received its dataset before this grid was connected, so the first binding is made by
    // hand; the connection after it covers later changes.
    DBGNmDhodo->setDataSet(DtsFrm->dataSet());
    connect(DtsFrm, &DataSource::dataSetChanged, DBGNmDhodo, &TDBGrid::setDataSet);
    // The grid keeps the widths it was given for as long as its columns stay.
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        // Of the 14 columns, COD_EMPL (index 0) and COD_CADO (index 10) keep the width they
        // already have; the other 12 are set to 64 pixels.
        const QLatin1String name(kColumns[i]);
        if (name != QLatin1String("COD_EMPL") && name != QLatin1String("COD_CADO"))
            DBGNmDhodo->setColumnWidth(i, 64);
    }

    BitBtnErrores = new QPushButton(QStringLiteral("&Errores"), PnlBotones);
    BitBtnErrores->setObjectName(QStringLiteral("BitBtnErrores"));
    BitBtnErrores->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    BitBtnErrores->setGeometry(231, 9, 75, 25);
    BitBtnErrores->setEnabled(false);
    // The button panel is full; the register's button stands just right of it.
    BitBtnRegistro = new QPushButton(QStringLiteral("&Registro"), box);
    BitBtnRegistro->setObjectName(QStringLiteral("BitBtnRegistro"));
    BitBtnRegistro->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BitBtnRegistro->setGeometry(484, 256, 75, 25);
    BitBtnRegistro->setEnabled(false);

    // The panel first, then the grid, the buttons, and the base form's company and selection.
    QWidget* const chain[] = {ChkValSema,     EdtFecProc,  CBxNroSema,     ChkPagStra,
                              ChkVistaPrevia, DBGNmDhodo,  BitBtnAcepta,   BitBtnErrores,
                              BitBtnCancela,  BitBtnAyuda, BitBtnRegistro, cmbEmpresa,
                              VLDBQbe1};
    // setTabOrder links one pair at a time, so the 13 controls take 12 calls, made from front to
    // back. Starting at 1 keeps chain[i - 1] inside the array.
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    // The handlers may throw, and Qt does not support an exception leaving a slot, so the
    // connected lambdas call them through guard. A new connection to a throwing handler needs the
    // same wrapping.
    connect(EdtFecProc, &QLineEdit::textChanged, this,
            [this] { guard([this] { EdtFecProcChange(EdtFecProc); }); });
    VlFecProc->OnClick = [this](QObject* sender) { VlFecProcClick(sender); };
    VLDBQbe1->OnClick = [this](QObject* sender) { VLDBQbe1Click(sender); };
    connect(BitBtnErrores, &QPushButton::clicked, this,
            [this] { guard([this] { BitBtnErroresClick(BitBtnErrores); }); });
    connect(BitBtnRegistro, &QPushButton::clicked, this,
            [this] { guard([this] { BitBtnRegistroClick(BitBtnRegistro); }); });
    // A teacher's explanation of the last run: a double click on its row, or "Detalle".
    connect(DBGNmDhodo, &QAbstractItemView::doubleClicked, this,
            [this] { guard([this] { DBGNmDhodoDblClick(DBGNmDhodo); }); });
    auto* detail = new QAction(QStringLiteral("&Detalle"), DBGNmDhodo);
    detail->setObjectName(QStringLiteral("ActDetalle"));
    DBGNmDhodo->addAction(detail);
    // With this policy a right click on the grid lists the grid's own actions, so adding "Detalle"
    // to the grid is enough and no menu has to be built.
    DBGNmDhodo->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(detail, &QAction::triggered, this,
            [this] { guard([this] { DBGNmDhodoDblClick(DBGNmDhodo); }); });
    // Installed on the combo and on its line edit, because eventFilter accepts a focus loss
    // reported for either one.
    CBxNroSema->installEventFilter(this);
    if (CBxNroSema->lineEdit())
        CBxNroSema->lineEdit()->installEventFilter(this);
}

// m_module is null here if the module was destroyed first. The inputs are cleared only while they
// still point to this form, so another form that has registered itself since keeps its place.
TFrmNmDphdn::~TFrmNmDphdn() {
    // The teacher list's handlers write the count caption through us.
    if (m_module && m_module->inputs() == this)
        m_module->setInputs(nullptr);
}

// The event is passed on to the base class in every case, so the week check adds to the normal
// focus handling and never swallows it.
bool TFrmNmDphdn::eventFilter(QObject* watched, QEvent* event) {
    // The line edit loses focus to its own combo's popup too; only a real exit counts.
    if (event->type() == QEvent::FocusOut &&
        (watched == CBxNroSema || watched == CBxNroSema->lineEdit()) && !CBxNroSema->hasFocus() &&
        !CBxNroSema->view()->isVisible())
        guard([this] { CBxNroSemaExit(CBxNroSema); });
    return TFrmFormaProcesos::eventFilter(watched, event);
}

// During a run the event is ignored and the wish to close is kept in m_closeAfterRun. askCancel()
// stands on the left of the || so that the question is asked at each attempt, while an earlier yes
// survives a later no.
void TFrmNmDphdn::closeEvent(QCloseEvent* event) {
    if (!m_running) {
        TFrmFormaProcesos::closeEvent(event);
        return;
    }
    // Destroying the form now would pull the datasets from under the run.
    event->ignore();
    if (m_progress && m_progress->isVisible())
        m_closeAfterRun = m_progress->askCancel() || m_closeAfterRun;
    else
        m_closeAfterRun = true; // the run is ending already
}

void TFrmNmDphdn::showEvent(QShowEvent* event) {
    TFrmFormaProcesos::showEvent(event);
    // std::exchange returns the old value, so the focus is placed on the first showing only;
    // hiding and showing the window again leaves it where the clerk had it.
    if (!std::exchange(m_shown, true))
        ChkValSema->setFocus(Qt::OtherFocusReason);
}

// The module has its connection and inputs, and gStNombProg is set, before the base FormCreate
// runs, so anything the base triggers finds them ready. Filling in today's date fires textChanged,
// which carries the date on to VlFecProc through EdtFecProcChange.
void TFrmNmDphdn::FormCreate(QObject* Sender) {
    using namespace Ugnproce;
    TDtmNmDphdn& module = *m_module;
    module.setConnection(DCOMCnction);
    module.setInputs(this);
    VLDBQbe1->SetDataset(module.QryNmDhodo);
    gStNombProg = QStringLiteral("VNmDphdn");
    TFrmFormaProcesos::FormCreate(Sender);
    EdtFecProc->setText(dateToStr(today()));
    CBxNroSema->setCurrentText(QStringLiteral("1"));
    // A host that names only the protocol still gets the statements of its database.
    module.gStDriver = trim(gStDriver).isEmpty() ? DCOMCnction->loginParams().driver : gStDriver;
    module.gStCodUsua = gStCodiUsua;
    gBoError = false;
    DwAsignarRptPreview({m_module.data(), m_library.data()}, 1);
}

// Runs at every change of the text, half-typed dates included, so it validates nothing itself. An
// emptied box is not passed on, and VlFecProc keeps its last text. The echo after VlFecProcClick
// ends here, since QLineEdit signals only real changes of text.
void TFrmNmDphdn::EdtFecProcChange(QObject*) {
    if (!EdtFecProc->text().isEmpty())
        VlFecProc->setTextoFecha(EdtFecProc->text());
}

// unknownText() marks that the date button holds no usable date; the box then keeps what was typed
// instead of being overwritten with the marker.
void TFrmNmDphdn::VlFecProcClick(QObject*) {
    if (VlFecProc->TextoFecha() != TVlFecha::unknownText())
        EdtFecProc->setText(VlFecProc->TextoFecha());
}

// Throwing is how this handler stops the selection. An empty box and an unreadable date get
// separate messages, and only the second carries ErrorKind::Conversion.
void TFrmNmDphdn::VLDBQbe1Click(QObject*) {
    const QString text = EdtFecProc->text();
    if (text.isEmpty())
        throw Exception(QStringLiteral("No ha Asignado una Fecha de Proceso."));
    if (!tryStrToDate(text))
        throw Exception(QStringLiteral("La Fecha [") + text +
                            QStringLiteral("] Asignada como de Proceso ... No Corresponde al "
                                           "Formato."),
                        ErrorKind::Conversion);
}

// The comparison is on the exact text, not on the number: "3" passes, while "6", "03" and "3 " are
// all refused.
void TFrmNmDphdn::CBxNroSemaExit(QObject*) {
    static const QStringList kWeeks = {QStringLiteral("1"), QStringLiteral("2"),
                                       QStringLiteral("3"), QStringLiteral("4"),
                                       QStringLiteral("5")};
    if (kWeeks.contains(CBxNroSema->currentText()))
        return;
    // The valid value goes back before the throw, so that if showing the error moves the focus
    // again, the repeated check finds "1" and returns quietly.
    CBxNroSema->setCurrentText(QStringLiteral("1"));
    throw Exception(
        QStringLiteral("El Nro. de Semanas a Asignar Debe Estar Entre 1 y 5 Unicamente."),
        ErrorKind::Conversion);
}

void TFrmNmDphdn::cmbEmpresaChange(QObject* Sender) {
    TFrmFormaProcesos::cmbEmpresaChange(Sender);
    // The selected teachers are the previous company's: Accept asks for a new selection.
    if (m_module->QryNmDhodo->active())
        m_module->QryNmDhodo->close();
    SClientDataSet& parco = *m_module->QryNmParco;
    // The parameter is changed while the query is closed and takes effect at open(), which fetches
    // the rows for the new company.
    parco.close();
    parco.paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(application().companyCode());
    parco.open();
}

// The library takes the title, program, user and company from its fields, so they are filled
// before GenerarRptError. The signal comes last: if the report throws, nothing is announced as
// shown.
void TFrmNmDphdn::BitBtnErroresClick(QObject*) {
    TDtmGnLibre& library = *m_library;
    library.gStTituloRpt = QStringLiteral("Reporte de Errores");
    library.gStCodProg = Ugnproce::gStNombProg;
    library.gStCodUsua = Ugnproce::gStCodiUsua;
    library.gSmCodigoEmpresa = application().companyCode();
    library.GenerarRptError(Ugnproce::gInSessionID, *QryGnEmpre, false);
    emit errorReportShown(errorEntries());
}

// Collects a real run's register on the first call and keeps it, which is why a const method
// changes mutable members. The pending result is dropped only after collect has succeeded, so a
// failed read throws and the next call tries again. The pointer leads into m_register and should
// not be kept once another run may replace it.
const RunRegister* TFrmNmDphdn::lastRegister() const {
    if (m_registerToRead) {
        m_register = RunRegister::collect(*DCOMCnction, *m_registerToRead);
        m_registerToRead.reset();
    }
    return m_register ? &*m_register : nullptr;
}

void TFrmNmDphdn::BitBtnRegistroClick(QObject*) {
    // This call is more than a test: it also brings m_register up to date, and the lines below use
    // that member directly.
    if (!lastRegister())
        throw Exception(QStringLiteral("No hay registro: el proceso no se ha ejecutado."),
                        ErrorKind::InvalidOperation);
    report::ReportPresenter* presenter = report::defaultReportPresenter();
    if (!presenter)
        throw Exception(QStringLiteral("No hay una vista previa ni un archivo de salida para el "
                                       "registro del proceso"),
                        ErrorKind::InvalidOperation);
    report::PreparedReport prepared =
        m_register->prepare(*QryGnEmpre, Ugnproce::gStCodiUsua, Ugnproce::gStNombProg);
    // From the register to the explanation of one of its teachers.
    if (m_explanations)
        prepared.addAction({QStringLiteral("ActDetalle"), QStringLiteral("Detalle"),
                            QStringLiteral("Ctrl+D"), [this] {
                                QStringList items;
                                const std::vector<RunResult::Teacher>& teachers =
                                    m_register->run().teachers;
                                // The three values go into one arg() call, which fills the places
                                // in a single pass, so a name that happens to contain "%3" stays
                                // as it is. Code 1234 with contract "7  " ends up as "1234", the
                                // name, then "- 7".
                                for (const RunResult::Teacher& t : teachers)
                                    items << QStringLiteral("%1 %2 - %3")
                                                 .arg(QString::number(t.codEmpl, 'f', 0),
                                                      t.name(), trimRight(t.nroCont));
                                bool chosen = false;
                                const QString item = QInputDialog::getItem(
                                    QApplication::activeWindow(), QStringLiteral("Detalle"),
                                    QStringLiteral("Docente:"), items, 0, false, &chosen);
                                // The dialog returns text, so the teacher is found again by
                                // position; items and teachers run in the same order. Two equal
                                // lines would share code and trimmed contract, so taking the first
                                // still asks for the same explanation. An empty list gives -1.
                                const qsizetype index = items.indexOf(item);
                                if (chosen && index >= 0)
                                    showExplanation(teachers[size_t(index)].codEmpl,
                                                    teachers[size_t(index)].nroCont);
                            }});
    presenter->present(prepared);
}

void TFrmNmDphdn::addExplanationSink(ExplanationSink* sink) {
    if (sink)
        m_explanationSinks.push_back(sink);
    else
        m_explanationSinks.clear();
}

void TFrmNmDphdn::DBGNmDhodoDblClick(QObject*) {
    const SClientDataSet& teachers = *m_module->QryNmDhodo;
    // A closed or empty list has no current row to read a key from, so the double click does
    // nothing and raises no error.
    if (!teachers.active() || teachers.isEmpty())
        return;
    showExplanation(teachers.fieldByName(QStringLiteral("COD_EMPL")).asFloat(),
                    teachers.fieldByName(QStringLiteral("NRO_CONT")).asString());
}

// Raises in three separate cases: no run explained in this window, a teacher the run did not
// reach, and no presenter to show the result. When no register is held, the preview flag passed on
// is false.
void TFrmNmDphdn::showExplanation(double codEmpl, const QString& nroCont) {
    if (!m_explanations)
        throw Exception(QStringLiteral("No hay explicación: el proceso no se ha ejecutado en esta "
                                       "ventana."),
                        ErrorKind::InvalidOperation);
    const std::optional<TeacherExplanation> found = m_explanations->find(codEmpl, nroCont);
    if (!found)
        throw Exception(QStringLiteral("El último proceso no llegó al docente %1, contrato %2.")
                            .arg(QString::number(codEmpl, 'f', 0), trimRight(nroCont)),
                        ErrorKind::NotFound);
    report::ReportPresenter* presenter = report::defaultReportPresenter();
    if (!presenter)
        throw Exception(QStringLiteral("No hay una vista previa para la explicación del docente"),
                        ErrorKind::InvalidOperation);
    presenter->present(prepareExplanation(*found, *QryGnEmpre, Ugnproce::gStCodiUsua,
                                          Ugnproce::gStNombProg,
                                          m_register && m_register->run().preview));
}

// Goes through lastRegister, so reading the property after a real run may query the database and
// may throw. Before the first run it gives an empty array.
QByteArray TFrmNmDphdn::registerCsv() const {
    const RunRegister* outcome = lastRegister();
    return outcome ? outcome->csv() : QByteArray();
}

QStringList TFrmNmDphdn::errorEntries() const {
    QStringList entries;
    LocalDataset& list = m_library->CdsRptErrores;
    if (!list.active())
        return entries;
    // The field is looked up once and read again for each row, giving the text of the row
    // forEachRow stands on.
    const Field& text = list.fieldByName(QStringLiteral("TXT_ERRO"));
    list.forEachRow([&] {
        QString plain;
        for (const report::MarkupRun& run : report::parseMarkup(text.asString()))
            plain += run.text;
        // The pair is replaced before the lone carriage return: "a\r\nb" becomes "a\nb", whereas
        // the reverse order would give two line breaks.
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        entries << plain.replace(QChar::Nbsp, u' ').trimmed();
    });
    return entries;
}

// Handed over as typed, without parsing, so the caller has to be ready for an empty or unreadable
// date.
QString TFrmNmDphdn::processDateText() const {
    return EdtFecProc->text();
}

QString TFrmNmDphdn::weeksText() const {
    return CBxNroSema->currentText();
}

bool TFrmNmDphdn::validateWeeks() const {
    return ChkValSema->isChecked();
}

bool TFrmNmDphdn::payTransportSubsidy() const {
    return ChkPagStra->isChecked();
}

// Called by the module through ProcessInputs when the teacher list changes, which is why the
// destructor must withdraw this form from the module.
void TFrmNmDphdn::setRecordCountCaption(const QString& caption) {
    LblCantidadRegistros->setText(caption);
    LblCantidadRegistros->adjustSize();
}

} // namespace varnel
