#pragma once

#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

// UTF-8 (the engine's text) to and from UTF-16 code units in native byte order. Reading UTF-8
// is strict about well-formedness; writing UTF-8 never fails.

enum ConversionResult
{
    conversionOK = 0,    // the whole source was converted
    sourceExhausted = 1, // the source ends inside a sequence
    targetExhausted = 2, // no room for the next character
    sourceIllegal = 3,   // an ill-formed sequence
};

// Lenient only replaces a decoded surrogate or a value above U+10FFFF with U+FFFD; both modes
// reject ill-formed sequences.
enum ConversionFlags
{
    strictConversion = 0,
    lenientConversion = 1,
};

// The core reader: advances both cursors past what it converted. On a failure the source
// cursor stays on the lead byte of the character that stopped it.
ConversionResult ConvertUTF8toUTF16(const UInt8** sourceStart, const UInt8* sourceEnd, UInt16** targetStart,
                                    UInt16* targetEnd, ConversionFlags flags);

// `out` must hold `length` units. False with outLength 0 for ill-formed input; a sequence cut off
// by the end of the input is dropped, not an error.
bool ConvertUTF8toUTF16(const char* utf8, int length, UInt16* out, int& outLength);
// As above; `out` holds exactly the units written (none on failure).
bool ConvertUTF8toUTF16(const std::string& utf8, dynamic_array<UInt16>& out);

// `out` must hold 4 * `length` bytes. Unpaired surrogates are written as their own three-byte
// form. Always true.
bool ConvertUTF16toUTF8(const UInt16* utf16, int length, char* out, int& outLength);
bool ConvertUTF16toUTF8(const dynamic_array<UInt16>& utf16, std::string& out);
// One code unit; replaces `out` with its 1 to 3 bytes.
bool ConvertUTF16toUTF8(UInt16 unit, std::string& out);
