/*
 * Draws a text block placed by its transform and measures it in window pixels. Both jobs pick a
 * font and material with fallbacks, convert m_Text to UTF-16 when it has changed, and ask
 * TextMeshGenerator for the layout. Drawing then builds a view matrix, either in whole pixels or
 * in viewport fractions, and draws the mesh once per shader pass; GetScreenRect repeats the same
 * placement arithmetic, so a change to one must be made in the other. All elements share the
 * instance ID of the default font.
 */
#include "Runtime/TextRendering/GUIText.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextRendering/DynamicFontData.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace TextRenderingPrivate
{
namespace
{
// Position, colour and the first texture coordinate.
const UInt32 kGUITextChannels = 13;
const UInt32 kVector2MetaFlags = 0x200000;

// The built-in font, looked up once and kept.
int s_DefaultGUIFont = 0;

// x and y are read as fractions of the view. An object without a transform is placed at the
// origin.
Vector3f WorldPosition(GUIText& text)
{
    Transform* transform = text.GetGameObject().QueryComponentTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f WorldScale(GUIText& text)
{
    Transform* transform = text.GetGameObject().QueryComponentTransform();
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}
} // namespace

GUIText::GUIText(MemLabelId label, ObjectCreationMode mode)
    : GUIElement(label, mode)
    , m_Alignment(0)
    , m_Anchor(0)
    , m_LineSpacing(1.0f)
    , m_TabSize(4.0f)
    , m_PixelCorrect(true)
    , m_RichText(true)
    , m_PixelOffset(0.0f, 0.0f)
    , m_FontSize(0)
    , m_FontStyle(0)
    , m_Color(255, 255, 255, 255)
{
}

GUIText::~GUIText() {}

// This body leaves the text, font, material, size, style, colour and rich text flag as they are.
void GUIText::Reset()
{
    Super::Reset();
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

// Names and order here define the stored layout. The UTF-16 copy and its source string are left
// out because GetGenerator rebuilds them from m_Text.
template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 0x800);
    transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
    transfer.Transfer(m_Alignment, "m_Alignment", 0x800);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", kVector2MetaFlags);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

// Remapping concerns object references alone, so this specialisation visits just the two PPtr
// fields; a new PPtr member has to be added here as well as in the general template. It must stay
// ahead of the function that uses it, or the general template would be instantiated first.
template <> void GUIText::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
}

// The template's body lives in this source file, so each transfer type needs an explicit
// instantiation here for other files to link against it.
#define ORVEX_GUITEXT_REDIRECT(TransferType)                                                                 \
    void GUIText::VirtualRedirectTransfer(TransferType& transfer)                                            \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void GUIText::Transfer<TransferType>(TransferType&);
ORVEX_GUITEXT_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_GUITEXT_REDIRECT(StreamedBinaryRead<false>)
ORVEX_GUITEXT_REDIRECT(StreamedBinaryRead<true>)
ORVEX_GUITEXT_REDIRECT(SafeBinaryRead)
ORVEX_GUITEXT_REDIRECT(ProxyTransfer)
#undef ORVEX_GUITEXT_REDIRECT

void GUIText::VirtualRedirectTransfer(RemapPPtrTransfer& transfer){ORVEX_TRANSFER_OBJECT(transfer)}

Font* GUIText::GetFont() const
{
    if (Font* font = ResolveFontObject<Font>(m_Font.GetInstanceID()))
        return font;
    // Keeping an ID instead of a pointer means that a font which no longer resolves is simply
    // looked up again below.
    if (Font* font = ResolveFontObject<Font>(s_DefaultGUIFont))
        return font;
    Object* font = GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf");
    // The class is checked first because the static_cast below checks nothing at run time.
    if (font == nullptr || !Object::IsDerivedFromClassID(font->GetClassID(), Font::GetClassIDStatic()))
        return nullptr;
    s_DefaultGUIFont = font->GetInstanceID();
    return static_cast<Font*>(font);
}

// Tries the element's own pair, then the element's font with that font's material, then fills
// whichever half is missing from the default font. An own material without a font is therefore
// drawn with the default font, and a font that has no material borrows the default font's.
std::pair<Font*, Orvex::Material*> GUIText::GetFontAndMaterial()
{
    Font* font = ResolveFontObject<Font>(m_Font.GetInstanceID());
    Orvex::Material* material = ResolveFontObject<Orvex::Material>(m_Material.GetInstanceID());
    if (font != nullptr && material != nullptr)
        return {font, material};
    // A font that gets this far has no element material beside it, so nothing set on the element
    // is overridden here.
    if (font != nullptr)
        if (Orvex::Material* own = ResolveFontObject<Orvex::Material>(font->GetMaterial().GetInstanceID()))
            return {font, own};
    Font* fallback = ResolveFontObject<Font>(s_DefaultGUIFont);
    if (fallback == nullptr)
    {
        Object* found = GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf");
        if (found == nullptr || !Object::IsDerivedFromClassID(found->GetClassID(), Font::GetClassIDStatic()))
        {
            LogString("Couldn't load default font!");
            return {nullptr, nullptr};
        }
        fallback = static_cast<Font*>(found);
        s_DefaultGUIFont = fallback->GetInstanceID();
        // Tested just when the default font is first looked up; later calls find the font by its
        // ID and skip this block.
        if (ResolveFontObject<Orvex::Material>(fallback->GetMaterial().GetInstanceID()) == nullptr)
        {
            LogString("Couldn't load default font material!");
            return {nullptr, nullptr};
        }
    }
    if (font == nullptr)
        font = fallback;
    if (material == nullptr)
        material = ResolveFontObject<Orvex::Material>(fallback->GetMaterial().GetInstanceID());
    // The material can still be null: RenderGUIElement then draws nothing, while GetScreenRect
    // needs the font alone.
    return {font, material};
}

TextMeshGenerator* GUIText::GetGenerator(Font* font)
{
    // The null test forces a first conversion even for an empty m_Text, which would already equal
    // the empty source string.
    if (m_GeneratorText.text == nullptr || m_GeneratorTextSource != m_Text)
    {
        UTF8ToUTF16String(m_Text.c_str(), m_GeneratorText);
        m_GeneratorTextSource = m_Text;
    }
    // Every layout setting is passed on each call, so the setters have no cached state to
    // invalidate.
    return TextMeshGenerator::Get(m_GeneratorText, font, m_Anchor, m_Alignment, 0.0f, m_TabSize, m_LineSpacing, m_RichText,
                                  m_PixelCorrect, m_Color, m_FontSize, m_FontStyle);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    const std::pair<Font*, Orvex::Material*> pair = GetFontAndMaterial();
    if (pair.first == nullptr || pair.second == nullptr)
        return;
    TextMeshGenerator* generator = GetGenerator(pair.first);
    if (generator == nullptr || generator->GetMesh() == nullptr || generator->GetMesh()->GetIndexCount() == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Taken before the projection, view and world matrices are all replaced below.
    DeviceMVPMatricesState saved(device);
    const float w = generator->GetRect().width, h = generator->GetRect().height;
    // GetScreenRect asks with the same rectangle, which keeps the drawn and the measured position
    // in step.
    const Vector2f offset = generator->GetTextOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    float xo = offset.x;
    // Centred text moves by half the block's width and right-aligned text by all of it. For w =
    // 101, centring adds floor(51.0) = 51 in pixel-correct mode and 50.5 otherwise. GetScreenRect
    // leaves this shift out, as it reports the block's edge.
    if (m_Alignment == 1)
        xo += m_PixelCorrect ? std::floor(w * 0.5f + 0.5f) : w * 0.5f;
    else if (m_Alignment == 2)
        xo += w;
    const Vector3f p = WorldPosition(*this);
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
        // Adding 0.5 before floor rounds to the nearest pixel: 0.25 of a width of 801 is 200.25,
        // which becomes floor(200.75) = 200. Without it glyph texels would fall between pixels.
        const float tx = std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5f);
        const float ty = std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5f);
        Matrix4x4f translate, flip, shift;
        translate.SetTranslate(Vector3f(tx, ty, 0.0f));
        flip.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
        shift.SetTranslate(Vector3f(xo, -offset.y, 0.0f));
        // The rightmost matrix acts first: shift, then flip, then translate. A mesh point (x, y)
        // ends at (tx + xo + x, ty + offset.y - y), the same vertical placement that GetScreenRect
        // computes.
        view = translate * flip * shift;
    }
    else
    {
        Matrix4x4f ortho;
        // Both axes run from 0 to 1, so the transform's position is used as it stands.
        // m_PixelOffset has no effect in this mode.
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        const Vector3f s = WorldScale(*this);
        const float k = pair.first->GetPixelScale();
        // Converts mesh units to viewport fractions, with the minus sign flipping y as the flip
        // matrix does above. With k = 0.1 and a scale of 1, a block 100 units wide covers 100 *
        // 0.1 * 0.05 = 0.5 of the view.
        const float sx = k * 0.05f * s.x, sy = k * -0.05f * s.y;
        Matrix4x4f translate, scale;
        // The translation acts after the scaling, so the layout offsets have to be scaled here by
        // hand.
        translate.SetTranslate(Vector3f(p.x + xo * sx, p.y - offset.y * sy, 0.0f));
        scale.SetScale(Vector3f(sx, sy, 1.0f));
        view = translate * scale;
    }
    device.SetViewMatrix(view);
    // The transform is already part of the view matrix; applying it here too would place the text
    // twice.
    device.SetWorldMatrix(Matrix4x4f::identity);
    Orvex::Material& material = *pair.second;
    Shader* shader = material.GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    // The material's pass count, from the shader just resolved.
    const int passes = shader != nullptr ? shader->GetActiveSubShaderPassCount() : 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        // SetPass comes before the draw because it supplies the channels the mesh is drawn with; a
        // pass that returns null is skipped.
        const ChannelAssigns* channels = material.SetPass(pass, *Glintwork::g_SharedPassContext, subShader, true);
        if (channels != nullptr)
            DrawUtil::DrawTextMeshRaw(*channels, *generator->GetMesh(), kGUITextChannels);
    }
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    if (m_Text.empty())
        return Rectf(0, 0, 0, 0);
    Font* font = GetFontAndMaterial().first;
    if (font == nullptr)
        return Rectf(0, 0, 0, 0);
    TextMeshGenerator* generator = GetGenerator(font);
    if (generator == nullptr)
        return Rectf(0, 0, 0, 0);
    const Rectf& window = GetRenderManager().GetWindowRect();
    const float W = window.width, H = window.height;
    const float w = generator->GetRect().width, h = generator->GetRect().height;
    const Vector2f offset = generator->GetTextOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    const Vector3f p = WorldPosition(*this);
    Rectf r;
    // The height is negative because the block hangs down from its top edge; the end of the method
    // turns it round.
    if (m_PixelCorrect)
        r = Rectf(offset.x + std::floor(W * p.x + m_PixelOffset.x + 0.5f),
                  offset.y + std::floor(H * p.y + m_PixelOffset.y + 0.5f), w, -h);
    else
    {
        const Vector3f s = WorldScale(*this);
        const float k = font->GetPixelScale();
        const float sx = k * 0.05f * s.x, sy = k * -0.05f * s.y;
        // Position and size are worked out in viewport fractions first, then multiplied by the
        // window's size to give pixels.
        r = Rectf((offset.x * sx + p.x) * W, (p.y - sy * offset.y) * H, w * sx * W, h * sy * H);
    }
    // Makes y the lower edge: y = 100 with height -30 becomes y = 70 with height 30, the same
    // area.
    if (r.height < 0.0f)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(GUIText, "GUIText", false)
} // namespace TextRenderingPrivate
