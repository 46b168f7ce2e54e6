/*
 * Holds one texture slot of a shader: which texture to bind, and its scale, offset and mip bias.
 * SetTextureInfo resolves the texture from the assigned ID or the default name, and PrepareData
 * fills in a built-in default if that gave nothing, then writes the data out. A slot with a
 * Texture object is on that texture's user list, through which the two Notify methods at the end
 * push changes back to the slot and its owner. LeaveTexture undoes that registration and must run
 * before a slot switches texture or is destroyed.
 */
#include "Runtime/Shaders/TexEnv.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

namespace Glintwork
{
namespace
{
const float kSnapEpsilon = 1e-6f;

bool NearlyEqual(float a, float b)
{
    return fabsf(a - b) <= kSnapEpsilon;
}
} // namespace

const char* TextureDimensionName(TextureDimension dimension)
{
    // Indexed by the enum value, so the order must follow TextureDimension: 2 gives "2D". Values
    // outside 0 to 5 give "NONE".
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    if ((int)dimension < 0 || (int)dimension > 5)
        return "NONE";
    return kNames[(int)dimension];
}

TexEnv::TexEnv()
    : m_Dimension(kTexDimNone)
    , m_DeclaredDimension(kTexDimAny)
    , m_Texture(nullptr)
    , m_UserIndex(0)
    , m_OwnerSheet(nullptr)
    , m_ScaleOffsetValue(nullptr)
    , m_UVScaleX(1.0f)
    , m_UVScaleY(1.0f)
    , m_MipBias(0.0f)
    , m_ScaleX(1.0f)
    , m_ScaleY(1.0f)
    , m_OffsetX(0.0f)
    , m_OffsetY(0.0f)
{
}

TexEnv::TexEnv(FastPropertyName defaultName, TextureDimension declaredDimension)
    : TexEnv()
{
    m_DefaultName = defaultName;
    m_DeclaredDimension = declaredDimension;
}

// The copy takes the values but makes its own registration with the texture. Copying m_UserIndex
// instead would make its removal refer to the original's place in the list. The sheet and the
// scale-offset pointer stay null, so the copy never writes into the original's owner.
TexEnv::TexEnv(const TexEnv& o)
    : m_Dimension(o.m_Dimension)
    , m_DeclaredDimension(o.m_DeclaredDimension)
    , m_RequestedTexture(o.m_RequestedTexture)
    , m_ResolvedTexture(o.m_ResolvedTexture)
    , m_Texture(nullptr)
    , m_UserIndex(0)
    , m_OwnerSheet(nullptr)
    , m_ScaleOffsetValue(nullptr)
    , m_UVScaleX(o.m_UVScaleX)
    , m_UVScaleY(o.m_UVScaleY)
    , m_MipBias(o.m_MipBias)
    , m_ScaleX(o.m_ScaleX)
    , m_ScaleY(o.m_ScaleY)
    , m_OffsetX(o.m_OffsetX)
    , m_OffsetY(o.m_OffsetY)
    , m_DefaultName(o.m_DefaultName)
{
    if (o.m_Texture != nullptr)
        o.m_Texture->AddTexEnvUser(this);
}

TexEnv::~TexEnv()
{
    LeaveTexture();
}

// Removal needs the pointer and the index, so both are cleared only afterwards. With no texture
// held it just clears them again, so repeated calls do no harm.
void TexEnv::LeaveTexture()
{
    if (m_Texture != nullptr)
        m_Texture->RemoveTexEnvUser(this, m_UserIndex);
    m_Texture = nullptr;
    m_UserIndex = 0;
}

void TexEnv::MainThreadCleanup()
{
    LeaveTexture();
}

void TexEnv::ResetAsDefault(TextureDimension dimension)
{
    LeaveTexture();
    m_Dimension = dimension;
    m_DeclaredDimension = dimension;
    m_RequestedTexture = TextureID();
    m_ResolvedTexture = TextureID();
    m_OwnerSheet = nullptr;
    m_ScaleOffsetValue = nullptr;
    m_UVScaleX = m_UVScaleY = 1.0f;
    m_MipBias = 0.0f;
    m_ScaleX = m_ScaleY = 1.0f;
    m_OffsetX = m_OffsetY = 0.0f;
    m_DefaultName = FastPropertyName();
}

void TexEnv::SetTextureScale(float x, float y)
{
    // Snaps only when both parts are close: (1.0000005, 1) becomes exactly (1, 1), while
    // (1.0000005, 2) is stored as given.
    if (NearlyEqual(x, 1.0f) && NearlyEqual(y, 1.0f))
        x = y = 1.0f;
    m_ScaleX = x;
    m_ScaleY = y;
}

void TexEnv::SetTextureOffset(float x, float y)
{
    if (NearlyEqual(x, 0.0f) && NearlyEqual(y, 0.0f))
        x = y = 0.0f;
    m_OffsetX = x;
    m_OffsetY = y;
}

// Components 0 and 1 are the scale, 2 and 3 the offset. Values are stored without the snapping of
// the paired setters, and other indices are ignored.
void TexEnv::SetTextureScaleAndOffsetIndexed(int component, float value)
{
    switch (component)
    {
    case 0:
        m_ScaleX = value;
        break;
    case 1:
        m_ScaleY = value;
        break;
    case 2:
        m_OffsetX = value;
        break;
    case 3:
        m_OffsetY = value;
        break;
    default:
        break;
    }
}

void TexEnv::SetTextureInfo(TextureID id, TextureDimension dimension, Texture* texture, Vector4f* scaleOffset)
{
    m_ScaleOffsetValue = scaleOffset;
    m_RequestedTexture = id;
    // A valid ID wins; otherwise the default name leads to a built-in slot or to a shared
    // property. That slot's texture ID is copied now, so a later change there is not followed
    // until this method runs again.
    if (id.IsValid())
        m_ResolvedTexture = id;
    else if (m_DefaultName.IsBuiltin())
        m_ResolvedTexture = m_DefaultName.BuiltinIndex() < kShaderTexEnvCount
                                ? GetBuiltinTexEnv(m_DefaultName.BuiltinIndex()).m_ResolvedTexture
                                : TextureID();
    else
    {
        const TexEnv* global = m_DefaultName.IsValid() && g_SharedPassContext != nullptr
                                   ? g_SharedPassContext->m_Properties.FindTexEnv(m_DefaultName)
                                   : nullptr;
        m_ResolvedTexture = global != nullptr ? global->m_ResolvedTexture : TextureID();
    }
    m_Dimension = dimension;
    m_UVScaleX = m_UVScaleY = 1.0f;
    m_MipBias = 0.0f;

    if (texture == nullptr)
    {
        // Nothing assigned any more: the old texture must stop steering this slot.
        LeaveTexture();
        return;
    }
    m_UVScaleX = texture->GetUVScaleX();
    m_UVScaleY = texture->GetUVScaleY();
    m_MipBias = texture->GetMipMapBias();
    // Assigning the same texture again keeps the existing registration, so the slot is not listed
    // twice.
    if (m_Texture != texture)
    {
        LeaveTexture();
        texture->AddTexEnvUser(this);
    }
    // A mismatch, such as a cubemap given to a 2D property, is only reported; the assignment above
    // stands.
    if (m_DeclaredDimension != kTexDimAny && m_DeclaredDimension != texture->GetDimension())
        ErrorString(Format("Error assigning %s texture to %s texture property: Dimensions must match",
                           TextureDimensionName(texture->GetDimension()),
                           TextureDimensionName(m_DeclaredDimension)));
}

// Binds a bare ID with no Texture object behind it. Having left the old texture, the slot gets no
// more notifications that could overwrite the UV scale given here.
void TexEnv::OverrideTextureInfo(TextureID id, float uvScaleX, float uvScaleY)
{
    m_ResolvedTexture = id;
    m_MipBias = 0.0f;
    LeaveTexture();
    m_UVScaleX = uvScaleX;
    m_UVScaleY = uvScaleY;
    m_ScaleOffsetValue = nullptr;
}

void TexEnv::TextureUVScaleChanged(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    // The new UV scale is stored first, because the value written to the sheet is computed from
    // the slot's current state.
    if (m_ScaleOffsetValue != nullptr)
        *m_ScaleOffsetValue = GetScaleOffsetValue();
    SetOwnerPropertiesDirty();
}

void TexEnv::TextureMipBiasChanged(float bias)
{
    m_MipBias = bias;
    SetOwnerPropertiesDirty();
}

void TexEnv::SetOwnerPropertiesDirty()
{
    if (m_OwnerSheet != nullptr && m_OwnerSheet->GetOwner() != nullptr)
        m_OwnerSheet->GetOwner()->SetPropertiesDirty();
}

TextureDimension TexEnv::PrepareData(TexEnvData* out) const
{
    // Although const, this keeps the default it picks in the slot until the texture is set again.
    // A declared dimension of none or any is treated as 2D.
    if (!m_ResolvedTexture.IsValid())
    {
        m_ResolvedTexture = builtintex::GetDefaultTexture(m_DeclaredDimension);
        m_Dimension = m_DeclaredDimension;
        if (m_Dimension == kTexDimNone || m_Dimension == kTexDimAny)
            m_Dimension = kTexDim2D;
    }
    out->textureID = m_ResolvedTexture;
    out->mipBias = m_MipBias;
    // Replaces only the low four bits: 0x35 with dimension value 2 becomes 0x32.
    out->dimension = (out->dimension & ~0xFu) | ((UInt32)m_Dimension & 0xFu);
    return m_Dimension;
}

void TexEnv::InitFromTexture(Texture* texture, Vector4f* texelSizeOut, int texelSizeBuiltin,
                             Vector4f* decodeOut, int decodeBuiltin)
{
    // A null texture clears the slot but leaves the outputs and built-in vectors as they were.
    if (texture == nullptr)
    {
        SetTextureInfo(TextureID(), kTexDimNone, nullptr, nullptr);
        return;
    }
    SetTextureInfo(texture->GetUnscaledTextureID(), texture->GetDimension(), texture, nullptr);
    const Vector4f texelSize(texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetGLWidth(),
                             (float)texture->GetGLHeight());
    if (texelSizeOut != nullptr)
        *texelSizeOut = texelSize;
    if (texelSizeBuiltin >= 0 && texelSizeBuiltin < kShaderVecCount)
        GetBuiltinVector(texelSizeBuiltin) = texelSize;
    // The stored colour space counts only when rendering in linear space; otherwise the texture is
    // treated as linear for the decode values.
    const TextureColorSpace space =
        GetActiveColorSpace() == kLinearColorSpace ? texture->GetStoredColorSpace() : kTexColorSpaceLinear;
    const Vector4f decode = GetTextureDecodeValues(texture->GetUsageMode(), space, 1.0f);
    if (decodeOut != nullptr)
        *decodeOut = decode;
    if (decodeBuiltin >= 0 && decodeBuiltin < kShaderVecCount)
        GetBuiltinVector(decodeBuiltin) = decode;
}

bool IsTexEnvSupported(FastPropertyName, TextureDimension dimension)
{
    return dimension != kTexDim3D || gGraphicsCaps.has3DTexture;
}

// The number is not checked here, so callers must keep it within 0 and kShaderTexEnvCount - 1, as
// SetTextureInfo does.
TexEnv& GetBuiltinTexEnv(int number)
{
    // Never freed: slots point at each other's textures for the life of the process.
    static TexEnv* s_BuiltinTexEnvs = new TexEnv[kShaderTexEnvCount];
    return s_BuiltinTexEnvs[number];
}

namespace
{
TexEnv* MakeDefaultTexEnvs()
{
    TexEnv* slots = new TexEnv[6];
    for (int i = 0; i < 6; ++i)
        slots[i].ResetAsDefault((TextureDimension)i);
    return slots;
}
} // namespace

TexEnv& GetDefaultTexEnv(TextureDimension dimension)
{
    static TexEnv* g_DefaultTexEnvs = MakeDefaultTexEnvs();
    // Values outside the six slots fall back to the slot for any dimension.
    const int index = (int)dimension >= 0 && (int)dimension < 6 ? (int)dimension : (int)kTexDimAny;
    return g_DefaultTexEnvs[index];
}
} // namespace Glintwork

void Texture::NotifyUVScaleChanged()
{
    // Walks the live user list, so the slot's handler must not join or leave a texture during the
    // loop.
    for (Glintwork::TexEnv* user : m_TexEnvUsers)
        user->TextureUVScaleChanged(m_UVScaleX, m_UVScaleY);
}

void Texture::NotifyMipBiasChanged()
{
    for (Glintwork::TexEnv* user : m_TexEnvUsers)
        user->TextureMipBiasChanged(m_TextureSettings.m_MipBias);
}
