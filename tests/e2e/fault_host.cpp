// varnel with the data services' statement-fault hook: the run of the company named by
// VARNEL_TEST_FAULT_COMPANY fails its statement number VARNEL_TEST_FAULT_AT. A district run
// started through it starts its companies' runs through it too.

#include "host/app/host_main.h"
#include "host/data/statement_faults.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

int main(int argc, char* argv[]) {
#ifdef VARNEL_STATEMENT_FAULTS
    const QByteArray company = qgetenv("VARNEL_TEST_FAULT_COMPANY");
    for (int i = 1; i + 1 < argc; ++i)
        if (!company.isEmpty() && std::strcmp(argv[i], "--company") == 0 && company == argv[i + 1])
            varnel::StatementFaults::failAt(qgetenv("VARNEL_TEST_FAULT_AT").toULongLong());
#endif
    return varnel::hostMain(argc, argv, "test");
}
