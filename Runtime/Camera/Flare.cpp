/*
 * Draws lens flares as additive textured quads and fades them per camera as they come into view or
 * get blocked. A LensFlare component takes a slot in the FlareManager and pushes its state there
 * on each change; a FlareLayer registers its camera, which gets one visibility value per slot.
 * RenderFlares first updates the current camera's visibilities with viewport tests and raycasts,
 * then hands each visible flare's view-space position to Flare::Render, which builds the quads.
 * The visibility arrays must stay parallel to the slot array, so slots are reused and never
 * removed.
 */
#include "Runtime/Camera/Flare.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>
#include <cmath>

// ZTest Always means depth never hides a flare, so blocking comes entirely from the raycast in
// FlareManager::Update. The shader name and the _FlareTexture uniform are looked up by string
// further down and have to match there.
const char kBuiltinFlareShaderText[] =
    "Shader \"Hidden/Internal-Flare\" {\n"
    "  SubShader { Tags { \"RenderType\"=\"Overlay\" }\n"
    "    Pass { ZWrite Off ZTest Always Cull Off Blend One One Fog { Mode Off } Lighting Off\n"
    "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec4 c;\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; c = gl_Color;"
    " uv = gl_MultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _FlareTexture;\n"
    "void main() { gl_FragColor = texture2D(_FlareTexture, uv) * c; }\n"
    "#endif\n"
    "\" } } } }\n"
    "  Fallback Off\n"
    "}\n";

namespace
{
// Hide and don't save: the material is the engine's own.
const int kFlareMaterialHideFlags = 61;
// One chunk's vertices are indexed by 16 bits.
const size_t kMaxChunkVertices = 65535;

// Holding an ID rather than a pointer lets GetFlareMaterial notice that the material was destroyed
// and create a new one.
int s_FlareMaterial = 0; // instance ID; resolved on every use

// The name is initialised once, on the first call, and copied out afterwards.
Glintwork::FastPropertyName FlareTextureName()
{
    static const Glintwork::FastPropertyName name = []
    {
        Glintwork::FastPropertyName n;
        n.Init("_FlareTexture");
        return n;
    }();
    return name;
}

// The stored form of the ignored layers.
struct FlareBitField
{
    // A reference, so that reading changes the component's own mask directly, including the
    // widening for old data.
    UInt32& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The widening runs only when reading version 1 data: a stored 0x20 becomes 0xFFFF0020,
        // while data of version 2 keeps its bits as they are.
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits");
        // Version 1 kept 16 layers: its "everything" bit stands for the upper half too.
        if (transfer.IsReading() && transfer.IsOldVersion(1) && (bits & 0x20) != 0)
            bits |= 0xFFFF0000u;
    }
};

// Clamps first, then rounds to nearest by adding one half: 0.5 gives 128, and 1.2 gives 255
// instead of wrapping around.
UInt8 ColorByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return (UInt8)(clamped * 255.0f + 0.5f);
}

// The receiver is turned back into a Component pointer before the downcast, because a void pointer
// has to return to the type it came from. A moved transform thus reaches the manager's slot
// without polling.
void LensFlareTransformChangedHandler(void* receiver, int, MessageData&)
{
    static_cast<LensFlare*>(static_cast<Orvex::Component*>(receiver))->UpdateFlare();
}

