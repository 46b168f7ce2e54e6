#pragma once

// The reflection probes as rendering reads them: the sample a renderer is lit with, and the one
// manager of every probe (its registry, per-frame lookup arrays, default reflection and render
// jobs). The cameras and render loops below the GI library reach the manager through
// g_ReflectionProbesSlot, which the GI library fills; without it every renderer gets the default
// sample. Main thread only.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>
#include <deque>

class BaseRenderer;
class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;
class Transform;

// One probe slot: box, device texture, decode values, and the probe position with the box
// projection switch (1 or 0) in w.
struct ReflectionProbeSampleData
{
    Vector3f center;
    Vector3f extents;
    TextureID texture;
    Vector4f hdr;
    Vector4f position;
};

// Compared bytewise by the render loops: a sample is zeroed whole (padding included) before it is
// filled.
struct ReflectionSample
{
    ReflectionSample() { Invalidate(); }
    void Invalidate() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    ReflectionProbeSampleData probe0;
    ReflectionProbeSampleData probe1;
    float blendFactor; // the share of probe0
};

enum ReflectionProbeUsage
{
    kProbeUsageOff = 0,
    kProbeUsageBlend = 1,
    kProbeUsageBlendWithDefault = 2,
    kProbeUsageSingle = 3,
};

// What the libraries below GI call; the GI library installs the manager's functions.
struct ReflectionProbesSlot
{
    void (*initializeClass)() = nullptr;
    void (*cleanupClass)() = nullptr;
    void (*update)() = nullptr;
    void (*setDefaultTexture)(int textureInstanceID, float intensity) = nullptr;
    void (*getReflectionSample)(const BaseRenderer* renderer, const AABB& bounds,
                                const ReflectionSample& defaultSample, ReflectionSample* out) = nullptr;
    const ReflectionSample* (*getDefaultSample)() = nullptr;
};
inline ReflectionProbesSlot g_ReflectionProbesSlot;

// The manager's default sample; an empty one without the manager.
inline const ReflectionSample& GetDefaultReflectionSample()
{
    static const ReflectionSample s_Empty;
    const ReflectionSample* sample =
        g_ReflectionProbesSlot.getDefaultSample != nullptr ? g_ReflectionProbesSlot.getDefaultSample() : nullptr;
    return sample != nullptr ? *sample : s_Empty;
}

// The blend of the probes around the renderer's bounds; the default sample for usage off.
inline void GetReflectionSample(const BaseRenderer* renderer, const AABB& bounds, const ReflectionSample& defaultSample,
                                ReflectionSample* out)
{
    if (g_ReflectionProbesSlot.getReflectionSample != nullptr)
        g_ReflectionProbesSlot.getReflectionSample(renderer, bounds, defaultSample, out);
    else
        std::memcpy(static_cast<void*>(out), &defaultSample, sizeof(ReflectionSample));
}

// The rendering of one probe: a main texture that receives a render and a scratch texture. The
// pool shares them among probes of equal type, resolution and colour handling.
class ProbeRenderer
{
  public:
    // Free, on no GPU, without textures.
    ProbeRenderer();
    // In use on GPU 0 with those textures.
    ProbeRenderer(RenderTexture* main, RenderTexture* scratch);

    // The faces of the mask (bit k for face k) from the probe's position through the manager's
    // camera; a flat probe renders its one view. No probe: only the camera's clear, all around.
    void Render(ReflectionProbe* probe, int faceMask);
    void RenderCube(ReflectionProbe* probe, RenderTexture* target, int faceMask);
    void RenderQuad(ReflectionProbe* probe, RenderTexture* target);
    // Filters mip levels firstLevel..lastLevel (all bits set: no limit) of the faces of the mask;
    // nothing without mip maps.
    void Convolve(bool continuing, int faceMask, unsigned firstLevel, unsigned lastLevel, bool finish);

    Hash128 key;
    bool inUse = false;
    int gpu = -1;
    RenderTexture* mainTexture = nullptr;
    RenderTexture* scratchTexture = nullptr;
};

struct ReflectionProbeJob
{
    enum JobType
    {
        kRenderFaces = 0,
        kBlurFaces = 1,
        kBlurMipmapLevel = 2,
        kBlurMipmapLevelsFrom = 3,
        kPresent = 4,
        kRenderProbe = 5,
    };
    ReflectionProbe* probe;
    int argument;
    JobType type;
    void Run();
};

