// The vehicle registry of the physics frame: the wheel colliders' vehicles, their suspension-ray
// batch, the tire friction table, and the step that rays and updates them before each simulate.

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitVehicles.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <new>
#include <vector>

using namespace physx;

namespace
{
// One block: this header, then capacity results, then capacity hits.
struct VehicleSceneQueryData
{
    // Both arrays point into the block that starts with this header, so freeing the header frees
    // them too.
    PxRaycastQueryResult* results;
    PxRaycastHit* hits;
    PxBatchQueryPreFilterShader preFilter;
    void* postFilter;
    unsigned capacity;
};

// Entry i here and entry i of gVehicleWheelQueryResults belong to the same vehicle, so both
// vectors must grow, shrink and move together. The vehicles are not owned: removing one only drops
// the pointer.
std::vector<PxVehicleWheels*> gVehicles;
std::vector<PxVehicleWheelQueryResult> gVehicleWheelQueryResults;
// The list holds the indices to visit and the bitset says which of them still count. An index in
// the list may be out of date after a removal, so its bit decides.
std::vector<unsigned> gDirtyVehicles;
std::vector<bool> gDirtyVehiclesBitset;
// A sum of wheel counts, each rounded up to a multiple of 4, not the exact number of wheels.
unsigned gNumVehicleWheels = 0;
VehicleSceneQueryData* gVehicleSceneQueryData = nullptr;
PxBatchQuery* gVehicleBatchedSceneQuery = nullptr;
PxVehicleDrivableSurfaceToTireFrictionPairs* gVehicleFrictionPairs = nullptr;

// The next multiple of 4 (a multiple stays).
unsigned RoundUpTo4(unsigned n)
{
    // For example 5 gives 8 and 4 stays 4.
    return (n + 3) & ~3u;
}

void FlagDirty(unsigned index)
{
    if (gDirtyVehiclesBitset.size() <= index)
        gDirtyVehiclesBitset.resize(index + 1, false);
    // Already waiting, so the index is not listed twice.
    if (gDirtyVehiclesBitset[index])
        return;
    gDirtyVehiclesBitset[index] = true;
    gDirtyVehicles.push_back(index);
}

void FreeSceneQueryData()
{
    // The batch query goes first, because it was created with pointers into the block freed below.
    if (gVehicleBatchedSceneQuery != nullptr)
        gVehicleBatchedSceneQuery->release();
    gVehicleBatchedSceneQuery = nullptr;
    if (gVehicleSceneQueryData != nullptr)
    {
        // The results were built with placement new, so freeing the block would not run their
        // destructors.
        for (unsigned i = 0; i < gVehicleSceneQueryData->capacity; ++i)
            gVehicleSceneQueryData->results[i].~PxRaycastQueryResult();
        ORVEX_FREE(kMemPhysics, gVehicleSceneQueryData);
    }
    gVehicleSceneQueryData = nullptr;
}

void AllocateSceneQueryData(unsigned capacity)
{
    // Each part is padded to 16 bytes so that the next one starts aligned: a header of 40 bytes
    // takes 48.
    const size_t header = (sizeof(VehicleSceneQueryData) + 15) & ~(size_t)15;
    const size_t results = (sizeof(PxRaycastQueryResult) * capacity + 15) & ~(size_t)15;
    char* block = (char*)ORVEX_MALLOC_ALIGNED(kMemPhysics, header + results + sizeof(PxRaycastHit) * capacity, 16);
    VehicleSceneQueryData* data = new (block) VehicleSceneQueryData();
    data->results = reinterpret_cast<PxRaycastQueryResult*>(block + header);
    data->hits = reinterpret_cast<PxRaycastHit*>(block + header + results);
    for (unsigned i = 0; i < capacity; ++i)
    {
        new (&data->results[i]) PxRaycastQueryResult();
        new (&data->hits[i]) PxRaycastHit();
    }
    data->preFilter = VehicleWheelRaycastPreFilter;
    data->postFilter = nullptr;
    data->capacity = capacity;
    gVehicleSceneQueryData = data;
}

// Word2's upper half of the vehicle's shapes and wheel rays: its index + 1.
void WriteVehicleIndex(PxVehicleWheels& vehicle, unsigned index)
{
    // The + 1 keeps 0 free to mean no vehicle: index 0 writes 0x00010000, index 2 writes
    // 0x00030000. The index must stay below 65535 to fit the upper half.
    const uint32_t upper = (uint32_t)(index + 1) << 16;
    if (PxRigidDynamic* actor = vehicle.getRigidDynamicActor())
    {
        PxShape* shapes[8];
        // Shapes are read in pages of 8 until a page is not full: 19 shapes come as 8, 8 and 3,
        // and exactly 8 need a second, empty page.
        for (PxU32 start = 0;; start += 8)
        {
            const PxU32 count = actor->getShapes(shapes, 8, start);
            for (PxU32 i = 0; i < count; ++i)
            {
                PxFilterData data = shapes[i]->getQueryFilterData();
                // Only the upper half is replaced; the lower half keeps the bits already stored
                // there.
                data.word2 = (data.word2 & 0xFFFF) | upper;
                shapes[i]->setQueryFilterData(data);
            }
            if (count < 8)
                break;
        }
    }
    PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    // The wheel rays get the same number as the shapes, which is how the pre-filter knows that a
    // ray has met its own vehicle.
    for (PxU32 i = 0; i < sim.getNbWheels(); ++i)
    {
        PxFilterData data = sim.getSceneQueryFilterData(i);
        data.word2 = (data.word2 & 0xFFFF) | upper;
        sim.setSceneQueryFilterData(i, data);
    }
}
} // namespace

