#pragma once

// The probes of scenes baked with the legacy GI workflow: positions, baked order-2 probes and
// cells in four flat arrays, with no probe sets and no realtime part.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/ProbeSetTetrahedralization.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector4.h"

class BaseRenderer;

struct LightProbeDataLegacy
{
    LightProbeDataLegacy()
        : bakedPositions(kMemDynamicArray)
        , bakedCoefficients(kMemDynamicArray)
        , tetrahedra(kMemDynamicArray)
        , hullRays(kMemDynamicArray)
    {
    }

    dynamic_array<Vector3f> bakedPositions;
    dynamic_array<SphericalHarmonicsL2> bakedCoefficients;
    dynamic_array<Tetrahedron> tetrahedra;
    dynamic_array<Vector3f> hullRays;
};

void GetLightProbeInterpolationWeights(const LightProbeDataLegacy& data, const Vector3f& position, int& hint,
                                       Vector4f& weights, float& t, int& steps);
// Adds the cell's corner probes times their weights; corners past the probes add nothing.
void InterpolateLightProbeCoefficients(const dynamic_array<SphericalHarmonicsL2>& coefficients,
                                       const Tetrahedron& cell, const Vector4f& weights,
                                       SphericalHarmonicsL2& probe);

class LightProbesLegacy : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(LightProbesLegacy, NamedObject, 197)
    LightProbesLegacy(MemLabelId label, ObjectCreationMode mode);
    ~LightProbesLegacy() override;

    // Stored data is checked as the light-probe asset's is: a fault drops the cells.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    using NamedObject::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // After the named part: "bakedPositions", "bakedCoefficients", "tetrahedra", "hullRays".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    const LightProbeDataLegacy& GetData() const { return m_Data; }
    LightProbeDataLegacy& GetDataForEdit() { return m_Data; }
    int GetNumProbes() const { return (int)m_Data.bakedPositions.size(); }

    // 27 floats a probe; any other count (or null) logs and changes nothing.
    void SetCoefficients(const float* data, int count);
    void GetInterpolatedLightProbe(const Vector3f& position, int& hint, Vector4f& weights, float& t,
                                   SphericalHarmonicsL2& probe) const;
    // Stores the found cell back into the renderer.
    void GetInterpolatedLightProbe(const Vector3f& position, BaseRenderer* renderer,
                                   SphericalHarmonicsL2& probe) const;

  private:
    LightProbeDataLegacy m_Data;
};
