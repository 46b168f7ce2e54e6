#pragma once

// The allowed field renames: when the type-tree-driven reader does not find a field newName of a
// structure of type typeName, a stored field with one of the registered older names is read
// instead. Written at start-up (class initialisation) on the main thread, read without locks.

#include <cstring>
#include <map>
#include <set>
#include <utility>

struct AllowNameConversionLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
    bool operator()(const std::pair<const char*, const char*>& a,
                    const std::pair<const char*, const char*>& b) const
    {
        const int first = strcmp(a.first, b.first);
        return first != 0 ? first < 0 : strcmp(a.second, b.second) < 0;
    }
};

typedef std::set<const char*, AllowNameConversionLess> OldNames;

struct AllowNameConversions
{
    // (type name, current field name) to the older names.
    typedef std::map<std::pair<const char*, const char*>, OldNames, AllowNameConversionLess> Table;
    Table table;
    bool copyNames; // the table owns copies of the older names
};

// copyNames: keep copies of the older names (freed by the destroyer) instead of the callers'
// pointers, which must then outlive the table.
AllowNameConversions* CreateAllowNameConversions(bool copyNames);
void DestroyAllowNameConversions(AllowNameConversions* table);

// The global table, created without copying at runtime initialisation (or by the first
// registration when that comes earlier).
AllowNameConversions* GetGlobalAllowNameConversions();
void InitializeGlobalNameConversion();
void CleanupGlobalNameConversion();

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName);
void RegisterAllowNameConversion(AllowNameConversions* table, const char* typeName, const char* oldName,
                                 const char* newName);
// The older names of (typeName, newName), or null (also for a null table).
const OldNames* GetAllowNameConversions(const AllowNameConversions* table, const char* typeName,
                                        const char* newName);
