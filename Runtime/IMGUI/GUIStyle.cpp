/*
 * Draws and measures one GUI element from a style: a background texture chosen by interaction
 * state, then text and an image laid out in the padded rectangle. Draw works out hover, active and
 * focus flags from the GUI state, lets GetGUIStyleState pick the look, and passes it to
 * DrawBackground and DrawContent. Measuring and cursor queries use the same padding and text
 * generators, so that sizes and caret positions follow the drawn text. Clipping is shared state:
 * SetGUIClipRect stores one rectangle and sends the device a matrix that maps it onto a small
 * alpha texture, so code that narrows the clip has to widen it again. Fonts, skins, textures and
 * materials are tracked by instance ID and looked up again at each use.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUITextureDrawingHook.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// The font ID serves twice: it asks the resource manager for the built-in font, and it is the type
// test in ResolveFont that makes the later casts to TextRendering::Font valid.
const int kStyleFontClassID = 128;
const int kStyleShaderClassID = 48;
const int kStyleScriptClassID = 114;
const int kStyleMonoScriptClassID = 115;
const int kGUIHideFlags = 61;
// The text mesh's position, colour and first texture coordinate.
const UInt32 kGUITextChannels = 13;

// Instance IDs, with 0 for none so far. They are resolved at each use instead of being kept as
// pointers, so an object that was unloaded is looked up or read again and no dangling pointer is
// left here.
int s_StyleDefaultFont = 0;
int s_BuiltinFont = 0;
int s_BuiltinSkins[3] = {0, 0, 0};
// Made once and kept; held with their instance IDs, so that one unloaded meanwhile (a device or
// object-system reset) is made again rather than used, even when its ID names a newer object.
struct HeldObject
{
    int instanceID = 0;
    Object* object = nullptr;
};
HeldObject s_ClipTexture, s_BlitMaterial, s_BlendMaterial, s_TextMaterial;
// The last rectangle given to SetGUIClipRect, readable even when there is no graphics device to
// receive the matrix.
RectT<float> s_GUIClipRect(0.0f, 0.0f, 1.0f, 1.0f);

// Tries the objects in memory first and falls back to the persistent manager, so a style that
// refers to an asset not yet loaded can cause a load in the middle of drawing or measuring. ID 0
// returns null without any lookup.
Object* ResolveStyleObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

// The class check matters because callers reinterpret_cast the result to TextRendering::Font. An
// ID that leads to some other kind of object gives null, which sends GetCurrentFont on to its next
// fallback.
Object* ResolveFont(int instanceID)
{
    Object* object = ResolveStyleObject(instanceID);
    return object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), kStyleFontClassID) ? object : nullptr;
}

// A texture of zero size counts as none: sizes divide by it.
Texture* ResolveStyleTexture(int instanceID)
{
    Object* object = ResolveStyleObject(instanceID);
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), Texture::GetClassIDStatic()))
        return nullptr;
    Texture* texture = static_cast<Texture*>(object);
    return texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0 ? texture : nullptr;
}

// A background counts only if it resolves to a texture of non-zero size. A state whose texture is
// gone is therefore passed over by GetGUIStyleState, just like one that never had a texture.
bool HasBackground(const GUIStyleState& state)
{
    return ResolveStyleTexture(state.m_Background.GetInstanceID()) != nullptr;
}

ColorRGBAf MultiplyColours(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Takes the colour by value and halves only its alpha, so a disabled control fades while its red,
// green and blue stay as they were.
ColorRGBAf HalvedWhenDisabled(const GUIState& state, ColorRGBAf colour)
{
    if (state.m_OnGUIState.m_Enabled == 0)
        colour.a *= 0.5f;
    return colour;
}

// Splits an anchor from 0 to 8 into column and row, each giving 0, 0.5 or 1. Anchor 5 has column 5
// % 3 = 2 and row 5 / 3 = 1, so fx is 1.0 and fy is 0.5: right edge, vertical middle. Values
// outside the range fall back to the top left.
void AnchorFractions(int anchor, float& fx, float& fy)
{
    if (anchor < 0 || anchor > 8)
    {
        fx = fy = 0.0f;
        return;
    }
    fx = (anchor % 3) * 0.5f;
    fy = (anchor / 3) * 0.5f;
}

// The stored pointer is only compared, not followed, until the ID lookup returns that same
// address. The cast is unchecked, so a HeldObject must be read back as the type it was filled
// with.
template <class T> T* Alive(const HeldObject& held)
{
    return held.instanceID != 0 && Object::IDToPointer(held.instanceID) == held.object ? static_cast<T*>(held.object)
                                                                                        : nullptr;
}

// Holding null resets the ID to 0, so Alive reports nothing and the next request tries to create
// the object again.
void Hold(HeldObject& held, Object* object)
{
    held.object = object;
    held.instanceID = object != nullptr ? object->GetInstanceID() : 0;
}

// The material of a built-in shader, made on first use.
Orvex::Material* MaterialFromBuiltinShader(HeldObject& held, const char* name)
{
    if (Orvex::Material* material = Alive<Orvex::Material>(held))
        return material;
    // A missing shader leaves the holder untouched, so the lookup is repeated on the next call and
    // the caller gets null meanwhile.
    Object* shader = GetBuiltinResourceManager().GetResource(kStyleShaderClassID, name);
    if (shader == nullptr)
        return nullptr;
    // The clip texture first: the material's first pass finds it bound.
    InitializeGUIClipTexture();
    Orvex::Material* material = Orvex::Material::CreateMaterial(*static_cast<Shader*>(shader), kGUIHideFlags);
    Hold(held, material);
    return material;
}

// Fill callback, run per texel: 0 on the outermost ring and 255 inside. At 16 by 16 this leaves a
// block of 14 by 14 opaque texels, the proportions on which CalcGUIClipTextureMatrix builds its
// constants.
void GUIClipTexture(Texture2D*, UInt8* pixel, int x, int y, int width, int height)
{
    *pixel = (x == 0 || y == 0 || x == width - 1 || y == height - 1) ? 0 : 255;
}

// Common exit for backgrounds, images, carets, selections and underlines. The clip is not a
// parameter: the current clip rectangle applies, so callers set it first. A null border means the
// image is drawn without the style's border widths.
void DrawTexture(const RectT<float>& rect, Texture* texture, const RectOffset* border, const ColorRGBAf& tint)
{
    if (g_GUITextureDrawingHook.draw == nullptr || texture == nullptr)
        return;
    Orvex::Material* material = GetGUIBlendMaterial();
    if (material == nullptr)
        return;
    const RectOffset none;
    const RectOffset& b = border != nullptr ? *border : none;
    g_GUITextureDrawingHook.draw(rect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), b.m_Left, b.m_Right, b.m_Top,
                                 b.m_Bottom, GUIColorToRGBA32(tint), material);
}

// Size of the laid-out text, or zero if there is no generator or no text system. Callers can add
// the result into a layout without testing for either case.
Vector2f TextSize(TextRendering::TextMeshGenerator* generator)
{
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (generator == nullptr || text == nullptr)
        return Vector2f(0.0f, 0.0f);
    const RectT<float> r = text->TMGenGetRect(generator);
    return Vector2f(r.width, r.height);
}

Texture2D* WhiteTexture()
{
    return builtintex::GetWhiteTexture();
}
} // namespace

// Clamps before scaling, because converting an out-of-range float to UInt8 is undefined, then adds
// 0.5 so that the cut rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1.7 is held at 255.
ColorRGBA32 GUIColorToRGBA32(const ColorRGBAf& colour)
{
    const auto channel = [](float v) { return (UInt8)(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
    ColorRGBA32 out;
    out.r = channel(colour.r);
    out.g = channel(colour.g);
    out.b = channel(colour.b);
    out.a = channel(colour.a);
    return out;
}

// ---- Data model ----

GUIStyleState* GUIStyle::GetStyleState(int index)
{
    // The order is the meaning of the index: 0 to 3 are the plain states, and adding 4 gives the
    // matching "on" state, so hover is 1 and its "on" form is 5. Reordering the array would make
    // callers write to the wrong state.
    GUIStyleState* states[] = {&m_Normal, &m_Hover, &m_Active, &m_Focused,
                               &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    return index >= 0 && index < 8 ? states[index] : nullptr;
}

// Index order is border, margin, padding, overflow. The pointer leads into this style, so writes
// through it change the style directly and it must not outlive the style.
RectOffset* GUIStyle::GetRectOffset(int index)
{
    RectOffset* offsets[] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
    return index >= 0 && index < 4 ? offsets[index] : nullptr;
}

// An index outside 0 to 7 changes nothing. A null background is stored as ID 0, which later reads
// as "no background" and makes state selection skip this state.
void GUIStyle::SetStyleState(int index, const ColorRGBAf& textColor, Texture2D* background)
{
    if (GUIStyleState* state = GetStyleState(index))
    {
        state->m_Background = PPtr<Object>(background != nullptr ? reinterpret_cast<Object*>(background)->GetInstanceID() : 0);
        state->m_TextColor = textColor;
    }
}

// A fixed size of exactly 0 means "not fixed", the convention used throughout the style. Position
// is left alone; only width and height are replaced.
RectT<float> GUIStyle::ClampRect(const RectT<float>& rect) const
{
    RectT<float> out = rect;
    if (m_FixedWidth != 0.0f)
        out.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        out.height = m_FixedHeight;
    return out;
}

void GUIStyle::SetDefaultFont(Object* font)
{
    if (font != nullptr)
    {
        s_StyleDefaultFont = font->GetInstanceID();
        return;
    }
    // With null, only the ID of the built-in font is recorded here; the font itself is resolved
    // when GetDefaultFont asks for it.
    s_StyleDefaultFont = GetBuiltinResourceManager().GetResourceInstanceID(kStyleFontClassID, "Arial.ttf");
}

Object* GUIStyle::GetDefaultFont()
{
    return ResolveFont(s_StyleDefaultFont);
}

// Remembers the font's ID after the first successful fetch. A failure is logged and not
// remembered, so each later call tries and logs again until the font is found.
Object* GUIStyle::GetBuiltinFont()
{
    if (Object* font = ResolveFont(s_BuiltinFont))
        return font;
    Object* font = GetBuiltinResourceManager().GetResource(kStyleFontClassID, "Arial.ttf");
    if (font == nullptr)
    {
        LogString("Couldn't load default font or font material!");
        return nullptr;
    }
    s_BuiltinFont = font->GetInstanceID();
    return font;
}

// Fallback chain: the style's own font, then the default set through SetDefaultFont, then the
// built-in one. The result is null only if all three fail, which callers such as GetLineHeight
// still have to handle.
Object* GUIStyle::GetCurrentFont() const
{
    if (Object* font = ResolveFont(m_Font.GetInstanceID()))
        return font;
    if (Object* font = GetDefaultFont())
        return font;
    return GetBuiltinFont();
}

Object* GetBuiltinSkin(int skin)
{
    // Tested by resolving the ID, not by comparing it with 0, so a skin that has since been
    // unloaded and cannot be read back is fetched again. A failed fetch stores 0 and is retried on
    // the next call.
    if (ResolveStyleObject(s_BuiltinSkins[0]) == nullptr)
    {
        // The skin's script asset first: the skin reads its fields by its script's class.
        GetBuiltinResourceManager().GetResource(kStyleMonoScriptClassID, "GUISkin");
        Object* gameSkin = GetBuiltinResourceManager().GetResource(kStyleScriptClassID, "GameSkin/GameSkin.guiskin");
        s_BuiltinSkins[0] = gameSkin != nullptr ? gameSkin->GetInstanceID() : 0;
    }
    if (skin < 0 || skin > 2)
        return nullptr;
    return ResolveStyleObject(s_BuiltinSkins[skin]);
}

Object* GetDefaultSkin(int)
{
    return GetBuiltinSkin(0);
}

// Does nothing while the held texture is alive, so it can be called before each material creation.
// When the texture has been lost it is rebuilt and, if the shared pass context exists, bound again
// under the name the clip shaders look up.
void InitializeGUIClipTexture()
{
    if (Alive<Texture2D>(s_ClipTexture) != nullptr)
        return;
    Texture2D* texture =
        builtintex::BuildTexture<UInt8>("OrvexGUIClip", 16, 16, kTexFormatAlpha8, GUIClipTexture, false);
    Hold(s_ClipTexture, texture);
    if (texture == nullptr)
        return;
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    if (Glintwork::g_SharedPassContext != nullptr)
    {
        Glintwork::FastPropertyName name;
        name.Init("_GUIClipTexture");
        Glintwork::g_SharedPassContext->m_Properties.SetTexture(name, texture);
    }
}

// Returns null before InitializeGUIClipTexture has run or after the texture was unloaded; it does
// not create one.
Texture* GUIStyle::GetClipTexture()
{
    return Alive<Texture2D>(s_ClipTexture);
}

Orvex::Material* GetGUIBlitMaterial()
{
    return MaterialFromBuiltinShader(s_BlitMaterial, "Internal-GUITextureBlit.shader");
}

Orvex::Material* GetGUIBlendMaterial()
{
    return MaterialFromBuiltinShader(s_BlendMaterial, "Internal-GUITextureClip.shader");
}

// ---- Drawing ----

void GUIStyle::CalcGUIClipTextureMatrix(const RectT<float>& r, Matrix4x4f& m)
{
    m.SetIdentity();
    // An empty rectangle would give infinite scales and NaN coordinates: every point goes to the
    // transparent frame instead.
    if (!(r.width > 0.0f) || !(r.height > 0.0f))
    {
        m.Get(0, 0) = 0.0f;
        m.Get(1, 1) = 0.0f;
        m.Get(0, 3) = -1.0f;
        m.Get(1, 3) = -1.0f;
    }
    else
    {
        // One texel of 16 is 0.0625 and the 14 inner ones span 0.875, so the rectangle's edges
        // meet the inner edge of the ring. For x = 100 and width = 200, sx is 0.004375 and the
        // offset -0.375: position 100 maps to 0.0625 and position 300 to 0.9375.
        const float sx = 0.875f / r.width, sy = 0.875f / r.height;
        m.Get(0, 0) = sx;
        m.Get(1, 1) = sy;
        m.Get(0, 3) = 0.0625f - sx * r.x;
        m.Get(1, 3) = 0.0625f - sy * r.y;
    }
    // Clearing the z scale and setting its offset to 1 makes the third output 1 whatever the depth
    // of the input point.
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
}

void GUIStyle::SetGUIClipRect(const RectT<float>& rect)
{
    // Stored before the device test, so GetGUIClipRect agrees with the last request even when
    // nothing can be drawn.
    s_GUIClipRect = rect;
    if (!IsGfxDevice())
        return;
    Matrix4x4f matrix;
    CalcGUIClipTextureMatrix(rect, matrix);
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kShaderMatGUIClipTexture, matrix);
}

const RectT<float>& GUIStyle::GetGUIClipRect()
{
    return s_GUIClipRect;
}

void GUIStyle::SetMouseTooltip(GUIState& state, const UTF16String& tooltip, const RectT<float>&)
{
    state.m_OnGUIState.SetMouseTooltip(tooltip);
}

// Later tests override earlier ones: hover, then keyboard focus, then active, then disabled, then
// "on". A state without a usable background is passed over, and m_Normal is the last resort even
// if it has no background either, so the result is never null.
const GUIStyleState* GUIStyle::GetGUIStyleState(GUIState& state, bool isHover, bool isActive, bool on,
                                                bool hasKeyboardFocus) const
{
    const GUIStyleState& H = on ? m_OnHover : m_Hover;
    const GUIStyleState& A = on ? m_OnActive : m_Active;
    const GUIStyleState& F = on ? m_OnFocused : m_Focused;
    const bool enabled = state.m_OnGUIState.m_Enabled != 0;
    const GUIStyleState* candidate = nullptr;
    if (isHover && HasBackground(H))
        candidate = &H;
    // Focus without its own background borrows the hover look, even when the mouse is elsewhere.
    // If neither has a background, the candidate chosen so far stands.
    if (hasKeyboardFocus)
    {
        if (HasBackground(F))
            candidate = &F;
        else if (HasBackground(H))
            candidate = &H;
    }
    // Active also needs hover, so dragging off a pressed control drops the pressed look while the
    // control stays hot.
    if (isActive && isHover && HasBackground(A))
        candidate = &A;
    if (!enabled)
        candidate = &m_Normal;
    // For "on" controls, the candidate survives only if it has a background and the control is
    // enabled. An "on" control that is hovered but has no m_OnHover background ends at m_OnNormal,
    // and so does a disabled one; the final line still falls back to m_Normal if m_OnNormal is
    // bare.
    if (on && !(candidate != nullptr && HasBackground(*candidate) && enabled))
        candidate = &m_OnNormal;
    return candidate != nullptr && HasBackground(*candidate) ? candidate : &m_Normal;
}

void GUIStyle::Draw(GUIState& state, const RectT<float>& rect, GUIContent& content, int controlID, bool on)
{
    // Reads the current event, which must therefore be set. The left and top edges belong to the
    // rectangle and the right and bottom edges do not, so a mouse on the border between two
    // touching controls is inside just one of them.
    const Vector2f mouse = state.m_CurrentEvent->mousePosition;
    const bool mouseInside = rect.x <= mouse.x && mouse.x < rect.x + rect.width && rect.y <= mouse.y &&
                             mouse.y < rect.y + rect.height;
    const int hot = state.m_EternalGUIState->m_HotControl;
    const bool enabled = state.m_OnGUIState.m_Enabled != 0;
    bool isHover = false;
    bool underMouse = false;
    if (mouseInside && state.m_ClipState.GetEnabled())
    {
        state.m_MouseUsed = 1;
        // While some control is hot, the others show no hover. With control 7 hot and the mouse
        // over control 5, control 5 gets isHover false but underMouse true, so it keeps its normal
        // look yet can still show its tooltip.
        isHover = hot == 0 || hot == controlID;
        underMouse = true;
    }
    const bool isActive = hot == controlID && enabled && mouseInside;
    const bool hasKeyboardFocus = state.m_MultiFrameGUIState.m_KeyboardControl == controlID && enabled &&
                                  state.m_OnGUIState.m_ShowKeyboardControl != 0;
    Draw(state, rect, content, isHover, isActive, on, hasKeyboardFocus);
    if (content.m_Tooltip.length > 0)
    {
        // The hot control keeps its tooltip even after the mouse has left its rectangle, for
        // instance during a drag. The keyboard tooltip is separate and follows focus.
        if (underMouse || isActive || hot == controlID)
            state.m_OnGUIState.SetMouseTooltip(content.m_Tooltip);
        if (hasKeyboardFocus)
            state.m_OnGUIState.SetKeyTooltip(content.m_Tooltip);
    }
}

void GUIStyle::Draw(GUIState& state, const RectT<float>& rect, GUIContent& content, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus)
{
    const float w = m_FixedWidth != 0.0f ? m_FixedWidth : rect.width;
    const float h = m_FixedHeight != 0.0f ? m_FixedHeight : rect.height;
    // Rounds the edges, not the size, so neighbours that share an edge still meet after snapping.
    // With x = 10.4 and width 20.4 the edges become 10 and 31, giving width 21, and a neighbour
    // starting at 30.8 also snaps to 31.
    const float x0 = std::floor(rect.x + 0.5f), y0 = std::floor(rect.y + 0.5f);
    const float x1 = std::floor(rect.x + w + 0.5f), y1 = std::floor(rect.y + h + 0.5f);
    // Skips rows that lie wholly above or below the visible area before any text is generated,
    // which keeps long scrolled lists cheap. Only the vertical direction is tested.
    const Rectf& visible = state.m_ClipState.GetVisibleRect();
    if (y1 < visible.y || y0 > visible.y + visible.height)
        return;
    const RectT<float> snapped(x0, y0, x1 - x0, y1 - y0);
    const bool hoverEnabled = state.m_EternalGUIState->m_HoverEnabled != 0;
    const GUIStyleState* styleState = GetGUIStyleState(state, isHover && hoverEnabled, isActive, on, hasKeyboardFocus);
    DrawBackground(state, snapped, styleState);
    DrawContent(state, snapped, content, styleState);
}

void GUIStyle::DrawBackground(GUIState& state, const RectT<float>& rect, const GUIStyleState* styleState) const
{
    // Set before the early return, so that the visible rectangle is in force for what follows even
    // when the style has no background.
    SetGUIClipRect(state.m_ClipState.GetVisibleRect());
    Texture* background = styleState != nullptr ? ResolveStyleTexture(styleState->m_Background.GetInstanceID()) : nullptr;
    if (background == nullptr)
        return;
    // Overflow enlarges only the background. With 2 on each side, a 100 by 20 element gets a 104
    // by 24 background starting 2 up and to the left, while content and hit testing keep the
    // original rectangle.
    const RectT<float> grown(rect.x - m_Overflow.m_Left, rect.y - m_Overflow.m_Top,
                             rect.width + m_Overflow.m_Left + m_Overflow.m_Right,
                             rect.height + m_Overflow.m_Top + m_Overflow.m_Bottom);
    const ColorRGBAf tint =
        HalvedWhenDisabled(state, MultiplyColours(state.m_OnGUIState.m_Color, state.m_OnGUIState.m_BackgroundColor));
    DrawTexture(grown, background, &m_Border, tint);
}

void GUIStyle::DrawContent(GUIState& state, const RectT<float>& rect, GUIContent& content,
                           const GUIStyleState* styleState) const
{
    const GUIStyleState& look = styleState != nullptr ? *styleState : m_Normal;
    const RectT<float> contentRect = PaddedRect(rect);
    const OnGUIState& pass = state.m_OnGUIState;
    const ColorRGBAf textColour =
        HalvedWhenDisabled(state, MultiplyColours(MultiplyColours(look.m_TextColor, pass.m_Color), pass.m_ContentColor));
    TextRendering::TextMeshGenerator* generator = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    // Calls the IMGUI generator directly because contentRect is already padded; the member
    // GetGenerator would subtract the padding a second time. The generator receives the final text
    // colour, including tint and disabled fade.
    if (m_ImagePosition != kImageOnly && content.m_Text.length > 0)
    {
        Object* font = GetCurrentFont();
        generator = IMGUI::GetGenerator(contentRect, content, reinterpret_cast<TextRendering::Font*>(font),
                                        (TextAnchor)m_Alignment, m_WordWrap, m_RichText,
                                        GUIColorToRGBA32(textColour), m_FontSize, m_FontStyle,
                                        (ImagePosition)m_ImagePosition);
        textSize = TextSize(generator);
    }
    Texture* image = m_ImagePosition != kTextOnly ? ResolveStyleTexture(content.m_Image) : nullptr;
    const Vector2f imageSize = image != nullptr ? Vector2f((float)image->GetDataWidth(), (float)image->GetDataHeight())
                                                : Vector2f(0.0f, 0.0f);
    RectT<float> imageRect, textRect;
    float contentWidth = 0.0f, contentHeight = 0.0f;
    CalcContentRects(contentRect, imageSize, textSize, imageRect, textRect, contentWidth, contentHeight,
                     m_ImagePosition, m_Alignment, m_ContentOffset);
    const Rectf& visible = state.m_ClipState.GetVisibleRect();
    bool narrowed = false;
    // Content that fits needs no tighter clip than the visible area. Otherwise the clip becomes
    // the overlap of the visible area and the content rectangle, shifted by the content and clip
    // offsets.
    if (m_TextClipping == kOverflow || (contentWidth <= contentRect.width && contentHeight <= contentRect.height))
        SetGUIClipRect(visible);
    else
    {
        const float ox = contentRect.x + m_ContentOffset.x + m_ClipOffset.x;
        const float oy = contentRect.y + m_ContentOffset.y + m_ClipOffset.y;
        const float left = std::max(visible.x, ox);
        const float right = std::min(ox + contentRect.width, visible.x + visible.width);
        const float top = std::max(visible.y, oy);
        const float bottom = std::min(oy + contentRect.height, visible.y + visible.height);
        const float width = std::max(0.0f, right - left), height = std::max(0.0f, bottom - top);
        // No overlap means nothing could show, so drawing stops here, before the clip has been
        // narrowed and with nothing to restore.
        if (width == 0.0f || height == 0.0f)
            return;
        SetGUIClipRect(RectT<float>(left, top, width, height));
        narrowed = true;
    }
    // CalcContentRects leaves a rectangle at zero width when that part is absent, so the width
    // doubles as the "draw this" flag for text and image.
    if (textRect.width != 0.0f && generator != nullptr)
        RenderText(textRect, *generator, textColour);
    if (imageRect.width != 0.0f)
        DrawTexture(imageRect, image, nullptr, HalvedWhenDisabled(state, MultiplyColours(pass.m_Color, pass.m_ContentColor)));
    // Puts the wider clip back, since the clip is global and the next thing drawn would otherwise
    // be cut to this element's content area.
    if (narrowed)
        SetGUIClipRect(visible);
}

// Pure layout: it touches no GUI state. It shrinks the image to the room available, measures image
// and text together, places that block by the alignment, then positions each part inside it. Parts
// that are absent keep a zero rectangle.
void GUIStyle::CalcContentRects(const RectT<float>& R, Vector2f imageSize, Vector2f textSize,
                                RectT<float>& imageRect, RectT<float>& textRect, float& contentWidth,
                                float& contentHeight, int imagePosition, int alignment, Vector2f contentOffset)
{
    imageRect = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    textRect = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
    contentWidth = contentHeight = 0.0f;
    const float iw = imageSize.x, ih = imageSize.y, tw = textSize.x, th = textSize.y;
    float w = iw, h = ih;
    const auto clamp01 = [](float s) { return std::min(std::max(s, 0.0f), 1.0f); };
    if (iw > 0.0f && ih > 0.0f)
    {
        // The image may shrink but not grow, and it keeps its proportions. Beside or above text,
        // it gets only the room the text leaves: with R 100 by 20, a 40 by 40 image and text 30 by
        // 16, the limits are 0.5 and 1.75, so the image becomes 20 by 20. If the text alone is too
        // big, the scale clamps to 0 and the image disappears.
        float s = 1.0f;
        switch (imagePosition)
        {
        case kImageLeft: s = clamp01(std::min(R.height / ih, (R.width - tw) / iw)); break;
        case kImageAbove: s = clamp01(std::min(R.width / iw, (R.height - th) / ih)); break;
        case kImageOnly: s = std::min(std::min(R.width / iw, R.height / ih), 1.0f); break;
        default: break;
        }
        w = std::floor(iw * s + 0.5f);
        h = std::floor(ih * s + 0.5f);
    }
    switch (imagePosition)
    {
    case kImageLeft: contentWidth = w + tw; contentHeight = std::max(th, h); break;
    case kImageAbove: contentWidth = std::max(tw, w); contentHeight = h + th; break;
    case kImageOnly: contentWidth = w; contentHeight = h; break;
    case kTextOnly: contentWidth = tw; contentHeight = th; break;
    default: break;
    }
    float fx, fy;
    AnchorFractions(alignment, fx, fy);
    // The alignment fraction divides the spare room, and rounding after the offset puts the block
    // on a whole pixel. In the same example the content is 50 wide, so a centred block with R.x =
    // 0 and no offset starts at x = 25. If content is larger than R, the spare room is negative
    // and centring overhangs both sides.
    const float x = std::floor((R.width - contentWidth) * fx + R.x + contentOffset.x + 0.5f);
    const float y = std::floor((R.height - contentHeight) * fy + R.y + contentOffset.y + 0.5f);
    switch (imagePosition)
    {
    case kImageLeft:
        if (w > 0.0f)
            imageRect = RectT<float>(x, y + (contentHeight - h) / 2.0f, w, h);
        if (tw <= 0.0f)
            return;
        // The text starts one pixel after the image, but exactly at x when there is none. In the
        // example it begins at 25 + 20 + 1 = 46, and 2 pixels down because (20 - 16) / 2 = 2.
        textRect = RectT<float>(w > 0.0f ? x + w + 1.0f : x, y + (contentHeight - th) / 2.0f, tw, th);
        break;
    case kImageAbove:
        // Each part is centred in the wider of the two and rounded again, as halving an odd
        // difference would leave it between pixels.
        if (w > 0.0f)
            imageRect = RectT<float>(std::floor(x + (contentWidth - w) / 2.0f + 0.5f), y, w, h);
        if (tw > 0.0f)
            textRect = RectT<float>(std::floor(x + (contentWidth - tw) / 2.0f + 0.5f), y + h, tw, th);
        break;
    case kImageOnly:
        if (w > 0.0f)
            imageRect = RectT<float>(std::floor(x + (contentWidth - w) / 2.0f + 0.5f), y, w, h);
        break;
    case kTextOnly:
        if (tw > 0.0f)
            textRect = RectT<float>(x, y, tw, th);
        break;
    default: break;
    }
}

void GUIStyle::RenderText(const RectT<float>& rect, TextRendering::TextMeshGenerator& generator,
                          const ColorRGBAf&) const
{
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr || !IsGfxDevice())
        return;
    Orvex::Material* material = MaterialFromBuiltinShader(s_TextMaterial, "Internal-GUITextureClipText.shader");
    if (material == nullptr)
        return;
    Mesh* mesh = text->TMGenGetMesh(&generator);
    if (mesh == nullptr)
        return;
    Glintwork::FastPropertyName colorName, mainTexName;
    colorName.Init("_Color");
    mainTexName.Init("_MainTex");
    // The generator was already given the text colour, so the material's own colour is reset to
    // white.
    material->SetColor(colorName, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    if (Object* font = GetCurrentFont())
        material->SetTexture(mainTexName,
                                   text->FontGetTexture(reinterpret_cast<TextRendering::Font*>(font)));
    GfxDevice& device = GetGfxDevice();
    // Both matrices belong to the shared device and are restored below; later drawing would
    // otherwise inherit the text's offset. The mesh is moved into place by a view matrix that
    // holds only the translation.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Vector2f offset = text->TMGenGetTextOffset(&generator, rect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(view);
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        // SetPass has to come before the draw because it supplies the channel assignment the draw
        // uses; a pass that yields none is skipped.
        const ChannelAssigns* channels =
            material->SetPass(pass, *Glintwork::g_SharedPassContext, subShader, true);
        if (channels != nullptr)
            DrawUtil::DrawTextMeshRaw(*channels, *mesh, kGUITextChannels);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// ---- Measuring ----

RectT<float> GUIStyle::PaddedRect(const RectT<float>& r) const
{
    return RectT<float>(r.x + m_Padding.m_Left, r.y + m_Padding.m_Top, r.width - m_Padding.m_Left - m_Padding.m_Right,
                        r.height - m_Padding.m_Top - m_Padding.m_Bottom);
}

// Scales the font's line spacing to the style's size: a font of size 13 with spacing 15 drawn at
// size 26 gives 26 * 15 / 13 = 30. A style size of 0 means the font's own size, and a font size of
// 0 also returns the plain spacing, which avoids dividing by zero. Without a font or text system
// the height is 0.
float GUIStyle::GetLineHeight() const
{
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    Object* font = GetCurrentFont();
    if (text == nullptr || font == nullptr)
        return 0.0f;
    TextRendering::Font* f = reinterpret_cast<TextRendering::Font*>(font);
    const float spacing = text->FontGetLineSpacing(f);
    const int size = text->FontGetFontSize(f);
    if (m_FontSize == 0 || size == 0)
        return spacing;
    return (float)m_FontSize * spacing / (float)size;
}

// Always takes the colour of m_Normal, whatever state the control is drawn in, then applies the
// pass tints and the disabled fade.
TextRendering::TextMeshGenerator* GUIStyle::GetGenerator(GUIState& state, const RectT<float>& rect,
                                                         const GUIContent& content) const
{
    const OnGUIState& pass = state.m_OnGUIState;
    const ColorRGBAf colour =
        HalvedWhenDisabled(state, MultiplyColours(MultiplyColours(m_Normal.m_TextColor, pass.m_Color), pass.m_ContentColor));
    return GetGenerator(rect, content, GUIColorToRGBA32(colour));
}

TextRendering::TextMeshGenerator* GUIStyle::GetGenerator(const RectT<float>& rect, const GUIContent& content,
                                                         ColorRGBA32 colour) const
{
    return IMGUI::GetGenerator(PaddedRect(rect), content, reinterpret_cast<TextRendering::Font*>(GetCurrentFont()),
                               (TextAnchor)m_Alignment, m_WordWrap, m_RichText, colour, m_FontSize, m_FontStyle,
                               (ImagePosition)m_ImagePosition);
}

// Fixed sizes are final and get no padding; measured sizes get padding added. When both are fixed,
// no text is generated at all.
Vector2f GUIStyle::CalcSize(GUIContent& content) const
{
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f t(0.0f, 0.0f);
    if (content.m_Text.length > 0 && m_ImagePosition != kImageOnly)
        t = TextSize(GetGenerator(RectT<float>(0.0f, 0.0f, 0.0f, 0.0f), content, ColorRGBA32(0xffffffff)));
    Texture* image = m_ImagePosition != kTextOnly ? ResolveStyleTexture(content.m_Image) : nullptr;
    const Vector2f i = image != nullptr ? Vector2f((float)image->GetDataWidth(), (float)image->GetDataHeight())
                                        : Vector2f(0.0f, 0.0f);
    Vector2f size(0.0f, 0.0f);
    switch (m_ImagePosition)
    {
    case kImageLeft: size = Vector2f(t.x + i.x, std::max(i.y, t.y)); break;
    case kImageAbove: size = Vector2f(std::max(i.x, t.x), t.y + i.y); break;
    case kImageOnly: size = i; break;
    case kTextOnly: size = t; break;
    default: break;
    }
    // Empty content still takes one line of height, so an empty text control does not collapse.
    // With a line height of 15 and padding of 3 above and below, the result is 21. Image-only
    // styles are exempt.
    if (m_ImagePosition != kImageOnly && image == nullptr && content.m_Text.length == 0)
        size.y = GetLineHeight();
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : size.x + m_Padding.m_Left + m_Padding.m_Right,
                    m_FixedHeight != 0.0f ? m_FixedHeight : size.y + m_Padding.m_Top + m_Padding.m_Bottom);
}

// The width is the outer one, since GetGenerator subtracts the horizontal padding before the text
// is laid out in it. The image counts at its full height, not shrunk to the width.
float GUIStyle::CalcHeight(GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    Texture* image = ResolveStyleTexture(content.m_Image);
    const float ih = image != nullptr ? (float)image->GetDataHeight() : 0.0f;
    const float th =
        TextSize(GetGenerator(RectT<float>(0.0f, 0.0f, width, 1000.0f), content, ColorRGBA32(0xffffffff))).y;
    float height = 0.0f;
    switch (m_ImagePosition)
    {
    case kImageLeft: height = std::max(ih, th); break;
    case kImageAbove: height = ih + th; break;
    case kImageOnly: height = ih; break;
    case kTextOnly: height = th; break;
    default: break;
    }
    return height + m_Padding.m_Top + m_Padding.m_Bottom;
}

// A fixed width answers both questions at once. Otherwise the text's width is the maximum, and the
// minimum may be lower only when the style wraps words.
void GUIStyle::CalcMinMaxWidth(GUIContent& content, float* minWidth, float* maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        *minWidth = *maxWidth = m_FixedWidth;
        return;
    }
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return;
    // The style's font size and font style are used only with its own font; when a fallback font
    // stands in, both are passed as 0.
    const bool ownFont = ResolveFont(m_Font.GetInstanceID()) != nullptr;
    TextRendering::TextMeshGenerator* generator =
        text->TMGenGet(content.m_Text, reinterpret_cast<TextRendering::Font*>(GetCurrentFont()),
                       (TextAnchor)m_Alignment, (TextAlignment)3, 0.0f, 16.0f, 1.0f, m_RichText, true,
                       ColorRGBA32(0xffffffff), ownFont ? m_FontSize : 0, ownFont ? m_FontStyle : 0);
    float maxW = TextSize(generator).x;
    // Text that can wrap may be squeezed to 32 pixels, or less if it is shorter than that. Text
    // 120 wide with wrapping and padding of 4 on each side gives 40 to 128; a 16 pixel image to
    // the left raises that to 56 to 144.
    float minW = m_WordWrap ? std::min(maxW, 32.0f) : maxW;
    if (Texture* image = ResolveStyleTexture(content.m_Image))
    {
        const float iw = (float)image->GetDataWidth();
        switch (m_ImagePosition)
        {
        case kImageOnly: minW = maxW = iw; break;
        case kImageAbove: minW = std::max(minW, iw); maxW = std::max(maxW, iw); break;
        case kImageLeft: minW += iw; maxW += iw; break;
        default: break;
        }
    }
    const float padding = (float)(m_Padding.m_Left + m_Padding.m_Right);
    *minWidth = minW + padding;
    *maxWidth = maxW + padding;
}

// The given width is the outer one, so horizontal padding comes off before the font counts.
// Without a text system the answer is 0.
int GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& string, float width) const
{
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return 0;
    return text->FontGetNumCharactersThatFitWithinWidth(reinterpret_cast<TextRendering::Font*>(GetCurrentFont()),
                                                        string, width - m_Padding.m_Left - m_Padding.m_Right,
                                                        m_FontSize, (unsigned)m_FontStyle);
}

// Position of the caret before character index, with content and clip offsets added. It falls back
// to the plain m_Normal colour when there is no GUI state, so it also works outside a GUI pass.
Vector2f GUIStyle::GetCursorPixelPosition(const RectT<float>& rect, GUIContent& content, int index) const
{
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    GUIState* state = GetGUIStatePtr();
    TextRendering::TextMeshGenerator* generator =
        state != nullptr ? GetGenerator(*state, rect, content)
                         : GetGenerator(rect, content, GUIColorToRGBA32(m_Normal.m_TextColor));
    if (text == nullptr || generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector2f p = text->TMGenGetCursorPosition(generator, PaddedRect(rect), index);
    return Vector2f(p.x + m_ContentOffset.x + m_ClipOffset.x, p.y + m_ContentOffset.y + m_ClipOffset.y);
}

// Reverse of GetCursorPixelPosition: it takes off the same two offsets before asking the text
// system. The two must change together, or a click would put the caret beside the character that
// was hit.
int GUIStyle::GetCursorStringIndex(const RectT<float>& rect, GUIContent& content, const Vector2f& point) const
{
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    GUIState* state = GetGUIStatePtr();
    TextRendering::TextMeshGenerator* generator =
        state != nullptr ? GetGenerator(*state, rect, content)
                         : GetGenerator(rect, content, GUIColorToRGBA32(m_Normal.m_TextColor));
    if (text == nullptr || generator == nullptr)
        return 0;
    const Vector2f p(point.x - m_ContentOffset.x - m_ClipOffset.x, point.y - m_ContentOffset.y - m_ClipOffset.y);
    return text->TMGenGetCursorIndexAtPosition(generator, PaddedRect(rect), p);
}

// Keeps the content offset but takes the clip offset out again. If the text system reports 40,
// with content offset 2 and clip offset -10, the pixel position is 32 and this returns 42.
Vector2f GUIStyle::CursorPosition(const RectT<float>& rect, GUIContent& content, int index) const
{
    const Vector2f p = GetCursorPixelPosition(rect, content, index);
    return Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
}

// Draws under whatever clip rectangle is in force, as it sets none itself. A disabled GUI gets no
// caret.
void GUIStyle::DrawCursor(GUIState& state, const RectT<float>& rect, GUIContent& content, int index,
                          const ColorRGBAf& cursorColor) const
{
    if (state.m_OnGUIState.m_Enabled == 0)
        return;
    const Vector2f p = CursorPosition(rect, content, index);
    DrawTexture(RectT<float>(p.x, p.y, 1.0f, GetLineHeight()), WhiteTexture(), nullptr,
                MultiplyColours(cursorColor, state.m_OnGUIState.m_Color));
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const RectT<float>& rect, GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                     int first, int last, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor)
{
    const float w = m_FixedWidth != 0.0f ? m_FixedWidth : rect.width;
    const float h = m_FixedHeight != 0.0f ? m_FixedHeight : rect.height;
    const RectT<float> r(std::floor(rect.x + 0.5f), std::floor(rect.y + 0.5f), std::floor(w + 0.5f),
                         std::floor(h + 0.5f));
    const GUIStyleState* styleState = GetGUIStyleState(state, isHover, isActive, on, hasKeyboardFocus);
    // The order gives the layering: background, then selection or underline, then the text on top,
    // so a highlight cannot cover the characters.
    DrawBackground(state, r, styleState);
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            // While text is being composed, the range is underlined instead of highlighted.
            // Passing last twice makes DrawTextSelection see an empty range, so it draws only the
            // caret.
            DrawTextUnderline(state, r, content, first, last, styleState);
            DrawTextSelection(state, r, content, last, last, cursorColor, selectionColor);
        }
        else
            DrawTextSelection(state, r, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(state, r, content, styleState);
}

// Sets the clip for selection drawing and returns the horizontal span that full lines should
// cover. For styles that do not clip, the clip is the visible area and the span is the padded
// width. For kClip both are narrowed, and the caller has to restore the clip afterwards.
void GUIStyle::NarrowSelectionClip(GUIState& state, const RectT<float>& rect, float& left, float& width) const
{
    const Rectf& V = state.m_ClipState.GetVisibleRect();
    SetGUIClipRect(V);
    const RectT<float> c = PaddedRect(rect);
    left = c.x;
    width = c.width;
    if (m_TextClipping != kClip)
        return;
    // Overlap of padded and visible rectangles, floored at zero. With the visible area 0 to 200
    // wide and content from 180 to 240, l is 180 and w is min(240, 200) - 180 = 20. The offsets
    // then move the result without resizing it.
    const float l = std::max(V.x, c.x), t = std::max(V.y, c.y);
    const float w = std::max(0.0f, std::min(c.x + c.width, V.x + V.width) - l);
    const float h = std::max(0.0f, std::min(c.y + c.height, V.y + V.height) - t);
    const RectT<float> clip(l + m_ContentOffset.x + m_ClipOffset.x, t + m_ContentOffset.y + m_ClipOffset.y, w, h);
    SetGUIClipRect(clip);
    left = clip.x;
    width = clip.width;
}

void GUIStyle::DrawTextSelection(GUIState& state, const RectT<float>& rect, GUIContent& content, int first, int last,
                                 const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (state.m_OnGUIState.m_Enabled == 0)
        return;
    float cx, cw;
    NarrowSelectionClip(state, rect, cx, cw);
    const float L = GetLineHeight();
    Texture* white = WhiteTexture();
    if (first == last)
    {
        Vector2f p = CursorPosition(rect, content, first);
        // A caret after the last character can fall on the right edge, just outside the rectangle;
        // one pixel to the left keeps it within.
        if (first == content.m_Text.length && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawTexture(RectT<float>(p.x, p.y, 1.0f, L), white, nullptr, MultiplyColours(cursorColor, state.m_OnGUIState.m_Color));
    }
    else
    {
        const ColorRGBAf tint = MultiplyColours(selectionColor, state.m_OnGUIState.m_Color);
        // The ends are sorted because a selection dragged backwards has first greater than last.
        const Vector2f p0 = CursorPosition(rect, content, std::min(first, last));
        const Vector2f p1 = CursorPosition(rect, content, std::max(first, last));
        // Equal y means both ends are on one line, so a single strip is enough. The extra pixel of
        // width keeps a strip visible even when both ends share the same x.
        if (p0.y == p1.y)
            DrawTexture(RectT<float>(p0.x, p0.y, p1.x - p0.x + 1.0f, L), white, nullptr, tint);
        else
        {
            // Several lines take up to three strips. With L = 16, cx = 10, cw = 100, a start at
            // (50, 10) and an end at (30, 58), the first runs from x 50 to 110, the middle block
            // starts at y 26 and is 58 - 10 - 16 = 32 high, and the last is 21 wide at y 58. On
            // adjacent lines the middle height is 0.
            DrawTexture(RectT<float>(p0.x, p0.y, cx + cw - p0.x, L), white, nullptr, tint);
            DrawTexture(RectT<float>(cx, p0.y + L, cw, p1.y - p0.y - L), white, nullptr, tint);
            // A selection ending right at the start of a line has nothing to mark there; without
            // this test, a strip one pixel wide would appear.
            if (p1.x != cx)
                DrawTexture(RectT<float>(cx, p1.y, p1.x - cx + 1.0f, L), white, nullptr, tint);
        }
    }
    // Only kClip narrowed the clip in NarrowSelectionClip, so only then is there something to
    // undo.
    if (m_TextClipping == kClip)
        SetGUIClipRect(state.m_ClipState.GetVisibleRect());
}

void GUIStyle::DrawTextUnderline(GUIState& state, const RectT<float>& rect, GUIContent& content, int first, int last,
                                 const GUIStyleState* styleState) const
{
    if (state.m_OnGUIState.m_Enabled == 0)
        return;
    float cx, cw;
    NarrowSelectionClip(state, rect, cx, cw);
    const GUIStyleState& look = styleState != nullptr ? *styleState : m_Normal;
    const ColorRGBAf tint =
        MultiplyColours(MultiplyColours(look.m_TextColor, state.m_OnGUIState.m_Color), state.m_OnGUIState.m_ContentColor);
    const float L = GetLineHeight();
    const Vector2f lo = CursorPosition(rect, content, std::min(first, last));
    const Vector2f hi = CursorPosition(rect, content, std::max(first, last));
    float x = lo.x, y = lo.y;
    // Thickness is 3% of the line height but at least one pixel, and its lower edge sits at 95% of
    // the line. A line height of 20 gives t = 1 and u = 18; a height of 100 gives t = 3 and u =
    // 92.
    const float t = L * 0.03f > 1.0f ? L * 0.03f : 1.0f;
    const float u = L * 0.95f - t;
    // The small margin absorbs rounding, so a y that should equal the last line's does not cause
    // one more full-width stroke.
    const float yEnd = hi.y - 0.01f;
    Texture* white = WhiteTexture();
    // A zero line height would never advance.
    const float step = std::ceil(L);
    // Underlines each line before the last out to the right edge, the first from the start
    // position and later ones from cx. From y = 10 to 42 with step 16 it draws at 10 and 26, stops
    // at 42, and leaves the last line to the stroke below, which ends at hi.x.
    while (y < yEnd && step > 0.0f)
    {
        DrawTexture(RectT<float>(x, y + u, cx + cw - x + 1.0f, t), white, nullptr, tint);
        y += step;
        x = cx;
    }
    DrawTexture(RectT<float>(x, y + u, hi.x - x + 1.0f, t), white, nullptr, tint);
    if (m_TextClipping == kClip)
        SetGUIClipRect(state.m_ClipState.GetVisibleRect());
}
