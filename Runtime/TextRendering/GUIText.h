#pragma once

// Screen-space text: a GUI element whose transform position, in viewport fractions, places a
// block of text laid out by the text mesh cache and drawn with its font's material, on whole
// pixels (pixel-correct) or scaled in viewport space.

#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Math/Color.h"

#include <string>
#include <utility>

namespace Orvex
{
class Material;
}

namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;

class GUIText : public GUIElement
{
    ORVEX_DECLARE_OBJECT_CLASS(GUIText, GUIElement, 132)
    GUIText(MemLabelId label, ObjectCreationMode mode);
    ~GUIText() override;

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
    // In pixels of the player window; the camera rectangle is not used.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // m_Font, else the built-in default font.
    Font* GetFont() const;
    // The pair drawing and measuring use; either may be null.
    std::pair<Font*, Orvex::Material*> GetFontAndMaterial();
    Orvex::Material* GetMaterial() { return GetFontAndMaterial().second; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    // The element's own references, without fallbacks.
    PPtr<Font> GetFontPPtr() const { return m_Font; }
    PPtr<Orvex::Material> GetOwnMaterialPPtr() const { return m_Material; }
    void SetMaterial(PPtr<Orvex::Material> material) { m_Material = material; }

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    short GetAlignment() const { return m_Alignment; }
    void SetAlignment(short alignment) { m_Alignment = alignment; }
    short GetAnchor() const { return m_Anchor; }
    void SetAnchor(short anchor) { m_Anchor = anchor; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }

    static void InitializeClass() {}
    static void CleanupClass() {}

  private:
    TextMeshGenerator* GetGenerator(Font* font);

    std::string m_Text;
    short m_Alignment;
    short m_Anchor;
    float m_LineSpacing;
    float m_TabSize;
    bool m_PixelCorrect;
    bool m_RichText;
    Vector2f m_PixelOffset;
    int m_FontSize;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    PPtr<Font> m_Font;
    PPtr<Orvex::Material> m_Material;
    // m_Text in UTF-16 for the generator cache, converted again only when m_Text changes.
    std::string m_GeneratorTextSource;
    UTF16String m_GeneratorText;
};
} // namespace TextRenderingPrivate
