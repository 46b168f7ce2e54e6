#pragma once

// The cube-map texture: six square power-of-two faces kept as the six images of a 2D texture's
// pixels, uploaded as one device cube, with seam smoothing and mip-chain convolution on the CPU.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"

class Cubemap : public Texture2D
{
    ORVEX_DECLARE_OBJECT_CLASS(Cubemap, Texture2D, 89)
    Cubemap(MemLabelId label, ObjectCreationMode mode);
    ~Cubemap() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    // The 2D texture's fields, then the six source textures.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    TextureDimension GetDimension() const override { return kTexDimCUBE; }
    // Square power-of-two faces only; always six images, whatever imageCount says.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                     intptr_t nativeTexture) override;
    // Uploads the six faces as one cube, clamped; a texture that is not readable then drops its
    // pixels. Pixels that are not six square images are refused.
    void UploadTexture(bool recreate) override;
    void RebuildMipMap() override;

    // The texture a face was made from; a face outside 0 to 5 is refused with an error (null).
    void SetSourceTexture(CubemapFace face, PPtr<Texture2D> texture);
    PPtr<Texture2D> GetSourceTexture(CubemapFace face) const;

    // Smooths the seams of every mip level over width texels.
    void FixupEdges(int width);
    // Each mip level becomes a Gaussian blur of the level above, with cone angles
    // 180 (i step)^anglePower over the first angleCount levels when useAngleCurve.
    void Convolve(bool useAngleCurve, int fixupWidth, int fixupMipCount, int angleCount, float anglePower,
                  float radiusScale, void (*progress)(float, void*), void* userData);

  private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures; // always six, one per face
};

// Per-level cone angles of Convolve: 180 (i / (n - 1))^anglePower for the first n = angleCount
// (0..16) levels with the curve, 0 elsewhere.
void GetCubemapConvolveConeAngles(bool useAngleCurve, int angleCount, float anglePower, float angles[16]);

ColorRGBAf GammaToLinearSpaceXenon(const ColorRGBAf& color);

// Makes the class's registration the real one (instead of the stand-in); before the classes are
// registered.
void InstallCubemapClass();
