/*
 * Describes a GUI style as plain data plus templated Transfer functions that hand each stored
 * field, with its name, to whatever transfer object is passed in. GUIStyle::Transfer starts the
 * walk, and the nested states and offsets continue it with their own Transfer. Colours and the
 * content offset pass through short-lived wrappers that hold a reference, so a transfer that reads
 * data writes straight into the style. The SerializeTraits specializations connect those wrappers
 * to the transfer code. The sequence of calls is the stored layout, so moving, adding or renaming
 * a field changes the format.
 */
#pragma once

// The native side of the managed GUI style classes: a style's serialized look (name, the eight
// state looks, the four offsets, font and text settings) and the offsets alone. Every member is
// copied by the copy and assignment (the clip offset too); only the listed ones are serialized.
// The data model is header-only, so that the managed serializer needs no GUI library; drawing and
// measuring (GUIStyle.cpp) run on the main thread inside GUI passes.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <string>

struct RectOffset
{
    int m_Left = 0;
    int m_Right = 0;
    int m_Top = 0;
    int m_Bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Stored as left, right, top, bottom. The strings are the field names the transfer sees,
        // so they have to stay as they are even if a member is renamed.
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};

namespace GUIStyleTransfer
{
// A float colour as the style stores it: "ColorRGBA" of "r", "g", "b", "a".
struct Color
{
    // Refers to the caller's colour and owns nothing, so the wrapper must not outlive it. The
    // reference also rules out default construction: it has to be bound at once, as in
    // GUIStyleState::Transfer.
    ColorRGBAf& value;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The flag is set on each channel separately; the colour as a whole gets kValueNodeFlag
        // from the caller.
        transfer.Transfer(value.r, "r", kHideInEditorMask);
        transfer.Transfer(value.g, "g", kHideInEditorMask);
        transfer.Transfer(value.b, "b", kHideInEditorMask);
        transfer.Transfer(value.a, "a", kHideInEditorMask);
    }
};
struct Offset
{
    Vector2f& value;
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
    }
};
// A single bit (1 << 21), so it can be combined with other transfer flags. It is passed for the
// parent node of a wrapped value, here m_TextColor and m_ContentOffset, and not for the children.
enum
{
    kValueNodeFlag = 0x200000
};
} // namespace GUIStyleTransfer

