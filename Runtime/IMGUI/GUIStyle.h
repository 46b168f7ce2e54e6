#pragma once

// The native side of the managed GUI style classes: a style's serialized look (name, the eight
// state looks, the four offsets, font and text settings) and the offsets alone. Every member is
// copied by the copy and assignment; only the listed ones are serialized.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Color.h"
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
    ColorRGBAf& value;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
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
    static const bool kMightContainPPtr = false;
    static const char* GetTypeString() { return GUIStyleTransfer::Offset::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(GUIStyleTransfer::Offset& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

struct GUIStyleState
{
    PPtr<Object> m_Background; // a Texture2D
    ColorRGBAf m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(m_Background, "m_Background", "PPtr<Texture2D>");
        GUIStyleTransfer::Color color{m_TextColor};
        transfer.Transfer(color, "m_TextColor", GUIStyleTransfer::kValueNodeFlag);
    }
};

class GUIStyle
{
  public:
    GUIStyle();

    std::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused;
    GUIStyleState m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    PPtr<Object> m_Font; // a Font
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
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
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
        transfer.Align();
    }
};
