#pragma once

#include "Runtime/Utilities/Types.h"

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

// String helpers shared by the whole engine. Case folding is ASCII only: 'A'..'Z' fold to
// 'a'..'z'; every other byte, 0x80 and above included, compares as it is. All functions are
// reentrant and keep no state.

inline char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}
inline char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

// Comparison of zero-terminated strings.
bool BeginsWith(const char* s, const char* prefix);
bool BeginsWithCaseInsensitive(const char* s, const char* prefix);
bool EndsWith(const char* s, size_t sLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* s, size_t sLength, const char* suffix, size_t suffixLength);
// 0 when equal, else the first unequal bytes as unsigned, a's minus b's.
int StrCmp(const char* a, const char* b);
int StrICmp(const char* a, const char* b);
// StrICmp over at most the first n characters.
int StrNICmp(const char* a, const char* b, size_t n);

// Digits with at most one leading sign and at most one '.' or ',', and at least one digit.
bool IsStringNumber(const char* text);
bool IsStringNumber(const std::string& text);
int StringToInt(const char* text);
UInt64 StringToUInt64(const char* text);
// Sign, digits, '.', digits; no exponent, no white space. charsUsed (may be null) receives the
// characters consumed.
float SimpleStringToFloat(const char* text, int* charsUsed = nullptr);

std::string IntToString(int value);
std::string UnsignedIntToString(unsigned int value);
std::string Int64ToString(long long value);
std::string UnsignedInt64ToString(unsigned long long value);
std::string DoubleToString(double value);
// "NaN", "Infinity" and "-Infinity" for the special values, else the value printed with format.
std::string FloatToString(float value, const char* format = "%f");

// A "major.minor.fix<type><number>" version packed so that unsigned order is release order.
UInt32 GetNumericVersion(const char* version);

// printf into a string, built in a fixed 10240-byte buffer: longer results are cut at 10239.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);
int VFormatBuffer(char* buffer, int size, const char* format, va_list args);
// Characters the result would have, or -1 when formatting fails.
int VFormatLength(const char* format, va_list args);
// "512 B", "1.5 KB", "0.5 MB", "0.50 GB"; "Unknown" for a negative count.
std::string FormatBytes(long long bytes);

// 2 * length lower-case digits, high nibble first, no terminator.
void BytesToHexString(const void* data, size_t length, char* out);
std::string BytesToHexString(const void* data, size_t length);
// Reads 2 * byteCount digits of either case, unchecked.
void HexStringToBytes(const char* hex, size_t byteCount, void* out);
std::string SHA1ToString(const unsigned char* digest);
std::string MD5ToString(const unsigned char* digest);

std::string Append(const char* a, const std::string& b);
std::string Append(const char* a, const char* b);
std::string Append(const std::string& a, const char* b);

std::string Trim(const std::string& text, const std::string& characters);
// Appends the non-empty pieces to out (not cleared). maxCount <= 0 means no limit; with a limit
// of n the n-th piece holds the unsplit rest.
void Split(const std::string& text, char separator, std::vector<std::string>& out, int maxCount = 0);
void Split(const std::string& text, const char* separators, std::vector<std::string>& out, int maxCount = 0);

// Backslash, CR and LF escaped as "\\\\", "\\r" and "\\n", and back.
void EncodeStringWithNewlines(std::string& text);
void DecodeStringWithNewlines(std::string& text);

// Conversion to and from the platform string object (the caller releases the new string with
// CFStringRelease). CFStringToString gives "" for null or when the conversion fails.
struct PlatformCFString;
typedef const PlatformCFString* CFStringRef;
CFStringRef StringToCFString(const std::string& text);
std::string CFStringToString(CFStringRef string);

// out[i] = (key[i % keyLength] + i) ^ data[i] in 8-bit arithmetic; its own inverse.
size_t XORCrypt(const void* key, size_t keyLength, const void* data, size_t dataLength, void* out);
void XOREncryptToHexString(const std::string& key, const std::string& plain, std::string& out);
void XORDecryptFromHexString(const std::string& key, std::string hex, std::string& out);
