/*
 * Keeps the registry of reflection probes, turns it into compact lookup arrays, and answers which
 * probes light a given bounds and in what proportion. Update first rebuilds the arrays from the
 * registered probes, then runs the waiting full renders and one time-sliced step; finished renders
 * write their texture back into the probe's array entry. Queries intersect the bounds with the
 * probe boxes, rank the hits by overlap and distance, and blend the best two or fall back to the
 * default sample. A probe's runtime index ties it to its entry, so it holds only until the next
 * rebuild.
 */
#include "Runtime/GI/ReflectionProbes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/SpookyHash.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The single manager, alive between InitializeClass and CleanupClass. The hooks below test it
// because they can be called outside that span.
ReflectionProbes* s_ReflectionProbes = nullptr;

// Serves two purposes: the least edge length of an overlap, and the limit for the squared
// difference of two influences. The second means influences closer than about 0.0032 count as
// equal.
const float kEpsilon = 0.00001f;
const unsigned kAllLevels = ~0u;

// Id 0 stands for no texture. The dynamic cast also turns an object of another type into null, so
// callers have one case to handle.
Texture* ResolveTexture(int instanceID)
{
    return instanceID != 0 ? dynamic_cast<Texture*>(static_cast<Object*>(PPtr<Object>(instanceID))) : nullptr;
}

// A texture that has no valid device id yet is treated like a missing one, so a slot gets a
// bindable cube whenever the built-in black one exists.
TextureID TextureIDOrBlackCube(Texture* texture)
{
    if (texture != nullptr && texture->GetTextureID().IsValid())
        return texture->GetTextureID();
    Cubemap* black = builtintex::GetBlackCube();
    return black != nullptr ? black->GetTextureID() : TextureID();
}

// Without a texture the intensity is ignored and neutral values are returned. The texture's stored
// colour space counts only while rendering in linear space; otherwise linear is passed.
Vector4f DecodeValues(Texture* texture, float intensity)
{
    if (texture == nullptr)
        return GetTextureDecodeValues(kTexUsageNone, kTexColorSpaceLinear, 1.0f);
    return GetTextureDecodeValues(texture->GetUsageMode(),
                                  GetActiveColorSpace() == kLinearColorSpace ? texture->GetStoredColorSpace()
                                                                             : kTexColorSpaceLinear,
                                  intensity);
}

// Volume of the overlap with every edge at least epsilon; false when the boxes are apart.
bool CalculateProbeInfluence(const AABB& probeBox, const AABB& bounds, float& influence)
{
    const Vector3f aMin = probeBox.GetCenter() - probeBox.GetExtent();
    const Vector3f aMax = probeBox.GetCenter() + probeBox.GetExtent();
    const Vector3f bMin = bounds.GetCenter() - bounds.GetExtent();
    const Vector3f bMax = bounds.GetCenter() + bounds.GetExtent();
    influence = 0.0f;
    // The comparison is strict, so boxes that merely touch still overlap. Their shared edge of
    // length 0 is then raised to epsilon, which keeps the product above zero.
    for (int i = 0; i < 3; ++i)
        if (aMin[i] > bMax[i] || bMin[i] > aMax[i])
            return false;
    influence = 1.0f;
    for (int i = 0; i < 3; ++i)
        influence *= std::max(std::min(aMax[i], bMax[i]) - std::max(aMin[i], bMin[i]), kEpsilon);
    return true;
}

// The index refers to the array the candidates were gathered from: the cube arrays in
// SampleReflectionProbes and GetSample, the probe registry in GetClosestProbes. The two must not
// be mixed.
struct Candidate
{
    int index;
    float influence;
    float distance; // squared, from the bounds' centre to the probe centre
};

// a before b: clearly larger influence, or about equal influence and nearer.
bool CompareReflectionProbes(const Candidate& a, const Candidate& b)
{
    // Squaring drops the sign. Influences 0.500 and 0.498 differ by 0.002, squared 0.000004, so
    // the nearer probe wins; 0.50 and 0.49 give 0.0001 and the larger influence wins.
    const float difference = a.influence - b.influence;
    if (difference * difference > kEpsilon)
        return a.influence > b.influence;
    return b.distance > a.distance;
}