struct ReflectionProbeBlendInfo
{
    ReflectionProbe* probe;
    float weight;
};

class ReflectionProbes
{
  public:
    ReflectionProbes();
    ~ReflectionProbes();
    static void InitializeClass();
    static void CleanupClass();

    void AddProbe(ReflectionProbe* probe);
    void RemoveProbe(ReflectionProbe* probe);
    bool IsActiveProbe(const ReflectionProbe* probe) const;
    // Only registered probes; one waiting full render per probe.
    void Schedule(ReflectionProbeJob::JobType type, ReflectionProbe* probe, int argument);

    // Once a frame, after the off-screen cameras: lookups, then the immediate jobs and one
    // time-sliced step.
    void Update();
    void UpdateSampleData();
    void UpdateRealtimeReflectionProbesTimesliced();
    void UpdateProbe(ReflectionProbe& probe, int index);
    ReflectionSample GenerateDefaultSample() const;
    const ReflectionSample& GetDefaultSample() const { return m_DefaultSample; }
    void SetDefaultTexture(int textureInstanceID, float intensity);
    int GetDefaultTextureInstanceID() const { return m_DefaultTexture; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }
    void ForceProbeToUseTexture(ReflectionProbe& probe, Texture* texture);
    void ClearAllRuntimeReflectionSampleData();

    ProbeRenderer* AcquireRenderer(const ReflectionProbe* probe);
    void ReleaseRenderer(ProbeRenderer* renderer);
    void ClearRenderers();
    RenderTexture* AllocateRenderTexture(const ReflectionProbe& probe);
    Camera* GetCamera();

    void RenderProbe(ReflectionProbe* probe);
    void RenderProbeFaces(ReflectionProbe* probe, int faceMask);
    void BlurProbeFaces(ReflectionProbe* probe, int faceMask);
    void BlurMipmapLevel(ReflectionProbe* probe, int level);
    void BlurMipmapLevelsFrom(ReflectionProbe* probe, int level);
    void PresentProbe(ReflectionProbe* probe);

    void GetSample(const AABB& bounds, Transform* anchor, int usage, ReflectionSample& out) const;
    void GetClosestProbes(const AABB& bounds, Transform* anchor, int usage,
                          dynamic_array<ReflectionProbeBlendInfo>& out) const;

    size_t GetProbeCount() const { return m_Probes.size(); }
    size_t GetImmediateJobCount() const { return m_ImmediateJobs.size(); }
    size_t GetTimeSlicedJobCount() const { return m_TimeSlicedJobs.size(); }
    const dynamic_array<AABB>& GetCubeBoxes() const { return m_CubeBoxes; }

    struct CubeRecord
    {
        TextureID texture;
        Vector4f hdr;
        Vector3f position;
        float boxProjection;
    };
    const dynamic_array<CubeRecord>& GetCubeRecords() const { return m_CubeRecords; }

  private:
    void WriteCubeRecord(int index, const ReflectionProbe& probe, Texture* texture);

    int m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    int m_CameraID = 0;
    dynamic_array<ReflectionProbe*> m_Probes;
    int m_ColorSpace;
    dynamic_array<ProbeRenderer*> m_Renderers;
    dynamic_array<ReflectionProbeJob> m_ImmediateJobs;
    std::deque<ReflectionProbeJob> m_TimeSlicedJobs;
    dynamic_array<AABB> m_CubeBoxes;
    dynamic_array<CubeRecord> m_CubeRecords;
    ReflectionSample m_DefaultSample;
};

// The sample of bounds among count cube probes (boxes and records by index), without anchor.
void SampleReflectionProbes(const AABB* boxes, const ReflectionProbes::CubeRecord* records, size_t count,
                            const ReflectionSample& defaultSample, const AABB& bounds, int usage,
                            ReflectionSample& out);

// Null outside the render settings' class life.
ReflectionProbes* GetReflectionProbesPtr();
ReflectionProbes& GetReflectionProbes();
// The renderer's sample by its reflection-probe usage and probe anchor.
void GetReflectionSampleForRenderer(const BaseRenderer* renderer, const AABB& bounds,
                                    const ReflectionSample& defaultSample, ReflectionSample* out);
// Installs the manager in g_ReflectionProbesSlot.
void InstallReflectionProbes();