Camera* CameraOf(const Orvex::Component& component)
{
    Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Flare

Flare::Flare(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

Flare::~Flare() {}

// The same function serves reading and writing, so the order of these lines is the order in the
// stream; adding, moving or renaming a field changes the stored form.
template <class TransferFunction> void Flare::FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

template <class TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
}

// Each use defines the virtual entry point for one transfer type and explicitly instantiates the
// matching Transfer template, so that other source files can link against it. A new transfer type
// needs a line in the list below as well.
#define ORVEX_FLARE_REDIRECT(ClassName, TransferType)                                                        \
    void ClassName::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ClassName::Transfer<TransferType>(TransferType&);
#define ORVEX_FLARE_REDIRECTS(ClassName)                                                                     \
    ORVEX_FLARE_REDIRECT(ClassName, StreamedBinaryWrite<false>)                                              \
    ORVEX_FLARE_REDIRECT(ClassName, StreamedBinaryRead<false>)                                               \
    ORVEX_FLARE_REDIRECT(ClassName, RemapPPtrTransfer)                                                       \
    ORVEX_FLARE_REDIRECT(ClassName, StreamedBinaryRead<true>)                                                \
    ORVEX_FLARE_REDIRECT(ClassName, SafeBinaryRead)                                                          \
    ORVEX_FLARE_REDIRECT(ClassName, ProxyTransfer)                                                           \
    ORVEX_FLARE_REDIRECT(ClassName, StreamedBinaryWrite<true>)
ORVEX_FLARE_REDIRECTS(Flare)
ORVEX_FLARE_REDIRECTS(LensFlare)

void Flare::Reset()
{
    Super::Reset();
    // A fresh flare starts with exactly one default element, since a flare without elements draws
    // nothing.
    m_Elements.assign(1, FlareElement());
    m_TextureLayout = 0;
    m_UseFog = true;
}

void Flare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A half texel is never negative, so -1 can mark it as unknown; Render works it out again on
    // its next call. SetTexture sets the same mark, as the value depends on the texture's size.
    m_HalfTexel = Vector2f(-1.0f, -1.0f);
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture;
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = PPtr<Texture>(texture);
    m_HalfTexel = Vector2f(-1.0f, -1.0f);
}

// Turns an image number into a texture rectangle with v counted from the top. Where the half texel
// is applied, it pulls the edges inward so that bilinear filtering doesn't pick up the
// neighbouring image.
void Flare::GetImageCell(int layout, UInt32 image, const Vector2f& halfTexel, float& uMin, float& uMax,
                         float& vMin, float& vMax)
{
    const float hx = halfTexel.x, hy = halfTexel.y;
    if (layout == 0)
    {
        // Image 0 fills the top half and the others lie below it in two columns, each a quarter
        // high. Image 3 gives k = 2, column 0 and row 1, so u runs from 0 to 0.5 and v from 0.75
        // to 1, less the inset.
        if (image == 0)
        {
            uMin = hx, uMax = 1.0f - hx, vMin = hy, vMax = 0.5f - hy;
            return;
        }
        const UInt32 k = image - 1;
        const float col = (float)(k % 2), row = (float)(k / 2);
        uMin = 0.5f * col + hx, uMax = 0.5f * (col + 1.0f) - hx;
        vMin = 0.5f + 0.25f * row + hy, vMax = 0.5f + 0.25f * (row + 1.0f) - hy;
        return;
    }
    if (layout == 1)
    {
        if (image == 0)
            uMin = 0.0f, uMax = 1.0f - hx, vMin = 0.0f, vMax = 0.5f - hy;
        else if (image == 1)
            uMin = 0.0f, uMax = 0.5f - hx, vMin = 0.5f, vMax = 0.75f - hy;
        else if (image == 2)
            uMin = 0.0f, uMax = 0.5f - hx, vMin = 0.75f, vMax = 1.0f - hy;
        else
        {
            // From image 3 on, the cells fill the lower right quarter in two columns, each an
            // eighth high. Image 5 gives k = 2, column 0 and row 1: u 0.5 to 0.75 and v 0.625 to
            // 0.75, before the inset.
            const UInt32 k = image - 3;
            const float col = (float)(k % 2), row = (float)(k / 2);
            uMin = 0.5f + 0.25f * col + hx, uMax = 0.5f + 0.25f * (col + 1.0f) - hx;
            vMin = 0.5f + 0.125f * row + hy, vMax = 0.5f + 0.125f * (row + 1.0f) - hy;
        }
        return;
    }
    // A grid of g x g cells; the layout comes from the file, so any other value is a grid too.
    const SInt64 g = (SInt64)layout - 1;
    // Layout 1 has returned above, so g is never zero here. The 64-bit arithmetic keeps the
    // subtraction from overflowing and the unsigned image from mixing with a negative g. Layout 3
    // gives a 2 x 2 grid, where image 3 is column 1 and row 1: u and v both from 0.5 to 1.
    const SInt64 col = (SInt64)image % g, row = (SInt64)image / g;
    const float gf = (float)g;
    uMin = (float)col / gf + hx, uMax = (float)(col + 1) / gf - hx;
    vMin = (float)row / gf + hy, vMax = (float)(row + 1) / gf - hy;
}

