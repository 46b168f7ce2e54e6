/*
 * Draws the GI debug views with a small set of cached materials. Each Apply function fills in one
 * material, activates its first pass and returns the vertex channels to draw with, or null, which
 * callers take as "skip this draw". The overlay entry points save the viewport, set up a
 * unit-square projection, draw the texture as a quad, and then let the mesh and terrain functions
 * draw their UVs as wireframe into the viewport that is still set. That shared viewport is what
 * lines the wireframe up with the texture, so the order of these steps matters. Bounding boxes
 * take a separate path in world space, using the view and projection already on the device.
 */
#include "Runtime/GI/GIDebugDrawing.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"

// Used for the UV wireframes and also for bounding boxes; the alpha of 95/255 is about 0.37.
const ColorRGBAf kUVColor(125 / 255.0f, 176 / 255.0f, 250 / 255.0f, 95 / 255.0f);
const ColorRGBAf kBoxColor(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kPixelPerfectBoxColor(242 / 255.0f, 184 / 255.0f, 68 / 255.0f, 1.0f);

namespace
{
// Indexes both kDebugShaderNames and s_DebugMaterials, so a new entry needs its shader name at the
// same position, and kDebugShaderCount has to stay last because it sizes both arrays.
enum DebugShader
{
    kTextureUV0,
    kTextureUV1,
    kColored,
    kVertexColors,
    kUVsAsPositions,
    kDebugShaderCount
};

const char* const kDebugShaderNames[kDebugShaderCount] = {
    "Hidden/GIDebug/TextureUV0", "Hidden/GIDebug/TextureUV1", "Unlit/Color", "Hidden/GIDebug/VertexColors",
    "Hidden/GIDebug/UV1sAsPositions"};
PPtr<Orvex::Material> s_DebugMaterials[kDebugShaderCount];

// Returns the cached material, or creates it when the slot reads null. A failed shader lookup is
// not remembered, so the next call tries again, and callers have to handle null each time.
Orvex::Material* GetDebugMaterial(DebugShader which)
{
    if (Orvex::Material* material = s_DebugMaterials[which])
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kDebugShaderNames[which]) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Orvex::Material* material = Orvex::Material::CreateMaterial(*shader, 61);
    s_DebugMaterials[which] = material;
    return material;
}

// Interned on every use: the registry may have been emptied since.
Glintwork::FastPropertyName Name(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name;
}

// Last step of each Apply function: material properties are set before it, so that the pass is
// activated with the new values. Answers null when the material has no shader or there is no
// shared pass context yet.
const ChannelAssigns* SetPass0(Orvex::Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || Glintwork::g_SharedPassContext == nullptr)
        return nullptr;
    return material.SetPass(0, *Glintwork::g_SharedPassContext, shader->GetActiveSubShaderIndex(), false);
}

