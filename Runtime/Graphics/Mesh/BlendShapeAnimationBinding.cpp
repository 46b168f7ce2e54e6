// Float curves named "blendShape." and a channel name drive that channel's weight on a skinned
// mesh renderer.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Utilities/CRC32.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The prefix marks a curve attribute; kWeightsPath below is the serialized form of the same thing,
// up to the channel number.
const char kBlendShapePrefix[] = "blendShape.";
const char kWeightsPath[] = "m_BlendShapeWeights.Array.data[";

// Has to give the same value as the hashes GetChannelIndex looks up in the mesh, or BindValue
// finds no channel.
UInt32 HashName(const char* name, size_t length)
{
    return CRCDone(CRCFeed(CRCBegin(), reinterpret_cast<const UInt8*>(name), length));
}

// The channel index travels in the bound curve's first word.
int ChannelOf(const BoundCurve& bound)
{
    return (int)reinterpret_cast<intptr_t>(bound.targetPtr);
}

class BlendshapePropertyBinding : public IAnimationBinding
{
  public:
    // The static_cast holds because BindValue gives out a channel only after its dynamic_cast to
    // SkinnedMeshRenderer succeeded.
    float GetFloatValue(const BoundCurve& bound) const override
    {
        return static_cast<SkinnedMeshRenderer*>(bound.targetObject)->GetBlendShapeWeight((unsigned)ChannelOf(bound));
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight((unsigned)ChannelOf(bound), value);
    }
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    // Turns down object-reference curves and attributes without the prefix. Only the part after
    // the prefix is hashed: "blendShape.Smile" stores the hash of "Smile".
    bool GenerateBinding(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const override
    {
        const size_t prefix = sizeof kBlendShapePrefix - 1;
        if (pptrCurve || attribute.compare(0, prefix, kBlendShapePrefix) != 0)
            return false;
        binding.attribute = HashName(attribute.data() + prefix, attribute.size() - prefix);
        return true;
    }
    // Resolves the name hash to a channel of the mesh the renderer has now, so a binding made
    // before a mesh change still holds the old mesh's channel number. Returns -1 when the target
    // is another type, has no mesh, or has no channel of that name.
    int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override
    {
        SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(&target);
        Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
        if (mesh == nullptr)
            return -1;
        const int channel = GetChannelIndex(mesh->GetBlendShapeData(), (UInt32)binding.attribute);
        if (channel == -1)
            return -1;
        bound.targetPtr = reinterpret_cast<void*>((intptr_t)channel);
        return 100002;
    }
    // "m_BlendShapeWeights.Array.data[3]" becomes the prefix plus the name of channel 3. strtol
    // stops at the closing bracket, and a number outside the mesh's channels gives an empty
    // string.
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override
    {
        const size_t prefix = sizeof kWeightsPath - 1;
        if (path == nullptr || strncmp(path, kWeightsPath, prefix) != 0)
            return std::string();
        const long index = strtol(path + prefix, nullptr, 10);
        SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(&target);
        Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
        if (mesh == nullptr || index < 0 || index >= (long)mesh->GetBlendShapeData().channels.size())
            return std::string();
        return std::string(kBlendShapePrefix) + GetChannelName(mesh->GetBlendShapeData(), (int)index);
    }
    // The way back needs just the channel number held in the bound curve: 3 gives
    // "m_BlendShapeWeights.Array.data[3]".
    std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override
    {
        return std::string(kWeightsPath) + std::to_string(ChannelOf(bound)) + "]";
    }
};

BlendshapePropertyBinding* gBinding = nullptr;
} // namespace

// Without an animation interface nothing is made, and gBinding stays null.
void InitializeBlendShapeAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    gBinding = ORVEX_NEW(BlendshapePropertyBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(SkinnedMeshRenderer::GetClassIDStatic(), 20, gBinding);
}

// This file owns the binding; clearing the pointer makes a second call harmless.
void CleanupBlendShapeAnimationBindingInterface()
{
    if (gBinding != nullptr)
        ORVEX_DELETE(gBinding, kMemAnimation);
    gBinding = nullptr;
}
