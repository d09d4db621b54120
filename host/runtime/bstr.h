#pragma once

#include <cstdint>

// OLE-style strings: a UTF-16 buffer, zero-terminated, preceded by its 32-bit byte length.
// The pointer points at the first character. A null BSTR is an empty string.
using OLECHAR = char16_t;
using BSTR = OLECHAR*;

extern "C" {
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
void SysFreeString(BSTR value);
uint32_t SysStringLen(BSTR value);
uint32_t SysStringByteLen(BSTR value);
}
