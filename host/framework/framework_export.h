#pragma once

#include <QtGlobal>

// The host and every module link this library, so its symbols must be visible to both.
#if defined(VARNEL_FRAMEWORK_BUILD)
#define VARNEL_FRAMEWORK_EXPORT Q_DECL_EXPORT
#else
#define VARNEL_FRAMEWORK_EXPORT Q_DECL_IMPORT
#endif
