/*
 * Holds property values by name in one map per kind and keeps texture slots in step with the
 * vectors that describe them. A texture entry owns a TexEnv and points to three companion vectors
 * for scale and offset, texel size and decode values, which live in the sheet's own vector map or
 * among the built-in vectors. The texture setters find or create the entry, resolve those
 * pointers, change the slot and then write the results through the pointers. Copying therefore
 * clones the slots and resolves the pointers anew. A separate function at the end unpacks texture
 * combiner words.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <string>

namespace Glintwork
{
namespace
{
// Components 0 and 1 are the scale, 2 and 3 the offset.
const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);

Vector4f PlainDecodeValues()
{
    return GetTextureDecodeValues(kTexUsageNone, kTexColorSpaceLinear, 1.0f);
}

Vector4f TextureDecodeValues(const Texture& texture)
{
    // Outside linear colour space the texture's stored space is ignored and the linear setting is
    // passed.
    const TextureColorSpace space =
        GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : kTexColorSpaceLinear;
    return GetTextureDecodeValues(texture.GetUsageMode(), space, 1.0f);
}

Vector4f TexelSizeOf(const Texture& texture)
{
    // Texel size goes in x and y, the width and height in z and w: a 256 by 128 texture has z =
    // 256 and w = 128.
    return Vector4f(texture.GetTexelSizeX(), texture.GetTexelSizeY(), (float)texture.GetGLWidth(),
                    (float)texture.GetGLHeight());
}
} // namespace

PropertySheet::PropertySheet(MemLabelId label)
    : ThreadSharedObject(label)
    , m_Owner(nullptr)
{
}

PropertySheet::PropertySheet(const PropertySheet& other)
    : ThreadSharedObject(other.GetMemoryLabel())
    , m_Floats(other.m_Floats)
    , m_Vectors(other.m_Vectors)
    , m_Matrices(other.m_Matrices)
    , m_ColorTags(other.m_ColorTags)
    , m_ComputeBuffers(other.m_ComputeBuffers)
    , m_Owner(nullptr)
{
    // The texture entries can't be copied like the other maps: their pointers lead into the
    // vectors of the other sheet. m_Vectors is already copied at this point, so the companions are
    // found there instead of being created.
    for (TexEnvs::const_iterator it = other.m_TexEnvs.begin(); it != other.m_TexEnvs.end(); ++it)
    {
        TextureProperty& property = m_TexEnvs[it->first];
        // Each sheet deletes its slots in Clear, so sharing the pointer would free the slot twice.
        property.texEnv = new TexEnv(*it->second.texEnv);
        property.texEnv->SetOwnerSheet(this);
        InitTextureProperty(it->first, property, &it->second);
    }
}

PropertySheet::~PropertySheet()
{
    Clear();
}

void PropertySheet::Clear()
{
    // The slots are owned through raw pointers and have to go before the map forgets them. The
    // entries also point into m_Vectors, so emptying that map alone would leave them dangling.
    for (TexEnvs::iterator it = m_TexEnvs.begin(); it != m_TexEnvs.end(); ++it)
        delete it->second.texEnv;
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Vectors.clear();
    m_Matrices.clear();
    m_ColorTags.clear();
    m_ComputeBuffers.clear();
}

void PropertySheet::MainThreadCleanup()
{
    // The entries stay in the map. The call needs a slot in each of them, which is why code that
    // adds an entry must allocate its slot at once.
    for (TexEnvs::iterator it = m_TexEnvs.begin(); it != m_TexEnvs.end(); ++it)
        it->second.texEnv->MainThreadCleanup();
}

void PropertySheet::SetVectorIndexed(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    Vectors::iterator it = m_Vectors.find(name);
    // A missing vector starts at zero: writing 5 to component 2 of an unknown name yields (0, 0,
    // 5, 0).
    if (it == m_Vectors.end())
        it = m_Vectors.insert(Vectors::value_type(name, Vector4f(0.0f, 0.0f, 0.0f, 0.0f))).first;
    it->second[component] = value;
}

bool PropertySheet::HasProperty(FastPropertyName name) const
{
    // Colour tags don't count as a property. Companion vectors do once a texture entry has created
    // them in m_Vectors, so a name ending in "_ST" can be found without having been set directly.
    return m_Floats.count(name) != 0 || m_Vectors.count(name) != 0 || m_Matrices.count(name) != 0 ||
           m_TexEnvs.count(name) != 0 || m_ComputeBuffers.count(name) != 0;
}

TextureProperty& PropertySheet::GetOrCreateTextureProperty(FastPropertyName name)
{
    TexEnvs::iterator it = m_TexEnvs.find(name);
    if (it != m_TexEnvs.end())
        return it->second;
    TextureProperty& property = m_TexEnvs[name];
    property.texEnv = new TexEnv();
    property.texEnv->SetOwnerSheet(this);
    // Resolves the companions before the entry is handed out, since callers write through the
    // pointers without a null test.
    SetupTextureProperties(name, property);
    return property;
}

void PropertySheet::SetupTextureProperties(FastPropertyName name, TextureProperty& property)
{
    struct Companion
    {
        const char* suffix;
        Vector4f* TextureProperty::*pointer;
    };
    // Pairs each name suffix with the member that holds its pointer, so one loop serves the three
    // companions.
    static const Companion kCompanions[] = {
        {"_ST", &TextureProperty::scaleOffsetValue},
        {"_TexelSize", &TextureProperty::texelSizeValue},
        {"_HDR", &TextureProperty::hdrValue},
    };
    for (const Companion& companion : kCompanions)
    {
        Vector4f*& pointer = property.*companion.pointer;
        // Resolved pointers are kept, which makes repeated calls cheap and harmless. A new entry
        // must start with null pointers for the same reason.
        if (pointer != nullptr)
            continue;
        // For "_MainTex" the three names are "_MainTex_ST", "_MainTex_TexelSize" and
        // "_MainTex_HDR".
        const std::string companionName = std::string(name.GetName()) + companion.suffix;
        FastPropertyName interned;
        interned.Init(companionName.c_str());
        // The kind bits of the index tell a built-in vector from an ordinary name. The pointer
        // then leads outside this sheet, and later texture writes change the built-in value
        // itself.
        if (((UInt32)interned.index & kBuiltinPropertyNameMask) == kBuiltinPropertyNameVector)
        {
            pointer = &GetBuiltinVector(interned.BuiltinIndex());
            continue;
        }
        // A vector already stored under the companion name keeps its value; defaults are for new
        // entries.
        Vectors::iterator it = m_Vectors.find(interned);
        if (it == m_Vectors.end())
        {
            Vector4f initial = PlainDecodeValues();
            if (companion.pointer == &TextureProperty::scaleOffsetValue)
                initial = kDefaultScaleOffset;
            else if (companion.pointer == &TextureProperty::texelSizeValue)
                initial = kDefaultTexelSize;
            it = m_Vectors.insert(Vectors::value_type(interned, initial)).first;
        }
        // The address is kept for as long as the texture entry lives, so m_Vectors must not move
        // its elements on insertion, and a companion must not be erased on its own.
        pointer = &it->second;
    }
}

void PropertySheet::InitTextureProperty(FastPropertyName name, TextureProperty& property,
                                        const TextureProperty* source)
{
    // The pointers are resolved for this sheet first; after that values are copied, not addresses.
    // With a null source the companions keep what the set-up gave them.
    SetupTextureProperties(name, property);
    if (source == nullptr)
        return;
    if (source->scaleOffsetValue != nullptr)
        *property.scaleOffsetValue = *source->scaleOffsetValue;
    if (source->texelSizeValue != nullptr)
        *property.texelSizeValue = *source->texelSizeValue;
    if (source->hdrValue != nullptr)
        *property.hdrValue = *source->hdrValue;
}

// Needs both companion pointers resolved, as it writes through them unchecked. A null texture
// restores the defaults, so no size of the previous texture lingers.
void PropertySheet::WriteTexelSizeAndDecode(TextureProperty& property, Texture* texture)
{
    if (texture != nullptr)
    {
        *property.texelSizeValue = TexelSizeOf(*texture);
        *property.hdrValue = TextureDecodeValues(*texture);
    }
    else
    {
        *property.texelSizeValue = kDefaultTexelSize;
        *property.hdrValue = PlainDecodeValues();
    }
}

namespace
{
void LogPropertyDimensionMismatch(const TexEnv& slot, const Texture& texture, FastPropertyName name)
{
    // Reports without blocking: the callers have already assigned the texture. A slot declared
    // kTexDimAny accepts every dimension.
    if (slot.GetDeclaredDimension() == kTexDimAny || slot.GetDeclaredDimension() == texture.GetDimension())
        return;
    ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                       TextureDimensionName(texture.GetDimension()),
                       TextureDimensionName(slot.GetDeclaredDimension()), name.GetName()));
}
} // namespace

TexEnv* PropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    TextureProperty& property = GetOrCreateTextureProperty(name);
    // Does nothing for a freshly created entry, but completes an existing one whose pointers are
    // not yet set.
    SetupTextureProperties(name, property);
    TexEnv& slot = *property.texEnv;
    if (texture != nullptr)
    {
        slot.SetTextureInfo(texture->GetUnscaledTextureID(), texture->GetDimension(), texture,
                            property.scaleOffsetValue);
        WriteTexelSizeAndDecode(property, texture);
        LogPropertyDimensionMismatch(slot, *texture, name);
    }
    else
    {
        // The entry survives a null texture with an empty id and dimension kTexDimNone, so
        // HasProperty still finds the name.
        slot.SetTextureInfo(TextureID(), kTexDimNone, nullptr, property.scaleOffsetValue);
        WriteTexelSizeAndDecode(property, nullptr);
    }
    *property.scaleOffsetValue = slot.GetScaleOffsetValue();
    // The slot stays owned by the sheet, and the pointer is good until the entry is cleared.
    return &slot;
}

void PropertySheet::SetTextureWithPlacement(FastPropertyName name, Texture* texture, const Vector2f& scale,
                                            const Vector2f& offset)
{
    TextureProperty& property = GetOrCreateTextureProperty(name);
    SetupTextureProperties(name, property);
    TexEnv& slot = *property.texEnv;
    if (texture != nullptr)
        slot.SetTextureInfo(texture->GetUnscaledTextureID(), texture->GetDimension(), texture,
                            property.scaleOffsetValue);
    else
        slot.SetTextureInfo(TextureID(), kTexDimNone, nullptr, property.scaleOffsetValue);
    // Scale and offset are set after the texture and read back together, so the vector receives
    // the slot's final combined value.
    slot.SetTextureOffset(offset.x, offset.y);
    slot.SetTextureScale(scale.x, scale.y);
    *property.scaleOffsetValue = slot.GetScaleOffsetValue();
    WriteTexelSizeAndDecode(property, texture);
    if (texture != nullptr)
        LogPropertyDimensionMismatch(slot, *texture, name);
}

// Serves a texture known by id alone: with no Texture object to ask, the caller supplies the sizes
// and UV scale, and plain decode values are used.
void PropertySheet::SetRectTextureID(FastPropertyName name, TextureID id, int width, int height,
                                     float texelWidth, float texelHeight, float uvScaleX, float uvScaleY)
{
    TextureProperty& property = GetOrCreateTextureProperty(name);
    SetupTextureProperties(name, property);
    TexEnv& slot = *property.texEnv;
    if (id.IsValid())
    {
        slot.SetTextureInfo(id, kTexDim2D, nullptr, property.scaleOffsetValue);
        // Must come before the scale and offset are read back below, or the vector would miss the
        // new UV scale.
        slot.TextureUVScaleChanged(uvScaleX, uvScaleY);
        *property.texelSizeValue = Vector4f(texelWidth, texelHeight, (float)width, (float)height);
    }
    else
    {
        slot.SetTextureInfo(TextureID(), kTexDimNone, nullptr, property.scaleOffsetValue);
        *property.texelSizeValue = kDefaultTexelSize;
    }
    *property.scaleOffsetValue = slot.GetScaleOffsetValue();
    *property.hdrValue = PlainDecodeValues();
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    // Creates the slot if the name is new, so an offset can be set before a texture.
    TextureProperty& property = GetOrCreateTextureProperty(name);
    property.texEnv->SetTextureOffset(x, y);
    *property.scaleOffsetValue = property.texEnv->GetScaleOffsetValue();
}

void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    TextureProperty& property = GetOrCreateTextureProperty(name);
    property.texEnv->SetTextureScale(x, y);
    *property.scaleOffsetValue = property.texEnv->GetScaleOffsetValue();
}

void PropertySheet::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    TextureProperty& property = GetOrCreateTextureProperty(name);
    TexEnv& slot = *property.texEnv;
    slot.SetTextureScaleAndOffsetIndexed(component, value);
    // The slot keeps the raw value while the vector gets the one with the UV scale applied. With a
    // UV scale of 0.5 in x, setting component 0 to 2 stores 2 in the slot and 1 in the vector;
    // components 2 and 3 are written unchanged.
    float written = value;
    if (component == 0)
        written = value * slot.GetUVScaleX();
    else if (component == 1)
        written = value * slot.GetUVScaleY();
    (*property.scaleOffsetValue)[component] = written;
}

void PropertySheet::LerpProperties(const PropertySheet& a, const PropertySheet& b, float t)
{
    // The names of a decide what is written; a name found only in b is left alone, and one missing
    // from b counts as 0 there. With 4 in a, nothing in b and t = 0.25 the result is 3. t is not
    // clamped, and textures and matrices are not blended.
    for (Floats::const_iterator it = a.m_Floats.begin(); it != a.m_Floats.end(); ++it)
    {
        Floats::const_iterator other = b.m_Floats.find(it->first);
        const float to = other != b.m_Floats.end() ? other->second : 0.0f;
        m_Floats[it->first] = it->second * (1.0f - t) + to * t;
    }
    for (Vectors::const_iterator it = a.m_Vectors.begin(); it != a.m_Vectors.end(); ++it)
    {
        Vectors::const_iterator other = b.m_Vectors.find(it->first);
        // A copy, so the blend stays right when this sheet is b and out is the same vector.
        const Vector4f to = other != b.m_Vectors.end() ? other->second : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        Vector4f& out = m_Vectors[it->first];
        for (int i = 0; i < 4; ++i)
            out[i] = it->second[i] * (1.0f - t) + to[i] * t;
    }
}

int PropertySheet::GetMemoryUsage() const
{
    // A map node: three pointers and the colour word ahead of the value.
    const size_t node = 4 * sizeof(void*);
    // An estimate from entry counts: on a 64-bit platform a node adds 32 bytes to its value. The
    // TexEnv objects behind the pointers are not included.
    size_t bytes = sizeof(PropertySheet);
    bytes += m_Floats.size() * (node + sizeof(Floats::value_type));
    bytes += m_Vectors.size() * (node + sizeof(Vectors::value_type));
    bytes += m_Matrices.size() * (node + sizeof(Matrices::value_type));
    bytes += m_TexEnvs.size() * (node + sizeof(TexEnvs::value_type));
    bytes += m_ColorTags.size() * (node + sizeof(ColorTags::value_type));
    bytes += m_ComputeBuffers.size() * (node + sizeof(ComputeBuffers::value_type));
    return (int)bytes;
}
} // namespace Glintwork

namespace combiner
{
Operation DecodeTextureCombinerDescriptor(UInt32 word, Operation& operation, Source sources[3],
                                          Operand operands[3], int& scale)
{
    // Bits 16-17 and 18-23 hold the first source and operand, bits 0-1 and 2-7 the second pair,
    // and the top byte the scale. The word 0x01050004 gives source 1 with operand 1, source 0 with
    // operand 1, scale 1 and operation 0.
    sources[0] = (Source)((word >> 16) & 0x3);
    operands[0] = (Operand)((word >> 18) & 0x3F);
    sources[1] = (Source)(word & 0x3);
    operands[1] = (Operand)((word >> 2) & 0x3F);
    scale = (int)((word >> 24) & 0xFF);
    // Bit 15 selects the form with a third source, whose operand is forced odd. Low bits 0x9100
    // give source 1, operand 5 (field 2 doubled plus 1) and, with bits 13 and 14 clear, operation
    // 5.
    if ((word & 0x8000u) != 0)
    {
        sources[2] = (Source)((word >> 8) & 0x3);
        operands[2] = (Operand)((((word >> 11) & 0x3) << 1) | 1);
        operation = (Operation)((word & 0x6000u) != 0 ? 8 : 5);
    }
    else
    {
        sources[2] = (Source)0;
        operands[2] = (Operand)0;
        // Bit 15 is clear on this path, so the operation lies between 0 and 127.
        operation = (Operation)((word >> 8) & 0xFF);
    }
    return operation;
}
} // namespace combiner
