#pragma once

// A texture slot of a property sheet: the device texture it points at, the texture's shape and
// placement, and the scale-and-offset vector it keeps up to date. A slot assigned a Texture
// object is one of that texture's users, so the texture can push UV scale and mip bias changes
// and clear the link when it goes away. Main thread.

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertyTypes.h"

class Texture;

namespace Glintwork
{
class PropertySheet;

class TexEnv
{
  public:
    // Made at run time: nothing assigned, any dimension accepted.
    TexEnv();
    // A declared property: its default texture name (-1: none) and dimension.
    TexEnv(FastPropertyName defaultName, TextureDimension declaredDimension);
    // Registers with the same texture; no owner sheet and no scale-offset link.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv();

    // Exactly (1, 1) when both are within 1e-6 of 1.
    void SetTextureScale(float x, float y);
    // Exactly (0, 0) when both are within 1e-6 of 0.
    void SetTextureOffset(float x, float y);
    // Components 0 and 1 scale, 2 and 3 offset; no snapping.
    void SetTextureScaleAndOffsetIndexed(int component, float value);

    // Binds id (0: nothing; the default name's texture resolves instead) and joins texture's users.
    void SetTextureInfo(TextureID id, TextureDimension dimension, Texture* texture, Vector4f* scaleOffset);
    // Binds id with a computed UV scale, leaving the texture's users and dropping the link.
    void OverrideTextureInfo(TextureID id, float uvScaleX, float uvScaleY);
    // Called by the texture on its users.
    void TextureUVScaleChanged(float x, float y);
    void TextureMipBiasChanged(float bias);
    // Flags the owning material's properties as changed.
    void SetOwnerPropertiesDirty();

    // Writes the resolved texture (the default texture of the declared dimension when none),
    // mip bias and dimension; returns the dimension.
    TextureDimension PrepareData(TexEnvData* out) const;
    // The device's built-in slots: the texel size and decode values go to the outputs given and
    // to the built-in vectors of those numbers (-1: none).
    void InitFromTexture(Texture* texture, Vector4f* texelSizeOut, int texelSizeBuiltin, Vector4f* decodeOut,
                         int decodeBuiltin);
    // Leaves the texture's users.
    void MainThreadCleanup();

    TextureDimension GetDimension() const { return m_Dimension; }
    TextureDimension GetDeclaredDimension() const { return m_DeclaredDimension; }
    void SetDeclaredDimension(TextureDimension dimension) { m_DeclaredDimension = dimension; }
    TextureID GetRequestedTexture() const { return m_RequestedTexture; }
    TextureID GetResolvedTexture() const { return m_ResolvedTexture; }
    Texture* GetTexture() const { return m_Texture; }
    PropertySheet* GetOwnerSheet() const { return m_OwnerSheet; }
    void SetOwnerSheet(PropertySheet* sheet) { m_OwnerSheet = sheet; }
    Vector4f* GetScaleOffsetLink() const { return m_ScaleOffsetValue; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetMipBias() const { return m_MipBias; }
    float GetScaleX() const { return m_ScaleX; }
    float GetScaleY() const { return m_ScaleY; }
    float GetOffsetX() const { return m_OffsetX; }
    float GetOffsetY() const { return m_OffsetY; }
    FastPropertyName GetDefaultName() const { return m_DefaultName; }
    // (scale times UV scale, offset): what the scale-and-offset vector holds.
    Vector4f GetScaleOffsetValue() const
    {
        return Vector4f(m_ScaleX * m_UVScaleX, m_ScaleY * m_UVScaleY, m_OffsetX, m_OffsetY);
    }

    // The texture's side of the user list (Texture::AddTexEnvUser and friends).
    void SetTextureUser(Texture* texture, UInt32 userIndex)
    {
        m_Texture = texture;
        m_UserIndex = userIndex;
    }
    UInt32 GetUserIndex() const { return m_UserIndex; }

    // Resets every field to a run-time slot's defaults with the given dimensions, leaving the
    // texture's users first (the shader runtime's default slots).
    void ResetAsDefault(TextureDimension dimension);

  private:
    void LeaveTexture();

    mutable TextureDimension m_Dimension;
    TextureDimension m_DeclaredDimension;
    TextureID m_RequestedTexture;
    mutable TextureID m_ResolvedTexture;
    Texture* m_Texture;
    UInt32 m_UserIndex;
    PropertySheet* m_OwnerSheet;
    Vector4f* m_ScaleOffsetValue;
    float m_UVScaleX, m_UVScaleY;
    float m_MipBias;
    float m_ScaleX, m_ScaleY;
    float m_OffsetX, m_OffsetY;
    FastPropertyName m_DefaultName;
};

// False only for 3D when the device has no 3D textures.
bool IsTexEnvSupported(FastPropertyName name, TextureDimension dimension);

// The device's built-in texture slots, by built-in texture number (0..23).
TexEnv& GetBuiltinTexEnv(int number);
// The slot the texture lookup falls back to for a wanted dimension (0..5).
TexEnv& GetDefaultTexEnv(TextureDimension dimension);

// Messages name dimensions "NONE", "1D", "2D", "3D", "cubemap", "any".
const char* TextureDimensionName(TextureDimension dimension);
} // namespace Glintwork
