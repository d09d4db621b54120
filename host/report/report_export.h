#pragma once

#include <QtGlobal>

// The host and every module link the report library; its interface is exported, the rest hidden.
#if defined(VARNEL_REPORT_BUILD)
#define VARNEL_REPORT_EXPORT Q_DECL_EXPORT
#else
#define VARNEL_REPORT_EXPORT Q_DECL_IMPORT
#endif
