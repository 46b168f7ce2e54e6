/*
 * Two drawing paths turn a rectangle into vertices in the device's dynamic buffer and draw that
 * chunk once for each shader pass. The free DrawGUITexture binds the texture in a material's
 * property sheet, either the caller's material or the shared GUI one; the component uses the
 * shared shader directly with a sheet of its own. BuildSheet makes that sheet from the texture and
 * the cached data size, so the cache has to be current before it runs, and RenderGUIElement
 * refreshes both when the texture has changed. The shared material and shader are made on first
 * use.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/IMGUI/GUITextureDrawingHook.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/GUIElementBindings.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/StoredRectf.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include <cmath>
#include <cstring>

namespace
{
const int kShaderClassID = 48;
const int kGUI2DHideFlags = 61;
// Position, colour and the first texture coordinate.
const UInt32 kGUIVertexChannels = 13;
const int kTexUsageNormalmapPlain = 6;

// The declaration is built from the channel mask and not from this struct, so the fields must keep
// the mask's order without padding: 12 bytes of position, 4 of colour and 8 of texture coordinate
// make 24.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "the mask-13 layout");

// Two triangles over vertices 0 and 1 (the first row) and 2 and 3 (the second row), sharing the
// edge from 1 to 2.
const UInt16 kQuadIndices[6] = {0, 2, 1, 1, 2, 3};
// The index list of the 4 x 4 grid, filled once at start-up: 9 cells of 2 triangles give 9 x 6 =
// 54 indices.
struct NineSliceIndices
{
    UInt16 values[54];
    NineSliceIndices()
    {
        int n = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                // The cell's first corner; a + 1 is its neighbour in the row and a + 4 the vertex
                // one row on. The first cell gives 0, 4, 1, 1, 4, 5 and the last (r = 2, c = 2, a
                // = 10) gives 10, 14, 11, 11, 14, 15, so no index passes vertex 15.
                const UInt16 a = (UInt16)(4 * r + c);
                const UInt16 cell[6] = {a, (UInt16)(a + 4), (UInt16)(a + 1), (UInt16)(a + 1), (UInt16)(a + 4),
                                        (UInt16)(a + 5)};
                for (UInt16 index : cell)
                    values[n++] = index;
            }
    }
};
const NineSliceIndices kNineSliceIndices;

// Both stay null until CreateGUI2DMaterial succeeds, and CleanupClass sets them back to null.
// Users must check them after asking for creation.
Orvex::Material* s_GUI2DMaterial = nullptr;
Shader* s_GUI2DShader = nullptr;

// The name is set up on the first call and not during static initialisation, then reused, so
// drawing does not look the string up again.
Glintwork::FastPropertyName MainTexName()
{
    static const Glintwork::FastPropertyName name = []
    {
        Glintwork::FastPropertyName n;
        n.Init("_MainTex");
        return n;
    }();
    return name;
}

// The format is looked up once and kept, while the declaration is asked for with the device of
// each call.
VertexDeclaration* GUIVertexDeclaration(GfxDevice& device)
{
    static MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(kGUIVertexChannels);
    return format->GetVertexDeclaration(device, kGUIVertexChannels);
}

// Does nothing once the material exists. If the built-in shader can't be found, both pointers stay
// null and the next call tries again.
void CreateGUI2DMaterial()
{
    if (s_GUI2DMaterial != nullptr)
        return;
    Shader* shader =
        static_cast<Shader*>(GetBuiltinResourceManager().GetResource(kShaderClassID, "Internal-GUITexture.shader"));
    if (shader == nullptr)
        return;
    s_GUI2DMaterial = Orvex::Material::CreateMaterial(*shader, kGUI2DHideFlags);
    s_GUI2DShader = shader;
}

// A power of two has a single bit set, so clearing the lowest one leaves 0: 64 & 63 is 0, but 100
// & 99 is 96. The first test keeps out 0, which would otherwise pass.
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The number of top mip levels skipped, used as a right shift on sizes. A texture without mip maps
// has no smaller level to fall back to, so the global limit does not apply to it.
int TextureLevel(const Texture& texture)
{
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}

// Data size over stored size for a texture padded to a power of two, times its UV scale; the slot
// is told of the scale. (1, 1) for textures stored as they are.
Vector2f PaddedTextureScale(Texture& texture, Glintwork::TexEnv& env, int width, int height)
{
    // Only 2D textures with a side that is not a power of two, on which padding was needed, go
    // further.
    if (texture.GetDimension() != kTexDim2D || (IsPowerOfTwo(width) && IsPowerOfTwo(height)) ||
        texture.IsNPOTAllowed() || (int)texture.GetUsageMode() == kTexUsageNormalmapPlain)
        return Vector2f(1.0f, 1.0f);
    // Both sizes are shifted to the same mip level before dividing. Data 100 wide stored in 128 at
    // level 2 gives 25 / 32 = 0.78125, the part of the stored width that holds image. A stored
    // size that shifts down to 0 counts as factor 1, which avoids a division by zero.
    const int shift = TextureLevel(texture);
    const int storedWidth = texture.GetGLWidth() >> shift;
    const int storedHeight = texture.GetGLHeight() >> shift;
    const float fx = storedWidth <= 0 ? 1.0f : (float)(width >> shift) / (float)storedWidth;
    const float fy = storedHeight <= 0 ? 1.0f : (float)(height >> shift) / (float)storedHeight;
    const Vector2f scale(fx * texture.GetUVScaleX(), fy * texture.GetUVScaleY());
    env.OverrideTextureInfo(texture.GetUnscaledTextureID(), scale.x, scale.y);
    return scale;
}

// Exchanges red and blue for devices that want vertex colours in that order. Each drawing path
// calls it exactly once, since a second call would undo the first; callers therefore pass plain
// RGBA.
ColorRGBA32 SwizzledIfAsked(ColorRGBA32 colour)
{
    if (gGraphicsCaps.needsToSwizzleVertexColors)
        std::swap(colour.r, colour.b);
    return colour;
}

// The class check has to come before the static_cast: an instance ID that names an object of
// another type gives null, just as one that resolves to nothing does.
Texture* ResolveTexture(int instanceID)
{
    Object* object = PPtr<Object>(instanceID);
    return object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), Texture::GetClassIDStatic())
               ? static_cast<Texture*>(object)
               : nullptr;
}

// The 4 x 4 grid: columns (x, u), rows (y, v), vertex = row x 4 + column.
void WriteGrid(GUIVertex* out, const float xs[4], const float us[4], const float ys[4], const float vs[4],
               ColorRGBA32 colour)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row * 4 + column] = GUIVertex{xs[column], ys[row], 0.0f, colour, us[column], vs[row]};
}
} // namespace

// The \"double\" applies to colour and alpha alike, so a vertex alpha of 0.25 shows an opaque
// texture at half strength. Cull Off lets a rectangle with a negative width or height draw as
// well.
const char kBuiltinGUITextureShaderText[] =
    "Shader \"Hidden/Internal-GUITexture\" {\n"
    "  Properties { _MainTex (\"Texture\", 2D) = \"white\" {} }\n"
    "  SubShader {\n"
    "    Tags { \"ForceSupported\"=\"True\" }\n"
    "    Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }\n"
    "    Blend SrcAlpha OneMinusSrcAlpha\n"
    "    Pass {\n"
    "      BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"texcoord\", texcoord }\n"
    "      SetTexture [_MainTex] { combine texture * primary double, texture * primary double }\n"
    "    }\n"
    "  }\n"
    "}\n";

Orvex::Material* GetGUI2DMaterial()
{
    CreateGUI2DMaterial();
    return s_GUI2DMaterial;
}

// The texture is set first, and its slot is then looked up to write the scale. A missing slot ends
// the work with the texture set but no scale written.
void HandleGUITextureProps(Glintwork::PropertySheet* sheet, Texture* texture)
{
    if (sheet == nullptr || texture == nullptr)
        return;
    sheet->SetTexture(MainTexName(), texture);
    const Glintwork::PropertySheet::TexEnvs& envs = sheet->GetTexEnvsMap();
    Glintwork::PropertySheet::TexEnvs::const_iterator it = envs.find(MainTexName());
    if (it == envs.end() || it->second.texEnv == nullptr)
        return;
    Vector2f scale(texture->GetUVScaleX(), texture->GetUVScaleY());
    const Vector2f padded =
        PaddedTextureScale(*texture, *it->second.texEnv, texture->GetDataWidth(), texture->GetDataHeight());
    // The padded scale already contains the texture's own UV scale, so it replaces that value and
    // is not multiplied with it. A result of (1, 1) means no padding, and the texture's own scale
    // stays.
    if (padded.x != 1.0f || padded.y != 1.0f)
        scale = padded;
    if (it->second.scaleOffsetValue != nullptr)
        *it->second.scaleOffsetValue = Vector4f(scale.x, scale.y, 0.0f, 0.0f);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 colour, Orvex::Material* material)
{
    CreateGUI2DMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    // A null material means the shared one; if that could not be made either, nothing is drawn.
    if (material == nullptr)
        material = s_GUI2DMaterial;
    if (material == nullptr)
        return;
    colour = SwizzledIfAsked(colour);
    const int W = texture->GetDataWidth();
    const int H = texture->GetDataHeight();
    const bool borders = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    // Border texture coordinates divide by the data size: a texture without data draws nothing.
    if (borders && (W <= 0 || H <= 0))
        return;
    // Each edge is rounded to a whole pixel by itself, not the width: x = 10.4 with width 20.3
    // gives 10 and floor(31.2) = 31. Rectangles that share an edge value thus meet without a gap.
    const float X0 = std::floor(screenRect.x + 0.5f);
    const float X3 = std::floor(screenRect.x + screenRect.width + 0.5f);
    const float Y0 = std::floor(screenRect.y + 0.5f);
    const float Y3 = std::floor(screenRect.y + screenRect.height + 0.5f);
    const float U0 = sourceRect.x, U3 = sourceRect.x + sourceRect.width;
    const float V0 = sourceRect.y, V3 = sourceRect.y + sourceRect.height;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const unsigned vertexCount = borders ? 16 : 4;
    const unsigned indexCount = borders ? 54 : 6;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(sizeof(GUIVertex), vertexCount, indexCount, kPrimitiveTriangles, &vertices, &indices))
        return;
    GUIVertex* out = static_cast<GUIVertex*>(vertices);
    if (!borders)
    {
        // With y down, Y3 is the lower edge on screen and takes V0, the bottom of the source
        // rectangle, which keeps the image upright.
        out[0] = GUIVertex{X0, Y3, 0.0f, colour, U0, V0};
        out[1] = GUIVertex{X3, Y3, 0.0f, colour, U3, V0};
        out[2] = GUIVertex{X0, Y0, 0.0f, colour, U0, V3};
        out[3] = GUIVertex{X3, Y0, 0.0f, colour, U3, V3};
        memcpy(indices, kQuadIndices, sizeof(kQuadIndices));
    }
    else
    {
        // Borders are pixels on screen and in the texture alike. For a target from 0 to 200,
        // borders 10 and 20 and a full source 100 wide, xs is 0, 10, 180, 200 and us is 0, 0.1,
        // 0.8, 1, so only the middle column stretches.
        const float xs[4] = {X0, X0 + leftBorder, X3 - rightBorder, X3};
        const float us[4] = {U0, U0 + (float)leftBorder / W, U3 - (float)rightBorder / W, U3};
        const float ys[4] = {Y3, Y3 - bottomBorder, Y0 + topBorder, Y0};
        const float vs[4] = {V0, V0 + (float)bottomBorder / H, V3 - (float)topBorder / H, V3};
        WriteGrid(out, xs, us, ys, vs, colour);
        memcpy(indices, kNineSliceIndices.values, sizeof(kNineSliceIndices.values));
    }
    // The chunk is closed with the counts it was requested with before any pass draws from it.
    vbo.ReleaseChunk(vertexCount, indexCount);

    // Asked before GetProperties, so the answer describes the material as it was handed in.
    const bool hadSheet = material->HasRuntimeProperties();
    Glintwork::PropertySheet* sheet = const_cast<Glintwork::PropertySheet*>(material->GetProperties());
    if (!hadSheet)
        material->SetPropertiesDirty();
    // This has to precede SetPass, so that the passes see this texture. With the shared material,
    // each call overwrites the texture bound by the one before.
    HandleGUITextureProps(sheet, texture);
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    VertexDeclaration* declaration = GUIVertexDeclaration(device);
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        device.GetFrameStats().AddSetPassStat();
        const ChannelAssigns* channels =
            material->SetPass(pass, *Glintwork::g_SharedPassContext, subShader, true);
        // A pass that yields no channel assignment is skipped; the others draw the same chunk
        // again.
        if (channels != nullptr)
            vbo.DrawChunk(*channels, declaration);
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 colour, Orvex::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder,
                   colour, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 colour, Orvex::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, colour, material);
}

// The cached size of 0 makes the first RenderGUIElement after loading see a difference for any
// texture with data, and so rebuild the sheet with the real size.
GUITexture::GUITexture(MemLabelId label, ObjectCreationMode mode)
    : GUIElement(label, mode)
    , m_LeftBorder(0)
    , m_RightBorder(0)
    , m_TopBorder(0)
    , m_BottomBorder(0)
    , m_Color(0.5f, 0.5f, 0.5f, 0.5f)
    , m_PixelInset(0, 0, 0, 0)
    , m_Sheet(nullptr)
    , m_CachedWidth(0)
    , m_CachedHeight(0)
    , m_CachedTextureLevel(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    ReleaseSheet();
}

// Drops this element's reference and clears the pointer, so a repeated call does nothing.
void GUITexture::ReleaseSheet()
{
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    m_Sheet = nullptr;
}

// The sheet pointer stays set here; the reference itself is dropped later by the destructor.
void GUITexture::MainThreadCleanup()
{
    if (m_Sheet != nullptr)
        m_Sheet->MainThreadCleanup();
    Super::MainThreadCleanup();
}

// The sheet is not among the transferred fields, so it is built anew once the loaded texture
// reference is in place.
void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    BuildSheet();
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

// The same body serves reading and writing, so changing a name or the order of the calls changes
// the stored form for both.
template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    StoredRectf inset = {m_PixelInset};
    transfer.Transfer(inset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

// Remapping concerns object references only, so the plain values are left out. The specialisation
// must stand before the redirect that uses it, or the general template would be instantiated
// instead.
template <> void GUITexture::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 2048);
}

// The template's body is visible only in this source file, so each transfer type is also
// instantiated explicitly here.
#define ORVEX_GUITEXTURE_REDIRECT(TransferType)                                                              \
    void GUITexture::VirtualRedirectTransfer(TransferType& transfer)                                         \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void GUITexture::Transfer<TransferType>(TransferType&);
ORVEX_GUITEXTURE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_GUITEXTURE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_GUITEXTURE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_GUITEXTURE_REDIRECT(SafeBinaryRead)
ORVEX_GUITEXTURE_REDIRECT(ProxyTransfer)
#undef ORVEX_GUITEXTURE_REDIRECT

void GUITexture::VirtualRedirectTransfer(RemapPPtrTransfer& transfer){ORVEX_TRANSFER_OBJECT(transfer)}

Texture* GUITexture::GetTexture() const
{
    return ResolveTexture(m_Texture.GetInstanceID());
}

// The cached size and level are stored before BuildSheet, which computes the padding scale from
// them. With null, BuildSheet returns early and drawing stops because GetTexture gives null.
void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    if (texture != nullptr)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedTextureLevel = TextureLevel(*texture);
    }
    else
        m_CachedTextureLevel = Texture::GetMasterTextureLimit();
    BuildSheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildSheet();
}

// Replaces the sheet only when both texture and shader are available; until then an existing one
// is kept. The scale comes from the cached size, not from the texture's current one.
void GUITexture::BuildSheet()
{
    CreateGUI2DMaterial();
    Texture* texture = GetTexture();
    if (texture == nullptr || s_GUI2DShader == nullptr)
        return;
    ReleaseSheet();
    m_Sheet = s_GUI2DShader->MakeProperties();
    if (m_Sheet == nullptr)
        return;
    m_Sheet->SetTexture(MainTexName(), texture);
    const Glintwork::PropertySheet::TexEnvs& envs = m_Sheet->GetTexEnvsMap();
    Glintwork::PropertySheet::TexEnvs::const_iterator it = envs.find(MainTexName());
    if (it == envs.end() || it->second.texEnv == nullptr)
        return;
    const Vector2f scale = PaddedTextureScale(*texture, *it->second.texEnv, m_CachedWidth, m_CachedHeight);
    if (it->second.scaleOffsetValue != nullptr)
        *it->second.scaleOffsetValue = Vector4f(scale.x, scale.y, 0.0f, 0.0f);
}

// Position and scale are fractions of the camera rectangle, with the position at the centre, and
// the inset adds pixels. Position 0.5, scale 0 and inset (-32, -32, 64, 64) in an 800 x 600 camera
// give (368, 268, 64, 64). The camera's own x and y play no part, matching the pixel matrix that
// starts at 0.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    Transform* transform = GetGameObject().QueryComponentTransform();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const Rectf& inset = m_PixelInset;
    return Rectf((p.x - s.x / 2) * cameraRect.width + inset.x, (p.y - s.y / 2) * cameraRect.height + inset.y,
                 s.x * cameraRect.width + inset.width, s.y * cameraRect.height + inset.height);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    // The texture's size or the global mip limit can change without a call to SetTexture, which
    // would leave the sheet's scale stale. The cache is updated first because BuildSheet reads it.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        TextureLevel(*texture) != m_CachedTextureLevel)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedTextureLevel = TextureLevel(*texture);
        BuildSheet();
    }
    GfxDevice& device = GetGfxDevice();
    // Constructed before LoadPixelMatrix changes the matrices and destroyed after the draw.
    DeviceMVPMatricesState saved(device);
    LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true, false);
    DrawGUITexture(GetScreenRect(cameraRect));
}

// Draws with the existing sheet and never builds one, so BuildSheet must have succeeded before.
// The data size is checked up front because the border coordinates divide by it.
void GUITexture::DrawGUITexture(const Rectf& drawBox)
{
    CreateGUI2DMaterial();
    Texture* texture = GetTexture();
    if (texture == nullptr || s_GUI2DShader == nullptr || m_Sheet == nullptr)
        return;
    const int W = texture->GetDataWidth();
    const int H = texture->GetDataHeight();
    if (W <= 0 || H <= 0)
        return;
    const ColorRGBA32 colour = SwizzledIfAsked(ColorRGBA32(m_Color));
    const float X0 = std::floor(drawBox.x + 0.5f);
    const float X3 = std::floor(drawBox.x + drawBox.width + 0.5f);
    const float Y0 = std::floor(drawBox.y + 0.5f);
    const float Y3 = std::floor(drawBox.y + drawBox.height + 0.5f);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(sizeof(GUIVertex), 16, 54, kPrimitiveTriangles, &vertices, &indices))
        return;
    // With all borders 0 the outer cells collapse to no area (xs is X0, X0, X3, X3) and the middle
    // cell covers the whole box.
    const float xs[4] = {X0, X0 + m_LeftBorder, X3 - m_RightBorder, X3};
    const float us[4] = {0.0f, (float)m_LeftBorder / W, 1.0f - (float)m_RightBorder / W, 1.0f};
    // With y up, the first row is the lower edge Y0 and takes v = 0, so the rows run the opposite
    // way in y from the free function's.
    const float ys[4] = {Y0, Y0 + m_BottomBorder, Y3 - m_TopBorder, Y3};
    const float vs[4] = {0.0f, (float)m_BottomBorder / H, 1.0f - (float)m_TopBorder / H, 1.0f};
    WriteGrid(static_cast<GUIVertex*>(vertices), xs, us, ys, vs, colour);
    memcpy(indices, kNineSliceIndices.values, sizeof(kNineSliceIndices.values));
    vbo.ReleaseChunk(16, 54);

    Glintwork::IntShader* intShader = s_GUI2DShader->GetGlintworkShader();
    const int subShader = s_GUI2DShader->GetActiveSubShaderIndex();
    // The active index is checked against the subshader count before GetSubShader uses it.
    if (intShader == nullptr || subShader < 0 || subShader >= intShader->GetSubShaderCount())
        return;
    VertexDeclaration* declaration = GUIVertexDeclaration(device);
    const int passes = intShader->GetSubShader(subShader).GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        device.GetFrameStats().AddSetPassStat();
        // The shader is set with this element's own sheet, so the shared material's properties
        // stay untouched.
        const ChannelAssigns* channels =
            s_GUI2DShader->SetPass(subShader, pass, 0, m_Sheet, *Glintwork::g_SharedPassContext);
        if (channels != nullptr)
            vbo.DrawChunk(*channels, declaration);
    }
}

// Clearing both pointers lets a later CreateGUI2DMaterial look the shader up again.
void GUITexture::CleanupClass()
{
    s_GUI2DMaterial = nullptr;
    s_GUI2DShader = nullptr;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(GUITexture, "GUITexture", false)

namespace
{
void RegisterClass_GUIElementReal()
{
    RegisterInitializeClassCallback(GUIElement::GetClassIDStatic(), GUIElement::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

void RegisterClass_GUILayerReal()
{
    RegisterInitializeClassCallback(GUILayer::GetClassIDStatic(), GUILayer::RegisterClass,
                                    GUILayer::InitializeClass, nullptr, GUILayer::CleanupClass);
}

void RegisterClass_GUITextureReal()
{
    RegisterInitializeClassCallback(GUITexture::GetClassIDStatic(), GUITexture::RegisterClass,
                                    GUITexture::InitializeClass, nullptr, GUITexture::CleanupClass);
}
} // namespace

// The registration slots have to be filled before the class table is built from them.
void InstallGUILayerClasses()
{
    g_RegisterClassGUIElement = RegisterClass_GUIElementReal;
    g_RegisterClassGUILayer = RegisterClass_GUILayerReal;
    g_RegisterClassGUITexture = RegisterClass_GUITextureReal;
    g_RenderCameraGUILayer = RenderGUILayerOfCamera;
    g_RegisterGUIElementBindings = RegisterGUIElementBindings;
    // The name is overloaded, so the cast selects the form with a source rectangle and borders.
    g_GUITextureDrawingHook.draw = static_cast<void (*)(const Rectf&, Texture*, const Rectf&, int, int, int, int,
                                                        ColorRGBA32, Orvex::Material*)>(DrawGUITexture);
}
