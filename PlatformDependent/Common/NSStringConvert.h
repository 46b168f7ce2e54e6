#pragma once

#include "PlatformDependent/Linux/CFString/CFString.h"

#include <string>

// Conversion between engine strings (UTF-8 bytes) and the platform's string objects.

// The UTF-8 bytes of a string object; empty for null.
std::string MakeString(CFStringRef string);
// A new string object (the caller releases it) from UTF-8; for null or bytes that are not UTF-8
// an empty string object, never null.
CFStringRef MakeNSString(const std::string& text);
CFStringRef MakeNSString(const char* text);
