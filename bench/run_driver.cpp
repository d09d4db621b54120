/*
 * Runs the month's process through its own window on Qt's offscreen platform and prints what it
 * cost. The arguments fill the Ugnproce globals before the data modules and the form are built.
 * The form then receives its inputs, its query opens the teacher list, and Accept does the work on
 * that list. The counts and message texts are printed afterwards.
 */
#include "bench/run_driver.h"

#include "engine/dtm_nmdphdn.h"
#include "gnlibre/dtm_gnlibre.h"
#include "host/core/application.h"
#include "host/core/scripted_messages.h"
#include "host/core/ugnproce.h"
#include "host/data/app_server.h"
#include "host/data/client_dataset.h"
#include "host/data/remote_connection.h"
#include "host/framework/qbe_control.h"
#include "host/runtime/date_text.h"
#include "host/runtime/exception.h"
#include "process/frm_nmdphdn.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTextStream>

#include <memory>

namespace varnel {

int runMonth(int argc, char** argv) {
    // Set before QApplication is constructed, because Qt chooses its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    using namespace Ugnproce;
    gStProtocolo = args.value(2);
    gStDriver = args.value(2);
    gStAliasCnx = args.value(3);
    gStParSrv = args.value(4);
    gStParUsu = args.value(5);
    gStParEmp = QStringLiteral("1");
    gStCodiUsua = QStringLiteral("BENCH");
    gInSessionID = 1;
    const TDateTime processDate = args.value(6).toDouble();

    QTextStream out(stdout);
    ScopedScriptedMessages messages;
    try {
        auto module = std::make_unique<TDtmNmDphdn>();
        auto library = std::make_unique<TDtmGnLibre>();
        std::unique_ptr<TFrmNmDphdn> form(
            TFrmFormaProcesos::create<TFrmNmDphdn>(*module, *library));
        form->EdtFecProc->setText(dateToStr(processDate));
        form->CBxNroSema->setCurrentText(QStringLiteral("4"));
        form->ChkValSema->setChecked(true);
        form->ChkPagStra->setChecked(true);
        form->VLDBQbe1->clearCriteria();
        form->VLDBQbe1->executeScripted();
        const int teachers = module->QryNmDhodo->recordCount();
        AppServer& server = form->DCOMCnction->appServer();
        // Reset once the list is open, so that the count covers Accept's statements and not the
        // list's own.
        server.resetStatementCount();
        form->BitBtnAceptaClick(nullptr);
        out << "teachers " << teachers << "\n";
        // 1200 statements over 300 teachers print 4; an empty list divides by 1 and prints the
        // plain count.
        out << "statements " << double(server.statementCount()) / std::max(1, teachers) << "\n";
        for (const QString& text : messages->texts())
            out << "message " << text << "\n";
        // The form was built on the library and the module, so it goes first.
        form.reset();
        library.reset();
        module.reset();
    } catch (const Exception& e) {
        out << "error " << e.message() << "\n";
        return 1;
    }
    return 0;
}

} // namespace varnel
