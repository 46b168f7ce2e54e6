#pragma once

// Lens flares: the Flare asset (one texture cut into image cells and the elements drawn from it),
// the LensFlare component that puts one at its game object, the FlareLayer that lets a camera
// show flares, and the process's one FlareManager. The manager keeps a slot per flare source
// (lens flares and lights) and, per registered camera, a visibility per slot that fades in and
// out as the source becomes visible or occluded; the camera drive asks it to draw every visible
// flare after the camera's render loop. Main thread only.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"

#include <map>
#include <vector>

class Camera;
class ChannelAssigns;
class Texture;
namespace Orvex
{
class Material;
}

// "Hidden/Internal-Flare": "_FlareTexture" times the vertex colour, added over everything, both
// faces, no depth test or write.
extern const char kBuiltinFlareShaderText[];
// The flare and halo vertex: position, colour, one texture coordinate (channel mask 13).
struct FlareVertex
{
    float x, y, z;
    ColorRGBA32 color; // bytes R, G, B, A, or B, G, R, A where the device swizzles
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "the mask-13 layout");
enum
{
    kFlareVertexChannels = 13
};

class Flare : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Flare, NamedObject, 121)
    Flare(MemLabelId label, ObjectCreationMode mode);
    ~Flare() override;

    struct FlareElement
    {
        UInt32 m_ImageIndex = 0;
        float m_Position = 0.0f; // 0 at the source, 1 at the screen centre
        float m_Size = 0.5f;     // half-width in hundredths of the source's depth
        ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
        bool m_UseLightColor = true;
        bool m_Rotate = false;
        bool m_Zoom = true;
        bool m_Fade = true;
        static const char* GetTypeString() { return "FlareElement"; }
        // 32 bytes stored: the four switches end it on a four-byte boundary.
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Texture, layout, elements, fog; no version.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Draws the elements as quads of one dynamic-buffer chunk and one draw, the pass already set.
    // position is in camera space. A flare of more elements than one chunk's 65535 vertices hold
    // is not drawn.
    void Render(const Vector3f& position, float brightness, const ColorRGBAf& lightColor,
                const ChannelAssigns& channels);
    // The cell of an image of the texture: u from x to y, v from z to w, inset by half a texel.
    static void GetImageCell(int layout, UInt32 image, const Vector2f& halfTexel, float& uMin, float& uMax,
                             float& vMin, float& vMax);

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    std::vector<FlareElement>& GetElements() { return m_Elements; }
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }
    // (-1, -1) until the next draw computes it.
    const Vector2f& GetCachedHalfTexel() const { return m_HalfTexel; }

  private:
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;
    Vector2f m_HalfTexel = Vector2f(-1.0f, -1.0f); // not stored
};

class LensFlare : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(LensFlare, Behaviour, 123)
    LensFlare(MemLabelId label, ObjectCreationMode mode);
    ~LensFlare() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the behaviour's fields: flare, colour, brightness, fade speed, ignored layers
    // (a version-2 bit field), directional.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AddToManager() override;
    void RemoveFromManager() override;
    // Writes position, flare, brightness, colour, fade speed and mask into the slot, if any.
    void UpdateFlare();
    static void InitializeClass();

    void SetBrightness(float brightness);
    float GetBrightness() const { return m_Brightness; }
    void SetFadeSpeed(float fadeSpeed);
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetFlare(Flare* flare);
    Flare* GetFlare() const;
    void SetIgnoreLayers(UInt32 mask) { m_IgnoreLayers = mask; }
    UInt32 GetIgnoreLayers() const { return m_IgnoreLayers; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    bool GetDirectional() const { return m_Directional; }
    // -1 while not registered.
    int GetHandle() const { return m_Handle; }

  private:
    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    float m_Brightness = 1.0f;
    float m_FadeSpeed = 3.0f;
    UInt32 m_IgnoreLayers = 6;
    bool m_Directional = false;
    int m_Handle = -1; // not stored
};

class FlareLayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, 124)
    FlareLayer(MemLabelId label, ObjectCreationMode mode);
    ~FlareLayer() override;

    // Registers and unregisters the camera of its own game object.
    void AddToManager() override;
    void RemoveFromManager() override;
};

class FlareManager
{
  public:
    struct FlareEntry
    {
        ColorRGBAf color;
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f); // world position, or the forward direction
        int flare = 0;                                  // instance ID of the flare asset
        UInt32 ignoredLayers = 0xFFFFFFFFu;
        float brightness = 0.0f;
        float fadeSpeed = 3.0f;
        bool directional = false;
        bool used = false;
    };
    typedef std::vector<float> Visibilities; // one per slot, 0..1

    // The process's manager, made on first use and never destroyed; the flare material is made
    // when missing and the shader can be found.
    static FlareManager& Get();
    // Null without the "Hidden/Internal-Flare" shader.
    static Orvex::Material* GetFlareMaterial();

    // The lowest unused slot, or a new one; its visibility is 0 for every camera.
    int AddFlare();
    void UpdateFlare(int slot, int flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, UInt32 ignoredLayers);
    void DeleteFlare(int slot);
    // Registered cameras start with every visibility at 0.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // The visibility step of the render manager's current camera.
    void Update();
    // Draws every visible flare for the render manager's current camera.
    void RenderFlares();

    const std::vector<FlareEntry>& GetFlares() const { return m_Flares; }
    // Null for a camera that is not registered.
    const Visibilities* GetVisibilities(const Camera& camera) const;

  private:
    std::vector<FlareEntry> m_Flares;
    std::map<const Camera*, Visibilities> m_Cameras; // the key is never dereferenced
};

// Puts the flare classes' registrations into their class-table slots.
void InstallFlareClasses();