// The ordering is no strict weak ordering (near-equal influences are not transitive), so the few
// candidates are insertion-sorted pairwise rather than given to std::sort.
template <class T> void SortCandidates(T* items, size_t count)
{
    // Each item moves forward only while it beats its direct neighbour, so the loops end even
    // where the comparison is not transitive, and full ties keep their order.
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && CompareReflectionProbes(items[j], items[j - 1]); --j)
            std::swap(items[j], items[j - 1]);
}

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Returns the cube probe sitting on the anchor's own game object, which then overrides the search
// by overlap. Index -1 marks a probe that RemoveProbe has taken out, so it is not used.
ReflectionProbe* AnchorProbe(Transform* anchor)
{
    Orvex::GameObject* gameObject = anchor != nullptr ? anchor->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        return nullptr;
    ReflectionProbe* probe = static_cast<ReflectionProbe*>(
        gameObject->QueryComponentExactTypeImplementation(ReflectionProbe::GetClassIDStatic()));
    return probe != nullptr && probe->GetType() == ReflectionProbe::kTypeCube && probe->GetRuntimeIndex() != -1
               ? probe
               : nullptr;
}

// Computes the share of the best probe; the remainder goes to the second slot, which holds either
// the second probe or the default reflection.
float WeightFor(int usage, size_t count, float first, float second, const AABB& bounds)
{
    if (usage == kProbeUsageSingle)
        return 1.0f;
    // Two probes share by overlap: influences 3 and 1 give 0.75 to the first.
    if (count >= 2 && second > 0.0f)
        return first / (first + second);
    const Vector3f& e = bounds.GetExtent();
    const float volume = 2.0f * e.x * 2.0f * e.y * 2.0f * e.z;
    // Flat bounds have no volume to compare with, so this returns before the division.
    if (volume <= 0.0f)
        return 0.0f;
    // Blending with the default uses the covered part of the bounds: an overlap of 2 in a volume
    // of 8 gives the probe 0.25 and leaves 0.75 to the default. Plain blending gives a lone probe
    // everything.
    return usage == kProbeUsageBlendWithDefault ? first / volume : 1.0f;
}

// Grows the projection box of a slot so that the lit bounds lie inside it. On one axis, a box from
// 0 to 10 and bounds from -1 to 4 give -1 to 10, so centre 4.5 and extent 5.5.
void WidenToContain(ReflectionProbeSampleData& slot, const AABB& bounds)
{
    // Slots without box projection keep their box. This also protects the default slot, whose
    // infinite extents would turn the centre into NaN when minus and plus infinity are added.
    if (slot.position.w <= 0.0f)
        return;
    const Vector3f bMin = bounds.GetCenter() - bounds.GetExtent();
    const Vector3f bMax = bounds.GetCenter() + bounds.GetExtent();
    Vector3f lo = slot.center - slot.extents;
    Vector3f hi = slot.center + slot.extents;
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = std::min(lo[i], bMin[i]);
        hi[i] = std::max(hi[i], bMax[i]);
    }
    slot.center = (lo + hi) * 0.5f;
    slot.extents = (hi - lo) * 0.5f;
}

// Builds the final sample from candidates that are already sorted, best first. A single candidate
// leaves the second slot to the default reflection, so the blend factor can fade towards it.
void FillSample(const AABB* boxes, const ReflectionProbes::CubeRecord* records, const Candidate* candidates,
                size_t count, const ReflectionSample& defaultSample, const AABB& bounds, int usage,
                ReflectionSample& out)
{
    if (count == 0)
    {
        // The byte copy takes the padding along, which matters because samples are compared
        // bytewise. The default's own blend factor is 0, so it is raised to give the first slot
        // the full share.
        std::memcpy(static_cast<void*>(&out), &defaultSample, sizeof(ReflectionSample));
        out.blendFactor = 1.0f;
        return;
    }
    // Clears what an earlier use of the caller's sample left in the padding; assigning the fields
    // alone would not, and equal samples could then compare as different.
    out.Invalidate();
    auto fill = [boxes, records](ReflectionProbeSampleData& slot, int index)
    {
        const AABB& box = boxes[index];
        const ReflectionProbes::CubeRecord& record = records[index];
        slot.center = box.GetCenter();
        slot.extents = box.GetExtent();
        slot.texture = record.texture;
        slot.hdr = record.hdr;
        slot.position = Vector4f(record.position.x, record.position.y, record.position.z, record.boxProjection);
    };
    fill(out.probe0, candidates[0].index);
    if (count >= 2)
        fill(out.probe1, candidates[1].index);
    else
        out.probe1 = defaultSample.probe1;
    out.blendFactor =
        WeightFor(usage, count, candidates[0].influence, count >= 2 ? candidates[1].influence : 0.0f, bounds);
    // Widening comes last and changes only the projection boxes; the weight above rests on the
    // influences measured with the original ones.
    WidenToContain(out.probe0, bounds);
    WidenToContain(out.probe1, bounds);
}

