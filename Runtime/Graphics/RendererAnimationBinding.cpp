// Animation curves on any renderer: object-reference curves swap the material of one slot
// ("m_Materials.Array.data[n]"), float curves drive one float or one colour or vector component
// of a shader property in the renderer's property block ("material._Name" or "material._Name.c").

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Both prefixes are measured with sizeof minus 1, which leaves out the terminating zero, so they
// must stay arrays; a pointer would give its own size instead.
const char kMaterialPrefix[] = "material.";
const char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
const int kFloatValue = 100002;

// The per-curve word travels in the bound curve's first free word.
UInt32 WordOf(const BoundCurve& bound)
{
    // The pointer field holds a plain number and must not be dereferenced. Narrowing to 32 bits
    // loses nothing, because both BindValue methods store a 32-bit value.
    return (UInt32) reinterpret_cast<uintptr_t>(bound.targetPtr);
}

Renderer& RendererOf(const BoundCurve& bound)
{
    // The cast is unchecked and relies on both bindings being registered for the Renderer class
    // only. The bound object must be non-null and alive whenever a curve is read or written.
    return *static_cast<Renderer*>(bound.targetObject);
}

Glintwork::FastPropertyName BlockNameOf(UInt32 word)
{
    Glintwork::FastPropertyName name;
    // Drops the kind and component bits; left in, they would turn the index into that of another
    // property.
    name.index = (int)(word & 0x0FFFFFFF);
    return name;
}

Glintwork::FastPropertyName& EmissionColorName()
{
    // Initialised once, on the first call, so later comparisons cost no name lookup.
    static Glintwork::FastPropertyName s_Name = []
    {
        Glintwork::FastPropertyName name;
        name.Init("_EmissionColor");
        return name;
    }();
    return s_Name;
}

