#pragma once

// The scene's baked light probes: positions, order-2 probes, the cells interpolation walks and
// the probe sets that tie runs of probes to the realtime GI runtime and to terrain tree lighting.
// Main thread only.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/vector_map.h"
#include "Runtime/Graphics/ProbeSetTetrahedralization.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector4.h"

#include <utility>

class BaseRenderer;

// A run of probe indices named by a hash: m_Offset to m_Offset + m_Size - 1.
struct ProbeSetIndex
{
    Hash128 m_Hash;
    SInt32 m_Offset = 0;
    SInt32 m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Hash, "m_Hash");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};
static_assert(sizeof(ProbeSetIndex) == 24, "a probe set is stored as 24 bytes");
static_assert(sizeof(Hash128) == 16, "a hash is stored as 16 bytes");
static_assert(sizeof(SphericalHarmonicsL2) == 108, "an order-2 probe is stored as 27 floats");

// The walk over the cells, shared by both probe assets. The hint is the start cell in and the
// stop cell out (-1 when the walk met an index outside the data); steps counts the moves, at
// most the number of cells. Weights and t are untouched when there are no cells; t is set by
// outer cells only.
void WalkLightProbeCells(const Tetrahedron* cells, int cellCount, const Vector3f* positions,
                         UInt32 probeCount, const Vector3f* hullRays, UInt32 rayCount,
                         const Vector3f& position, int& hint, Vector4f& weights, float& t, int& steps);

// Weights in an outer cell (corners 0 to 2 at p0, p1, p2 with their hull rays r0, r1, r2):
// (0, 0, 0, -1) on the inner side of the hull face, else the barycentrics of the point in the
// triangle extruded to the point, with t its ray parameter.
void GetBarycentricCoordinatesForOuterCell(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                           const Vector3f& r0, const Vector3f& r1, const Vector3f& r2,
                                           const Vector3f& position, const Tetrahedron& cell,
                                           Vector4f& weights, float& t);

class LightProbes : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(LightProbes, NamedObject, 258)
    LightProbes(MemLabelId label, ObjectCreationMode mode);
    ~LightProbes() override;

    struct LightProbeData
    {
        LightProbeData()
            : m_ProbeSets(kMemGI)
            , m_Positions(kMemGI)
            , m_NonTetrahedralizedProbeSetIndexMap(kMemGI)
        {
        }

        ProbeSetTetrahedralization m_Tetrahedralization;
        dynamic_array<ProbeSetIndex> m_ProbeSets;
        dynamic_array<Vector3f> m_Positions;
        // Terrain instance hash to an index into m_ProbeSets, stored sorted.
        vector_map<Hash128, SInt32> m_NonTetrahedralizedProbeSetIndexMap;

        UInt32 GetNumProbes() const { return (UInt32)m_Positions.size(); }
        // False for an index at or past the probe count; otherwise points position at it.
        bool GetPosition(UInt32 index, const Vector3f*& position) const;
        // Empties cells, hull rays, probe sets and positions; the map stays.
        void Clear();
        void GetLightProbeInterpolationWeights(const Vector3f& position, int& hint, Vector4f& weights,
                                               float& t, int& steps) const;
        // Why the data cannot be walked or looked up safely; null when it is sound.
        const char* FindFault(size_t bakedCount) const;

        static const char* GetTypeString() { return "LightProbeData"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };

    // Stored probe data is checked: a fault is logged and the cells, probe sets and map are
    // dropped (the probes still answer by index).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    using NamedObject::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // After the named part: "m_Data", then "m_BakedCoefficients".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    const LightProbeData& GetData() const { return m_Data; }
    UInt32 GetNumProbes() const { return m_Data.GetNumProbes(); }
    int GetNumTetrahedra() const { return (int)m_Data.m_Tetrahedralization.m_Tetrahedra.size(); }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }

    // Copies the data (the arrays unless it is this asset's own), then fits the baked probes to
    // the new count: kept where they were, new ones zero.
    void SetLightProbeData(const LightProbeData& data);
    void SetBakedCoefficients(const SphericalHarmonicsL2* coefficients, int count);
    void SetBakedCoefficients(const dynamic_array<SphericalHarmonicsL1>& coefficients);
    void ZeroBakedCoefficients();

    void ApplyFromSceneLoad() { SetPendingData(m_Data.m_ProbeSets); }
    // The table is sorted by hash, unstably; equal hashes stay separate.
    void SetPendingData(const dynamic_array<ProbeSetIndex>& probeSets);
    // The first probe of the pending set of that hash; -1 when there is none.
    int GetPendingCoefficientsOffset(const Hash128& hash) const;
    // (offset, size) of the tree probes of a terrain; (-1, 0) when it has none.
    std::pair<int, int> GetNonTetrahedralizedProbeSetIndexOffsetAndSize(const Hash128& hash) const;
    // The realtime order-1 probes by probe index (the runtime's; null detaches).
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL1>* coefficients)
    {
        m_RealtimeCoefficients = coefficients;
    }
    const dynamic_array<SphericalHarmonicsL1>* GetRealtimeCoefficients() const
    {
        return m_RealtimeCoefficients;
    }

    // Baked probe plus realtime probe times realtimeWeight; zero parts past either table.
    bool GetCombinedProbe(UInt32 index, float realtimeWeight, SphericalHarmonicsL2& probe) const;
    void InterpolateLightProbeCoefficients(int cell, const Vector4f& weights, float realtimeWeight,
                                           SphericalHarmonicsL2& probe) const;
    // Zero probe, hint -1 and zero weights without cells or positions.
    void GetInterpolatedLightProbe(const Vector3f& position, float realtimeWeight, int& hint,
                                   Vector4f& weights, float& t, SphericalHarmonicsL2& probe) const;
    // The renderer's last cell as hint (not stored back) and the scene's realtime weight.
    void GetInterpolatedLightProbe(const Vector3f& position, const BaseRenderer* renderer,
                                   SphericalHarmonicsL2& probe) const;

  private:
    LightProbeData m_Data;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    dynamic_array<std::pair<Hash128, ProbeSetIndex>> m_PendingProbeSets;
    const dynamic_array<SphericalHarmonicsL1>* m_RealtimeCoefficients;
};

// The scene's light-probe asset, held by the scene's lightmap settings; null when there is none.
// Without lightmap settings (tools, tests) the reference SetLightProbes set.
LightProbes* GetLightProbes();
void SetLightProbes(LightProbes* probes);