// Draws the square from (0, 0) to (1, 1), with texture coordinates equal to the positions. Where
// it lands on screen depends only on the matrices and viewport set beforehand.
void DrawUnitQuad(GfxDevice& device, const ChannelAssigns* channels)
{
    device.ImmediateBegin(kPrimitiveQuads, channels);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
    {
        // The texture coordinate comes before its vertex, because in immediate mode emitting the
        // vertex picks up the current attributes.
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

// Takes the rectangle by value because the flip may rewrite it; the caller's layout stays in
// unflipped screen coordinates.
void SetViewport(GfxDevice& device, RectT<int> rect)
{
    FlipScreenRectIfNeeded(device, rect);
    device.SetViewport(rect);
}

// The realtime scale-offset of an instance in its system, when the scene mapping knows it.
bool GetMappedScaleOffset(int instanceID, const BaseRenderer* renderer, Vector4f& out)
{
    // On failure the output is left untouched, which the callers rely on: they preset (1, 1, 0, 0)
    // and ignore the answer.
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return false;
    const EnlightenRendererInformation* info =
        settings->GetEnlightenSceneMapping().GetRendererInformation(instanceID);
    if (info == nullptr)
        return false;
    // With a renderer the value is worked out for that renderer; without one, as for terrains, the
    // value stored in the mapping is used as it is.
    out = renderer != nullptr ? EnlightenSceneMapping::GetDynamicLightmapSTInSystem(renderer, *info)
                              : info->dynamicLightmapSTInSystem;
    return true;
}
} // namespace

// The material is shared by all callers, so the quad has to be drawn before this is called again
// with another texture.
const ChannelAssigns* ApplyTextureUV0Shader(Texture2D* texture, bool decodeRGBM)
{
    Orvex::Material* material = GetDebugMaterial(kTextureUV0);
    if (material == nullptr)
        return nullptr;
    material->SetTexture(Name("_MainTex"), texture);
    material->SetFloat(Name("_DecodeRGBM"), decodeRGBM ? 1.0f : 0.0f);
    return SetPass0(*material);
}

// The two switches reach the shader as floats, 1 for on and 0 for off.
const ChannelAssigns* ApplyTextureUV1Shader(Texture2D* texture, bool staticUV1, bool decodeRGBM)
{
    Orvex::Material* material = GetDebugMaterial(kTextureUV1);
    if (material == nullptr)
        return nullptr;
    material->SetTexture(Name("_MainTex"), texture);
    material->SetFloat(Name("_StaticUV1"), staticUV1 ? 1.0f : 0.0f);
    material->SetFloat(Name("_DecodeRGBM"), decodeRGBM ? 1.0f : 0.0f);
    return SetPass0(*material);
}

const ChannelAssigns* ApplyColoredShader(const ColorRGBAf& colour)
{
    Orvex::Material* material = GetDebugMaterial(kColored);
    if (material == nullptr)
        return nullptr;
    material->SetColor(Name("_Color"), colour);
    return SetPass0(*material);
}

const ChannelAssigns* ApplyVertexColorsShader()
{
    Orvex::Material* material = GetDebugMaterial(kVertexColors);
    return material != nullptr ? SetPass0(*material) : nullptr;
}

// Prepares a pass for drawing a mesh flat in UV space. Only the static lightmap type turns
// _StaticUV1 on; other types besides kLightmapTypeNone leave it at 0. The scale-offset travels
// through the device's built-in parameters, not through the material.
const ChannelAssigns* ApplyUVsAsPositionsShader(const ColorRGBAf& colour, const Vector4f& scaleOffset,
                                                int lightmapType)
{
    if (lightmapType == kLightmapTypeNone)
        return nullptr;
    Orvex::Material* material = GetDebugMaterial(kUVsAsPositions);
    if (material == nullptr)
        return nullptr;
    material->SetColor(Name("_Color"), colour);
    material->SetFloat(Name("_StaticUV1"), lightmapType == kLightmapTypeStatic ? 1.0f : 0.0f);
    SetStaticAndDynamicLightmapScaleAndOffset(scaleOffset);
    return SetPass0(*material);
}

// Writes the same value to kShaderVecLightmapST and to the parameter numbered right after it, so
// reordering that enum would send the second write elsewhere.
void SetStaticAndDynamicLightmapScaleAndOffset(const Vector4f& scaleOffset)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.SetVectorParam(kShaderVecLightmapST, scaleOffset);
    values.SetVectorParam((BuiltinShaderVectorParam)(kShaderVecLightmapST + 1), scaleOffset);
}

// Fits the texture into a scaled share of the screen while keeping its aspect ratio. For a 1024 x
// 512 texture on an 800 x 600 screen at scale 0.5, the width allows (int)(790.5 * 0.5) = 395
// pixels, hence a height of 197; the screen height allows 295. The smaller, 197, wins, and the
// width becomes 394.
UVOverlayLayout CalculateUVOverlayLayout(const Rectf& screen, int textureWidth, int textureHeight,
                                         float scale)
{
    UVOverlayLayout layout;
    int panelWidth = textureWidth, panelHeight = textureHeight;
    // Written as a negation so that a NaN scale also counts as pixel perfect, along with zero and
    // negative ones. The panel then keeps the texture's own size.
    layout.pixelPerfect = !(scale > 0.0f);
    if (!layout.pixelPerfect && textureWidth > 0)
    {
        const float aspect = (float)textureHeight / (float)textureWidth;
        const int h1 = (int)(((float)(int)screen.width - 10.0f + 0.5f) * scale);
        const int fromWidth = (int)((float)h1 * aspect);
        const int fromHeight = (int)(((float)(int)screen.height - 10.0f + 0.5f) * scale);
        panelHeight = fromWidth < fromHeight ? fromWidth : fromHeight;
        // A texture of zero height gives an aspect of 0, which must not be divided by.
        panelWidth = aspect > 0.0f ? (int)((float)panelHeight / aspect) : 0;
    }
    const int x = (int)screen.x;
    // The frame starts one pixel earlier and is two pixels larger in each direction, which leaves
    // a one-pixel border. The 394 x 197 panel gets a 396 x 199 frame.
    layout.frame = RectT<int>(x + 4, 4, panelWidth + 2, panelHeight + 2);
    layout.texture = RectT<int>(x + 5, 5, panelWidth, panelHeight);
    return layout;
}

