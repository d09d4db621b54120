#pragma once

#include <QtGlobal>

// The host and every module link this library; only what carries the macro is visible to them.
#if defined(VARNEL_DATA_BUILD)
#define VARNEL_DATA_EXPORT Q_DECL_EXPORT
#else
#define VARNEL_DATA_EXPORT Q_DECL_IMPORT
#endif
