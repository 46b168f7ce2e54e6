/*
 * Lays the tree kinds of a database side by side in one texture and redraws them together when the
 * viewing angle changes. The constructor works out the rectangles once, in prototype order, and
 * makes the texture and a disabled camera; if either is not available, updates do nothing. An
 * update copies the viewer's pitch and yaw to that camera, clears the whole texture, then draws
 * tree after tree without clearing. The angles kept from the last render decide whether another is
 * needed and also feed the billboard parameters, so a render must come before those are read.
 */
#include "Runtime/Terrain/ImposterRenderTexture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderqueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const int kImposterHideFlags = 61;
const float kTurnThreshold = 0.00174532924f;
const float kTwoPi = 6.28318548f;
const float kPi = 3.14159274f;

// Brings an angle difference into -π to π, so that a step across a full turn counts as small: from
// 6.283 to 0.0005 radians the difference of -6.2825 becomes about 0.0007.
float WrapAngle(float d)
{
    d = d - kTwoPi * std::floor(d / kTwoPi);
    return d > kPi ? d - kTwoPi : d;
}

Glintwork::FastPropertyName ImposterPropertyName(const char* name)
{
    Glintwork::FastPropertyName property;
    property.Init(name);
    return property;
}

bool RenderTexturesAvailable()
{
    return RenderTexture::IsEnabled();
}
} // namespace

int ImposterRenderTexture::CalculateLayout(const std::vector<float>& aspectRatios, std::vector<Rectf>& areas)
{
    float sum = 0.0f;
    for (float ratio : aspectRatios)
        sum += std::min(ratio, 1.0f) * 256.0f + 1.0f;
    // The width is the power of two nearest to the pixels needed, a tie going to the larger.
    // Ratios 1 and 0.5 need 257 + 129 = 386, which is 130 above 256 but 126 below 512, so 512 is
    // taken; a single 0.5 needs 129 and gets 128. An empty list ends at 1 through the clamp.
    const int w0 = (int)(sum + 0.5f);
    int p = 1;
    while (p < w0)
        p <<= 1;
    int width = (w0 - p / 2 < p - w0) ? p / 2 : p;
    width = std::max(std::min(width, 2048), 1);
    areas.resize(aspectRatios.size());
    float x = 0.0f;
    for (size_t i = 0; i < aspectRatios.size(); ++i)
    {
        // Shares are fractions of the sum, not of the chosen width, so the row still fits when the
        // width was rounded down or capped. Ratios 1 and 0.5 get 256/386 and 128/386, about 0.663
        // and 0.332.
        const float u = sum > 0.0f ? std::min(aspectRatios[i], 1.0f) * 256.0f / sum : 0.0f;
        // One texel is given up on either side, so that filtering at an edge does not mix in the
        // neighbouring tree. At width 512 the first of those two runs from about 0.002 to 0.661.
        areas[i] = Rectf(1.0f / (float)width + x, 0.0f, u - 2.0f / (float)width, 1.0f);
        x += u;
    }
    return width;
}

bool ImposterRenderTexture::HasTurned(float lastX, float lastY, float x, float y)
{
    // The constructor starts the last angles at infinity, which makes the first update render.
    if (!std::isfinite(lastX) || !std::isfinite(lastY))
        return true;
    // Negating the "less than" tests makes a NaN angle count as turned.
    return !(std::fabs(WrapAngle(x - lastX)) < kTurnThreshold &&
             std::fabs(WrapAngle(y - lastY)) < kTurnThreshold);
}

