#include "Runtime/Serialize/AllowNameConversion.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
AllowNameConversions* s_GlobalNameConversions = nullptr;

RegisterRuntimeInitializeAndCleanup s_TranferNameConversionsManagerCallbacks(InitializeGlobalNameConversion,
                                                                             CleanupGlobalNameConversion, 0);
} // namespace

AllowNameConversions* CreateAllowNameConversions(bool copyNames)
{
    AllowNameConversions* table = ORVEX_NEW(AllowNameConversions, kMemSerialization);
    if (table != nullptr)
        table->copyNames = copyNames;
    return table;
}

void DestroyAllowNameConversions(AllowNameConversions* table)
{
    if (table == nullptr)
        return;
    if (table->copyNames)
    {
        for (AllowNameConversions::Table::value_type& entry : table->table)
        {
            for (const char* name : entry.second)
                ORVEX_FREE(kMemSerialization, (void*)name);
        }
    }
    ORVEX_DELETE(table, kMemSerialization);
}

AllowNameConversions* GetGlobalAllowNameConversions()
{
    return s_GlobalNameConversions;
}

void InitializeGlobalNameConversion()
{
    if (s_GlobalNameConversions == nullptr)
        s_GlobalNameConversions = CreateAllowNameConversions(false);
}

void CleanupGlobalNameConversion()
{
    DestroyAllowNameConversions(s_GlobalNameConversions);
    s_GlobalNameConversions = nullptr;
}

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    InitializeGlobalNameConversion();
    RegisterAllowNameConversion(s_GlobalNameConversions, typeName, oldName, newName);
}

void RegisterAllowNameConversion(AllowNameConversions* table, const char* typeName, const char* oldName,
                                 const char* newName)
{
    if (table == nullptr)
        return;
    OldNames& names = table->table[std::make_pair(typeName, newName)];
    // Classes initialise again after a clean-up; a rename is recorded once.
    if (names.count(oldName) != 0)
        return;
    if (!table->copyNames)
    {
        names.insert(oldName);
        return;
    }
    const size_t length = strlen(oldName) + 1;
    char* copy = (char*)ORVEX_MALLOC(kMemSerialization, length);
    if (copy == nullptr)
        return;
    memcpy(copy, oldName, length);
    names.insert(copy);
}

const OldNames* GetAllowNameConversions(const AllowNameConversions* table, const char* typeName,
                                        const char* newName)
{
    if (table == nullptr)
        return nullptr;
    AllowNameConversions::Table::const_iterator it = table->table.find(std::make_pair(typeName, newName));
    return it != table->table.end() ? &it->second : nullptr;
}