void Flare::Render(const Vector3f& p, float brightness, const ColorRGBAf& lightColor,
                   const ChannelAssigns& channels)
{
    // Done lazily, because loading and SetTexture only mark the value as stale. For a texture 256
    // texels wide the half texel is 0.5 / 256; without a texture it is zero.
    if (m_HalfTexel.x == -1.0f)
    {
        Texture* texture = GetTexture();
        m_HalfTexel = texture != nullptr
                          ? Vector2f(0.5f * texture->GetTexelSizeX(), 0.5f * texture->GetTexelSizeY())
                          : Vector2f(0.0f, 0.0f);
    }
    // Unit direction from the view axis to the flare, used to turn rotating elements. A flare on
    // the axis has no direction, so it keeps (1, 0) and the division by zero is avoided.
    Vector2f d(1.0f, 0.0f);
    const float lengthSq = p.x * p.x + p.y * p.y;
    if (lengthSq > Vector2f::epsilon)
    {
        const float length = std::sqrt(lengthSq);
        d = Vector2f(p.x / length, p.y / length);
    }
    float b = brightness;
    if (m_UseFog)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            b *= 1.0f - settings->CalcFogFactor(p.z);

    // The element count is the file's: a flare too large for one chunk is not drawn.
    const size_t vertexCount = m_Elements.size() * 4;
    // Four vertices per element under the 65535 limit allow at most 16383 elements. The check
    // comes before the chunk is requested, so nothing has to be released on this path.
    if (vertexCount == 0 || vertexCount > kMaxChunkVertices || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(sizeof(FlareVertex), (unsigned)vertexCount, 0, kPrimitiveQuads, &vertices, &indices))
        return;
    FlareVertex* out = static_cast<FlareVertex*>(vertices);
    const bool swizzle = gGraphicsCaps.needsToSwizzleVertexColors;
    for (const FlareElement& element : m_Elements)
    {
        float uMin, uMax, vMin, vMax;
        GetImageCell(m_TextureLayout, element.m_ImageIndex, m_HalfTexel, uMin, uMax, vMin, vMax);
        // Multiplying by p.z cancels the perspective division, so an element keeps its size on
        // screen whatever the flare's distance. With zoom on, brightness scales the size as well.
        const float s = element.m_Size * p.z * (element.m_Zoom ? 0.01f * b : 0.01f);
        // The offset a runs from the centre to a corner. Unrotated, (s, s) gives an upright square
        // with sides of 2s; rotated, the corner points along d, and 1.4, close to the square root
        // of two, keeps the square about the same size.
        const Vector2f a = element.m_Rotate ? Vector2f(1.4f * s * d.x, 1.4f * s * d.y) : Vector2f(s, s);
        // Elements are spread along the line through the flare and the view axis: position 0 is on
        // the flare, 1 on the axis, and 2 mirrored on the far side, at the same depth throughout.
        const float t = element.m_Position;
        const Vector2f c((1.0f - t) * p.x, (1.0f - t) * p.y);
        ColorRGBAf color = element.m_Color;
        // An element that uses the light colour is dimmed by brightness only when fading is on;
        // one with its own colour is always dimmed.
        if (element.m_UseLightColor)
        {
            color = ColorRGBAf(color.r * lightColor.r, color.g * lightColor.g, color.b * lightColor.b,
                               color.a * lightColor.a);
            if (element.m_Fade)
                color = ColorRGBAf(color.r * b, color.g * b, color.b * b, color.a * b);
        }
        else
            color = ColorRGBAf(color.r * b, color.g * b, color.b * b, color.a * b);
        const UInt8 r = ColorByte(color.r), g = ColorByte(color.g), bl = ColorByte(color.b),
                    al = ColorByte(color.a);
        // Some devices expect red and blue swapped in vertex colours, so the order is chosen per
        // device before packing.
        const ColorRGBA32 packed = swizzle ? ColorRGBA32(bl, g, r, al) : ColorRGBA32(r, g, bl, al);
        // The corners are the centre plus a turned in steps of 90 degrees, in the ring order that
        // quads need. The v values are flipped because GetImageCell counts from the top.
        out[0] = FlareVertex{c.x - a.x, c.y - a.y, p.z, packed, uMax, 1.0f - vMin};
        out[1] = FlareVertex{c.x + a.y, c.y - a.x, p.z, packed, uMin, 1.0f - vMin};
        out[2] = FlareVertex{c.x + a.x, c.y + a.y, p.z, packed, uMin, 1.0f - vMax};
        out[3] = FlareVertex{c.x - a.y, c.y + a.x, p.z, packed, uMax, 1.0f - vMax};
        out += 4;
    }
    // Writing ends here with the number of vertices filled in; the chunk has to be released before
    // it is drawn.
    vbo.ReleaseChunk((unsigned)vertexCount, 0);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(kFlareVertexChannels);
    vbo.DrawChunk(channels, format->GetVertexDeclaration(device, kFlareVertexChannels));
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Flare, "Flare", false)

