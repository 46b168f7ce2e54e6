#pragma once

#include <cstddef>

// Stands for the platform's immutable Unicode string object (Core Foundation's string): made
// from UTF-8, released by its creator, and read back as UTF-8. Here it simply owns the UTF-8
// bytes.
struct PlatformCFString;
typedef const PlatformCFString* CFStringRef;

// A new string from length bytes of UTF-8; null when the bytes are not well-formed UTF-8.
CFStringRef CFStringCreateWithUTF8(const char* text, size_t length);
void CFStringRelease(CFStringRef string);
// The most bytes the UTF-8 form can take, terminator not included.
size_t CFStringGetMaximumUTF8Size(CFStringRef string);
// Writes the UTF-8 form and a terminator; false (nothing usable written) when size is too small.
bool CFStringGetUTF8(CFStringRef string, char* buffer, size_t size);