ImposterRenderTexture::ImposterRenderTexture(const TreeDatabase& database)
    : m_Database(&database)
    , m_Camera(nullptr)
    , m_Texture(nullptr)
    , m_Supported(false)
    , m_LastAngleX(std::numeric_limits<float>::infinity())
    , m_LastAngleY(std::numeric_limits<float>::infinity())
    , m_ImposterSize(256)
    , m_MaxTextureWidth(2048)
    , m_CameraToWorld(Matrix4x4f::identity)
    , m_RenderCount(0)
{
    // Leaves m_Supported false and both pointers null, which the update and the destructor test
    // for.
    if (!RenderTexturesAvailable())
        return;
    std::vector<float> ratios;
    for (const TreeDatabase::Prototype& record : database.GetPrototypes())
        ratios.push_back(record.treeAspectRatio);
    const int width = CalculateLayout(ratios, m_Areas);
    m_Texture = CreateImposterRT(width, m_ImposterSize);
    Orvex::GameObject& go = CreateGameObject("Imposter Camera", "Camera", nullptr);
    go.SetHideFlags(kImposterHideFlags);
    m_Camera = go.QueryComponent<Camera>();
    // Without the texture or camera classes there is no atlas, as without render textures.
    if (m_Texture == nullptr || m_Camera == nullptr)
    {
        m_Camera = nullptr;
        DestroyObjectHighLevel(&go, true);
        if (m_Texture != nullptr)
            DestroySingleObject(m_Texture);
        m_Texture = nullptr;
        m_Areas.clear();
        return;
    }
    m_CameraID = m_Camera->GetInstanceID();
    m_TextureID = m_Texture->GetInstanceID();
    m_Supported = true;
    m_Camera->SetHideFlags(kImposterHideFlags);
    m_Camera->SetTargetTexture(m_Texture);
    m_Camera->SetClearFlags(Camera::kSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    // With an empty culling mask the camera's own render clears and sets up the target but draws
    // no scene objects; UpdateImposter draws the meshes itself.
    m_Camera->SetCullingMask(0);
    m_Camera->SetEnabled(false);
}

ImposterRenderTexture::~ImposterRenderTexture()
{
    // Either may have gone already (an unload of every object, a scene's end): only what still
    // lives is destroyed.
    if (m_Camera != nullptr && Object::IDToPointer(m_CameraID) == m_Camera)
        DestroyObjectHighLevel(&m_Camera->GetGameObject(), true);
    if (m_Texture != nullptr && Object::IDToPointer(m_TextureID) == m_Texture)
        DestroySingleObject(m_Texture);
}

RenderTexture* ImposterRenderTexture::CreateImposterRT(int width, int height)
{
    RenderTexture* texture = dynamic_cast<RenderTexture*>(
        Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kImposterHideFlags);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat((RenderTextureFormat)0);
    texture->SetDepthFormat((DepthBufferFormat)1);
    // Chosen once per texture, which is why UpdateImposters makes a new one when the active colour
    // space has changed.
    texture->SetSRGBReadWrite(GetActiveColorSpace() == kLinearColorSpace);
    texture->SetName("Tree Imposter Texture");
    texture->SetMipMap(true);
    texture->SetMipMapBias(-1.0f);
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return texture;
}

bool ImposterRenderTexture::UpdateImposters(const Camera& camera)
{
    if (!m_Supported || m_Texture == nullptr || m_Camera == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    bool replaced = false;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    if (m_Texture->GetSRGBReadWrite() != linear)
    {
        RenderTexture* fresh = CreateImposterRT(m_Texture->GetWidth(), m_Texture->GetHeight());
        // The camera is moved to the new target before the old texture is destroyed, so it does
        // not keep a dead one.
        m_Camera->SetTargetTexture(fresh);
        DestroySingleObject(m_Texture);
        m_Texture = fresh;
        m_TextureID = fresh != nullptr ? fresh->GetInstanceID() : 0;
        replaced = true;
    }
    const Transform* transform = camera.GetGameObject().QueryComponentTransform();
    const Vector3f euler =
        transform != nullptr ? QuaternionToEuler(transform->GetRotation()) : Vector3f(0, 0, 0);
    // A texture that is not created on the device holds no image, so it is rendered even if the
    // view stands still.
    if (!replaced && m_Texture->IsCreated() && !HasTurned(m_LastAngleX, m_LastAngleY, euler.x, euler.y))
        return false;
    // Stored only when rendering, so slow turns add up: three steps of 0.04 degrees reach 0.12
    // from the last rendered view and trigger a render.
    m_LastAngleX = euler.x;
    m_LastAngleY = euler.y;
    Transform& own = *m_Camera->GetGameObject().QueryComponentTransform();
    // The angles are in radians and the transform takes degrees. Roll is dropped, so tilting the
    // viewer sideways leaves the trees upright in the atlas.
    own.SetLocalEulerAngles(Vector3f(euler.x * 57.2957764f, euler.y * 57.2957764f, 0.0f));
    // Read after the rotation is set and before UpdateImposter moves the camera for each tree.
    m_CameraToWorld = m_Camera->GetCameraToWorldMatrix();

    RenderManager& renders = GetRenderManager();
    const int previous = renders.GetCurrentCameraID();
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    // UpdateImposter leaves the camera on "don't clear" with a tree's rectangle, so both are reset
    // here; this render then wipes the whole atlas once.
    m_Camera->SetClearFlags(Camera::kSolidColor);
    m_Camera->StandaloneRender(10, nullptr, "");
    for (size_t i = 0; i < m_Areas.size() && i < m_Database->GetPrototypes().size(); ++i)
        UpdateImposter(m_Areas[i], (int)i);
    // The renders above go through the hidden camera, so the camera that was current is put back
    // and its state set up again for the drawing that follows.
    renders.SetCurrentCameraID(previous);
    if (Camera* current = renders.GetCurrentCamera())
        current->StandaloneSetup(*Glintwork::g_SharedPassContext);
    ++m_RenderCount;
    return replaced;
}

void ImposterRenderTexture::UpdateImposter(const Rectf& rect, int index)
{
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[(size_t)index];
    // A tree without a mesh or materials is skipped, and its rectangle keeps the clear colour.
    Mesh* mesh = dynamic_cast<Mesh*>((Object*)PPtr<Object>(prototype.mesh.GetInstanceID()));
    if (prototype.imposterMaterials.empty() || mesh == nullptr)
        return;
    Transform& own = *m_Camera->GetGameObject().QueryComponentTransform();
    // The tree is drawn at the origin, so the camera goes to its middle height and then backs off
    // along its own view axis. Height 10, visible height 10 and width 6 give y = 5 and a distance
    // of 32; being orthographic, the distance does not change the size.
    own.SetPosition(Vector3f(0, prototype.treeVisibleHeight - prototype.treeHeight * 0.5f, 0));
    own.SetPosition(own.GetPosition() + own.TransformDirection(Vector3f(
                                            0, 0, -2.0f * (prototype.treeHeight + prototype.treeWidth))));
    m_Camera->SetClearFlags(Camera::kDontClear);
    m_Camera->SetNormalizedViewportRect(rect);
    // Set explicitly because the rectangle, scaled and inset by the layout, no longer has exactly
    // the tree's proportions. For width 6, height 10 and ratio 0.6 the half-height is 5, so the
    // view covers 6 × 10 units.
    m_Camera->SetAspect(std::min(prototype.treeAspectRatio, 1.0f));
    m_Camera->SetOrthographicSize(0.5f * std::max(prototype.treeWidth, prototype.treeHeight));
    m_Camera->StandaloneRender(10, nullptr, "");

    const Glintwork::FastPropertyName color = ImposterPropertyName("_Color");
    const Glintwork::FastPropertyName cutoff = ImposterPropertyName("_HalfOverCutoff");
    const Glintwork::FastPropertyName bend = ImposterPropertyName("_TerrainEngineBendTree");
    // The same index picks the material, its colour, its cutoff and the part of the mesh, so the
    // arrays must run in parallel; a null material is skipped without shifting the rest.
    for (size_t i = 0; i < prototype.imposterMaterials.size(); ++i)
    {
        Orvex::Material* material = prototype.imposterMaterials[i];
        if (material == nullptr)
            continue;
        // These must be set before SetPass applies the material; the identity matrix draws the
        // tree unbent.
        material->SetColor(color, prototype.materialColors[i]);
        material->SetFloat(cutoff, prototype.halfOverCutoff[i]);
        material->SetMatrix(bend, Matrix4x4f::identity);
        Shader* shader = material->GetShader();
        const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
        const int passes = material->GetPassCount();
        for (int pass = 0; pass < passes; ++pass)
        {
            if (!CheckShouldRenderPass(pass, *material))
                continue;
            const ChannelAssigns* channels =
                material->SetPass(pass, *Glintwork::g_SharedPassContext, subShader, false);
            if (channels != nullptr)
                DrawUtil::DrawMesh(*channels, *mesh, Vector3f(0, 0, 0), Quaternionf::identity(), (int)i);
        }
    }
}

void ImposterRenderTexture::GetBillboardParams(float& k1, float& k2) const
{
    // Turns the pitch into degrees, with angles above 90 made negative: 350 becomes -10.
    float a = m_LastAngleX * 0.5f / kPi * 360.0f;
    if (a > 90.0f)
        a -= 360.0f;
    k1 = 1.0f - std::cos(a * kPi / 180.0f);
    // A smooth step from 40 to 90 degrees of pitch, never below 0.1. At 65 degrees t is 0.5 and k2
    // is 0.5; at -10 degrees t is 0 and k2 is 0.1.
    const float t = std::min(std::max((std::fabs(a) - 40.0f) / 50.0f, 0.0f), 1.0f);
    k2 = std::max(3.0f * t * t - 2.0f * t * t * t, 0.1f);
}
