/*
 * Loads, checks and samples light probes kept as flat arrays. Transfer fills the arrays, then
 * AwakeFromLoad runs FindLegacyFault over them and drops the cells on a fault, after which lookups
 * return a zero probe. A lookup walks the cells from a hint, ends with a cell and its corner
 * weights, and sums the weighted corner coefficients. The hint passes from one lookup to the next
 * through the caller or the renderer's m_LightProbeIndex.
 */
#include "Runtime/Camera/LightProbesLegacy.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kLegacyArrayMetaFlags = 1;

// Returns the first fault found, or null. It checks what the cell walk and the corner sums index
// by: neighbours against the cells, corners against the probes, and outer corners against the hull
// rays.
const char* FindLegacyFault(const LightProbeDataLegacy& data)
{
    const size_t probes = data.bakedPositions.size();
    const size_t cells = data.tetrahedra.size();
    // Later code casts the cell count to int and the probe count to UInt32, so larger counts would
    // be cut off.
    if (cells > 0x7FFFFFFF || probes > 0xFFFFFFFFu)
        return "too many cells";
    if (data.hullRays.size() > probes)
        return "more hull rays than probes";
    if (data.bakedCoefficients.size() > probes)
        return "more baked probes than probes";
    for (const Tetrahedron& cell : data.tetrahedra)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Outer cells are held to this too: all four neighbours must name a cell, and -1 is
            // not accepted as "none".
            if (cell.neighbors[k] < 0 || (size_t)cell.neighbors[k] >= cells)
                return "a cell's neighbour is not a cell";
        }
        for (int k = 0; k < 4; ++k)
        {
            // A negative fourth index marks an outer cell, which has just three corners, so there
            // is no probe to check here.
            if (k == 3 && cell.indices[3] < 0)
                break;
            if (cell.indices[k] < 0 || (size_t)cell.indices[k] >= probes)
                return "a cell's corner is not a probe";
            // Hull rays are looked up by probe index and may be fewer than the probes. With 10
            // probes and 6 rays, probe 7 can be a corner of an inner cell but not of an outer one.
            if (k < 3 && cell.indices[3] < 0 && (size_t)cell.indices[k] >= data.hullRays.size())
                return "an outer cell's corner has no hull ray";
        }
    }
    return nullptr;
}
} // namespace

void GetLightProbeInterpolationWeights(const LightProbeDataLegacy& data, const Vector3f& position, int& hint,
                                       Vector4f& weights, float& t, int& steps)
{
    WalkLightProbeCells(data.tetrahedra.data(), (int)data.tetrahedra.size(), data.bakedPositions.data(),
                        (UInt32)data.bakedPositions.size(), data.hullRays.data(),
                        (UInt32)data.hullRays.size(), position, hint, weights, t, steps);
}

void InterpolateLightProbeCoefficients(const dynamic_array<SphericalHarmonicsL2>& coefficients,
                                       const Tetrahedron& cell, const Vector4f& weights,
                                       SphericalHarmonicsL2& probe)
{
    // For an outer cell the fourth weight has no probe behind it and is left out of the sum.
    const int corners = cell.indices[3] < 0 ? 3 : 4;
    // Adds onto what probe already holds, so the caller clears it first.
    for (int k = 0; k < corners; ++k)
    {
        if (cell.indices[k] >= 0 && (size_t)cell.indices[k] < coefficients.size())
            probe.AddWeighted(coefficients[(size_t)cell.indices[k]], weights[k]);
    }
}

LightProbesLegacy::LightProbesLegacy(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

LightProbesLegacy::~LightProbesLegacy() {}

template <class TransferFunction> void LightProbesLegacy::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout; moving one breaks the reading of existing
    // binary data.
    Super::Transfer(transfer);
    transfer.Transfer(m_Data.bakedPositions, "bakedPositions", kLegacyArrayMetaFlags);
    transfer.Transfer(m_Data.bakedCoefficients, "bakedCoefficients");
    transfer.Transfer(m_Data.tetrahedra, "tetrahedra", kLegacyArrayMetaFlags);
    transfer.Transfer(m_Data.hullRays, "hullRays", kLegacyArrayMetaFlags);
}