// ---------------------------------------------------------------------------------------------
// LensFlare

LensFlare::LensFlare(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

LensFlare::~LensFlare() {}

// The ignored layers go through the bit-field wrapper rather than as a plain integer, which gives
// them their own type and version in the stored data.
template <class TransferFunction> void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    FlareBitField mask = {m_IgnoreLayers};
    transfer.Transfer(mask, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
}

void LensFlare::Reset()
{
    Super::Reset();
    m_Brightness = 1.0f;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    m_FadeSpeed = 3.0f;
    // Bits 1 and 2 are set, so by default the visibility raycast passes through layers 1 and 2.
    m_IgnoreLayers = 6;
    m_Directional = false;
}

void LensFlare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Objects the persistent manager wakes are refreshed by their own registration.
    if ((mode & 1) == 0)
        UpdateFlare();
}

// The state must be pushed right after the slot is taken: a reused slot still holds the values of
// the component that had it before.
void LensFlare::AddToManager()
{
    m_Handle = FlareManager::Get().AddFlare();
    UpdateFlare();
}

// Resetting the handle to -1 makes a second call do nothing and turns later UpdateFlare calls into
// no-ops, so a slot that may have a new owner isn't written.
void LensFlare::RemoveFromManager()
{
    if (m_Handle != -1)
        FlareManager::Get().DeleteFlare(m_Handle);
    m_Handle = -1;
}

void LensFlare::UpdateFlare()
{
    if (m_Handle == -1)
        return;
    Vector3f position(0.0f, 0.0f, 0.0f);
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    // For a directional flare the position field carries the transform's world forward direction
    // instead of a place, and the manager reads it differently according to the flag. Without a
    // game object or transform it stays zero.
    if (Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                 : transform->GetPosition();
    Flare* flare = m_Flare;
    // The flare asset is passed as an instance ID, 0 for none, and looked up again at each draw,
    // so the manager holds no pointer that could outlive it.
    FlareManager::Get().UpdateFlare(m_Handle, flare != nullptr ? flare->GetInstanceID() : 0, position,
                                    m_Directional, m_Brightness, m_Color, m_FadeSpeed, m_IgnoreLayers);
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    UpdateFlare();
}

void LensFlare::SetFadeSpeed(float fadeSpeed)
{
    m_FadeSpeed = fadeSpeed;
    UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdateFlare();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = PPtr<Flare>(flare);
    UpdateFlare();
}

Flare* LensFlare::GetFlare() const
{
    return m_Flare;
}

void LensFlare::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              LensFlareTransformChangedHandler, kMessageParameterInt);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(LensFlare, "LensFlare", false)

// ---------------------------------------------------------------------------------------------
// FlareLayer

