// libFuzzer target over occlusion data from outside: the first byte picks how many renderer
// references the scene settings would hold and which scene nodes they name; the rest is the data
// block. The block is loaded through the occlusion module (which checks every count and offset),
// and when it loads, the scene's occlusion order is rebuilt from it over a few renderers, the
// portal query runs in two slices that are merged, and a few boxes are tested against the result,
// as a camera's cull would. With ORVEX_OCCLUSIONTOME_FUZZER_SEEDS set to a folder, the initialiser
// writes the seeds there through the test baker and exits.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Interfaces/IUmbra.h"
#include "Runtime/Umbra/UmbraModule.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/PlatformDependent/Linux/Umbra/OcclusionTomeBaker.h"
#include "Tests/Runtime/Camera/StubRenderer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Keeps the handle the scene gives it.
class FuzzRenderer : public StubRenderer
{
  public:
    void NotifySceneHandleChange(int handle) override { sceneHandle = handle; }
    int sceneHandle = -1;
};

const int kRenderers = 4;
FuzzRenderer s_Renderers[kRenderers];
const Umbra::Tome* s_Tome = nullptr;
UInt8 s_Mode = 0;

// Handles from -2 to 5: some name no node, some name the same node twice.
int FuzzRendererSceneHandle(int referenceIndex)
{
    return (int)((s_Mode >> 4) + referenceIndex * 7) % 8 - 2;
}

bool FuzzOcclusionSource(SceneOcclusionSource& source)
{
    source.tome = s_Tome;
    source.referenceCount = s_Mode & 15;
    source.GetRendererSceneHandle = FuzzRendererSceneHandle;
    return s_Tome != nullptr;
}

void Query(IUmbra& umbra, const Umbra::Tome* tome, const UInt8* gateStates)
{
    SceneCullingParameters p;
    std::memset(static_cast<void*>(&p), 0, sizeof(p));
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
    Plane planes[6];
    ExtractProjectionPlanes(projection, planes);
    SetCullingPlanes(p, planes, 6);
    p.worldToClipMatrix = projection;
    p.position = Vector3f(0.0f, 0.0f, 0.0f);
    p.occlusionTome = const_cast<Umbra::Tome*>(tome);
    p.gateStates = const_cast<UInt8*>(gateStates);
    const int objectCount = umbra.GetUmbraObjectCount(tome);
    int* list0 = static_cast<int*>(std::malloc(sizeof(int) * (size_t)(objectCount + 1)));
    Umbra::Visibility* visibilities[2] = {umbra.AllocateVisibility(tome, list0, kMemTempAlloc),
                                          umbra.AllocateVisibility(tome, nullptr, kMemTempJobAlloc)};
    const bool failed = umbra.QueryPortalVisibility(visibilities[0], p, 0, 0, 2) |
                        umbra.QueryPortalVisibility(visibilities[1], p, 0, 1, 2);
    if (!failed)
    {
        IndexList list = {list0, 0, objectCount};
        umbra.RemoveDuplicatesFromMultipleIndexLists(list, tome, visibilities, 2);
        const AABB boxes[3] = {AABB(Vector3f(0, 0, -5), Vector3f(1, 1, 1)),
                               AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)),
                               AABB(Vector3f(0, 0, 0), Vector3f(50, 50, 50))};
        int indices[3] = {0, 1, 2};
        IndexList dynamics = {indices, 3, 3};
        umbra.CullDynamicObjectsUmbra(boxes, umbra.GetUmbraVisibilityOutputBuffer(visibilities[0]), dynamics);
    }
    umbra.FreeVisibility(visibilities[1], true, kMemTempJobAlloc);
    umbra.FreeVisibility(visibilities[0], false, kMemTempAlloc);
    std::free(list0);
}

void WriteSeeds(const std::string& folder)
{
    OcclusionTomeBaker rooms = OcclusionTomeBaker::TwoRooms();
    WriteFuzzSeed(folder, "two-rooms", 0x12, rooms.Bake());
    // Three rooms in a row with two doors, an object spanning two rooms and one in none.
    OcclusionTomeBaker row = rooms;
    row.clusters.push_back({{10, -5, -5}, {20, 5, 5}});
    row.gates.push_back({1, 2, 4, {{9.9f, -1, -1}, {10.1f, 1, 1}}});
    row.objects.push_back({2, {{-1, -1, -1}, {1, 1, 1}}, {0, 1}});
    row.objects.push_back({3, {{30, 0, 0}, {31, 1, 1}}, {}});
    WriteFuzzSeed(folder, "three-rooms", 0x43, row.Bake());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(SilenceFuzzLogs);
    SetIUmbra(&GetUmbraModuleInstance());
    g_GetSceneOcclusionSource = FuzzOcclusionSource;
    WriteFuzzSeedsWhenAsked("ORVEX_OCCLUSIONTOME_FUZZER_SEEDS", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    IUmbra& umbra = *GetIUmbra();
    s_Mode = data[0];
    // The block lies in the fuzzer's own buffer: a read past it is the sanitizer's to see.
    s_Tome = umbra.LoadUmbraTome(data + 1, size - 1);
    if (s_Tome == nullptr)
        return 0;
    Orvex::Scene& scene = GetScene();
    for (FuzzRenderer& renderer : s_Renderers)
        renderer.sceneHandle = scene.AddRendererInternal(&renderer, 0, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    scene.InitializeUmbra();
    const int count = scene.GetRendererCount();
    for (int k = 0; k < scene.GetStaticObjectCount(); ++k)
        if (k >= count || scene.GetNode(k).occlusionObjectIndex != k)
            std::abort(); // the static part must match the data one to one
    for (const FuzzRenderer& renderer : s_Renderers)
        if (renderer.sceneHandle < 0 || renderer.sceneHandle >= count ||
            scene.GetNode(renderer.sceneHandle).renderer != &renderer)
            std::abort(); // every renderer keeps its own node
    Query(umbra, s_Tome, scene.GetGateStates());
    scene.CleanupUmbra();
    for (FuzzRenderer& renderer : s_Renderers)
        scene.RemoveRenderer(renderer.sceneHandle);
    umbra.CleanupUmbraTomeData(s_Tome);
    s_Tome = nullptr;
    return 0;
}
