#pragma once

#include "gnlibre/calendar.h"
#include "gnlibre/flags.h"
#include "gnlibre/requery.h"
#include "gnlibre/rounding.h"
#include "gnlibre/sqltext.h"
#include "gnlibre/timers.h"

#include <QObject>

namespace varnel {

// The general library's data module. One instance lives from the module's load to its unload;
// every operation of the library is a member under its own name.
class TDtmGnLibre : public QObject,
                    public GnCalendar,
                    public GnRounding,
                    public GnTimers,
                    public GnRequery,
                    public GnSqlText,
                    public GnFlags {
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject* owner = nullptr);
    ~TDtmGnLibre() override;

    // The live instance, or null before the load and after the unload.
    static TDtmGnLibre* instance();
};

} // namespace varnel
