#pragma once

// The base of every texture: a named asset with a device texture ID of its own, handed out when
// the texture is made and never reused. It keeps the material texture slots that point at it, so
// that UV scale and mip bias changes reach them and no slot outlives the texture's link.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>

namespace Glintwork
{
class TexEnv;
}
struct ImageReference;

class Texture : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture, NamedObject, 27)
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    // Drops the ID's map entries and frees the ID; the slots lose their link before the texture goes.
    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    // The unused-asset walk does not follow references out of textures.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    TextureID GetTextureID() const { return m_TexID; }
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual TextureDimension GetDimension() const = 0;
    // The pixels of one image (a cube face, say) converted into the destination's size and
    // format; false where the texture keeps no pixels in main memory.
    virtual bool ExtractImage(ImageReference* image, int imageIndex = 0) const = 0;
    // The size of the pixel data's top level.
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    // The size as uploaded to the device; the data size unless a subclass pads or rounds it.
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const { return m_MipMap; }
    // The levels the device texture has.
    virtual int CountMipmaps() const = 0;
    virtual bool IsNPOTAllowed() const { return false; }
    // Sends the sampler settings to the device, then the mip bias to the slots.
    virtual void ApplySettings();
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;

    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettings() { return m_TextureSettings; }
    // Each applies the settings only when the value changes.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetUsageMode(TextureUsageMode mode);
    void SetStoredColorSpace(TextureColorSpace space);
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }

    // The lightmap settings' count; Release destroys the texture when the count was 1.
    void Retain() { ++m_LightmapRefCount; }
    void Release();
    int GetLightmapRefCount() const { return m_LightmapRefCount; }

    void* GetNativeTexturePtr() const;
    intptr_t GetNativeTextureID() const;

    // Device IDs back to their textures; subclasses enter their IDs when they upload.
    static std::map<TextureID, Texture*> s_TextureIDMap;
    static Texture* LookupByTextureID(TextureID id);

    // How many top mip levels every upload skips; with reload every texture uploads again.
    static void SetMasterTextureLimit(int limit, bool reloadTextures = true);
    static int GetMasterTextureLimit();
    // Every texture but the procedural ones, in instance-ID order.
    static void ReloadAll(bool unload = true, bool load = true, bool forceUnloadAll = false,
                          bool keepTexEnvUsers = false);
    // 0 disabled, 1 per texture, 2 forced on.
    static void SetAnisoLimit(int setting);
    static int GetAnisoLimit();
    // -1 stands for 9 (forced minimum) and 16 (maximum).
    static void SetGlobalAnisoLimits(int forcedMin, int maxAniso);

    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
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
    void SetMipMapFlag(bool mipMap) { m_MipMap = mipMap; }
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

    TextureSettings m_TextureSettings;

  private:
    TextureID m_TexID;
    TextureUsageMode m_UsageMode;
    TextureColorSpace m_ColorSpace;
    float m_UVScaleX, m_UVScaleY;
    float m_TexelSizeX, m_TexelSizeY;
    int m_LightmapRefCount;                          // main thread only
    dynamic_array<Glintwork::TexEnv*> m_TexEnvUsers; // main thread
    bool m_MipMap;
};

// The procedural materials' reload, which the textures' reload runs after its own; filled by the
// procedural-material library, unset without it.
extern void (*g_ReloadAllProceduralMaterials)(bool unload, bool load);

// One pixel of ARGB32 (FF 80 80 FF), uploaded for a texture that cannot fit on the device.
extern const UInt8 kDummyTextureData[4];

// Skips up to levelsToSkip top levels without bringing a side below 8, then more while the top
// level is above the device's maximum size; true when the remaining top level fits.
bool SkipMipLevelsForTextureUpload(int levelsToSkip, TextureFormat format, int mipCount, const UInt8*& data,
                                   int& width, int& height, int& skipped);
// Uploads the chain to the current device less the master limit's levels; the dummy pixel when
// no level fits or the data is shorter than the levels skipped.
void UploadTexture2DData(TextureID id, const UInt8* data, unsigned long dataSize, int width, int height,
                         int mipCount, TextureFormat format, unsigned int uploadFlags, TextureUsageMode usage,
                         TextureColorSpace colorSpace, int masterTextureLimit);
