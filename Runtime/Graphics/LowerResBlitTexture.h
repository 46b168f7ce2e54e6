#pragma once

#include "Runtime/Graphics/Texture.h"

// The identity and size of the reduced-resolution back buffer's colour buffer: no pixels of its
// own, and no device texture of its own making (the platform's manager makes it under this ID).
class LowerResBlitTexture : public Texture
{
  public:
    LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode);

    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    void ApplySettings() override {}
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    int GetRuntimeMemorySize() const override { return 0; }

    // The data size and a texel size of its reciprocals.
    void SetSize(int width, int height);

  private:
    int m_DataWidth;
    int m_DataHeight;
};