// Carries a slot number from the attribute string through binding.attribute into the bound word.
// Float access does nothing here, since GenerateBinding accepts object-reference curves only.
class RendererAnimationBinding : public IAnimationBinding
{
  public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override
    {
        Renderer& renderer = RendererOf(bound);
        const int slot = (int)WordOf(bound);
        // The range is tested on each write because binding never looks at the renderer, and its
        // material count can differ by the time the curve plays. A slot past the end is ignored.
        if (slot >= 0 && slot < renderer.GetMaterialCount())
            renderer.SetMaterial(PPtr<Orvex::Material>(instanceID), slot);
    }
    int GetPPtrValue(const BoundCurve& bound) const override
    {
        Renderer& renderer = RendererOf(bound);
        const int slot = (int)WordOf(bound);
        // An out-of-range slot reads as instance ID 0.
        return slot >= 0 && slot < renderer.GetMaterialCount() ? renderer.GetMaterial(slot).GetInstanceID()
                                                               : 0;
    }
    bool GenerateBinding(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const override
    {
        const size_t prefix = sizeof kMaterialSlotPrefix - 1;
        if (attribute.empty() || attribute.find('[') == std::string::npos ||
            attribute.find(']') == std::string::npos ||
            attribute.compare(0, prefix, kMaterialSlotPrefix) != 0)
            return false;
        // strtol stops at the closing bracket, so "m_Materials.Array.data[2]" gives slot 2.
        const long slot = strtol(attribute.c_str() + prefix, nullptr, 10);
        if (slot == -1 || !pptrCurve)
            return false;
        binding.attribute = (uint32_t)slot;
        return true;
    }
    int BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const override
    {
        // The slot is stored as the pointer's value, ready for WordOf. The object is not
        // consulted, so a slot the renderer lacks still binds and then has no effect.
        bound.targetPtr = reinterpret_cast<void*>((uintptr_t)binding.attribute);
        return kMaterialClassID;
    }
};

// The bound word packs three things: bits 0 to 27 the property name index, bits 28 and 29 the
// component, bits 30 and 31 the kind (0 vector, 1 colour, 2 float). GenerateBinding, BindValue,
// GetFloatValue and SetFloatValue all depend on this layout and must change together.
class RendererMaterialAnimationBinding : public IAnimationBinding
{
  public:
    float GetFloatValue(const BoundCurve& bound) const override
    {
        const UInt32 word = WordOf(bound);
        const Glintwork::FastPropertyName name = BlockNameOf(word);
        const int component = (int)((word >> 28) & 3);
        const int kind = (int)(word >> 30);
        Renderer& renderer = RendererOf(bound);
        // The block is asked first because SetFloatValue writes there; a value it holds hides the
        // material's own. A property missing from the block falls through to the materials.
        if (renderer.HasPropertyBlock())
        {
            const MaterialPropertyBlock& block = renderer.GetPropertyBlockRememberToUpdateHash();
            ColorRGBAf color;
            if (kind == 0)
            {
                if (const float* value = block.FindVector(name))
                    return value[component];
            }
            else if (kind == 1)
            {
                if (block.GetColor(name, color))
                    return color.GetPtr()[component];
            }
            else if (kind == 2)
            {
                if (const float* value = block.FindFloat(name))
                    return value[0];
            }
        }
        // The first material that has the property answers for one the block lacks.
        if (kind == 3)
            return 0.0f;
        // Empty slots and materials without the property are skipped. Vectors and colours share
        // GetColor here, so component 1 is g or y alike.
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            Orvex::Material* material = renderer.ResolveMaterial(slot);
            if (material == nullptr || !material->HasProperty(name))
                continue;
            if (kind == 2)
                return material->GetFloat(name);
            return material->GetColor(name).GetPtr()[component];
        }
        return 0.0f;
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        const UInt32 word = WordOf(bound);
        const Glintwork::FastPropertyName name = BlockNameOf(word);
        const int component = (int)((word >> 28) & 3);
        const int kind = (int)(word >> 30);
        Renderer& renderer = RendererOf(bound);
        // The write goes to the renderer's block, so the materials themselves keep their values.
        MaterialPropertyBlock& block = renderer.GetPropertyBlockRememberToUpdateHash();
        // A curve carries a single component: the 4 is the property's width and component picks
        // the one to replace. A full colour therefore takes four curves and four calls.
        if (kind == 0)
            block.ReplacePartialFloatProperty(name, value, 4, (UInt8)component);
        else if (kind == 1)
            block.ReplacePartialFloatColorProperty(name, value, 4, (UInt8)component);
        else if (kind == 2)
            block.ReplacePropertyFloat(name, value);
        // Must follow the write, or the hash would describe the block's previous contents.
        block.ComputeHash();
        // A colour curve set writes b last: the whole colour is then known.
        if (component == 2 && name == EmissionColorName())
        {
            const int dynamicIndex = renderer.m_LightmapIndexDynamic;
            IEnlighten* enlighten = GetIEnlighten();
            ColorRGBAf color;
            // GetColor stands last in the condition, so color has been filled from the block
            // before it is passed on.
            if (dynamicIndex != 254 && dynamicIndex != 255 && enlighten != nullptr &&
                block.GetColor(name, color))
                enlighten->FastUpdateEmissive(&renderer, color);
        }
    }
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const override
    {
        const size_t prefix = sizeof kMaterialPrefix - 1;
        // Object-reference curves are refused because this binding's SetPPtrValue does nothing.
        if (pptrCurve || attribute.compare(0, prefix, kMaterialPrefix) != 0)
            return false;
        const std::string rest = attribute.substr(prefix);
        const size_t dot = rest.find('.');
        if (dot == std::string::npos)
        {
            // Without a dot the whole remainder names a float. The top bit alone is kind 2 with
            // component 0.
            binding.attribute = Glintwork::GenerateFastPropertyName28BitHash(rest.c_str()) | 0x80000000u;
            return true;
        }
        // Exactly one character must follow the first dot. "_Color.g" has size 8 and its dot at 6,
        // so it passes; "_Color." and "_Color.rgb" are refused.
        if (rest.size() != dot + 2)
            return false;
        const std::string name = rest.substr(0, dot);
        UInt32 kind, component;
        // The letter decides the kind as well as the component: r, g, b, a make a colour and x, y,
        // z, w a vector, so "_Color.g" and "_Color.y" give different bindings for the same
        // property.
        switch (rest[dot + 1])
        {
        case 'r':
            kind = 1, component = 0;
            break;
        case 'g':
            kind = 1, component = 1;
            break;
        case 'b':
            kind = 1, component = 2;
            break;
        case 'a':
            kind = 1, component = 3;
            break;
        case 'x':
            kind = 0, component = 0;
            break;
        case 'y':
            kind = 0, component = 1;
            break;
        case 'z':
            kind = 0, component = 2;
            break;
        case 'w':
            kind = 0, component = 3;
            break;
        default:
            return false;
        }
        // For "_Color.g", kind 1 and component 1 add 0x40000000 and 0x10000000, so the hash is
        // combined with 0x50000000.
        binding.attribute =
            Glintwork::GenerateFastPropertyName28BitHash(name.c_str()) | (component << 28) | (kind << 30);
        return true;
    }
    int BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const override
    {
        // The generic binding identifies the property by a hash of its name, while the bound word
        // needs the name's index. The low 28 bits are exchanged here and the top four are carried
        // over unchanged, so no hash lookup is left for each read or write.
        Glintwork::FastPropertyName name;
        name.InitBy28BitHash(binding.attribute & 0x0FFFFFFF);
        const UInt32 word = ((UInt32)name.index & 0x0FFFFFFF) | (binding.attribute & 0xF0000000u);
        bound.targetPtr = reinterpret_cast<void*>((uintptr_t)word);
        return kFloatValue;
    }
};

// Owned by this code from initialisation to clean-up; null outside that span.
RendererAnimationBinding* gRendererBinding = nullptr;
RendererMaterialAnimationBinding* gMaterialBinding = nullptr;
} // namespace

void InitializeRendererAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // Without the animation interface nothing is allocated and both pointers stay null, which the
    // clean-up accepts.
    if (animation == nullptr)
        return;
    // Called for its side effect: the name is set up now rather than during the first curve write.
    EmissionColorName();
    gRendererBinding = ORVEX_NEW(RendererAnimationBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(Renderer::GetClassIDStatic(), 21, gRendererBinding);
    gMaterialBinding = ORVEX_NEW(RendererMaterialAnimationBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(Renderer::GetClassIDStatic(), 22, gMaterialBinding);
}

void CleanupRendererAnimationBindingInterface()
{
    if (gRendererBinding != nullptr)
        ORVEX_DELETE(gRendererBinding, kMemAnimation);
    if (gMaterialBinding != nullptr)
        ORVEX_DELETE(gMaterialBinding, kMemAnimation);
    // Cleared so that a repeated clean-up deletes nothing twice.
    gRendererBinding = nullptr;
    gMaterialBinding = nullptr;
}