void CreateVehicleRegistry()
{
    // Room made in advance, not a limit; both vectors still grow past 256.
    gVehicles.reserve(256);
    gVehicleWheelQueryResults.reserve(256);
    // A table for one tire type and one surface type. UpdateVehicles dereferences it unchecked, so
    // it must exist before the first vehicle is updated.
    if (gVehicleFrictionPairs == nullptr)
        gVehicleFrictionPairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
}

void CleanupVehicleRegistry()
{
    FreeSceneQueryData();
    if (gVehicleFrictionPairs != nullptr)
        gVehicleFrictionPairs->release();
    gVehicleFrictionPairs = nullptr;
    // The vehicles are forgotten, not released. A later RemoveVehicle finds no entry and returns
    // without touching anything.
    gVehicles.clear();
    gVehicleWheelQueryResults.clear();
    gDirtyVehicles.clear();
    gDirtyVehiclesBitset.clear();
    gNumVehicleWheels = 0;
}

unsigned AddVehicle(PxVehicleNoDrive* vehicle, unsigned resultCount, PxWheelQueryResult* results)
{
    // Rounding after each addition counts every vehicle in whole groups of 4: two vehicles of one
    // wheel each bring the count from 0 to 4 and then to 8.
    gNumVehicleWheels = RoundUpTo4(gNumVehicleWheels + vehicle->getNbWheels());
    const unsigned index = (unsigned)gVehicles.size();
    gVehicles.push_back(vehicle);
    PxVehicleWheelQueryResult entry;
    // Only the pointer is kept, and each update writes through it, so the caller's array must live
    // until the vehicle is removed.
    entry.wheelQueryResults = results;
    entry.nbWheelQueryResults = resultCount;
    gVehicleWheelQueryResults.push_back(entry);
    // The filter words do not carry the new index yet; the next UpdateVehicles writes them before
    // it casts a ray.
    FlagDirty(index);
    return index;
}

void RemoveVehicle(PxVehicleNoDrive* vehicle, unsigned index)
{
    // A registry the scene took with it knows the vehicle no more.
    if (index >= gVehicles.size() || gVehicles[index] != vehicle)
        return;
    // Rounding down undoes AddVehicle's rounding up, as the count is a multiple of 4: 8 less one
    // wheel is 7, which becomes 4.
    gNumVehicleWheels = (gNumVehicleWheels - vehicle->getNbWheels()) & ~3u;
    const unsigned last = (unsigned)gVehicles.size() - 1;
    if (index != last)
    {
        // With three vehicles, removing index 0 moves index 2 there. Its filter words still carry
        // the old number, so it is flagged dirty, and its body is told the new index, which a
        // later removal needs to find it.
        gVehicles[index] = gVehicles[last];
        gVehicleWheelQueryResults[index] = gVehicleWheelQueryResults[last];
        FlagDirty(index);
        if (PxRigidDynamic* actor = gVehicles[index]->getRigidDynamicActor())
            if (Rigidbody* body = static_cast<Rigidbody*>(actor->userData))
                body->SetVehicleIndex((int)index);
    }
    // The list may still hold this index, and with the bit cleared UpdateVehicles skips it. If a
    // new vehicle takes the index first, it is listed twice, but the first visit clears the bit
    // and the second does nothing.
    if (last < gDirtyVehiclesBitset.size())
        gDirtyVehiclesBitset[last] = false;
    gVehicles.pop_back();
    gVehicleWheelQueryResults.pop_back();
}

