#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// Stands for the system's property lists in their XML form: dictionaries, arrays, strings,
// integers, reals and booleans (dates and data are read as their text). The reader takes files of
// at most 4 MiB nested at most 64 deep; anything malformed gives no list.
struct PropertyList
{
    enum Type
    {
        kString,
        kInteger,
        kReal,
        kBoolean,
        kArray,
        kDictionary,
    };
    Type type = kString;
    std::string string; // strings, and the text of dates and data
    long long integer = 0;
    double real = 0.0;
    bool boolean = false;
    std::vector<std::unique_ptr<PropertyList>> array;
    std::map<std::string, std::unique_ptr<PropertyList>> dictionary;

    // The dictionary's entry, null when this is no dictionary or has no such key.
    const PropertyList* Find(const std::string& key) const;
};

std::unique_ptr<PropertyList> ParsePropertyList(const std::string& xml);
std::unique_ptr<PropertyList> ReadPropertyListFile(const std::string& path);
