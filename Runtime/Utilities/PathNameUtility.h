#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Paths as text. The engine's separator is always '/'; on this platform it is also the
// platform's, so the Platform* forms equal the plain ones. Nothing here normalises ".", ".." or
// trailing separators, and nothing touches the disk.

// Joins with exactly one '/' at the seam; only one character is examined on each side.
std::string AppendPathName(const std::string& base, const std::string& part);
std::string PlatformAppendPathName(const std::string& base, const std::string& part);
// path + "." + ext; path unchanged when ext is empty.
std::string AppendPathNameExtension(const std::string& path, const std::string& ext);

// Text after the last '.' of the last component; empty when that component has none.
std::string GetPathNameExtension(const std::string& path);
const char* GetPathNameExtension(const char* path, size_t length);
std::string DeletePathNameExtension(const std::string& path);

// The non-empty pieces between separators, in order.
std::vector<std::string> FindSeparatedPathComponents(const char* path, size_t length, char separator);

// Before the last '/'; empty when there is none.
std::string DeleteLastPathNameComponent(const std::string& path);
std::string PlatformDeleteLastPathNameComponent(const std::string& path);
// After the last '/'; the whole path when there is none.
std::string GetLastPathNameComponent(const std::string& path);
const char* GetLastPathNameComponent(const char* path, size_t length);
std::string PlatformGetLastPathNameComponent(const std::string& path);
// After the first '/'; empty when there is none.
std::string DeleteFirstPathNameComponent(const std::string& path);

// Drops one leading '/' when the path starts with exactly one and has more characters.
std::string StandardizePathName(const std::string& path);
// False for an empty path or one with a component starting with '.'.
bool IsPathNameVisible(const std::string& path);

void ConvertSeparatorsToOrvex(char* path);
void ConvertSeparatorsToPlatform(char* path);
void ConvertSeparatorsToPlatform(std::string& path);

// True when path is prefix or lies below it; ASCII case is ignored.
bool StartsWithPath(const std::string& path, const std::string& prefix);

// A flat file-name-safe token from a URL or path, and the reverse of its '_' escapes.
std::string EncodePath(const std::string& text);
std::string DecodePath(const std::string& token);
