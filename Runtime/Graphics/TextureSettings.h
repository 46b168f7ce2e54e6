#pragma once

// The sampler settings each texture carries and applies to its device texture, within the
// process-wide anisotropy limits.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"

class GfxDevice;

struct TextureSettings
{
    TextureSettings() { Reset(); }

    // Bilinear, anisotropy 1, no bias, repeat.
    void Reset();
    // Filter into 0..2 and wrap into 0..1 after loading; the other fields are kept as stored.
    void CheckConsistency();
    // 1 without anisotropy or under point filtering; else the level within the limits, the
    // minimum tested first.
    int GetAniso() const;
    // One SetTextureParams call; the bias is bound by the texture itself. The flag is ignored.
    void Apply(GfxDevice& device, TextureID textureID, TextureDimension dimension, bool hasMipMap,
               TextureColorSpace colorSpace, bool flag) const;
    void Apply(TextureID textureID, TextureDimension dimension, bool hasMipMap, TextureColorSpace colorSpace,
               bool flag) const;

    // Stored first, then checked: out-of-range limits are reported and stay in force.
    static void SetAnisoLimits(int minAniso, int maxAniso);
    static void GetAnisoLimits(int& minAniso, int& maxAniso);

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }

    int m_FilterMode; // TextureFilterMode
    int m_Aniso;      // 0: none
    float m_MipBias;
    int m_WrapMode; // TextureWrapMode
};