// Plain floats: the reference remapper skips them.
template <> struct SerializeTraits<GUIStyleTransfer::Color>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = false;
    static const char* GetTypeString() { return GUIStyleTransfer::Color::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(GUIStyleTransfer::Color& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
template <> struct SerializeTraits<GUIStyleTransfer::Offset>
{
    static const bool kIsBasicType = false;
    // Two floats cannot refer to an object, so there is nothing to remap here either.
    static const bool kMightContainPPtr = false;
    static const char* GetTypeString() { return GUIStyleTransfer::Offset::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(GUIStyleTransfer::Offset& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// One look of a style: a background and a text colour. A fresh one has opaque black text.
struct GUIStyleState
{
    // Held as PPtr<Object>, which needs no definition of Texture2D; Transfer supplies the specific
    // type as a string.
    PPtr<Object> m_Background; // a Texture2D
    ColorRGBAf m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(m_Background, "m_Background", "PPtr<Texture2D>");
        // The wrapper needs a name because the traits take it by non-const reference, and a
        // temporary could not bind to that. What is read goes through the reference into
        // m_TextColor, so no copy back is needed.
        GUIStyleTransfer::Color color{m_TextColor};
        transfer.Transfer(color, "m_TextColor", GUIStyleTransfer::kValueNodeFlag);
    }
};

class GUIState;
class Matrix4x4f;
class Texture;
class Texture2D;
struct GUIContent;
struct UTF16String;
namespace Orvex
{
class Material;
}
namespace TextRendering
{
class Font;
class TextMeshGenerator;
} // namespace TextRendering

// The numbers end up in style data through m_ImagePosition, an int, so existing values must not be
// renumbered.
enum ImagePosition : int
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};
enum TextClipping
{
    kOverflow = 0,
    kClip = 1,
};

class GUIStyle
{
  public:
    // Sets the plain fields, which have no initializers of their own; the states, offsets, name
    // and font start from their own defaults. Rich text and width stretching begin on, word wrap
    // and height stretching off. The zeros for clipping and image position equal kOverflow and
    // kImageLeft.
    GUIStyle()
        : m_Alignment(0)
        , m_WordWrap(false)
        , m_RichText(true)
        , m_TextClipping(0)
        , m_ImagePosition(0)
        , m_ContentOffset(0.0f, 0.0f)
        , m_ClipOffset(0.0f, 0.0f)
        , m_FixedWidth(0.0f)
        , m_FixedHeight(0.0f)
        , m_FontSize(0)
        , m_FontStyle(0)
        , m_StretchWidth(true)
        , m_StretchHeight(false)
    {
    }

    // Slots 0-7 in field order; null outside that range.
    GUIStyleState* GetStyleState(int index);
    // Offsets 0-3: border, margin, padding, overflow; null outside that range.
    RectOffset* GetRectOffset(int index);
    void SetStyleState(int index, const ColorRGBAf& textColor, Texture2D* background);
    RectT<float> ClampRect(const RectT<float>& rect) const;

    // Fonts: the style's own, else the default, else the built-in "Arial.ttf".
    Object* GetCurrentFont() const;
    static void SetDefaultFont(Object* font);
    static Object* GetDefaultFont();
    static Object* GetBuiltinFont();

    // Drawing.
    void Draw(GUIState& state, const RectT<float>& rect, GUIContent& content, int controlID, bool on);
    // Takes the interaction flags directly instead of a control ID. GUIWindow::OnGUI calls this
    // one for the window frame, passing whether the mouse is inside as isHover and whether the
    // window has focus as on.
    void Draw(GUIState& state, const RectT<float>& rect, GUIContent& content, bool isHover, bool isActive,
              bool on, bool hasKeyboardFocus);
    const GUIStyleState* GetGUIStyleState(GUIState& state, bool isHover, bool isActive, bool on,
                                          bool hasKeyboardFocus) const;
    void DrawBackground(GUIState& state, const RectT<float>& rect, const GUIStyleState* styleState) const;
    void DrawContent(GUIState& state, const RectT<float>& rect, GUIContent& content,
                     const GUIStyleState* styleState) const;
    // Static, with all input in the arguments and the results in the four reference parameters, so
    // a layout can be worked out without a style object.
    static void CalcContentRects(const RectT<float>& contentRect, Vector2f imageSize, Vector2f textSize,
                                 RectT<float>& imageRect, RectT<float>& textRect, float& contentWidth,
                                 float& contentHeight, int imagePosition, int alignment, Vector2f contentOffset);
    void RenderText(const RectT<float>& rect, TextRendering::TextMeshGenerator& generator,
                    const ColorRGBAf& colour) const;
    static void SetGUIClipRect(const RectT<float>& rect);
    static const RectT<float>& GetGUIClipRect();
    // The clip texture's matrix for a clip rectangle.
    static void CalcGUIClipTextureMatrix(const RectT<float>& rect, Matrix4x4f& out);
    static void SetMouseTooltip(GUIState& state, const UTF16String& tooltip, const RectT<float>& rect);
    static Texture* GetClipTexture();

    // Measuring.
    float GetLineHeight() const;
    TextRendering::TextMeshGenerator* GetGenerator(GUIState& state, const RectT<float>& rect,
                                                   const GUIContent& content) const;
    TextRendering::TextMeshGenerator* GetGenerator(const RectT<float>& rect, const GUIContent& content,
                                                   ColorRGBA32 colour) const;
    Vector2f CalcSize(GUIContent& content) const;
    float CalcHeight(GUIContent& content, float width) const;
    void CalcMinMaxWidth(GUIContent& content, float* minWidth, float* maxWidth) const;
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;
    Vector2f GetCursorPixelPosition(const RectT<float>& rect, GUIContent& content, int index) const;
    int GetCursorStringIndex(const RectT<float>& rect, GUIContent& content, const Vector2f& point) const;
    void DrawCursor(GUIState& state, const RectT<float>& rect, GUIContent& content, int index,
                    const ColorRGBAf& cursorColor) const;
    void DrawWithTextSelection(GUIState& state, const RectT<float>& rect, GUIContent& content, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                               int firstSelectedCharacter, int lastSelectedCharacter,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
    void DrawTextSelection(GUIState& state, const RectT<float>& rect, GUIContent& content, int first, int last,
                           const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawTextUnderline(GUIState& state, const RectT<float>& rect, GUIContent& content, int first, int last,
                           const GUIStyleState* styleState) const;

    std::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused;
    GUIStyleState m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    PPtr<Object> m_Font; // a Font
    // The enum-like settings are plain ints, so a number outside the enums is kept as it was read.
    int m_Alignment;
    bool m_WordWrap;
    bool m_RichText;
    int m_TextClipping;
    int m_ImagePosition;
    Vector2f m_ContentOffset;
    Vector2f m_ClipOffset; // not serialized
    float m_FixedWidth;
    float m_FixedHeight;
    int m_FontSize;
    int m_FontStyle;
    bool m_StretchWidth;
    bool m_StretchHeight;

    static const char* GetTypeString() { return "GUIStyle"; }

  private:
    RectT<float> PaddedRect(const RectT<float>& rect) const;
    // The clip narrowed to the padded rectangle for selections and underlines; its x and width.
    void NarrowSelectionClip(GUIState& state, const RectT<float>& rect, float& left, float& width) const;
    Vector2f CursorPosition(const RectT<float>& rect, GUIContent& content, int index) const;

  public:
    // The stored order differs from the declaration order: m_FontSize and m_FontStyle come before
    // m_Alignment. Data already written follows this sequence, so rearranging it to match the
    // class would shift the fields. m_ClipOffset is left out and keeps whatever value it had.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        // A string can have any length, so the stream is aligned again before the states; a
        // five-character name, for example, could otherwise leave the fields after it at an odd
        // position.
        transfer.Align();
        transfer.Transfer(m_Normal, "m_Normal");
        transfer.Transfer(m_Hover, "m_Hover");
        transfer.Transfer(m_Active, "m_Active");
        transfer.Transfer(m_Focused, "m_Focused");
        transfer.Transfer(m_OnNormal, "m_OnNormal");
        transfer.Transfer(m_OnHover, "m_OnHover");
        transfer.Transfer(m_OnActive, "m_OnActive");
        transfer.Transfer(m_OnFocused, "m_OnFocused");
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_Margin, "m_Margin");
        transfer.Transfer(m_Padding, "m_Padding");
        transfer.Transfer(m_Overflow, "m_Overflow");
        transfer.TransferWithTypeString(m_Font, "m_Font", "PPtr<Font>");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_Alignment, "m_Alignment");
        // The Align after these two bools puts the ints that follow back on a boundary. A bool
        // added here belongs before that Align.
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        GUIStyleTransfer::Offset offset{m_ContentOffset};
        transfer.Transfer(offset, "m_ContentOffset", GUIStyleTransfer::kValueNodeFlag);
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
        // Closes the gap after the two stretch bools, so that whatever is stored after the style
        // starts aligned.
        transfer.Align();
    }
};

// The process-wide GUI resources, made on first use: the game skin (slot 0 of three), the clip
// texture "OrvexGUIClip" and the GUI blit and blend materials.
Object* GetBuiltinSkin(int skin);
Object* GetDefaultSkin(int skin);
void InitializeGUIClipTexture();
Orvex::Material* GetGUIBlitMaterial();
Orvex::Material* GetGUIBlendMaterial();

// A float colour as the GUI draws it: clamped, times 255, plus 0.5, truncated.
ColorRGBA32 GUIColorToRGBA32(const ColorRGBAf& colour);
