// libFuzzer target over a light-probe asset read from outside data: the first byte picks the
// streamed reader (native or byte-swapped) or the type-tree reader over the asset's own tree
// (native or swapped); the rest is the record. After the read the asset is woken (which checks
// the data) and queried as rendering, the realtime runtime and the terrain would. With
// ORVEX_LIGHTPROBES_FUZZER_SEEDS set to a folder, the initialiser writes the seeds there through
// the engine's own writers and exits.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzObjectReading.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
TypeTree* s_ProbesTree = nullptr;

LightProbes* NewProbes()
{
    return static_cast<LightProbes*>(Object::Produce(258, 0, kMemBaseObject, kObjectCreationNormal));
}

// What rendering, the realtime runtime and the terrain ask of a loaded asset.
void QueryProbes(LightProbes& probes)
{
    probes.AwakeFromLoad(kAwakeFromLoadDefault);
    dynamic_array<SphericalHarmonicsL1> realtime(probes.GetNumProbes() / 2, kMemTempAlloc);
    probes.SetRealtimeCoefficients(&realtime);
    probes.ApplyFromSceneLoad();
    for (const ProbeSetIndex& set : probes.GetData().m_ProbeSets)
        probes.GetPendingCoefficientsOffset(set.m_Hash);
    for (const auto& entry : probes.GetData().m_NonTetrahedralizedProbeSetIndexMap)
        probes.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(entry.first);
    const Vector3f points[4] = {Vector3f(0.1f, 0.2f, 0.3f), Vector3f(-5, 2, 1), Vector3f(100, -100, 3),
                                Vector3f(0, 0, 0)};
    int hint = -1;
    for (const Vector3f& point : points)
    {
        SphericalHarmonicsL2 probe;
        Vector4f weights;
        float t = 0;
        probes.GetInterpolatedLightProbe(point, 1.0f, hint, weights, t, probe);
    }
    for (UInt32 i = 0; i < probes.GetNumProbes() + 2 && i < 64; ++i)
    {
        SphericalHarmonicsL2 probe;
        probes.GetCombinedProbe(i, 0.5f, probe);
    }
    probes.SetRealtimeCoefficients(nullptr);
}

// A small mesh: the inner cell of the unit tetrahedron with one outer cell per face, rays, two
// probe sets and a tree-probe map entry.
void FillSeed(LightProbes& probes)
{
    LightProbes::LightProbeData data;
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    Tetrahedron inner;
    const int neighbors[4] = {4, 3, 2, 1};
    const float rows[3][3] = {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 4; ++k)
    {
        inner.indices[k] = k;
        inner.neighbors[k] = neighbors[k];
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inner.matrix.Get(r, c) = rows[r][c];
    dynamic_array<Tetrahedron> cells(kMemTempAlloc);
    cells.push_back(inner);
    const int faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    const int across[4][3] = {{4, 3, 2}, {4, 1, 3}, {4, 2, 1}, {3, 1, 2}};
    for (int f = 0; f < 4; ++f)
    {
        Tetrahedron outer;
        for (int k = 0; k < 3; ++k)
        {
            outer.indices[k] = faces[f][k];
            outer.neighbors[k] = across[f][k];
        }
        outer.indices[3] = f % 2 ? -2 : -1;
        outer.neighbors[3] = 0;
        outer.matrix.Get(1, 3) = 1.0f;
        outer.matrix.Get(2, 2) = -1.0f;
        cells.push_back(outer);
    }
    data.m_Tetrahedralization.SetTetrahedra(cells.begin(), cells.end());
    Vector3f rays[4];
    for (int i = 0; i < 4; ++i)
    {
        data.m_Positions.push_back(corners[i]);
        rays[i] = corners[i] - Vector3f(0.25f, 0.25f, 0.25f);
    }
    data.m_Tetrahedralization.SetHullRays(rays, rays + 4);
    ProbeSetIndex set;
    set.m_Hash.hashData.bytes[3] = 7;
    set.m_Offset = 1;
    set.m_Size = 3;
    data.m_ProbeSets.push_back(set);
    set.m_Hash.hashData.bytes[3] = 9;
    set.m_Offset = 0;
    set.m_Size = 1;
    data.m_ProbeSets.push_back(set);
    Hash128 terrain;
    terrain.hashData.bytes[12] = 1;
    data.m_NonTetrahedralizedProbeSetIndexMap.push_unsorted(terrain, 1);
    probes.SetLightProbeData(data);
    SphericalHarmonicsL2 baked[4];
    for (int i = 0; i < 4; ++i)
    {
        baked[i].SetZero();
        baked[i].sh[0] = (float)i;
    }
    probes.SetBakedCoefficients(baked, 4);
}

void WriteSeeds(const std::string& folder)
{
    LightProbes* probes = NewProbes();
    probes->SetName("Seed");
    FillSeed(*probes);
    FuzzWriteObjectSeeds(*probes, folder);
    UnloadObject(probes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectModel(InstallGIClasses);
    LightProbes* probes = NewProbes();
    s_ProbesTree = new TypeTree();
    GenerateTypeTree(*probes, *s_ProbesTree);
    UnloadObject(probes);
    WriteFuzzSeedsWhenAsked("ORVEX_LIGHTPROBES_FUZZER_SEEDS", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LightProbes* probes = NewProbes();
    FuzzReadObject(*probes, *s_ProbesTree, data, size);
    QueryProbes(*probes);
    UnloadObject(probes);
    return 0;
}