void LightProbesLegacy::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const char* fault = FindLegacyFault(m_Data);
    if (fault == nullptr)
        return;
    ErrorStringObject(Format("Corrupt light probes '%s': %s", GetName(), fault).c_str(), this);
    // Without cells, GetInterpolatedLightProbe takes its early exit and never reaches the walk.
    // The positions stay, so GetNumProbes still answers and SetCoefficients still works.
    m_Data.tetrahedra.clear_dealloc();
    m_Data.hullRays.clear_dealloc();
    if (m_Data.bakedCoefficients.size() > m_Data.bakedPositions.size())
        m_Data.bakedCoefficients.resize_initialized(m_Data.bakedPositions.size());
}

void LightProbesLegacy::SetCoefficients(const float* data, int count)
{
    const int probes = GetNumProbes();
    // The product is taken in 64 bits so that a large probe count cannot overflow. At 27 floats a
    // probe, 100 probes need a count of exactly 2700.
    if (data == nullptr || count < 0 || (SInt64)count != (SInt64)probes * SphericalHarmonicsL2::kFloatCount)
    {
        ErrorString(
            Format("Number of coefficient sets (%i) has to be equal to current light probe count (%i).",
                   count / SphericalHarmonicsL2::kFloatCount, probes)
                .c_str());
        return;
    }
    // The old contents need no clearing, as the loops below write all the floats of every probe.
    m_Data.bakedCoefficients.resize_uninitialized((size_t)probes);
    for (int i = 0; i < probes; ++i)
    {
        for (int k = 0; k < SphericalHarmonicsL2::kFloatCount; ++k)
            m_Data.bakedCoefficients[(size_t)i].sh[k] = data[i * SphericalHarmonicsL2::kFloatCount + k];
    }
}

// On return hint is the cell where the walk stopped. The probe is cleared first, so both early
// exits leave it zero; without cells, t keeps the caller's value.
void LightProbesLegacy::GetInterpolatedLightProbe(const Vector3f& position, int& hint, Vector4f& weights,
                                                  float& t, SphericalHarmonicsL2& probe) const
{
    probe.SetZero();
    const int cellCount = (int)m_Data.tetrahedra.size();
    if (cellCount == 0)
    {
        hint = -1;
        weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    int steps = 0;
    GetLightProbeInterpolationWeights(m_Data, position, hint, weights, t, steps);
    // The walk reports -1 when it met an index outside the data, and that must not be used to
    // index the cells.
    if (hint < 0 || hint >= cellCount)
        return;
    InterpolateLightProbeCoefficients(m_Data.bakedCoefficients, m_Data.tetrahedra[(size_t)hint], weights,
                                      probe);
}

void LightProbesLegacy::GetInterpolatedLightProbe(const Vector3f& position, BaseRenderer* renderer,
                                                  SphericalHarmonicsL2& probe) const
{
    int hint = renderer != nullptr ? renderer->m_LightProbeIndex : -1;
    Vector4f weights;
    float t = 0.0f;
    GetInterpolatedLightProbe(position, hint, weights, t, probe);
    // A failed walk leaves the renderer's last good cell in place as the start of its next lookup.
    if (renderer != nullptr && hint >= 0 && hint < (int)m_Data.tetrahedra.size())
        renderer->m_LightProbeIndex = hint;
}

// Transfer's body is visible in this file alone, so a further transfer type needs a line below as
// well as its declaration in the class.
#define ORVEX_LIGHTPROBESLEGACY_REDIRECT(TransferType)                                                       \
    void LightProbesLegacy::VirtualRedirectTransfer(TransferType& transfer)                                  \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_LIGHTPROBESLEGACY_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_LIGHTPROBESLEGACY_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_LIGHTPROBESLEGACY_REDIRECT(StreamedBinaryRead<false>)
ORVEX_LIGHTPROBESLEGACY_REDIRECT(StreamedBinaryRead<true>)
ORVEX_LIGHTPROBESLEGACY_REDIRECT(SafeBinaryRead)
ORVEX_LIGHTPROBESLEGACY_REDIRECT(ProxyTransfer)
#undef ORVEX_LIGHTPROBESLEGACY_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(LightProbesLegacy, "LightProbesLegacy", false)