void InitializeClassHook()
{
    ReflectionProbes::InitializeClass();
}
void CleanupClassHook()
{
    ReflectionProbes::CleanupClass();
}
void UpdateHook()
{
    if (s_ReflectionProbes != nullptr)
        s_ReflectionProbes->Update();
}
void SetDefaultTextureHook(int instanceID, float intensity)
{
    if (s_ReflectionProbes != nullptr)
        s_ReflectionProbes->SetDefaultTexture(instanceID, intensity);
}
const ReflectionSample* DefaultSampleHook()
{
    return s_ReflectionProbes != nullptr ? &s_ReflectionProbes->GetDefaultSample() : nullptr;
}
} // namespace

// Hands the job to the manager's method for its type. The argument is a face mask for the two face
// jobs and a mip level for the two mip jobs; presenting and full rendering ignore it.
void ReflectionProbeJob::Run()
{
    ReflectionProbes* manager = GetReflectionProbesPtr();
    if (manager == nullptr || probe == nullptr)
        return;
    switch (type)
    {
        case kRenderFaces:
            manager->RenderProbeFaces(probe, argument);
            break;
        case kBlurFaces:
            manager->BlurProbeFaces(probe, argument);
            break;
        case kBlurMipmapLevel:
            manager->BlurMipmapLevel(probe, argument);
            break;
        case kBlurMipmapLevelsFrom:
            manager->BlurMipmapLevelsFrom(probe, argument);
            break;
        case kPresent:
            manager->PresentProbe(probe);
            break;
        case kRenderProbe:
            manager->RenderProbe(probe);
            break;
    }
}

ReflectionProbes::ReflectionProbes()
    : m_Probes(kMemDynamicArray)
    , m_ColorSpace((int)GetActiveColorSpace())
    , m_Renderers(kMemDynamicArray)
    , m_ImmediateJobs(kMemDynamicArray)
    , m_CubeBoxes(kMemDynamicArray)
    , m_CubeRecords(kMemDynamicArray)
{
    // No default texture is set yet at this point, so the first default sample shows the black
    // cube.
    m_DefaultSample = GenerateDefaultSample();
}

ReflectionProbes::~ReflectionProbes()
{
    ClearRenderers();
}

void ReflectionProbes::InitializeClass()
{
    if (s_ReflectionProbes == nullptr)
        s_ReflectionProbes = new ReflectionProbes();
}

void ReflectionProbes::CleanupClass()
{
    delete s_ReflectionProbes;
    s_ReflectionProbes = nullptr;
}

ReflectionProbes* GetReflectionProbesPtr()
{
    return s_ReflectionProbes;
}

// Dereferences without a test, so it may be called only while the manager exists. Code that can
// run earlier or later has to use GetReflectionProbesPtr.
ReflectionProbes& GetReflectionProbes()
{
    return *s_ReflectionProbes;
}

// Duplicates are not filtered, and RemoveProbe takes out just the first match, so a probe must be
// added once. It gets its runtime index and lookup entry at the next UpdateSampleData.
void ReflectionProbes::AddProbe(ReflectionProbe* probe)
{
    m_Probes.push_back(probe);
}

