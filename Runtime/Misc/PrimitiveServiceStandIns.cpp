#include "Runtime/Misc/PrimitiveServiceStandIns.h"

#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Utilities/UTF8.h"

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

void GetScriptingString(const ICallString& s, MonoString& out)
{
    if (!ConvertUTF8toUTF16(s.ToUTF8(), out.chars))
        out.chars.clear();
}

char* mono_string_to_utf8(MonoString* s)
{
    const size_t length = s->chars.size();
    // A UTF-16 unit becomes at most three bytes (a surrogate pair four bytes for two units).
    char* out = static_cast<char*>(malloc(length * 4 + 1));
    if (out == nullptr)
        return nullptr;
    int written = 0;
    ConvertUTF16toUTF8(s->chars.data(), (int)length, out, written);
    out[written] = 0;
    return out;
}

void g_free(void* memory)
{
    free(memory);
}

bool FastTestAndConvertUtf16ToAscii(char* out, const unsigned short* in, int length)
{
    for (int i = 0; i < length; ++i)
    {
        if (in[i] >= 128)
            return false;
        out[i] = (char)in[i];
    }
    return true;
}

namespace
{
PrimitiveServiceHooks s_Hooks; // main thread; set when a rendering subsystem starts
BuiltinResourceManager s_BuiltinResourceManager;
} // namespace

void SetPrimitiveServiceHooks(const PrimitiveServiceHooks* hooks)
{
    s_Hooks = hooks ? *hooks : PrimitiveServiceHooks();
}

Object* BuiltinResourceManager::GetResource(int classID, const std::string& name)
{
    return s_Hooks.getBuiltinResource ? s_Hooks.getBuiltinResource(classID, name) : nullptr;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return s_BuiltinResourceManager;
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
