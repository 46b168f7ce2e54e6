#pragma once

// A reflection probe: supplies the reflection cube map of the renderers inside its box. Baked and
// custom probes offer an assigned cube map; realtime probes are rendered by the probe manager
// (ReflectionProbes), at once or one step a frame, and offer the result. Registered with the
// manager while enabled on an active game object. Main thread only.

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Texture;
class RenderTexture;
class ProbeRenderer;
class ReflectionProbe;

// A new realtime texture for the probe: its resolution square, HDR or default format, no depth,
// cube or flat by type, mip maps written by hand, sRGB only for linear LDR probes.
RenderTexture* CreateReflectionProbeTexture(const ReflectionProbe& probe);

class ReflectionProbe : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour, 215)
    ReflectionProbe(MemLabelId label, ObjectCreationMode mode);
    ~ReflectionProbe() override;

    enum Type
    {
        kTypeCube = 0,
        kTypeQuad = 1,
    };
    enum Mode
    {
        kModeBaked = 0,
        kModeRealtime = 1,
        kModeCustom = 2,
    };

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AddToManager() override;
    void RemoveFromManager() override;

    // By mode; an empty reference when there is none.
    PPtr<Texture> GetTexture() const;
    void SetMode(int mode);
    int GetMode() const { return m_Mode; }
    int GetType() const { return m_Type; }
    void SetBakedTexture(PPtr<Texture> texture);
    void SetCustomBakedTexture(PPtr<Texture> texture);
    PPtr<Texture> GetBakedTexture() const { return PPtr<Texture>(m_BakedTexture); }
    PPtr<Texture> GetCustomBakedTexture() const { return PPtr<Texture>(m_CustomBakedTexture); }
    void SetProbeDirty();

    // The frame count as the render's ID; -1 while a time-sliced render is in progress.
    int Render(bool timeSliced, int targetInstanceID);
    bool IsFinishedRendering(int renderId) const { return m_LastFinishedRender >= renderId; }
    bool IsRenderInProgress() const { return m_InProgress; }

    // World position plus offset; half the absolute size. Rotation and scale never enter.
    Vector3f GetGlobalCenter() const;
    Vector3f GetGlobalExtents() const;
    AABB GetGlobalAABB() const { return AABB(GetGlobalCenter(), GetGlobalExtents()); }
    Vector3f GetPosition() const;

    ProbeRenderer* GetCachedRenderer();
    void ReleaseCachedRenderer();
    bool HasCachedRenderer() const { return m_CachedRenderer != nullptr; }
    // Takes a finished render over: the renderer's main texture becomes the probe's.
    void UseRendererResult(ProbeRenderer* renderer);
    void ClearRenderTextures();
    RenderTexture* GetRealtimeTexture() const { return m_RealtimeTexture; }

    int GetRuntimeIndex() const { return m_RuntimeIndex; }
    void SetRuntimeIndex(int index) { m_RuntimeIndex = index; }

    // Stored fields.
    int m_Type;
    int m_Mode;
    int m_Resolution;
    int m_UpdateFrequency;
    Vector3f m_BoxSize;
    Vector3f m_BoxOffset;
    float m_NearClip;
    float m_FarClip;
    float m_ShadowDistance;
    UInt32 m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    UInt32 m_CullingMask;
    float m_IntensityMultiplier;
    bool m_HDR;
    bool m_BoxProjection;
    bool m_UpdateOnAwake;
    int m_BakedTexture;       // instance ID of a Texture
    int m_CustomBakedTexture; // instance ID of a Texture

  private:
    void RequestFullRender();

    bool m_InProgress;
    SInt32 m_LastFinishedRender;
    SInt32 m_RuntimeIndex; // -1: none
    RenderTexture* m_RealtimeTexture;
    ProbeRenderer* m_CachedRenderer;
    int m_TargetTexture;
    bool m_RealtimeTextureValid;
};