// Takes the probe out of the registry and both job queues. The lookup arrays are left alone, so
// the runtime indices of the other probes still fit them until the next rebuild.
void ReflectionProbes::RemoveProbe(ReflectionProbe* probe)
{
    probe->SetRuntimeIndex(-1);
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        if (m_Probes[i] != probe)
            continue;
        // The last probe fills the gap, which avoids shifting the rest but changes the registry
        // order.
        m_Probes[i] = m_Probes.back();
        m_Probes.pop_back();
        break;
    }
    // Waiting jobs hold plain pointers to the probe, so they have to go with it or they would run
    // on a probe that is no longer registered.
    m_ImmediateJobs.erase(std::remove_if(m_ImmediateJobs.begin(), m_ImmediateJobs.end(),
                                         [probe](const ReflectionProbeJob& job) { return job.probe == probe; }),
                          m_ImmediateJobs.end());
    m_TimeSlicedJobs.erase(std::remove_if(m_TimeSlicedJobs.begin(), m_TimeSlicedJobs.end(),
                                          [probe](const ReflectionProbeJob& job) { return job.probe == probe; }),
                           m_TimeSlicedJobs.end());
}

// Compares pointer values and never looks into the probe, so it can be asked about a pointer whose
// probe has since been removed.
bool ReflectionProbes::IsActiveProbe(const ReflectionProbe* probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), probe) != m_Probes.end();
}

void ReflectionProbes::Schedule(ReflectionProbeJob::JobType type, ReflectionProbe* probe, int argument)
{
    if (!IsActiveProbe(probe))
        return;
    const ReflectionProbeJob job = {probe, argument, type};
    // Full renders are the only jobs in the immediate queue, and a second request for a waiting
    // probe would repeat the same work. The stepwise jobs are not merged, as each one is a
    // different part of a render and their order counts.
    if (type == ReflectionProbeJob::kRenderProbe)
    {
        for (const ReflectionProbeJob& waiting : m_ImmediateJobs)
            if (waiting.probe == probe && waiting.type == ReflectionProbeJob::kRenderProbe)
                return;
        m_ImmediateJobs.push_back(job);
    }
    else
        m_TimeSlicedJobs.push_back(job);
}

void ReflectionProbes::Update()
{
    // The rebuild has to come first: jobs finish by writing to the probe's entry through its
    // runtime index, which must match the new arrays.
    UpdateSampleData();
    UpdateRealtimeReflectionProbesTimesliced();
}

// Rebuilds boxes and records side by side, so one index serves both. Probes of type cube, quad,
// cube get the indices 0, -2 and 1, and the arrays end up with two entries.
void ReflectionProbes::UpdateSampleData()
{
    m_CubeBoxes.clear();
    m_CubeRecords.clear();
    m_CubeBoxes.reserve(m_Probes.size());
    m_CubeRecords.reserve(m_Probes.size());
    m_DefaultSample = GenerateDefaultSample();
    for (ReflectionProbe* probe : m_Probes)
    {
        int index = -2; // names no entry
        if (probe->GetType() == ReflectionProbe::kTypeCube)
        {
            index = (int)m_CubeBoxes.size();
            // Both entries must exist before UpdateProbe runs, because it checks the index against
            // the array size and then writes in place.
            m_CubeBoxes.push_back(AABB());
            m_CubeRecords.push_back(CubeRecord());
        }
        UpdateProbe(*probe, index);
    }
}

void ReflectionProbes::UpdateRealtimeReflectionProbesTimesliced()
{
    // Results rendered for the other colour space no longer fit after a switch, so every realtime
    // probe is queued again. The mask 63 has bits 0 to 5 set, one for each cube face.
    const int colorSpace = (int)GetActiveColorSpace();
    if (colorSpace != m_ColorSpace)
    {
        m_ColorSpace = colorSpace;
        for (ReflectionProbe* probe : m_Probes)
            if (probe->GetMode() == ReflectionProbe::kModeRealtime)
                Schedule(ReflectionProbeJob::kRenderProbe, probe, 63);
    }
    // Jobs may schedule or remove others: the list is taken first.
    dynamic_array<ReflectionProbeJob> immediate(kMemTempAlloc);
    // Swapping leaves the member queue empty, so a render scheduled by a running job waits for the
    // next Update instead of growing the list being walked.
    immediate.swap(m_ImmediateJobs);
    // RemoveProbe cleans the member queue but not this local list, so a probe removed by an
    // earlier job has to be caught here.
    for (ReflectionProbeJob& job : immediate)
        if (IsActiveProbe(job.probe))
            job.Run();
    if (!m_TimeSlicedJobs.empty())
    {
        // Copied and popped before it runs, because the job itself may change the queue. One step
        // per call spreads a render over several frames.
        ReflectionProbeJob job = m_TimeSlicedJobs.front();
        m_TimeSlicedJobs.pop_front();
        job.Run();
    }
}

