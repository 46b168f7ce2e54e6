#include "Runtime/Misc/PrimitiveServiceStandIns.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Mono/ScriptingHostHooks.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace Glintwork
{
namespace
{
// Created at the first interning and kept for the life of the process.
struct PropertyNameRegistry
{
    std::map<std::string, int> indices;
    int freeIndex = 0;
};

PropertyNameRegistry& GetPropertyNameRegistry()
{
    static PropertyNameRegistry* registry = new PropertyNameRegistry();
    return *registry;
}
} // namespace

void FastPropertyName::Init(const char* name)
{
    // Built-in names carry their kind in the two top bits and their table index below.
    InitializeBuiltinShaderParamNames();
    int builtin = -1;
    if (IsVectorBuiltinParam(name, &builtin))
    {
        index = (int)(kBuiltinPropertyNameVector | (unsigned)builtin);
        return;
    }
    if (IsMatrixBuiltinParam(name, &builtin))
    {
        index = (int)(kBuiltinPropertyNameMatrix | (unsigned)builtin);
        return;
    }
    if (IsTexEnvBuiltinParam(name, &builtin))
    {
        index = (int)(kBuiltinPropertyNameTexEnv | (unsigned)builtin);
        return;
    }
    PropertyNameRegistry& registry = GetPropertyNameRegistry();
    auto found = registry.indices.find(name);
    if (found != registry.indices.end())
    {
        index = found->second;
        return;
    }
    index = registry.freeIndex++;
    registry.indices.emplace(name, index);
}
} // namespace Glintwork

namespace
{
PrimitiveServiceHooks s_Hooks; // main thread; set when a rendering subsystem starts
} // namespace

void SetPrimitiveServiceHooks(const PrimitiveServiceHooks* hooks)
{
    s_Hooks = hooks ? *hooks : PrimitiveServiceHooks();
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

BaseRenderer* GetBaseRenderer(Orvex::Component& renderer)
{
    return s_Hooks.getBaseRenderer ? s_Hooks.getBaseRenderer(renderer) : nullptr;
}
