/*
 * Keeps a list of glow sprites and draws them for the current camera as one additive triangle
 * strip. A Halo component gets an entry by handle in AddToManager, and UpdateHalo copies its
 * position, colour, size and layer bit there, also whenever its transform changes. Entries are
 * copies, so a colour or size set on the component shows only after the next UpdateHalo.
 * RenderRenderable moves each entry into camera space, drops or fades those too near, and builds
 * the vertices on the CPU, so the whole batch needs one material pass and one draw.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

#include <cmath>

// The name in the text must stay equal to the string GetHaloMaterial looks up. Blending is One
// One, so a black vertex adds no colour whatever its alpha. Cull Off matters too, because the
// strip's winding changes from one halo to the next.
const char kBuiltinHaloShaderText[] =
    "Shader \"Hidden/Internal-Halo\" {\n"
    "  SubShader { Tags { \"RenderType\"=\"Overlay\" }\n"
    "    Pass { ZWrite Off Cull Off Blend One One Fog { Mode Off } Lighting Off\n"
    "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec4 c;\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; c = gl_Color;"
    " uv = gl_MultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _HaloFalloff;\n"
    "void main() { gl_FragColor = c * texture2D(_HaloFalloff, uv).a; }\n"
    "#endif\n"
    "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";

ORVEX_DEFINE_MANAGER_ACCESSORS(HaloManager, kHaloManager)

namespace
{
// Hide and don't save: the material is the engine's own.
const int kHaloMaterialHideFlags = 61;

int s_HaloMaterial = 0; // instance ID; resolved on every use

void HaloTransformChangedHandler(void* receiver, int, MessageData&)
{
    // The void pointer is read as a Component first and then downcast, which lets the compiler
    // apply any base-class offset; a direct cast to Halo would skip it.
    static_cast<Halo*>(static_cast<Orvex::Component*>(receiver))->UpdateHalo();
}

// The strip of one halo: doubled centres join neighbours, then a fan of eight around the centre.
enum
{
    kC = 0,
    kL,
    kBL,
    kB,
    kBR,
    kR,
    kTR,
    kT,
    kTL
};
// Each outer corner sits between two centres, so every second triangle collapses to a line and
// eight real ones remain: L C BL, BL C B and so on round to TL C L. Two centres at each end make
// the triangles that bridge two halos empty as well. With 21 vertices, an odd count, the next halo
// starts with the opposite winding.
const UInt8 kStripOrder[HaloManager::kVerticesPerHalo] = {kC, kC,  kL, kC, kBL, kC,  kB, kC, kBR, kC, kR,
                                                          kC, kTR, kC, kT, kC,  kTL, kC, kL, kC,  kC};
} // namespace

// ---------------------------------------------------------------------------------------------
// HaloManager

HaloManager::HaloManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

HaloManager::~HaloManager() {}

void HaloManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (RenderManager* renderManager = GetRenderManagerPtr())
    {
        // Woken more than once, it still sits in the list once.
        renderManager->RemoveCameraRenderable(this);
        renderManager->AddCameraRenderable(this, kRenderQueue);
    }
}

void HaloManager::MainThreadCleanup()
{
    // Taken out of the render manager before the base class cleans up, so that its list doesn't
    // keep a pointer to an object on its way out.
    if (RenderManager* renderManager = GetRenderManagerPtr())
        renderManager->RemoveCameraRenderable(this);
    Super::MainThreadCleanup();
}

int HaloManager::AddHalo()
{
    Halo halo;
    halo.position = Vector3f(0.0f, 0.0f, 0.0f);
    // Black adds nothing under additive blending, so a fresh entry stays invisible until
    // UpdateHalo fills it.
    halo.color = ColorRGBA32(0, 0, 0, 255);
    halo.size = 1.0f;
    // Entries are appended and erased in place, so handles rise through the list and the last one
    // is the largest. With 1, 2, 3 stored, deleting 2 makes the next handle 4, but deleting 3
    // hands out 3 again. A handle must therefore be forgotten once its entry is deleted.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    halo.layers = 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                             UInt32 layers)
{
    for (Halo& halo : m_Halos)
        if (halo.handle == handle)
        {
            halo.position = position;
            halo.color = color;
            halo.size = size;
            halo.layers = layers;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            // The erase keeps the order of the rest; filling the gap with the last entry would
            // break the rising handles AddHalo relies on.
            m_Halos.erase(m_Halos.begin() + (std::ptrdiff_t)i);
            return;
        }
}

// Resolves the stored instance ID first, so a destroyed material is noticed and replaced instead
// of being reached through a stale pointer. When the shader can't be found nothing is stored, and
// the next call tries again.
Orvex::Material* HaloManager::GetHaloMaterial()
{
    if (Orvex::Material* material = dynamic_cast<Orvex::Material*>(Object::IDToPointer(s_HaloMaterial)))
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Halo") : nullptr;
    if (shader == nullptr)
        return nullptr;
    shader->ParseIfNeeded();
    Orvex::Material* material = Orvex::Material::CreateMaterial(*shader, kHaloMaterialHideFlags);
    s_HaloMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Works in three steps: check that there is something to draw with, fill a vertex chunk with the
// visible halos, then draw it under an identity view matrix. Renders with a replacement shader
// show no halos.
void HaloManager::RenderRenderable(const CullResults& cullResults, Glintwork::ShaderPassContext& context)
{
    if (m_Halos.empty() || cullResults.replacementShader != nullptr || !IsGfxDevice())
        return;
    Orvex::Material* material = GetHaloMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (shader == nullptr || camera == nullptr)
        return;
    // The cut comes before culling, so entries past the first 3120 are left out even when many of
    // the earlier ones turn out to be invisible.
    const size_t n = std::min<size_t>(m_Halos.size(), kMaxHalos);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // The chunk is requested only after the checks above, so none of those early returns leaves
    // one open.
    if (!vbo.GetChunk(sizeof(FlareVertex), (unsigned)(n * kVerticesPerHalo), 0, kPrimitiveTriangleStrip,
                      &vertices, &indices))
        return;
    const UInt32 cullingMask = camera->GetCullingMask();
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const bool swizzle = gGraphicsCaps.needsToSwizzleVertexColors;
    FlareVertex* out = static_cast<FlareVertex*>(vertices);
    size_t drawn = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Halo& halo = m_Halos[i];
        const float s = halo.size;
        const Vector3f p = worldToCamera.MultiplyPoint3(halo.position);
        // The camera looks along negative z, so a halo is kept only when its centre is at least
        // one size in front. Written as a negated comparison, the test also drops a position that
        // is not a number.
        if (!(p.z <= -s) || (halo.layers & cullingMask) == 0)
            continue;
        ColorRGBA32 color = halo.color;
        // A size of 0 can't reach the division below: the test above leaves z at or below 0, which
        // is not greater than 0.
        if (p.z > -2.0f * s)
        {
            // Faded in linearly between one and two sizes of depth.
            const int k = (int)std::floor(-255.0f * p.z / s - 255.0f + 0.5f);
            // At a depth of 1.5 sizes k is 128, and a channel of 200 becomes 200 * 129 / 256 =
            // 100. At one size k is 0 and the channel ends at 0; towards two sizes k reaches 255
            // and leaves it unchanged. All channels are scaled because additive blending ignores
            // alpha as a weight.
            const auto fade = [k](UInt8 x) { return (UInt8)((int)x * (k + 1) / 256); };
            color = ColorRGBA32(fade(color.r), fade(color.g), fade(color.b), fade(color.a));
        }
        if (swizzle)
            color = ColorRGBA32(color.b, color.g, color.r, color.a);
        // The offsets are added in camera space, which is what turns the quad towards the camera.
        // The centre is raised a third of the size towards the viewer, making a shallow pyramid.
        const FlareVertex corners[9] = {
            {p.x, p.y, p.z + 0.333f * s, color, 0.5f, 0.5f}, {p.x - s, p.y, p.z, color, 0.0f, 0.5f},
            {p.x - s, p.y - s, p.z, color, 0.0f, 0.0f},      {p.x, p.y - s, p.z, color, 0.5f, 0.0f},
            {p.x + s, p.y - s, p.z, color, 1.0f, 0.0f},      {p.x + s, p.y, p.z, color, 1.0f, 0.5f},
            {p.x + s, p.y + s, p.z, color, 1.0f, 1.0f},      {p.x, p.y + s, p.z, color, 0.5f, 1.0f},
            {p.x - s, p.y + s, p.z, color, 0.0f, 1.0f}};
        for (UInt8 index : kStripOrder)
            *out++ = corners[index];
        ++drawn;
    }
    // The chunk was sized for n halos, so the count really written is passed here. This has to
    // happen even when nothing was drawn, hence before the return.
    vbo.ReleaseChunk((unsigned)(drawn * kVerticesPerHalo), 0);
    if (drawn == 0)
        return;

    // Held by value, so the old matrices survive the changes made below.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices are already in camera space; the camera's own view matrix would transform them
    // a second time.
    device.SetViewMatrix(identity);
    if (const ChannelAssigns* channels =
            material->SetPassWithShader(0, shader, context, shader->GetActiveSubShaderIndex()))
    {
        MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(kFlareVertexChannels);
        vbo.DrawChunk(*channels, format->GetVertexDeclaration(device, kFlareVertexChannels));
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(HaloManager, "HaloManager", false)

// ---------------------------------------------------------------------------------------------
// Halo

Halo::Halo(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

Halo::~Halo() {}

// One template serves writing, reading and remapping, so the order of these calls is the field
// order for all of them. The handle is left out: a loaded halo gets a new one from AddToManager.
template <class TransferFunction> void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Size, "m_Size");
}

// Each use defines one override and instantiates Transfer for the same type, since the template's
// body is visible only in this source file. The list has to match the overloads the class
// declares.
#define ORVEX_HALO_REDIRECT(TransferType)                                                                    \
    void Halo::VirtualRedirectTransfer(TransferType& transfer)                                               \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Halo::Transfer<TransferType>(TransferType&);
ORVEX_HALO_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_HALO_REDIRECT(StreamedBinaryRead<false>)
ORVEX_HALO_REDIRECT(RemapPPtrTransfer)
ORVEX_HALO_REDIRECT(StreamedBinaryRead<true>)
ORVEX_HALO_REDIRECT(SafeBinaryRead)
ORVEX_HALO_REDIRECT(ProxyTransfer)
ORVEX_HALO_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_HALO_REDIRECT

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The result is ignored; the call makes the shared material at load time, ahead of the first
    // draw.
    HaloManager::GetHaloMaterial();
    // Objects the persistent manager wakes are refreshed by their own registration.
    if ((mode & 1) == 0)
        UpdateHalo();
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager == nullptr)
        return;
    // Must be paired with RemoveFromManager: a second add would overwrite the handle and leave the
    // first entry in the list with no owner.
    m_Handle = manager->AddHalo();
    UpdateHalo();
}

void Halo::RemoveFromManager()
{
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManagerPtr())
            manager->DeleteHalo(m_Handle);
    // Cleared even when the manager is already gone, which makes a repeated removal harmless and
    // turns later UpdateHalo calls into no-ops.
    m_Handle = 0;
}

void Halo::UpdateHalo()
{
    HaloManager* manager = GetHaloManagerPtr();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (m_Handle == 0 || manager == nullptr || gameObject == nullptr)
        return;
    Transform* transform = gameObject->QueryComponentTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    // The layer becomes a single bit to test against a camera's culling mask, so layer 8 gives
    // 256. Masking with 31 keeps the shift within the width of the 32-bit value.
    manager->UpdateHalo(m_Handle, position, m_Color, m_Size, 1u << (gameObject->GetLayer() & 31));
}

void Halo::InitializeClass()
{
    // Without this handler a moving object would leave its glow behind, as the manager holds only
    // a copy of the position.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              HaloTransformChangedHandler, kMessageParameterInt);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Halo, "Halo", false)

// ---------------------------------------------------------------------------------------------
// HaloLayer

HaloLayer::HaloLayer(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

HaloLayer::~HaloLayer() {}

ORVEX_IMPLEMENT_OBJECT_CLASS(HaloLayer, "HaloLayer", false)

namespace
{
void RegisterClass_HaloReal()
{
    RegisterInitializeClassCallback(Halo::GetClassIDStatic(), Halo::RegisterClass, Halo::InitializeClass,
                                    nullptr, nullptr);
}

void RegisterClass_HaloLayerReal()
{
    RegisterInitializeClassCallback(HaloLayer::GetClassIDStatic(), HaloLayer::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

void RegisterClass_HaloManagerReal()
{
    RegisterInitializeClassCallback(HaloManager::GetClassIDStatic(), HaloManager::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
} // namespace

void InstallHaloClasses()
{
    // Only function pointers are stored here; the classes are registered when those functions are
    // called.
    g_RegisterClassHalo = RegisterClass_HaloReal;
    g_RegisterClassHaloLayer = RegisterClass_HaloLayerReal;
    g_RegisterClassHaloManager = RegisterClass_HaloManagerReal;
}