// Replaces the texture and its decode values only; position and projection switch stay as they
// are. The index is not checked, so callers must have tested it.
void ReflectionProbes::WriteCubeRecord(int index, const ReflectionProbe& probe, Texture* texture)
{
    CubeRecord& record = m_CubeRecords[(size_t)index];
    record.texture = TextureIDOrBlackCube(texture);
    record.hdr = DecodeValues(texture, probe.m_IntensityMultiplier);
}

// Stores the index in the probe and refreshes its entry from the probe's present state. Index -1
// is refused, so finishing a render cannot bring a removed probe back; -2 is stored but writes no
// entry.
void ReflectionProbes::UpdateProbe(ReflectionProbe& probe, int index)
{
    if (index == -1)
        return;
    probe.SetRuntimeIndex(index);
    if (probe.GetType() != ReflectionProbe::kTypeCube || index < 0 || (size_t)index >= m_CubeBoxes.size())
        return;
    m_CubeBoxes[(size_t)index] = probe.GetGlobalAABB();
    CubeRecord& record = m_CubeRecords[(size_t)index];
    record.position = probe.GetPosition();
    record.boxProjection = probe.m_BoxProjection ? 1.0f : 0.0f;
    WriteCubeRecord(index, probe, static_cast<Texture*>(probe.GetTexture()));
}