void UpdateVehicles(float dt)
{
    // This runs before the scene check, so the filter words are brought up to date even without a
    // scene.
    for (unsigned index : gDirtyVehicles)
        if (index < gDirtyVehiclesBitset.size() && gDirtyVehiclesBitset[index] && index < gVehicles.size())
        {
            gDirtyVehiclesBitset[index] = false;
            WriteVehicleIndex(*gVehicles[index], index);
        }
    gDirtyVehicles.clear();
    gDirtyVehiclesBitset.assign(gDirtyVehiclesBitset.size(), false);

    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    // The spare 32 avoids a new block for each added vehicle: a count of 8 allocates 40, which
    // lasts until the count passes 40. Removing vehicles never shrinks it here.
    if (gVehicleSceneQueryData == nullptr || gNumVehicleWheels > gVehicleSceneQueryData->capacity)
    {
        FreeSceneQueryData();
        AllocateSceneQueryData(gNumVehicleWheels + 32);
        // The query is bound to its buffers when created, so a new block always needs a new query.
        PxBatchQueryDesc desc;
        desc.userRaycastResultBuffer = gVehicleSceneQueryData->results;
        desc.userRaycastTouchBuffer = gVehicleSceneQueryData->hits;
        desc.raycastTouchBufferSize = gVehicleSceneQueryData->capacity;
        desc.maxRaycastsPerExecute = gVehicleSceneQueryData->capacity;
        desc.preFilterShader = gVehicleSceneQueryData->preFilter;
        gVehicleBatchedSceneQuery = PxCreateBatchQuery(*scene, desc);
    }
    if (gVehicles.empty())
        return;
    // The rays come first, because the update works from the suspension hits they leave for each
    // wheel.
    PxVehicleSuspensionRaycasts(gVehicleBatchedSceneQuery, (PxU32)gVehicles.size(), gVehicles.data(),
                                gVehicleSceneQueryData->capacity, gVehicleSceneQueryData->results);
    // Vehicle i writes its wheel results through entry i of the last argument, which is why the
    // two vectors must keep the same order.
    PxVehicleUpdates(dt, scene->getGravity(), *gVehicleFrictionPairs, (PxU32)gVehicles.size(), gVehicles.data(),
                     gVehicleWheelQueryResults.data());
}

PxQueryHitType::Enum VehicleWheelRaycastPreFilter(PxFilterData filterData0, PxFilterData filterData1, const void*,
                                                  PxU32, PxHitFlags&)
{
    // The vehicle's own shapes.
    if ((filterData0.word2 >> 16) != 0 && (filterData0.word2 >> 16) == (filterData1.word2 >> 16))
        return PxQueryHitType::eNONE;
    // The shape's Collider pointer is carried in two filter words and put back together here; it
    // may be null, so each use checks it.
    const Collider* hit = Collider::WordsToPointer(filterData1.word1, filterData1.word3);
    if (hit != nullptr && hit->SupportsTrigger() && hit->GetIsTrigger())
        return PxQueryHitType::eNONE;
    // The layer is the low byte of word0, so it can read as high as 255. A value above 31 is
    // logged and leaves layersIgnored false, so the shape can still block the ray.
    const int layer0 = (int)(filterData0.word0 & 0xFF);
    const int layer1 = (int)(filterData1.word0 & 0xFF);
    bool layersIgnored = false;
    if (layer0 > 31 || layer1 > 31)
        ErrorString(Format("layer numbers must be between 0 and %d", 31));
    else if (const PhysicsManager* manager = GetPhysicsManagerPtr())
        layersIgnored = manager->GetIgnoreCollision(layer0, layer1);
    const Collider* wheel = Collider::WordsToPointer(filterData0.word1, filterData0.word3);
    // The wheel's collider is asked about the other one, and only when both pointers are known.
    const bool collidersIgnored = wheel != nullptr && hit != nullptr && wheel->ShouldIgnoreCollision(*hit);
    if (layersIgnored || collidersIgnored || (filterData0.word2 & Collider::kFilterCollisionsDisabled) ||
        (filterData1.word2 & Collider::kFilterCollisionsDisabled))
        return PxQueryHitType::eNONE;
    return PxQueryHitType::eBLOCK;
}

unsigned GetNumVehicleWheels()
{
    return gNumVehicleWheels;
}

unsigned GetVehicleRaycastCapacity()
{
    // 0 until UpdateVehicles has first run with a scene, and again after the registry is cleaned
    // up.
    return gVehicleSceneQueryData != nullptr ? gVehicleSceneQueryData->capacity : 0;
}

unsigned GetVehicleCount()
{
    return (unsigned)gVehicles.size();
}

PxVehicleWheels* GetVehicle(unsigned index)
{
    // An index past the end gives null.
    return index < gVehicles.size() ? gVehicles[index] : nullptr;
}

bool IsVehicleDirty(unsigned index)
{
    // True from AddVehicle, or a move into a gap, until the next UpdateVehicles. An index beyond
    // the bitset counts as not dirty.
    return index < gDirtyVehiclesBitset.size() && gDirtyVehiclesBitset[index];
}