// Draws the panel, then the UV wireframe of the object if it is a mesh renderer or of class 218.
// Without a texture nothing happens and no device state is touched.
void DoRenderUVOverlay(Texture2D* texture, int lightmapType, Object* object, bool decodeRGBM, float scale)
{
    if (texture == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const RectT<int> viewport = device.GetViewport();
    DeviceMVPMatricesState savedMatrices(device);
    RenderManager* renderManager = GetRenderManagerPtr();
    const Rectf screen = renderManager != nullptr ? renderManager->GetWindowRect() : Rectf();
    const UVOverlayLayout layout =
        CalculateUVOverlayLayout(screen, texture->GetDataWidth(), texture->GetDataHeight(), scale);
    Matrix4x4f projection;
    // Maps the unit square onto the whole viewport, with y = 0 at the top, so each quad fills
    // whichever viewport is set just before it.
    projection.SetOrtho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    // The frame is a filled quad, not an outline: the texture is drawn over it and only the border
    // stays visible. It therefore has to be drawn first.
    const ChannelAssigns* frame = ApplyColoredShader(layout.pixelPerfect ? kPixelPerfectBoxColor : kBoxColor);
    const ChannelAssigns* panel = nullptr;
    if (frame != nullptr)
    {
        SetViewport(device, layout.frame);
        DrawUnitQuad(device, frame);
        panel = ApplyTextureUV0Shader(texture, decodeRGBM);
        if (panel != nullptr)
        {
            SetViewport(device, layout.texture);
            DrawUnitQuad(device, panel);
        }
    }
    // The wireframe needs the texture viewport, which is set only when the panel was drawn.
    // Pixel-perfect panels get no wireframe, since their scale is not positive.
    if (frame != nullptr && panel != nullptr && scale > 0.0f && object != nullptr)
    {
        if (Object::IsDerivedFromClassID(object->GetClassID(), MeshRenderer::GetClassIDStatic()))
            DoRenderMeshRendererUVOverlay(lightmapType, *static_cast<MeshRenderer*>(object));
        else if (Object::IsDerivedFromClassID(object->GetClassID(), 218))
            DoRenderTerrainUVOverlay(lightmapType, *reinterpret_cast<Terrain*>(object));
    }
    // Goes straight to the device, not through SetViewport above: the saved rectangle came from
    // the device and must not be flipped again.
    device.SetViewport(viewport);
}

// Draws into the current viewport with the current matrices, so the caller has to set up the
// unit-square projection first. A static-batched renderer keeps the identity scale-offset (1, 1,
// 0, 0) for the static type, and so does a renderer the scene mapping does not know for the
// dynamic type.
void DoRenderMeshRendererUVOverlay(int lightmapType, MeshRenderer& renderer)
{
    Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    if (lightmapType == kLightmapTypeDynamic)
        GetMappedScaleOffset(renderer.GetInstanceID(), &renderer, scaleOffset);
    else if (lightmapType == kLightmapTypeStatic && !renderer.IsPartOfStaticBatch())
        scaleOffset = renderer.GetLightmapST(kStaticLightmap);
    const ChannelAssigns* channels = ApplyUVsAsPositionsShader(kUVColor, scaleOffset, lightmapType);
    if (channels == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWireframe(true);
    // One draw for each material, each with the submesh that belongs to that material slot.
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        renderer.Render(renderer.GetSubsetIndex(i), *channels);
    device.SetWireframe(false);
}

// Draws the terrain's Enlighten proxy mesh in place of the terrain itself, under the same viewport
// and matrix conditions as the mesh renderer version.
void DoRenderTerrainUVOverlay(int lightmapType, Terrain& terrain)
{
    // The terrain module keeps the terrain's own scale-offsets; until it answers them the realtime
    // one comes from the scene mapping alone.
    Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    const int instanceID = reinterpret_cast<Object&>(terrain).GetInstanceID();
    if (lightmapType == kLightmapTypeDynamic)
        GetMappedScaleOffset(instanceID, nullptr, scaleOffset);
    const ChannelAssigns* channels = ApplyUVsAsPositionsShader(kUVColor, scaleOffset, lightmapType);
    ITerrainManager* terrains = GetITerrainManager();
    Mesh* mesh = terrains != nullptr ? terrains->GetEnlightenProxyMesh(&terrain) : nullptr;
    if (channels == nullptr || mesh == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWireframe(true);
    DrawUtil::DrawMeshRaw(*channels, *mesh, 0, instanceID);
    device.SetWireframe(false);
}

// Emits 24 vertices, two for each of the 12 edges, and has to be called between ImmediateBegin
// with line primitives and ImmediateEnd.
void RenderBoundingBox(GfxDevice& device, const AABB& aabb)
{
    const Vector3f& c = aabb.GetCenter();
    const Vector3f& e = aabb.GetExtent();
    // Extents are half sizes, enlarged by one percent so that the lines stand slightly off the
    // bounds: an extent of 2 becomes 2.02.
    const Vector3f grown = e + e * 0.01f;
    const Vector3f lo = c - grown, hi = c + grown;
    const Vector3f corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z},
                                 {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                                 {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    // Corners 0 to 3 circle the low-y face and 4 to 7 the high-y face in the same order, so the
    // edges are the two rings followed by four verticals joining i to i + 4.
    static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges)
    {
        device.ImmediateVertex(corners[edge[0]].x, corners[edge[0]].y, corners[edge[0]].z);
        device.ImmediateVertex(corners[edge[1]].x, corners[edge[1]].y, corners[edge[1]].z);
    }
}

void DoRenderBoundingBox(const AABB& aabb)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The box corners are already in world space, so a leftover object matrix would move them. The
    // old matrix is put back even when the shader is missing.
    device.SetWorldMatrix(identity);
    if (const ChannelAssigns* channels = ApplyColoredShader(kUVColor))
    {
        device.ImmediateBegin(kPrimitiveLines, channels);
        RenderBoundingBox(device, aabb);
        device.ImmediateEnd();
    }
    device.SetWorldMatrix(world);
}

// Draws the part of the texture rectangle that lies inside the clip rectangle, then the UVs of the
// game object's mesh renderer and terrain over it.
void DrawTextureWithUVOverlay(Texture2D* texture, Orvex::GameObject* gameObject, const Rectf& rect,
                              const Rectf& clipRect, int lightmapType, bool decodeRGBM)
{
    if (texture == nullptr)
        return;
    const float x0 = rect.x > clipRect.x ? rect.x : clipRect.x;
    const float y0 = rect.y > clipRect.y ? rect.y : clipRect.y;
    const float x1 =
        rect.x + rect.width < clipRect.x + clipRect.width ? rect.x + rect.width : clipRect.x + clipRect.width;
    const float y1 = rect.y + rect.height < clipRect.y + clipRect.height ? rect.y + rect.height
                                                                         : clipRect.y + clipRect.height;
    // Leaves before any state is changed when nothing is visible; it also guarantees that the
    // divisions by width and height below are valid.
    if (x1 <= x0 || y1 <= y0 || rect.width <= 0.0f || rect.height <= 0.0f)
        return;
    GfxDevice& device = GetGfxDevice();
    const RectT<int> viewport = device.GetViewport();
    DeviceMVPMatricesState savedMatrices(device);
    // The visible part of the texture: its texture coordinates follow the clipped rectangle.
    Matrix4x4f projection;
    // For a 200 x 100 rectangle at the origin clipped to x from 50 to 150, the projection spans
    // 0.25 to 0.75 horizontally. The wireframes drawn later use the same projection, so they are
    // cropped exactly like the texture.
    projection.SetOrtho((x0 - rect.x) / rect.width, (x1 - rect.x) / rect.width, (y1 - rect.y) / rect.height,
                        (y0 - rect.y) / rect.height, -1.0f, 1.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    SetViewport(device, RectT<int>((int)x0, (int)y0, (int)(x1 - x0), (int)(y1 - y0)));
    if (const ChannelAssigns* channels = ApplyTextureUV0Shader(texture, decodeRGBM))
        DrawUnitQuad(device, channels);
    if (gameObject != nullptr)
    {
        Orvex::Component* component =
            gameObject->QueryComponentExactTypeImplementation(MeshRenderer::GetClassIDStatic());
        if (component != nullptr)
            DoRenderMeshRendererUVOverlay(lightmapType, *static_cast<MeshRenderer*>(component));
        if (Orvex::Component* terrain = gameObject->QueryComponentExactTypeImplementation(218))
            DoRenderTerrainUVOverlay(lightmapType, *reinterpret_cast<Terrain*>(terrain));
    }
    device.SetViewport(viewport);
}