FlareLayer::FlareLayer(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

FlareLayer::~FlareLayer() {}

void FlareLayer::AddToManager()
{
    // A layer on an object without a camera registers nothing. Cameras are keyed by address, so
    // the entry has to be removed while the camera still exists.
    if (Camera* camera = CameraOf(*this))
        FlareManager::Get().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    if (Camera* camera = CameraOf(*this))
        FlareManager::Get().RemoveCamera(*camera);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(FlareLayer, "FlareLayer", false)

// ---------------------------------------------------------------------------------------------
// FlareManager

FlareManager& FlareManager::Get()
{
    // Created on first use and kept for the rest of the run. Each call also checks the material,
    // so it is recreated soon after being lost.
    static FlareManager* s_Manager = new FlareManager();
    GetFlareMaterial();
    return *s_Manager;
}

Orvex::Material* FlareManager::GetFlareMaterial()
{
    // The usual path ends here. When the ID no longer resolves, a new material is made from the
    // built-in shader; if the shader can't be found, the result is null and the next call tries
    // again.
    if (Orvex::Material* material = dynamic_cast<Orvex::Material*>(Object::IDToPointer(s_FlareMaterial)))
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Flare") : nullptr;
    if (shader == nullptr)
        return nullptr;
    shader->ParseIfNeeded();
    Orvex::Material* material = Orvex::Material::CreateMaterial(*shader, kFlareMaterialHideFlags);
    s_FlareMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

int FlareManager::AddFlare()
{
    // Takes the lowest free slot first: with slot 1 of three deleted, the next flare gets 1. Only
    // when all are in use does the array grow, and each camera's visibilities grow with it.
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].used)
        {
            m_Flares[i].used = true;
            // The previous owner's visibility is wiped for all cameras, so that the new flare
            // fades in from zero.
            for (auto& camera : m_Cameras)
                camera.second[i] = 0.0f;
            return (int)i;
        }
    m_Flares.push_back(FlareEntry());
    m_Flares.back().used = true;
    for (auto& camera : m_Cameras)
        camera.second.push_back(0.0f);
    return (int)m_Flares.size() - 1;
}

void FlareManager::UpdateFlare(int slot, int flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBAf& color, float fadeSpeed,
                               UInt32 ignoredLayers)
{
    if (slot < 0 || (size_t)slot >= m_Flares.size())
        return;
    FlareEntry& entry = m_Flares[(size_t)slot];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.ignoredLayers = ignoredLayers;
}

// Only marks the slot as free. Erasing it would shift the later entries and break the handles that
// other components hold.
void FlareManager::DeleteFlare(int slot)
{
    if (slot >= 0 && (size_t)slot < m_Flares.size())
        m_Flares[(size_t)slot].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    // Starts every slot at zero, so the flares fade in for a new camera; adding a camera again
    // restarts their fades.
    m_Cameras[&camera].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Cameras.erase(&camera);
}

const FlareManager::Visibilities* FlareManager::GetVisibilities(const Camera& camera) const
{
    // Null means the camera has no flare layer registered. The returned pointer refers to the
    // stored entry and must not be kept past the camera's removal.
    const auto it = m_Cameras.find(&camera);
    return it != m_Cameras.end() ? &it->second : nullptr;
}

void FlareManager::Update()
{
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr || m_Flares.empty())
        return;
    const auto it = m_Cameras.find(camera);
    if (it == m_Cameras.end())
        return;
    Visibilities& visibilities = it->second;
    const float farClip = camera->GetFar();
    const Vector3f cameraPosition = camera->GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    // Outside play mode a full second passes per call, so with the default fade speed of 3 a flare
    // appears or vanishes in a single update.
    const float deltaTime = IsWorldPlaying() ? (time != nullptr ? time->GetDeltaTime() : 0.0f) : 1.0f;
    IRaycast* raycast = GetRaycastInterface();
    for (size_t i = 0; i < m_Flares.size() && i < visibilities.size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        if (!entry.used)
            continue;
        float& v = visibilities[i];
        // Fading out takes twice as long as fading in. At speed 3 and 0.02 seconds per frame the
        // step is 0.06, so a flare needs 17 frames to appear and 34 to vanish.
        const float step = entry.fadeSpeed * deltaTime;
        const float fadeOutStep = 0.5f * step;
        bool candidate;
        if (entry.directional)
        {
            const Vector3f vp = camera->WorldToViewportPoint(cameraPosition + entry.position);
            candidate = vp.x > 0.0f && vp.x < 1.0f && vp.y > 0.0f && vp.y < 1.0f;
        }
        else
        {
            const Vector3f vp = camera->WorldToViewportPoint(entry.position);
            candidate = vp.z < farClip && vp.x > 0.0f && vp.x < 1.0f && vp.y > 0.0f && vp.y < 1.0f;
        }
        float target = 0.0f;
        if (candidate)
        {
            // A flare in view counts as fully visible until the ray hits something; without a
            // raycast interface nothing can block it.
            target = 1.0f;
            if (raycast != nullptr)
            {
                Vector3f direction;
                float distance;
                if (entry.directional)
                {
                    // The stored direction is where the light travels, so the ray goes the
                    // opposite way, over a fixed length as there is no end point. A positional
                    // flare limits the ray to its own distance, so objects behind it don't block
                    // it.
                    direction = -entry.position;
                    distance = 10000.0f;
                }
                else
                {
                    direction = entry.position - cameraPosition;
                    distance = Magnitude(direction);
                }
                const float length = Magnitude(direction);
                if (length > 0.0f)
                    direction = direction / length;
                RaycastHit hit;
                // The mask is inverted because the component lists layers to skip while the
                // raycast takes layers to hit: 6 becomes every layer except 1 and 2.
                if (raycast->Raycast(Ray(cameraPosition, direction), distance, (int)~entry.ignoredLayers,
                                     hit))
                    target = 0.0f;
            }
        }
        // The value moves toward the target and is clamped at 1 or 0, so a large step can't
        // overshoot.
        if (target > v)
            v = std::min(1.0f, v + step);
        else if (target < v)
            v = std::max(0.0f, v - fadeOutStep);
    }
}

