/*
 * Allocates, frees and measures strings whose byte length sits just in front of the characters.
 * Both allocators go through one function that writes the length, the text and the closing zero;
 * freeing and measuring step back from the character pointer to the start of the block, so they
 * need a pointer that came from these allocators.
 */
#include "bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

// Layout: [uint32 byte length][characters][one zero character]; the BSTR points at the first
// character, four bytes into the block.

namespace {

constexpr std::size_t kPrefix = sizeof(uint32_t);

uint32_t* header(BSTR value) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(value) - kPrefix);
}

BSTR allocate(const OLECHAR* text, uint32_t length) {
    // Leaves room for the prefix and the closing zero, so that the whole block still fits in 32
    // bits: (4294967295 - 4) / 2 - 1 = 2147483644 characters.
    constexpr uint32_t maxLength =
        (std::numeric_limits<uint32_t>::max() - kPrefix) / sizeof(OLECHAR) - 1;
    if (length > maxLength)
        return nullptr;
    const std::size_t bytes = std::size_t(length) * sizeof(OLECHAR);
    void* block = std::malloc(kPrefix + bytes + sizeof(OLECHAR));
    if (!block)
        return nullptr;
    const auto byteLength = static_cast<uint32_t>(bytes);
    std::memcpy(block, &byteLength, kPrefix);
    auto* chars = reinterpret_cast<OLECHAR*>(static_cast<char*>(block) + kPrefix);
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes); // the system leaves it uninitialized; zeros are safer
    chars[length] = 0;
    return chars;
}

} // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    // Checked before the cast, which would wrap a longer text to a short length.
    if (length > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return allocate(text, static_cast<uint32_t>(length));
}

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
    return allocate(text, length);
}

void SysFreeString(BSTR value) {
    if (value)
        std::free(header(value));
}

uint32_t SysStringLen(BSTR value) {
    return SysStringByteLen(value) / sizeof(OLECHAR);
}

uint32_t SysStringByteLen(BSTR value) {
    if (!value)
        return 0;
    uint32_t byteLength = 0;
    std::memcpy(&byteLength, header(value), kPrefix);
    return byteLength;
}

} // extern "C"
