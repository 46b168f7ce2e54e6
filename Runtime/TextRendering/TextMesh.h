#pragma once

// Text in the 3D scene: a mesh of its own holding the text laid out by the text mesh cache, scaled
// into local units and placed by its anchor, handed to the MeshRenderer of its game object, which
// draws it with the font's material. Every change of a property rebuilds the mesh at once.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Color.h"

#include <string>

class Mesh;

namespace TextRenderingPrivate
{
class Font;

class TextMesh : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(TextMesh, Orvex::Component, 102)
    TextMesh(MemLabelId label, ObjectCreationMode mode);
    ~TextMesh() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // The byte-swapped write stays the base's.
    using Orvex::Component::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass() {}

    // Each stores and rebuilds only on a change (floats by equality, so NaN always rebuilds).
    void SetText(const std::string& text);
    void SetFont(PPtr<Font> font);
    void SetFontSize(int size);
    void SetFontStyle(int style);
    void SetAlignment(short alignment);
    void SetOffsetZ(float offset);
    void SetAnchor(short anchor);
    void SetCharacterSize(float size);
    void SetLineSpacing(float spacing);
    void SetTabSize(float size);
    void SetRichText(bool richText);
    void SetColor(ColorRGBA32 color);

    const std::string& GetText() const { return m_Text; }
    PPtr<Font> GetFontPPtr() const { return m_Font; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    short GetAlignment() const { return m_Alignment; }
    float GetOffsetZ() const { return m_OffsetZ; }
    short GetAnchor() const { return m_Anchor; }
    float GetCharacterSize() const { return m_CharacterSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }
    bool GetRichText() const { return m_RichText; }
    ColorRGBA32 GetColor() const { return m_Color; }

    // The font behind m_Font, else the built-in one.
    Font* GetFont() const;
    // Created on first need, not saved.
    Mesh* GetMesh();
    void ApplyToMesh();
    // Hands the mesh (and, for an empty or lost slot 0, the font's material) to the MeshRenderer.
    void SetupMeshRenderer();

  private:
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ;
    short m_Alignment;
    short m_Anchor;
    float m_CharacterSize;
    float m_LineSpacing;
    float m_TabSize;
    int m_FontSize;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    bool m_RichText;
    // Owned, held by instance ID: an unload of everything may destroy it first.
    int m_Mesh;
};
} // namespace TextRenderingPrivate
