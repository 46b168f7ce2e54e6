/*
 * Forwards calls for materials, meshes and renderers to function pointers held in one shared
 * table, and falls back to null, false or doing nothing where a slot is empty.
 */
#include "Runtime/Misc/PrimitiveServiceStandIns.h"

#include "Runtime/Mono/ScriptingHostHooks.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
// Static storage starts zeroed, so the slots are null even before the first
// SetPrimitiveServiceHooks.
PrimitiveServiceHooks s_Hooks; // main thread; set when a rendering subsystem starts
} // namespace

void SetPrimitiveServiceHooks(const PrimitiveServiceHooks* hooks)
{
    // The struct is copied, so the caller need not keep its own alive.
    s_Hooks = hooks ? *hooks : PrimitiveServiceHooks();
}

const PrimitiveServiceHooks& GetPrimitiveServiceHooks()
{
    return s_Hooks;
}

Object* GetDefaultDiffuseMaterial()
{
    return s_Hooks.getDefaultDiffuseMaterial ? s_Hooks.getDefaultDiffuseMaterial() : nullptr;
}

void MeshFilterSetSharedMesh(Orvex::Component& meshFilter, PPtr<Object> mesh)
{
    if (s_Hooks.meshFilterSetSharedMesh)
        s_Hooks.meshFilterSetSharedMesh(meshFilter, mesh.GetInstanceID());
}

void RendererSetMaterial(Orvex::Component& renderer, PPtr<Object> material, int index)
{
    if (s_Hooks.rendererSetMaterial)
        s_Hooks.rendererSetMaterial(renderer, material.GetInstanceID(), index);
}

bool GetRendererBounds(Orvex::Component& renderer, RendererBounds& out)
{
    // With an empty slot, out is left untouched.
    return s_Hooks.getRendererBounds != nullptr && s_Hooks.getRendererBounds(renderer, out);
}
