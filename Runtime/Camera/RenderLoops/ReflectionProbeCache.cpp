/*
 * Keeps the shader constants of two reflection probes in step with the object being drawn. Apply
 * compares the incoming sample with the one last written and returns early when nothing differs,
 * so runs of objects sharing probes stay in one batch. A changed sample is remembered, passed to
 * SetReflections, which flushes before writing, and counted in the loop's statistics.
 */
#include "Runtime/Camera/RenderLoops/ReflectionProbeCache.h"

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstring>

ReflectionProbeCache::ReflectionProbeCache(BatchRenderer& batch, RenderLoopStats& stats)
    : m_Batch(batch)
    , m_Stats(stats)
{
    // Makes the constants match m_Sample from the start; otherwise a first Apply with a default
    // sample would be skipped and leave older values bound.
    SetReflections(m_Batch, m_Sample);
}

void ReflectionProbeCache::Apply(const ReflectionSample& sample)
{
    if (std::memcmp(&sample, &m_Sample, sizeof(ReflectionSample)) == 0)
        return;
    std::memcpy(static_cast<void*>(&m_Sample), &sample, sizeof(ReflectionSample));
    SetReflections(m_Batch, sample);
    ++m_Stats.constantWrites;
}

void SetReflections(BatchRenderer& batch, const ReflectionSample& sample)
{
    // Objects already queued belong to the previous sample, so they must be drawn before any
    // constant changes.
    batch.Flush();
    ApplyBuiltinInstanceProperty& applier = batch.GetProperties();
    static int s_Index[10] = {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2};
    const ReflectionProbeSampleData& a = sample.probe0;
    const ReflectionProbeSampleData& b = sample.probe1;
    applier.SetBuiltinTexture("orvex_SpecCube", kTexDimCUBE, a.texture);
    applier.SetBuiltinVector("orvex_SpecCube_HDR", s_Index[0], a.hdr);
    // Turns centre and half-size into box corners: centre x 2 with extent 3 gives -1 and 5. The
    // blend factor travels in the w of the first probe's minimum.
    const Vector3f minA = a.center - a.extents, maxA = a.center + a.extents;
    applier.SetBuiltinVector("orvex_SpecCube_BoxMin", s_Index[1], Vector4f(minA.x, minA.y, minA.z, sample.blendFactor));
    applier.SetBuiltinVector("orvex_SpecCube_BoxMax", s_Index[2], Vector4f(maxA.x, maxA.y, maxA.z, 1.0f));
    applier.SetBuiltinVector("orvex_SpecCube_ProbePosition", s_Index[3], a.position);
    applier.SetBuiltinTexture("orvex_SpecCube1", kTexDimCUBE, b.texture);
    applier.SetBuiltinVector("orvex_SpecCube_HDR1", s_Index[4], b.hdr);
    const Vector3f minB = b.center - b.extents, maxB = b.center + b.extents;
    applier.SetBuiltinVector("orvex_SpecCube_BoxMin1", s_Index[5], Vector4f(minB.x, minB.y, minB.z, 1.0f));
    applier.SetBuiltinVector("orvex_SpecCube_BoxMax1", s_Index[6], Vector4f(maxB.x, maxB.y, maxB.z, 1.0f));
    applier.SetBuiltinVector("orvex_SpecCube_ProbePosition1", s_Index[7], b.position);
}
