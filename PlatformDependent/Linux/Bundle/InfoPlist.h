#pragma once

#include <string>

// Stands for reading a bundle's property list: a small reader of the XML form that finds the
// <string> that directly follows the first <key>name</key>. Only the first 64 KiB are read;
// anything malformed is no value.
bool ReadInfoPlistString(const std::string& plistPath, const char* key, std::string& value);
