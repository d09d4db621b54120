#pragma once

#include <QtCore/qglobal.h>

// The runtime is built with hidden symbols; what its headers mark with this is its interface.
#if defined(VARNEL_RUNTIME_BUILD)
#define VARNEL_RUNTIME_EXPORT Q_DECL_EXPORT
#else
#define VARNEL_RUNTIME_EXPORT Q_DECL_IMPORT
#endif
