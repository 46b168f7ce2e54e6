#pragma once

// The least of a code-made 2D texture that the platform shell's cursors need: its size as
// uploaded, its device texture ID, its instance ID and its pixels (RGBA32, rows from the bottom).
// Live textures are found by instance ID until the object model registers the class.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ImageReference;

class Texture2D
{
  public:
    Texture2D(int width, int height, TextureID textureID);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    int GetGLWidth() const { return m_Width; }
    int GetGLHeight() const { return m_Height; }
    TextureID GetTextureID() const { return m_TextureID; }
    int GetInstanceID() const { return m_InstanceID; }
    // Row y (0 at the bottom) of the RGBA32 pixels.
    UInt8* GetRow(int y) { return m_Pixels.data() + (size_t)y * m_Width * 4; }

    // Copies mip level 0 into the image, converted to its format; false for other levels, other
    // sizes or formats the converter does not take.
    bool ExtractImage(ImageReference* image, int mipLevel = 0) const;

    // The live texture with that instance ID, else null.
    static Texture2D* FindLive(int instanceID);

  private:
    int m_Width, m_Height;
    TextureID m_TextureID;
    int m_InstanceID;
    dynamic_array<UInt8> m_Pixels;
};

namespace builtintex
{
// The built-in 4 x 4 texture whose pixels are all (0, 0, 0, 0).
Texture2D* GetBlackTexture();
} // namespace builtintex
