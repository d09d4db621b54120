#pragma once

#include <QtGlobal>

// The host and every module link this library, so its symbols must be visible to both.
#if defined(VARNEL_CORE_BUILD)
#define VARNEL_CORE_EXPORT Q_DECL_EXPORT
#else
#define VARNEL_CORE_EXPORT Q_DECL_IMPORT
#endif
