/*
 * Keeps a texture's sampler settings and hands them to the device. GetAniso combines the stored
 * level with two process-wide limits at each Apply, so changed limits reach a texture when it is
 * next applied. Loaded data should pass CheckConsistency first, because Apply casts the stored
 * integers straight to enumerations.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

// Set and read on the main thread only.
static int gUserMinAniso = 1;
static int gUserMaxAniso = 16;

void TextureSettings::Reset()
{
    m_FilterMode = kTexFilterBilinear;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = kTexWrapRepeat;
}

void TextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int TextureSettings::GetAniso() const
{
    if (m_Aniso == 0 || m_FilterMode == kTexFilterNearest)
        return 1;
    // With limits 4 and 8, a stored 2 gives 4 and 12 gives 8. A stored 0 has already returned 1,
    // so the minimum does not switch anisotropy on.
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    return std::min(m_Aniso, gUserMaxAniso);
}

void TextureSettings::Apply(GfxDevice& device, TextureID textureID, TextureDimension dimension,
                            bool hasMipMap, TextureColorSpace colorSpace, bool) const
{
    device.SetTextureParams(textureID, dimension, (TextureFilterMode)m_FilterMode,
                            (TextureWrapMode)m_WrapMode, GetAniso(), hasMipMap, colorSpace);
}

void TextureSettings::Apply(TextureID textureID, TextureDimension dimension, bool hasMipMap,
                            TextureColorSpace colorSpace, bool flag) const
{
    // Without a device nothing is sent; the settings stay stored for a later call.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        Apply(*device, textureID, dimension, hasMipMap, colorSpace, flag);
}

void TextureSettings::SetAnisoLimits(int minAniso, int maxAniso)
{
    gUserMinAniso = minAniso;
    gUserMaxAniso = maxAniso;
    if (gUserMinAniso < 1)
        ErrorString("gUserMinAniso < 1");
    if (gUserMaxAniso > 16)
        ErrorString("gUserMaxAniso > 16");
}

void TextureSettings::GetAnisoLimits(int& minAniso, int& maxAniso)
{
    minAniso = gUserMinAniso;
    maxAniso = gUserMaxAniso;
}
