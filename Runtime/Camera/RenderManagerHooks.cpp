/*
 * Holds the shared hook table and the replaceable rendering-path query in static storage, so
 * callers need no link to what fills them.
 */
#include "Runtime/Camera/RenderManagerHooks.h"

#include "Runtime/BaseClasses/BaseObject.h"

RenderManagerHooks& GetRenderManagerHooks()
{
    static RenderManagerHooks s_Hooks;
    return s_Hooks;
}

RenderManagerCamera* ResolveRenderManagerCamera(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The cast goes sideways to an interface without Object as base; an object not implementing it
    // gives null.
    return dynamic_cast<RenderManagerCamera*>(static_cast<Object*>(PPtr<Object>(instanceID)));
}

namespace
{
PlayerRenderingPathQuery s_PlayerRenderingPathQuery = nullptr;
}

void SetPlayerRenderingPathQuery(PlayerRenderingPathQuery query)
{
    s_PlayerRenderingPathQuery = query;
}

int GetPlayerRenderingPath()
{
    return s_PlayerRenderingPathQuery != nullptr ? s_PlayerRenderingPathQuery() : 1;
}
