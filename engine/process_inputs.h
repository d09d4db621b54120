#pragma once

#include "host/runtime/date_time.h"

#include <QString>

namespace varnel {

// What the engine reads from the process form. Every call reads the control as it stands at
// that moment, so nothing is cached for a run; the form implements it, a test fills it in.
class ProcessInputs {
public:
    virtual ~ProcessInputs() = default;

    virtual QString processDateText() const = 0;  // EdtFecProc, in the regional short format
    virtual QString weeksText() const = 0;        // CBxNroSema, "1" to "5"
    virtual bool validateWeeks() const = 0;       // ChkValSema
    virtual bool payTransportSubsidy() const = 0; // ChkPagStra
    virtual TDateTime paymentDate() const = 0;    // gDtFecPago of the teacher being processed
    // LblCantidadRegistros, the caption above the teacher grid.
    virtual void setRecordCountCaption(const QString& caption) = 0;
};

} // namespace varnel
