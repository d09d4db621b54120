#pragma once

#include "host/runtime/runtime_export.h"

#include <cstdint>

// OLE-style strings: a UTF-16 buffer, zero-terminated, preceded by its 32-bit byte length.
// The pointer points at the first character. A null BSTR is an empty string.
using OLECHAR = char16_t;
using BSTR = OLECHAR*;

extern "C" {
VARNEL_RUNTIME_EXPORT BSTR SysAllocString(const OLECHAR* text);
VARNEL_RUNTIME_EXPORT BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
VARNEL_RUNTIME_EXPORT void SysFreeString(BSTR value);
VARNEL_RUNTIME_EXPORT uint32_t SysStringLen(BSTR value);
VARNEL_RUNTIME_EXPORT uint32_t SysStringByteLen(BSTR value);
}
