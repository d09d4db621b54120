#pragma once

#include "gnlibre/calendar.h"
#include "gnlibre/errorlog.h"
#include "gnlibre/errorreport.h"
#include "gnlibre/flags.h"
#include "gnlibre/logcleanup.h"
#include "gnlibre/requery.h"
#include "gnlibre/rounding.h"
#include "gnlibre/session.h"
#include "gnlibre/sqltext.h"
#include "gnlibre/state.h"
#include "gnlibre/timers.h"

#include <QObject>

namespace varnel {

// The general library's data module. One instance lives from the module's load to its unload;
// every operation of the library is a member under its own name. Areas with state derive
// virtually from GnLibreState, so they all share the module's one copy; add an area at the end.
class TDtmGnLibre : public QObject,
                    public GnCalendar,
                    public GnRounding,
                    public GnTimers,
                    public GnRequery,
                    public GnSqlText,
                    public GnFlags,
                    public GnErrorLog,
                    public GnLogCleanup,
                    public GnSession,
                    public GnErrorReport {
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject* owner = nullptr);
    ~TDtmGnLibre() override;

    // The live instance, or null before the load and after the unload.
    static TDtmGnLibre* instance();
};

} // namespace varnel
