#include "Runtime/Serialize/AllowNameConversion.h"

#include <string>
#include <vector>

namespace
{
struct NameConversion
{
    std::string typeName, oldName, newName;
};

std::vector<NameConversion>& GetNameConversions()
{
    static std::vector<NameConversion> conversions;
    return conversions;
}
} // namespace

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    // Classes initialise again after a clean-up; a rename is recorded once.
    if (IsAllowedNameConversion(typeName, oldName, newName))
        return;
    GetNameConversions().push_back(NameConversion{typeName, oldName, newName});
}

bool IsAllowedNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    for (const NameConversion& conversion : GetNameConversions())
    {
        if (conversion.typeName == typeName && conversion.oldName == oldName && conversion.newName == newName)
            return true;
    }
    return false;
}
