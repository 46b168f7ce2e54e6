#pragma once

// The registered calls of the given managed classes as runs of one class each, in registration
// order: how the module tests see that a module's units register in order, each class together.

#include "Runtime/Scripting/InternalCallRegistration.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<std::string, int>> RegisteredClassRuns(const std::set<std::string>& types)
{
    std::vector<std::pair<std::string, int>> runs;
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
    {
        const std::string type = call.name.substr(0, call.name.find("::"));
        if (types.count(type) == 0)
            continue;
        if (runs.empty() || runs.back().first != type)
            runs.push_back({type, 0});
        ++runs.back().second;
    }
    return runs;
}
