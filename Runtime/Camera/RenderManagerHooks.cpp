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
    return dynamic_cast<RenderManagerCamera*>(static_cast<Object*>(PPtr<Object>(instanceID)));
}