void FlareManager::RenderFlares()
{
    Orvex::Material* material = GetFlareMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    // All requirements are checked before the device is touched, so an early return leaves no
    // matrix changed.
    if (shader == nullptr || camera == nullptr || Glintwork::g_SharedPassContext == nullptr || !IsGfxDevice())
        return;
    const int subShader = shader->GetActiveSubShaderIndex();
    const float nearClip = camera->GetNear();
    // Visibilities have to be updated before they are read below, otherwise the flares would be
    // drawn with the previous call's fade.
    Update();
    const auto it = m_Cameras.find(camera);
    if (it == m_Cameras.end())
        return;
    const Visibilities& visibilities = it->second;

    GfxDevice& device = GetGfxDevice();
    // Copies, not references, because the view matrix is replaced just below. It becomes identity
    // as the flare positions are already in view space and must not be transformed twice.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);

    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    Glintwork::ShaderPassContext& context = *Glintwork::g_SharedPassContext;
    Texture* lastTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_Flares.size() && i < visibilities.size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        const float v = visibilities[i];
        // Written as a negated comparison so that a NaN visibility is skipped along with zero.
        if (!entry.used || !(v > 0.0f))
            continue;
        Flare* flare = PPtr<Flare>(entry.flare);
        Texture* texture = flare != nullptr ? flare->GetTexture() : nullptr;
        if (texture == nullptr)
            continue;
        // A directional flare has no place, so it is put toward the light at twice the near
        // distance, where the near plane can't clip it. Only the direction part of the camera
        // matrix applies to it, while a positional flare gets the translation too.
        const Vector3f p = entry.directional
                               ? worldToCamera.MultiplyVector3(-entry.position * (2.0f * nearClip))
                               : worldToCamera.MultiplyPoint3(entry.position);
        // The pass is set up only when the texture changes, so neighbouring slots with the same
        // texture share it. The texture goes into the properties first because the pass setup
        // reads them. If the setup returns null, flares are skipped until another texture comes
        // up.
        if (texture != lastTexture)
        {
            context.m_Properties.SetTexture(FlareTextureName(), texture);
            channels = material->SetPassWithShader(0, shader, context, subShader);
            lastTexture = texture;
        }
        if (channels != nullptr)
            flare->Render(p, v * entry.brightness, entry.color, *channels);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

namespace
{
void RegisterClass_FlareReal()
{
    RegisterInitializeClassCallback(Flare::GetClassIDStatic(), Flare::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

void RegisterClass_LensFlareReal()
{
    // The only one of the three with an initialise callback, which is what connects transform
    // changes to UpdateFlare.
    RegisterInitializeClassCallback(LensFlare::GetClassIDStatic(), LensFlare::RegisterClass,
                                    LensFlare::InitializeClass, nullptr, nullptr);
}

void RegisterClass_FlareLayerReal()
{
    RegisterInitializeClassCallback(FlareLayer::GetClassIDStatic(), FlareLayer::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
} // namespace

// Fills the function pointers through which the classes get registered, so it has to run before
// anything calls them.
void InstallFlareClasses()
{
    g_RegisterClassFlare = RegisterClass_FlareReal;
    g_RegisterClassLensFlare = RegisterClass_LensFlareReal;
    g_RegisterClassFlareLayer = RegisterClass_FlareLayerReal;
}
