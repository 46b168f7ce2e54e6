#pragma once

// The base of every texture: a named asset with a device texture ID of its own, handed out when
// the texture is made and never reused. It keeps the material texture slots that point at it, so
// that UV scale and mip bias changes reach them and no slot outlives the texture's link.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace Glintwork
{
class TexEnv;
}

class Texture : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture, NamedObject, 27)
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    // The slots lose their link before the texture goes.
    void MainThreadCleanup() override;

    TextureID GetTextureID() const { return m_TexID; }
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual TextureDimension GetDimension() const = 0;
    // The size as uploaded to the device.
    virtual int GetGLWidth() const = 0;
    virtual int GetGLHeight() const = 0;

    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetMipMapBias() const { return m_MipBias; }
    TextureUsageMode GetUsageMode() const { return m_UsageMode; }
    TextureColorSpace GetStoredColorSpace() const { return m_ColorSpace; }
    void SetUsageModeNoDirtyNoApply(TextureUsageMode mode) { m_UsageMode = mode; }
    void SetStoredColorSpaceNoDirtyNoApply(TextureColorSpace space) { m_ColorSpace = space; }

    // The material texture slots that use this texture, in list order. The two notifications call
    // into the slots and are defined with them in the shader library.
    void AddTexEnvUser(Glintwork::TexEnv* texEnv);
    // Moves the last user into index; the list order is not kept.
    void RemoveTexEnvUser(Glintwork::TexEnv* texEnv, unsigned long index);
    void ClearTexEnvUsers();
    void NotifyUVScaleChanged();
    void NotifyMipBiasChanged();
    size_t GetTexEnvUserCount() const { return m_TexEnvUsers.size(); }

  protected:
    // Texel size from the uploaded size (1 / width, 1 / height).
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    void SetUVScale(float x, float y)
    {
        m_UVScaleX = x;
        m_UVScaleY = y;
    }

  private:
    TextureID m_TexID;
    TextureUsageMode m_UsageMode;
    TextureColorSpace m_ColorSpace;
    float m_UVScaleX, m_UVScaleY;
    float m_TexelSizeX, m_TexelSizeY;
    float m_MipBias;
    dynamic_array<Glintwork::TexEnv*> m_TexEnvUsers; // main thread
};