// Makes two equal slots for the default reflection. Infinite extents make them hold everywhere,
// and the zero in the position's w turns box projection off.
ReflectionSample ReflectionProbes::GenerateDefaultSample() const
{
    ReflectionSample sample;
    Texture* texture = ResolveTexture(m_DefaultTexture);
    const float infinity = std::numeric_limits<float>::infinity();
    for (ReflectionProbeSampleData* slot : {&sample.probe0, &sample.probe1})
    {
        slot->center = Vector3f(0.0f, 0.0f, 0.0f);
        slot->extents = Vector3f(infinity, infinity, infinity);
        slot->texture = TextureIDOrBlackCube(texture);
        slot->hdr = DecodeValues(texture, m_DefaultIntensity);
        slot->position = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
    sample.blendFactor = 0.0f;
    return sample;
}

// The whole lookup is rebuilt at once, so queries see the new default without waiting for the next
// Update.
void ReflectionProbes::SetDefaultTexture(int textureInstanceID, float intensity)
{
    m_DefaultTexture = textureInstanceID;
    m_DefaultIntensity = intensity;
    UpdateSampleData();
}

// Overrides what is sampled for one cube probe without touching the probe. It lasts until the
// entry is next written, since UpdateSampleData goes back to the probe's own texture.
void ReflectionProbes::ForceProbeToUseTexture(ReflectionProbe& probe, Texture* texture)
{
    const int index = probe.GetRuntimeIndex();
    if (probe.GetType() != ReflectionProbe::kTypeCube || index < 0 || (size_t)index >= m_CubeRecords.size())
        return;
    WriteCubeRecord(index, probe, texture);
}

void ReflectionProbes::ClearAllRuntimeReflectionSampleData()
{
    // The rebuild gives the probes valid indices, which the forced textures below depend on. Null
    // then selects the black cube, while boxes and positions remain usable.
    UpdateSampleData();
    for (ReflectionProbe* probe : m_Probes)
        ForceProbeToUseTexture(*probe, nullptr);
}

// Returns a free pooled renderer whose textures suit the probe, or makes a new one. The caller
// owns its use until ReleaseRenderer; the pool itself shrinks only in ClearRenderers.
ProbeRenderer* ReflectionProbes::AcquireRenderer(const ReflectionProbe* probe)
{
    const SInt32 gpu = IsGfxDevice() ? (SInt32)GetGfxDevice().GetCurrentGPU() : 0;
    const SInt32 type = probe->m_Type;
    const SInt32 resolution = probe->m_Resolution;
    const UInt8 linearLDR = GetActiveColorSpace() == kLinearColorSpace && !probe->m_HDR ? 1 : 0;
    // The seeds are fixed, so equal settings always give an equal key. Each value is hashed
    // separately, which keeps structure padding out of it. A setting that changes how the textures
    // are made has to be added here, or probes could share unsuitable ones.
    SpookyHash spooky;
    spooky.Init(0, 0);
    spooky.Update(&gpu, sizeof(gpu));
    spooky.Update(&type, sizeof(type));
    spooky.Update(&resolution, sizeof(resolution));
    spooky.Update(&linearLDR, sizeof(linearLDR));
    Hash128 key;
    spooky.Final(&key.hashData.u64[0], &key.hashData.u64[1]);
    for (ProbeRenderer* renderer : m_Renderers)
    {
        if (!renderer->inUse && renderer->key == key)
        {
            renderer->inUse = true;
            return renderer;
        }
    }
    ProbeRenderer* renderer = new ProbeRenderer(AllocateRenderTexture(*probe), AllocateRenderTexture(*probe));
    renderer->key = key;
    renderer->gpu = gpu;
    m_Renderers.push_back(renderer);
    return renderer;
}

RenderTexture* ReflectionProbes::AllocateRenderTexture(const ReflectionProbe& probe)
{
    return CreateReflectionProbeTexture(probe);
}

// Only marks the renderer as free; its textures stay for the next probe with the same key.
void ReflectionProbes::ReleaseRenderer(ProbeRenderer* renderer)
{
    if (renderer != nullptr)
        renderer->inUse = false;
}

// Deletes renderers that are still in use as well, so no pointer from AcquireRenderer may be used
// afterwards.
void ReflectionProbes::ClearRenderers()
{
    for (ProbeRenderer* renderer : m_Renderers)
        delete renderer;
    m_Renderers.clear_dealloc();
}

Camera* ReflectionProbes::GetCamera()
{
    // The camera is remembered by instance id rather than by pointer, so if the object is
    // destroyed the lookup yields null and a new one is made.
    if (Camera* camera = dynamic_cast<Camera*>(static_cast<Object*>(PPtr<Object>(m_CameraID))))
        return camera;
    Orvex::GameObject& gameObject = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, 61, "Camera", nullptr);
    Camera* camera = static_cast<Camera*>(gameObject.QueryComponentImplementation(Camera::GetClassIDStatic()));
    if (camera != nullptr)
    {
        // Kept disabled because it should draw only when ProbeRenderer calls it explicitly.
        camera->SetEnabled(false);
        m_CameraID = camera->GetInstanceID();
    }
    return camera;
}

// Does a complete render in one call, repeated once for each reflection bounce.
void ReflectionProbes::RenderProbe(ReflectionProbe* probe)
{
    ProbeRenderer* renderer = AcquireRenderer(probe);
    int passes = 1;
    RenderSettings* settings = GetRenderSettingsPtr();
    const int bounces = settings != nullptr ? settings->GetReflectionBounces() : 1;
    if (bounces > 0)
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        // The quality level caps the bounces: 3 bounces with a limit of 2 give 2 passes. A bounce
        // setting of 0 or less leaves the single pass set above.
        passes = quality != nullptr ? std::min(bounces, quality->GetCurrent().maxRealtimeReflectionBounces) : bounces;
    }
    for (int pass = 0; pass < passes; ++pass)
    {
        renderer->Render(probe, 63);
        renderer->Convolve(false, 63, 0, kAllLevels, true);
        // The result is published inside the loop, so a later pass can show the reflections
        // rendered by the one before.
        probe->UseRendererResult(renderer);
        UpdateProbe(*probe, probe->GetRuntimeIndex());
    }
    ReleaseRenderer(renderer);
}

