/*
 * Redraws the renderers a camera already sees with the projector's material, so the projection
 * costs one more draw per touched subset and pass. AddToManager files the object under a render
 * queue. When RenderRenderable is called for the current camera, it has SetupProjectorSettings
 * derive the frustum, texture, distance and clip matrices from the stored fields and the
 * transform, then tests the camera's visible nodes against that frustum. CheckConsistency keeps
 * the fields in the range those matrices divide by, and Transfer defines their stored order.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <cmath>

namespace
{
// The stored form of the ignored layers.
struct ProjectorBitField
{
    // Refers to the projector's own mask, so a read writes straight into it and nothing has to be
    // copied back.
    UInt32& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // With the upgrade below, a version 1 value of 0x21 becomes 0xFFFF0021, while 0x01 stays
        // 0x01.
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", 0x400001);
        // Version 1 kept 16 layers: its bit 5 stands for the upper half too.
        if (transfer.IsReading() && transfer.IsOldVersion(1) && (bits & 0x20) != 0)
            bits |= 0xFFFF0000u;
    }
};

// Away from zero by at least 1e-8, keeping the sign.
float AwayFromZero(float value)
{
    // Zero itself, negative zero included, becomes +1e-8, because only values below zero take the
    // negative branch.
    if (std::fabs(value) < 1e-8f)
        return value < 0.0f ? -1e-8f : 1e-8f;
    return value;
}

Matrix4x4f ScaleMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f TranslateMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Identity with the first row (0, 0, 1, 0): the output's x is the input's z.
Matrix4x4f DepthToX()
{
    // The other rows stay those of the identity, so y, z and w pass through unchanged.
    Matrix4x4f m;
    m.SetIdentity();
    m.SetRow(0, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    return m;
}

// True only when the material's compiled shader asks for it. An empty slot, or a material without
// a shader or compiled form, counts as not ignoring and still receives the projection.
bool IgnoresProjectors(Orvex::Material* material)
{
    if (material == nullptr)
        return false;
    Shader* shader = material->GetShader();
    Glintwork::IntShader* compiled = shader != nullptr ? shader->GetGlintworkShader() : nullptr;
    return compiled != nullptr && compiled->m_IgnoreProjector;
}
} // namespace

Projector::Projector(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_MaterialID(0)
{
    // Reset leaves the material reference alone, which is why the initializer list has to set it.
    Reset();
}

Projector::~Projector() {}

void Projector::Reset()
{
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers = 0;
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    // An orthographic range may be negative or reversed; only a depth range near zero is ruled
    // out, since the matrices divide by far minus near. The side far lies on is kept: near 5 with
    // far 4.995 gives far 4.99, and equal planes give 5.01.
    if (m_Orthographic)
    {
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < 0.01f)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - 0.01f : m_NearClipPlane + 0.01f;
    }
    else
    {
        // Near is settled first because far's limit is measured from it. Near 0 and far 0 end as
        // 0.01 and 0.02.
        if (m_NearClipPlane < 0.01f)
            m_NearClipPlane = 0.01f;
        if (m_FarClipPlane < m_NearClipPlane + 0.01f)
            m_FarClipPlane = m_NearClipPlane + 0.01f;
    }
    // These run in both modes, so switching between orthographic and perspective later finds
    // usable values. The sign is kept, so a negative aspect or size stays negative.
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
}

template <class TransferFunction> void Projector::Transfer(TransferFunction& transfer)
{
    // The order of the calls is the stored layout: moving, adding or dropping one changes what
    // existing data means to the binary readers.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 2048);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 2048);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", 2048);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    // The bool before this takes less than four bytes; aligning puts the following float back on a
    // boundary, for reading and writing alike.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    // The field is a bare instance ID, so it travels through a temporary PPtr. Copying the ID back
    // afterwards is what makes a loaded or remapped reference stick.
    PPtr<Orvex::Material> material(m_MaterialID);
    transfer.Transfer(material, "m_Material", 2048);
    m_MaterialID = material.GetInstanceID();
    ProjectorBitField layers = {m_IgnoreLayers};
    transfer.Transfer(layers, "m_IgnoreLayers");
}

// Transfer's body lives in this source file, so each transfer type needs its explicit
// instantiation as well as its virtual override. A new transfer type takes one line below and one
// declaration in the class.
#define ORVEX_PROJECTOR_REDIRECT(TransferType)                                                               \
    void Projector::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Projector::Transfer<TransferType>(TransferType&);
ORVEX_PROJECTOR_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PROJECTOR_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PROJECTOR_REDIRECT(RemapPPtrTransfer)
ORVEX_PROJECTOR_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PROJECTOR_REDIRECT(SafeBinaryRead)
ORVEX_PROJECTOR_REDIRECT(ProxyTransfer)
ORVEX_PROJECTOR_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_PROJECTOR_REDIRECT

void Projector::SetMaterial(Orvex::Material* material)
{
    m_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
}

Orvex::Material* Projector::GetMaterial() const
{
    if (m_MaterialID == 0)
        return nullptr;
    // The ID can name any object, so the cast is checked: one that isn't a material gives null,
    // and callers must test for it.
    return dynamic_cast<Orvex::Material*>(static_cast<Object*>(PPtr<Object>(m_MaterialID)));
}

void Projector::AddToManager()
{
    // Without a render manager (tools that build scenes) there is nothing to join.
    RenderManager* managerPtr = GetRenderManagerPtr();
    if (managerPtr == nullptr)
        return;
    RenderManager& manager = *managerPtr;
    // Removing first lets a repeated call move the projector to its material's present queue
    // instead of leaving two entries.
    manager.RemoveCameraRenderable(this);
    int queue = 2501;
    if (Orvex::Material* material = GetMaterial())
    {
        // Only exactly 2000 is moved; a material at 2450, say, keeps 2450.
        queue = material->GetActualRenderQueue();
        // Opaque geometry queue: projected after the opaque objects it lands on.
        if (queue == 2000)
            queue = 2501;
    }
    manager.AddCameraRenderable(this, queue);
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCameraRenderable(this);
}

Matrix4x4f Projector::CalculateProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        // The size is half the frustum's height, and the aspect widens it: size 10 with aspect 2
        // spans -20 to 20 in x and -10 to 10 in y.
        const float w = m_OrthographicSize * m_AspectRatio;
        projection.SetOrtho(-w, w, -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    }
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return projection;
}

namespace
{
// Leaves out the transform's scale, so scaling the game object doesn't stretch the frustum or the
// depths. Without a game object or transform the projector sits at the world origin.
Matrix4x4f WorldToProjector(const Projector& projector)
{
    Orvex::GameObject* go = projector.GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return Matrix4x4f::identity;
    return transform->GetWorldToLocalMatrixNoScale();
}
} // namespace

Matrix4x4f Projector::GetProjectorToPerspectiveMatrix() const
{
    // Reads right to left: world to local, z flipped, then projected. The flip is needed because
    // the projector looks along its local +z while the projection expects to look along -z.
    return CalculateProjectionMatrix() * ScaleMatrix(1.0f, 1.0f, -1.0f) * WorldToProjector(*this);
}

void Projector::SetupProjectorSettings(Orvex::Material* material, ProjectorRenderSettings& settings) const
{
    const Matrix4x4f projection = CalculateProjectionMatrix();
    const Matrix4x4f flipZ = ScaleMatrix(1.0f, 1.0f, -1.0f);
    const Matrix4x4f world = WorldToProjector(*this);
    settings.frustumMatrix = projection * flipZ * world;
    // Halving x and y and then adding half of w turns the clip range into texture range after the
    // divide: x/w of -1 becomes 0, 0 becomes 0.5 and 1 becomes 1.
    settings.projectorMatrix =
        TranslateMatrix(0.5f, 0.5f, 0.0f) * projection * ScaleMatrix(0.5f, 0.5f, 1.0f) * flipZ * world;
    const Matrix4x4f toX = DepthToX();
    const float invFar = 1.0f / m_FarClipPlane;
    // Uses local z without the flip, so depth grows positive away from the projector. With far
    // 100, a point 25 units ahead gets x = 0.25.
    settings.distanceMatrix = toX * ScaleMatrix(invFar, invFar, invFar) * world;
    const float s = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    // The shift by near must come before the scale, so it sits to its right. With near 10 and far
    // 110, depth 60 gives (60 - 10) / 100 = 0.5.
    settings.clipMatrix = toX * ScaleMatrix(s, s, s) *
                          TranslateMatrix(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane) * world;
    settings.material = material;
    settings.shader = material != nullptr ? material->GetShader() : nullptr;
    settings.subShaderIndex = 0;
    Glintwork::IntShader* compiled = settings.shader != nullptr ? settings.shader->GetGlintworkShader() : nullptr;
    // Counts the passes of the same sub-shader that subShaderIndex selects, so the two must change
    // together. Without a compiled shader the count is 0 and the pass loop draws nothing.
    settings.passCount =
        compiled != nullptr && compiled->GetSubShaderCount() > 0 ? compiled->GetSubShader(0).GetPassCount() : 0;
}

void Projector::RenderRenderable(const CullResults& cullResults, Glintwork::ShaderPassContext& context)
{
    Orvex::Material* material = GetMaterial();
    // A camera that renders with a replacement shader gets no projections at all.
    if (material == nullptr || cullResults.replacementShader != nullptr)
        return;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    Orvex::GameObject* go = GetGameObjectPtr();
    // The mask is tested against the projector's own layer, not the receivers': a camera that
    // hides that layer doesn't show the projection.
    if (camera == nullptr || go == nullptr || (camera->GetCullingMask() & (1u << go->GetLayer())) == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Drawing the receivers changes the device's matrices, so they are saved here and put back
    // after the loop. The returns above come before any change.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    ProjectorRenderSettings settings;
    SetupProjectorSettings(material, settings);
    Plane planes[6];
    // The frustum matrix starts in world space, so the planes do too and can be tested directly
    // against the nodes' world bounds.
    ExtractProjectionPlanes(settings.frustumMatrix, planes);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (const VisibleNode& node : cullResults.nodes)
    {
        BaseRenderer& renderer = *node.renderer;
        if (!IntersectAABBFrustumFull(node.worldAABB, planes))
            continue;
        // Bit n of the mask shuts out layer n: a mask of 0x100 skips renderers on layer 8.
        if ((m_IgnoreLayers & (1u << renderer.GetLayer())) != 0)
            continue;
        AABB refreshed;
        renderer.GetWorldAABB(refreshed); // brings the transform information up to date
        const BaseRenderer::TransformInfo& info = renderer.GetTransformInfo();
        const Matrix4x4f& M = info.worldMatrix;
        // The settings' matrices take world positions. Multiplying by the renderer's world matrix
        // makes them take object-space vertices, so all three must be set again for each renderer.
        values.SetMatrixParam(kShaderMatProjector, settings.projectorMatrix * M);
        values.SetMatrixParam(kShaderMatProjectorDistance, settings.distanceMatrix * M);
        values.SetMatrixParam(kShaderMatProjectorClip, settings.clipMatrix * M);
        SetupObjectMatrix(M, info.transformType);
        const int slots = renderer.GetMaterialCount();
        for (int pass = 0; pass < settings.passCount; ++pass)
        {
            const ChannelAssigns* channels =
                material->SetPassWithShader(pass, settings.shader, context, settings.subShaderIndex);
            // Without channels there is nothing to feed the draw with, so only this pass is
            // skipped and the later ones still run.
            if (channels == nullptr)
                continue;
            for (int slot = 0; slot < slots; ++slot)
            {
                // The slot's own material is consulted only for this flag; the draw uses the
                // projector's pass set above. One slot can opt out while the renderer's other
                // slots still receive the projection.
                if (IgnoresProjectors(renderer.GetMaterial(slot)))
                    continue;
                renderer.Render(renderer.GetSubsetIndex(slot), *channels);
            }
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void Projector::InitializeClass()
{
    // Data stored under the first field name is read into the field of the second, which must
    // match the name Transfer uses.
    RegisterAllowNameConversion("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterAllowNameConversion("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Projector, "Projector", false)

namespace
{
void RegisterClass_ProjectorReal()
{
    RegisterInitializeClassCallback(Projector::GetClassIDStatic(), Projector::RegisterClass,
                                    Projector::InitializeClass, nullptr, Projector::CleanupClass);
}
} // namespace

void InstallProjectorClass()
{
    // Only sets the function pointer; the class is registered when that function is called.
    g_RegisterClassProjector = RegisterClass_ProjectorReal;
}
