#pragma once

// The table of strings kept beside a blob so that its hashed names can be shown again, and small
// name helpers.

#include "Runtime/Utilities/Types.h"

#include <map>
#include <string>

typedef std::string OrvexStr;
typedef std::map<UInt32, OrvexStr> TOSVector;

// The CRC-32 of text up to its first NUL; the whole text is recorded under it unless the hash is
// already there (the first text of a hash stays).
UInt32 ProccessString(TOSVector& table, const std::string& text);
// The text of hash, or the empty string.
std::string FindString(const TOSVector& table, UInt32 hash);
// "source -> destination", an empty source reading "Entry" and an empty destination "Exit".
std::string BuildTransitionName(std::string source, std::string destination);
// The last component of the path, backslashes taken as slashes.
std::string FileName(const std::string& path);
std::string FileNameNoExt(const std::string& path);