// The stepwise jobs from here on share the renderer cached on the probe, so each continues in the
// same textures. Without a cached renderer the step is skipped.
void ReflectionProbes::RenderProbeFaces(ReflectionProbe* probe, int faceMask)
{
    if (ProbeRenderer* renderer = probe->GetCachedRenderer())
        renderer->Render(probe, faceMask);
}

// Filters just level 1 for the given faces and leaves the convolution unfinished, so further
// levels can follow.
void ReflectionProbes::BlurProbeFaces(ReflectionProbe* probe, int faceMask)
{
    if (ProbeRenderer* renderer = probe->GetCachedRenderer())
        renderer->Convolve(true, faceMask, 1, 1, false);
}

void ReflectionProbes::BlurMipmapLevel(ReflectionProbe* probe, int level)
{
    if (ProbeRenderer* renderer = probe->GetCachedRenderer())
        renderer->Convolve(true, 63, (unsigned)level, (unsigned)level, false);
}

// Runs from the given level to the last one and finishes the convolution, which the other two blur
// steps leave open.
void ReflectionProbes::BlurMipmapLevelsFrom(ReflectionProbe* probe, int level)
{
    if (ProbeRenderer* renderer = probe->GetCachedRenderer())
        renderer->Convolve(true, 63, (unsigned)level, kAllLevels, true);
}

void ReflectionProbes::PresentProbe(ReflectionProbe* probe)
{
    probe->UseRendererResult(probe->GetCachedRenderer());
    UpdateProbe(*probe, probe->GetRuntimeIndex());
    // Released last, because the two calls above still need the result held by the cached
    // renderer.
    probe->ReleaseCachedRenderer();
}

// Works on plain arrays and needs no manager. The overlap test and influence are written out here
// and must agree with CalculateProbeInfluence, or GetClosestProbes would rank the same probes
// differently.
void SampleReflectionProbes(const AABB* boxes, const ReflectionProbes::CubeRecord* records, size_t count,
                            const ReflectionSample& defaultSample, const AABB& bounds, int usage,
                            ReflectionSample& out)
{
    // Only the best two are kept: insertion into a sorted pair. The bounds' corners are taken once.
    const Vector3f bMin = bounds.GetCenter() - bounds.GetExtent();
    const Vector3f bMax = bounds.GetCenter() + bounds.GetExtent();
    Candidate candidates[2] = {};
    size_t found = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& c = boxes[i].GetCenter();
        const Vector3f& e = boxes[i].GetExtent();
        const float minX = c.x - e.x, maxX = c.x + e.x;
        const float minY = c.y - e.y, maxY = c.y + e.y;
        const float minZ = c.z - e.z, maxZ = c.z + e.z;
        if (minX > bMax.x || bMin.x > maxX || minY > bMax.y || bMin.y > maxY || minZ > bMax.z || bMin.z > maxZ)
            continue;
        // An overlap of 2 by 3 by 0 gives 2 * 3 * 0.00001 = 0.00006, so a probe that only touches
        // stays a candidate but ranks low.
        Candidate candidate = {(int)i,
                               std::max(std::min(maxX, bMax.x) - std::max(minX, bMin.x), kEpsilon) *
                                   std::max(std::min(maxY, bMax.y) - std::max(minY, bMin.y), kEpsilon) *
                                   std::max(std::min(maxZ, bMax.z) - std::max(minZ, bMin.z), kEpsilon),
                               SquaredDistance(c, bounds.GetCenter())};
        // Once two are held, a newcomer has to beat the second to get in; the sort below then
        // moves it to the front if it beats the first too.
        if (found < 2)
            candidates[found++] = candidate;
        else if (CompareReflectionProbes(candidate, candidates[1]))
            candidates[1] = candidate;
        else
            continue;
        SortCandidates(candidates, found);
    }
    FillSample(boxes, records, candidates, found, defaultSample, bounds, usage, out);
}

