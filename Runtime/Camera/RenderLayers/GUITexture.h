#pragma once

// Textured, tinted rectangles in 2D pixel space: a single quad, or with borders a nine-slice grid
// whose corners keep their pixel size. The general form serves the immediate-mode GUI (y down);
// the GUITexture element draws the component form (y up) through its GUI layer.

#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Color.h"

class Texture;
class Shader;
namespace Orvex
{
class Material;
}
namespace Glintwork
{
class PropertySheet;
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 colour, Orvex::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 colour, Orvex::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 colour, Orvex::Material* material);
// "Internal-GUITexture.shader": the texture times the vertex colour times 2 (a tint of 0.5 shows
// the texture as it is), blended over what is drawn, no depth.
extern const char kBuiltinGUITextureShaderText[];
// Binds texture as the sheet's _MainTex, scaled for a texture stored padded to a power of two.
void HandleGUITextureProps(Glintwork::PropertySheet* sheet, Texture* texture);
// The GUI 2D material (and its shader), made from "Internal-GUITexture.shader" on first use.
Orvex::Material* GetGUI2DMaterial();

class GUITexture : public GUIElement
{
    ORVEX_DECLARE_OBJECT_CLASS(GUITexture, GUIElement, 131)
    GUITexture(MemLabelId label, ObjectCreationMode mode);
    ~GUITexture() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    using GUIElement::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    Rectf CalculateDrawBox(const Rectf& cameraRect) { return GetScreenRect(cameraRect); }
    // The component form: y up, always the 4 x 4 grid.
    void DrawGUITexture(const Rectf& drawBox);

    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetBorders(int left, int right, int top, int bottom)
    {
        m_LeftBorder = left;
        m_RightBorder = right;
        m_TopBorder = top;
        m_BottomBorder = bottom;
    }
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }
    Glintwork::PropertySheet* GetPropertySheet() const { return m_Sheet; }

    static void InitializeClass() {}
    static void CleanupClass();

  private:
    void BuildSheet();
    void ReleaseSheet();

    int m_LeftBorder;
    int m_RightBorder;
    int m_TopBorder;
    int m_BottomBorder;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;
    Glintwork::PropertySheet* m_Sheet;
    int m_CachedWidth;
    int m_CachedHeight;
    int m_CachedTextureLevel;
};

// Puts the GUI layer's and its elements' registrations where the class table finds them.
void InstallGUILayerClasses();
