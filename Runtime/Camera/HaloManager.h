#pragma once

// Halos: camera-facing glows around points. The Halo component puts one at its game object and
// lights with their halo switch do the same; the scene's HaloManager (class 127, manager slot 19)
// keeps one entry per halo and draws all of them for every camera in one batch, as the camera
// renderable the render loops call at queue 3000. HaloLayer is kept for stored scenes and does
// nothing. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"

#include <vector>

namespace Orvex
{
class Material;
}

// "Hidden/Internal-Halo": the vertex colour times the alpha of "_HaloFalloff", added over what is
// there, without depth writes.
extern const char kBuiltinHaloShaderText[];

class HaloManager : public LevelGameManager, public Renderable
{
    ORVEX_DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, 127)
    HaloManager(MemLabelId label, ObjectCreationMode mode);
    ~HaloManager() override;

    struct Halo
    {
        Vector3f position;
        ColorRGBA32 color;
        float size;
        int handle;
        UInt32 layers; // 1 shifted left by the owner's layer
    };
    enum
    {
        kMaxHalos = 3120, // 21 vertices each: one chunk of 16-bit indices
        kVerticesPerHalo = 21,
        kRenderQueue = 3000,
    };

    // Registers the renderable with the render manager.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // The last entry's handle plus 1, or 1 when there are none.
    int AddHalo();
    // The first entry with that handle; nothing when there is none.
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                    UInt32 layers);
    void DeleteHalo(int handle);
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

    // Every halo for the render manager's current camera: one chunk, one pass, one draw.
    void RenderRenderable(const CullResults& cullResults, Glintwork::ShaderPassContext& context) override;

    // Null without the "Hidden/Internal-Halo" shader; made when missing.
    static Orvex::Material* GetHaloMaterial();

  private:
    std::vector<Halo> m_Halos;
};

class Halo : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Halo, Behaviour, 122)
    Halo(MemLabelId label, ObjectCreationMode mode);
    ~Halo() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the behaviour's fields: colour ("rgba", its bytes in stream order), size.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AddToManager() override;
    void RemoveFromManager() override;
    // Position, colour, size and layer mask into its entry; nothing without a handle.
    void UpdateHalo();
    static void InitializeClass();

    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    // 0 while not registered.
    int GetHandle() const { return m_Handle; }

  private:
    ColorRGBA32 m_Color = ColorRGBA32(128, 128, 128, 255);
    float m_Size = 5.0f;
    int m_Handle = 0; // not stored
};

class HaloLayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(HaloLayer, Behaviour, 125)
    HaloLayer(MemLabelId label, ObjectCreationMode mode);
    ~HaloLayer() override;

    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Puts the halo classes' registrations into their class-table slots.
void InstallHaloClasses();