void ReflectionProbes::GetSample(const AABB& inBounds, Transform* anchor, int usage, ReflectionSample& out) const
{
    if (ReflectionProbe* own = AnchorProbe(anchor))
    {
        // The anchor's own probe is used alone: single usage gives it the full share, so the
        // influence of 1 is never weighed against anything.
        const Candidate candidate = {own->GetRuntimeIndex(), 1.0f, 0.0f};
        if ((size_t)candidate.index < m_CubeBoxes.size())
        {
            FillSample(m_CubeBoxes.data(), m_CubeRecords.data(), &candidate, 1, m_DefaultSample, inBounds,
                       kProbeUsageSingle, out);
            return;
        }
    }
    AABB bounds = inBounds;
    // An anchor moves the tested box to its position but keeps the size, so renderers sharing an
    // anchor can pick the same probes even when they stand apart.
    if (anchor != nullptr)
        bounds = AABB(anchor->GetPosition(), bounds.GetExtent());
    SampleReflectionProbes(m_CubeBoxes.data(), m_CubeRecords.data(), m_CubeBoxes.size(), m_DefaultSample, bounds,
                           usage, out);
}

// Lists the overlapping probes with their weights, best first. It searches the registry rather
// than the cube arrays, so probes of other types are listed too and boxes are read fresh from the
// probes.
void ReflectionProbes::GetClosestProbes(const AABB& inBounds, Transform* anchor, int usage,
                                        dynamic_array<ReflectionProbeBlendInfo>& out) const
{
    if (usage <= 0)
        return;
    out.clear();
    if (ReflectionProbe* own = AnchorProbe(anchor))
    {
        out.push_back(ReflectionProbeBlendInfo{own, 1.0f});
        return;
    }
    AABB bounds = inBounds;
    if (anchor != nullptr)
        bounds = AABB(anchor->GetPosition(), bounds.GetExtent());
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        Candidate candidate = {(int)i, 0.0f, 0.0f};
        if (!CalculateProbeInfluence(m_Probes[i]->GetGlobalAABB(), bounds, candidate.influence))
            continue;
        candidate.distance = SquaredDistance(m_Probes[i]->GetGlobalCenter(), bounds.GetCenter());
        candidates.push_back(candidate);
    }
    if (candidates.empty())
        return;
    SortCandidates(candidates.data(), candidates.size());
    const float first = WeightFor(usage, candidates.size(), candidates[0].influence,
                                  candidates.size() >= 2 ? candidates[1].influence : 0.0f, bounds);
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // Only the first two carry weight, for example 0.75, 0.25 and then 0. With a single probe
        // blended with the default, the weight falls short of 1 by the default's share.
        float weight = 0.0f;
        if (i == 0)
            weight = first;
        else if (i == 1 && usage != kProbeUsageSingle)
            weight = 1.0f - first;
        out.push_back(ReflectionProbeBlendInfo{m_Probes[(size_t)candidates[i].index], weight});
    }
}

// Resolves the renderer's usage and anchor, then asks the manager. The passed default sample
// serves only the fallback; otherwise the manager blends with its own default.
void GetReflectionSampleForRenderer(const BaseRenderer* renderer, const AABB& bounds,
                                    const ReflectionSample& defaultSample, ReflectionSample* out)
{
    if (renderer == nullptr || renderer->m_ReflectionProbeUsage <= 0 || s_ReflectionProbes == nullptr)
    {
        std::memcpy(static_cast<void*>(out), &defaultSample, sizeof(ReflectionSample));
        return;
    }
    // An anchor id that does not lead to a transform becomes null, and the sample is then taken
    // around the bounds themselves.
    Transform* anchor = dynamic_cast<Transform*>(static_cast<Object*>(PPtr<Object>(renderer->m_ProbeAnchor)));
    s_ReflectionProbes->GetSample(bounds, anchor, renderer->m_ReflectionProbeUsage, *out);
}

// May run before the manager exists, as the hooks look it up on each call.
void InstallReflectionProbes()
{
    g_ReflectionProbesSlot.initializeClass = InitializeClassHook;
    g_ReflectionProbesSlot.cleanupClass = CleanupClassHook;
    g_ReflectionProbesSlot.update = UpdateHook;
    g_ReflectionProbesSlot.setDefaultTexture = SetDefaultTextureHook;
    g_ReflectionProbesSlot.getReflectionSample = GetReflectionSampleForRenderer;
    g_ReflectionProbesSlot.getDefaultSample = DefaultSampleHook;
}
