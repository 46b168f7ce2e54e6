#pragma once

// One output of a procedural material: a 2D texture whose pixels come from the kit, from a cache
// file or from baked data stored with the asset. It knows its owner, the output UID it is generated
// under, how its alpha is made, and may keep a CPU copy of its pixels for scripts. Main thread,
// except the fields the linker sets on the generation thread under the integration lock.

#include "Runtime/Graphics/Texture.h"

#include <vector>

class ProceduralMaterial;
struct ColorRGBA32;
struct SubstanceTexture_;

// What m_BakedData holds.
struct TextureParameters
{
    int width = 0;
    int height = 0;
    int mipLevels = 0;
    int textureFormat = 60;

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

class ProceduralTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture, 186)
    // A format outside the texture formats: nothing is on the device.
    static constexpr int kNoDeviceFormat = 60;
    enum Flags
    {
        kFlagUploaded = 0x2,
        kFlagRebindOwner = 0x4,
    };
    enum UploadState
    {
        kUploadNothing = 0,
        kUploadPlaceholder = 1,
        kUploadBaked = 3,
        kUploadGenerated = 4,
    };

    ProceduralTexture(MemLabelId label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void MainThreadCleanup() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return false; }

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    TextureDimension GetDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    int CountMipmaps() const override { return m_DataMipmaps; }
    bool HasMipMap() const override { return m_DataMipmaps != 1; }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    void UploadToGfxDevice() override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;

    // Generated pixels; a mipmap count of 0 becomes the full chain, written back into the record.
    void UploadSubstanceTexture(SubstanceTexture_& record);
    // A copy for material, sharing the source's output and settings; flag 0x4 set.
    ProceduralTexture* Clone(ProceduralMaterial* material);
    // Rebinds the owner's properties at once rather than after the next upload.
    void AwakeClone();
    // Only the first owner counts.
    void SetOwner(ProceduralMaterial* owner);
    // The owner is going: the texture no longer reaches it (it may outlive the material).
    void ForgetOwner(const ProceduralMaterial* owner)
    {
        if (m_Owner == owner)
            m_Owner = nullptr;
    }
    ProceduralMaterial* GetOwner() const { return m_Owner; }
    void Invalidate();
    void RemoveTexture();
    bool IsBaked() const { return m_BakedParameters.width != 0 && !m_BakedData.empty(); }
    // The CPU copy into colors, at most width x height of them; x and y are not used.
    bool GetPixels32(int x, int y, int width, int height, ColorRGBA32* colors) const;
    // The device format after the normal-map rule; see GetSubstanceTextureFormat.
    void FixNormalUsageAndFormatAtRuntime();

    // UIDs: low 32 bits the shuffled UID (in the current linked data), high 32 bits the package's.
    unsigned int GetSubstanceBaseTextureUID() const { return (unsigned int)(m_SubstanceTextureUID >> 32); }
    unsigned int GetSubstanceTextureUID() const { return (unsigned int)m_SubstanceTextureUID; }
    void SetSubstanceShuffledUID(unsigned int uid);
    void SetSubstanceTextureUID(UInt64 uid) { m_SubstanceTextureUID = uid; }
    unsigned int GetSubstanceAlphaSourceBaseUID() const { return (unsigned int)(m_AlphaSourceUID >> 32); }
    unsigned int GetSubstanceAlphaSourceUID() const { return (unsigned int)m_AlphaSourceUID; }
    void SetSubstanceAlphaSourceShuffledUID(unsigned int uid);
    void SetSubstanceAlphaSourceUID(UInt64 uid) { m_AlphaSourceUID = uid; }
    unsigned int GetPreLinkUID() const { return m_PreLinkUID; }
    void SetPreLinkUID(unsigned int uid) { m_PreLinkUID = uid; }

    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetAlphaSource() const { return m_AlphaSource; }
    void SetAlphaSource(int source) { m_AlphaSource = source; }
    bool GetAlphaSourceIsGrayscale() const { return m_AlphaSourceIsGrayscale; }
    void SetAlphaSourceIsGrayscale(bool grayscale) { m_AlphaSourceIsGrayscale = grayscale; }
    bool GetAlphaSourceIsInverted() const { return m_AlphaSourceIsInverted; }
    void SetAlphaSourceIsInverted(bool inverted) { m_AlphaSourceIsInverted = inverted; }
    int GetMipmapCountRequested() const { return m_Mipmaps; }
    void SetMipmapCountRequested(int mipmaps) { m_Mipmaps = mipmaps; }
    int GetSubstanceFormat() const { return m_Format; }
    // 0 to 3; anything else becomes 0.
    void SetSubstanceFormat(int format);
    TextureFormat GetTextureFormat() const { return m_DeviceFormat; }
    int GetDataFormat() const { return m_DataFormat; }
    PPtr<ProceduralMaterial> GetSubstanceMaterialPPtr() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterialPPtr(PPtr<ProceduralMaterial> material) { m_SubstanceMaterial = material; }

    std::vector<UInt8>& GetBakedData() { return m_BakedData; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }
    int GetUploadState() const { return m_UploadState; }
    unsigned int GetRuntimeFlags() const { return m_Flags; }

  private:
    void DeleteDeviceTexture();
    void UploadBakedTexture();
    void UploadWaitingTexture();
    void RebindOwnerProperties();
    TextureColorSpace UploadColorSpace() const;
    void RecordDeviceData(int width, int height, int mipmaps, int format);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    UInt64 m_SubstanceTextureUID = 0;
    int m_Type = 0;
    int m_AlphaSource = 0;
    UInt64 m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = true;
    bool m_AlphaSourceIsInverted = false;
    int m_Mipmaps = 0;
    int m_Format = 0;
    std::vector<UInt8> m_BakedData;
    TextureParameters m_BakedParameters;

    ProceduralMaterial* m_Owner = nullptr;
    unsigned int m_PreLinkUID = 0;
    TextureFormat m_DeviceFormat;
    int m_DataWidth = 0, m_DataHeight = 0, m_DataMipmaps = 0;
    int m_DataFormat = kNoDeviceFormat;
    unsigned int m_Flags = 0;
    int m_UploadState = kUploadNothing;
    TextureID m_ClonedID;
};
