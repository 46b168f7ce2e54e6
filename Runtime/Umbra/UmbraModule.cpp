/*
 * Puts the Umbra occlusion library behind the IUmbra interface and hooks it into the module
 * manager. QueryPortalVisibility fills a Visibility, in parts when jobs share the work;
 * RemoveDuplicatesFromMultipleIndexLists joins the parts, and the light, shadow and dynamic object
 * tests work from such results. The tome and gate states come with the culling parameters or from
 * the scene settings, while the module object itself holds no data. InitializeModule_Umbra
 * publishes that object, and CleanupModule_Umbra withdraws it before freeing it.
 */
#include "Runtime/Umbra/UmbraModule.h"

#include "PlatformDependent/Linux/Umbra/UmbraKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Interfaces/IUmbra.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Umbra/SceneSettings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <new>

namespace
{
// Both library objects are built by placement new in blocks of these fixed sizes. The assertions
// turn a type that has grown too large into a compile error instead of a write past the block.
const int kShadowCullerBlockSize = 40960;
const int kQueryBlockSize = 102400;
static_assert(sizeof(Umbra::ShadowCuller) <= kShadowCullerBlockSize, "the shadow culler outgrew its block");
static_assert(sizeof(Umbra::QueryExt) <= kQueryBlockSize, "the query outgrew its block");

// A query object in its own block, freed with it.
class ScopedQuery
{
  public:
    // The members are initialised in declaration order, so m_Block exists before the query is
    // built in it. The gate vector wraps states the caller owns and gets false as its last
    // argument, like the wrapper in SetOcclusionPortalEnabled; SetupPortals passes true for its
    // fresh block.
    ScopedQuery(const Umbra::Tome* tome, const void* gateStates)
        : m_Block(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, kQueryBlockSize, 16))
        , m_Gates(const_cast<void*>(gateStates), tome != nullptr ? tome->getGateStateSize() : 0, false)
        , m_Query(m_Block != nullptr ? new (m_Block) Umbra::QueryExt(tome) : nullptr)
    {
        // The query receives the address of m_Gates, which is why the vector is a member and lives
        // as long as the query. Without gate states the query runs with none set.
        if (m_Query != nullptr && gateStates != nullptr)
            m_Query->setGateStates(&m_Gates);
    }
    ~ScopedQuery()
    {
        // An object made by placement new needs its destructor called by hand, and this must
        // happen before its block is freed.
        if (m_Query != nullptr)
            m_Query->~QueryExt();
        if (m_Block != nullptr)
            ORVEX_FREE(kMemTempAlloc, m_Block);
    }
    // A copy would destroy the query and free the block a second time.
    ScopedQuery(const ScopedQuery&) = delete;
    ScopedQuery& operator=(const ScopedQuery&) = delete;
    // Null when the block could not be allocated, so callers test it before querying.
    Umbra::QueryExt* Get() const { return m_Query; }

  private:
    void* m_Block;
    Umbra::GateStateVector m_Gates;
    Umbra::QueryExt* m_Query;
};

// Turns centre and half-size into corners: centre 5 and extent 2 on an axis give 3 and 7.
void BoxOf(const AABB& box, float mn[3], float mx[3])
{
    for (int k = 0; k < 3; ++k)
    {
        mn[k] = box.m_Center[k] - box.m_Extent[k];
        mx[k] = box.m_Center[k] + box.m_Extent[k];
    }
}

// The view of the parameters: clip matrix, eye, and every culling plane (the frustum, then the
// extra clip planes).
void ExtractCameraTransform(const CullingParameters& parameters, Umbra::CameraTransform& camera)
{
    float planes[Umbra::CameraTransform::kMaxPlanes][4];
    int count = parameters.cullingPlaneCount;
    // The count is held between 0 and the smaller of two limits, the source array's and the local
    // array's, so neither is overrun. A count of -1 becomes 0 and no plane is copied.
    count = count < 0 ? 0 : count > kMaxCullingPlanes ? kMaxCullingPlanes : count;
    count = count > Umbra::CameraTransform::kMaxPlanes ? Umbra::CameraTransform::kMaxPlanes : count;
    for (int i = 0; i < count; ++i)
    {
        const Plane& p = parameters.cullingPlanes[i];
        planes[i][0] = p.normal.x;
        planes[i][1] = p.normal.y;
        planes[i][2] = p.normal.z;
        planes[i][3] = p.distance;
    }
    // The planes go over as one flat run of floats, four to a plane: the normal, then the
    // distance.
    camera.setUserClipPlanes(&planes[0][0], count);
    const float eye[3] = {parameters.position.x, parameters.position.y, parameters.position.z};
    camera.set(parameters.worldToClipMatrix.m_Data, eye);
}

// One bit per entry, kMemTempAlloc.
class BitSet
{
  public:
    // Rounds up to whole words: 32 entries need 63 / 32 = 1 word, 33 need 64 / 32 = 2. With a
    // count of zero or less, or a failed allocation, m_Count is 0 and Insert refuses every index.
    // m_Words must stay declared before m_Count, which is computed from it.
    explicit BitSet(int count)
        : m_Words(count > 0 ? static_cast<UInt32*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc,
                                                                       sizeof(UInt32) * (size_t)((count + 31) / 32),
                                                                       16))
                            : nullptr)
        , m_Count(m_Words != nullptr ? count : 0)
    {
        if (m_Words != nullptr)
            std::memset(m_Words, 0, sizeof(UInt32) * (size_t)((count + 31) / 32));
    }
    ~BitSet()
    {
        if (m_Words != nullptr)
            ORVEX_FREE(kMemTempAlloc, m_Words);
    }
    BitSet(const BitSet&) = delete;
    BitSet& operator=(const BitSet&) = delete;
    // False for a bit already set or out of range.
    bool Insert(int index)
    {
        if (index < 0 || index >= m_Count)
            return false;
        // Index 37 lands in word 1, bit 5.
        UInt32& word = m_Words[index / 32];
        const UInt32 bit = 1u << (index & 31);
        if ((word & bit) != 0)
            return false;
        word |= bit;
        return true;
    }

  private:
    UInt32* m_Words;
    int m_Count;
};

// Appends from the others every entry the first does not have yet, up to its capacity.
int MergeLists(int* target, int targetSize, int capacity, int bitCount, Umbra::Visibility* const* visibilities,
               int count, Umbra::IndexList* (Umbra::Visibility::*list)() const)
{
    // bitCount has to exceed every index worth keeping, because Insert also returns false for an
    // index out of range and the entry is then dropped.
    BitSet seen(bitCount);
    // The target is compacted in place. size never passes i, so a write cannot overtake an unread
    // entry: 4, 7, 4 becomes 4, 7.
    int size = 0;
    for (int i = 0; i < targetSize; ++i)
        if (seen.Insert(target[i]))
            target[size++] = target[i];
    // Starts at 1 because the target already holds the entries of visibility 0.
    for (int v = 1; v < count; ++v)
    {
        if (visibilities[v] == nullptr)
            continue;
        // The member pointer picks the list, which lets one routine merge both objects and
        // clusters.
        const Umbra::IndexList* other = (visibilities[v]->*list)();
        if (other == nullptr)
            continue;
        // A full target ends the copying. With target 2, 5 and another list 5, 9, the 5 is refused
        // and the result is 2, 5, 9.
        for (int i = 0; i < other->getSize() && size < capacity; ++i)
        {
            const int value = other->getPtr()[i];
            if (seen.Insert(value))
                target[size++] = value;
        }
    }
    return size;
}

class UmbraModule : public IUmbra
{
  public:
    const Umbra::Tome* LoadUmbraTome(const unsigned char* data, size_t size) override
    {
        if (data == nullptr || size == 0)
            return nullptr;
        const Umbra::Tome* tome = Umbra::TomeLoader::loadFromBuffer(data, size);
        if (tome == nullptr)
            return nullptr;
        // A tome with any other status is freed here and reported as null, so the caller sees the
        // same result as for no data and has nothing to release.
        if (tome->getStatus() != Umbra::kStatusOK)
        {
            WarningString("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion "
                          "culling data.");
            Umbra::TomeLoader::freeTome(tome);
            return nullptr;
        }
        return tome;
    }

    void CleanupUmbraTomeData(const Umbra::Tome* tome) override
    {
        if (tome != nullptr)
            Umbra::TomeLoader::freeTome(tome);
    }

    int GetTomeSize(const Umbra::Tome* tome) override { return tome != nullptr ? (int)tome->getSize() : 0; }
    int GetUmbraObjectCount(const Umbra::Tome* tome) override
    {
        return tome != nullptr ? tome->getObjectCount() : 0;
    }
    int GetObjectUserID(const Umbra::Tome* tome, int index) override
    {
        return tome != nullptr ? tome->getObjectUserID(index) : -1;
    }

    Umbra::ShadowCuller* CreateShadowCuller() override
    {
        // DeleteShadowCuller runs the destructor and returns this block under the same label, so
        // the two must change together.
        void* block = ORVEX_MALLOC_ALIGNED(kMemTempAlloc, kShadowCullerBlockSize, 16);
        return block != nullptr ? new (block) Umbra::ShadowCuller() : nullptr;
    }

    void DeleteShadowCuller(Umbra::ShadowCuller* culler) override
    {
        if (culler == nullptr)
            return;
        culler->~ShadowCuller();
        ORVEX_FREE(kMemTempAlloc, culler);
    }

    Umbra::OcclusionBuffer* GetUmbraVisibilityOutputBuffer(Umbra::Visibility* visibility) override
    {
        return visibility != nullptr ? visibility->getOutputBuffer() : nullptr;
    }

    Umbra::Visibility* AllocateVisibility(const Umbra::Tome* tome, int* objectBuffer, MemLabelId label) override
    {
        // The lists get room for every object and cluster of the tome. A caller's own objectBuffer
        // must therefore hold at least objectCount ints, since that count becomes the list's
        // capacity.
        const int objectCount = GetUmbraObjectCount(tome);
        const int clusterCount = tome != nullptr ? tome->getClusterCount() : 0;
        if (objectBuffer == nullptr && objectCount > 0)
            objectBuffer = static_cast<int*>(
                ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(int) * (size_t)objectCount, 16));
        int* clusterBuffer =
            clusterCount > 0
                ? static_cast<int*>(ORVEX_MALLOC_ALIGNED(label, sizeof(int) * (size_t)clusterCount, 16))
                : nullptr;
        void* objectsBlock = ORVEX_MALLOC_ALIGNED(label, sizeof(Umbra::IndexList), 16);
        void* bufferBlock = ORVEX_MALLOC_ALIGNED(label, sizeof(Umbra::OcclusionBuffer), 16);
        void* visibilityBlock = ORVEX_MALLOC_ALIGNED(label, sizeof(Umbra::Visibility), 16);
        void* clustersBlock = ORVEX_MALLOC_ALIGNED(label, sizeof(Umbra::IndexList), 16);
        // Both index lists start with size 0; the counts given here are capacities. A missing
        // buffer gets capacity 0.
        Umbra::IndexList* objects =
            new (objectsBlock) Umbra::IndexList(objectBuffer, objectBuffer != nullptr ? objectCount : 0, 0);
        Umbra::OcclusionBuffer* buffer = new (bufferBlock) Umbra::OcclusionBuffer();
        Umbra::Visibility* visibility = new (visibilityBlock) Umbra::Visibility(objects, buffer);
        Umbra::IndexList* clusters =
            new (clustersBlock) Umbra::IndexList(clusterBuffer, clusterBuffer != nullptr ? clusterCount : 0, 0);
        visibility->setOutputClusters(clusters);
        return visibility;
    }

    void FreeVisibility(Umbra::Visibility* visibility, bool freeObjectBuffer, MemLabelId label) override
    {
        if (visibility == nullptr)
            return;
        // These pointers are read up front because the visibility that holds them is itself freed
        // below. The two lists in turn must outlive the reads of their index buffers.
        Umbra::IndexList* objects = visibility->getOutputObjects();
        Umbra::IndexList* clusters = visibility->getOutputClusters();
        Umbra::OcclusionBuffer* buffer = visibility->getOutputBuffer();
        // Pass false for freeObjectBuffer when the caller supplied the buffer to
        // AllocateVisibility and still owns it.
        if (freeObjectBuffer && objects->getPtr() != nullptr)
            ORVEX_FREE(label, objects->getPtr());
        if (clusters->getPtr() != nullptr)
            ORVEX_FREE(label, clusters->getPtr());
        ORVEX_FREE(label, objects);
        ORVEX_FREE(label, clusters);
        ORVEX_FREE(label, buffer);
        ORVEX_FREE(label, visibility);
    }

    void SetOcclusionPortalEnabled(const Umbra::Tome* tome, void* gateStates, int portalIndex,
                                   bool enabled) override
    {
        if (tome == nullptr)
            return;
        // portalIndex is the tome's gate index, the value SetupPortals gives each portal, and not
        // a position in the portal array. The range is checked before gateStates, so a bad index
        // is reported even when there are no states to change.
        if (portalIndex < 0 || portalIndex >= tome->getGateCount())
        {
            ErrorString("Invalid portal index");
            return;
        }
        if (gateStates == nullptr)
            return;
        // A temporary wrapper over the caller's memory: setState writes through to the gateStates
        // block.
        Umbra::GateStateVector gates(gateStates, tome->getGateStateSize(), false);
        gates.setState(portalIndex, enabled);
    }

    // Builds the gate states from the portals' present condition and ties each resolved portal to
    // its gate. The block goes to the caller; null means there is nothing to gate or no memory for
    // it.
    void* SetupPortals() override
    {
        SceneSettings* settings = GetSceneSettingsPtr();
        if (settings == nullptr)
            return nullptr;
        const Umbra::Tome* tome = settings->GetUmbraTome();
        const dynamic_array<PPtr<OcclusionPortal>>& portals = settings->GetPVSPortalsArray();
        if (tome == nullptr || tome->getGateCount() == 0 || portals.empty())
            return nullptr;
        const int size = tome->getGateStateSize();
        void* buffer = ORVEX_MALLOC_ALIGNED(kMemCulling, (size_t)size, 16);
        if (buffer == nullptr)
            return nullptr;
        Umbra::GateStateVector gates(buffer, size, true);
        const int objectCount = (int)settings->GetPVSObjectsArray().size();
        for (int i = 0; i < tome->getGateCount(); ++i)
        {
            // User IDs count the objects first and the portals after them. With 100 objects and 3
            // portals, gate user ID 102 gives portal 2, while 99 gives -1 and 103 gives 3, and
            // both are skipped. The wide type lets the difference go negative.
            const long long index = (long long)tome->getGateUserID(i) - objectCount;
            if (index < 0 || index >= (long long)portals.size())
                continue;
            // A gate whose reference is empty or does not resolve to a portal is skipped and keeps
            // the state the vector was constructed with.
            const int id = portals[(size_t)index].GetInstanceID();
            if (id == 0)
                continue;
            Object* object = PPtr<Object>(id);
            if (object == nullptr || object->GetClassID() != OcclusionPortal::GetClassIDStatic())
                continue;
            OcclusionPortal& portal = *static_cast<OcclusionPortal*>(object);
            // The portal is told its gate number here, which is the index
            // SetOcclusionPortalEnabled expects.
            portal.SetPortalIndex(i);
            gates.setState(i, portal.CalculatePortalEnabled());
        }
        return buffer;
    }

    void OcclusionCullLocalLights(void* jobData, const BlockRange& range) override
    {
        UmbraLocalLightJobData* data = static_cast<UmbraLocalLightJobData*>(jobData);
        if (data == nullptr || data->parameters == nullptr || data->parameters->cullingOutput == nullptr ||
            data->visible == nullptr || data->count == nullptr || data->spheres == nullptr)
            return;
        const SceneCullingParameters& parameters = *data->parameters;
        const CullingOutput& output = *parameters.cullingOutput;
        // Without occlusion data the list and its count stay untouched, so no light is removed.
        if (!output.useOcclusionCulling || output.visibility == nullptr || parameters.occlusionTome == nullptr)
            return;
        const Umbra::OcclusionBuffer* buffer = output.visibility->getOutputBuffer();
        // The job works inside its own stretch of the shared array, and count is both the number
        // of lights on entry and the number of survivors on return.
        int* part = data->visible + range.startIndex;
        const int count = *data->count;
        // Shadowless survivors wait here while the shadowed ones meet the light query.
        dynamic_array<int> shadowless(kMemTempAlloc);
        int kept = 0;
        for (int i = 0; i < count; ++i)
        {
            const int light = part[i];
            const Vector4f& s = data->spheres[light];
            // The box around the light's sphere, with w as radius: centre 4 and radius 3 give 1 to
            // 7. It encloses the whole sphere, so the test covers all of the light's reach.
            const float mn[3] = {s.x - s.w, s.y - s.w, s.z - s.w};
            const float mx[3] = {s.x + s.w, s.y + s.w, s.z + s.w};
            if (!buffer->isAABBVisible(mn, mx))
                continue;
            // Writing at kept is possible during the loop because kept never passes i. Shadowless
            // lights have to wait elsewhere, as the query needs the shadowed ones in one unbroken
            // run.
            if (data->shadowFlags != nullptr && data->shadowFlags[light] != 0)
                part[kept++] = light;
            else
                shadowless.push_back(light);
        }
        Umbra::IndexList survivors(part, count, kept);
        ScopedQuery query(parameters.occlusionTome, parameters.gateStates);
        // The 4 is the step in floats from one sphere to the next, and the survivors index that
        // array. The clusters come from the camera's own visibility result.
        if (query.Get() != nullptr && kept > 0)
            query.Get()->queryLocalLights(survivors, &data->spheres[0].x, 4, output.visibility->getOutputClusters());
        // The size is read back because the query works on this list. If five lights lose one to
        // the box test, leaving three shadowed and one shadowless, and the query keeps two, the
        // new count is 2 + 1 = 3. Shadowed lights now come first, so the original order is not
        // kept.
        int total = survivors.getSize();
        for (int light : shadowless)
            part[total++] = light;
        *data->count = total;
    }

    int CullShadowCastersWithUmbraThreaded(void* jobData, const BlockRange& range, unsigned int) override
    {
        UmbraShadowCasterJobData* data = static_cast<UmbraShadowCasterJobData*>(jobData);
        if (data == nullptr || data->output == nullptr || data->renderers == nullptr || range.rangeSize <= 0)
            return 0;
        // Each range writes from its own start index: start 64 and size 32 use output[64] onwards,
        // with room for 32 entries. The return value counts the entries in this stretch, not in
        // the whole output.
        int* output = data->output + range.startIndex;
        Umbra::IndexList list(output, range.rangeSize, 0);
        // Lists 1 to 4 are tested box by box against the shadow culler. List 0 is answered by a
        // query on the tome instead, so it needs the parameters and a culler as well.
        if (data->listIndex >= 1 && data->listIndex <= 4)
        {
            const RendererCullData& renderers = *data->renderers;
            const int end = range.startIndex + range.rangeSize;
            // The range may reach past the last renderer, so both limits apply.
            for (int i = range.startIndex; i < end && i < (int)renderers.rendererCount; ++i)
            {
                float mn[3], mx[3];
                BoxOf(renderers.bounds[i], mn, mx);
                // Without a culler every renderer in the range is kept. The indices written are
                // positions in the whole renderer list, not within the range.
                if (data->culler == nullptr || data->culler->isAABBActive(mn, mx))
                    list.pushBack(i);
            }
            return list.getSize();
        }
        if (data->listIndex != 0 || data->parameters == nullptr || data->parameters->occlusionTome == nullptr ||
            data->culler == nullptr)
            return 0;
        ScopedQuery query(data->parameters->occlusionTome, data->parameters->gateStates);
        if (query.Get() == nullptr)
            return 0;
        // The range is passed as start and one past the end, while results go to the front of this
        // job's stretch.
        query.Get()->queryStaticShadowCasters(*data->culler, list, range.startIndex,
                                              range.startIndex + range.rangeSize);
        return list.getSize();
    }

    void RemoveDuplicatesFromMultipleIndexLists(IndexList& output, const Umbra::Tome* tome,
                                                Umbra::Visibility* const* visibilities, int count) override
    {
        if (visibilities == nullptr || count < 1 || visibilities[0] == nullptr)
            return;
        Umbra::Visibility& first = *visibilities[0];
        Umbra::IndexList* objects = first.getOutputObjects();
        // Only the size is taken over, without copying an index, so output.indices must already
        // hold the first visibility's objects. The size is limited to what output has reserved.
        output.size = objects->getSize() < output.reservedSize ? objects->getSize() : output.reservedSize;
        if (count < 2)
            return;
        output.size = MergeLists(output.indices, output.size, output.reservedSize, output.reservedSize, visibilities,
                                 count, &Umbra::Visibility::getOutputObjects);
        // The first visibility's own list gets the merged size too, keeping it in step with
        // output. From here on visibilities[0] stands for all the jobs together.
        objects->setSize(output.size);
        if (Umbra::IndexList* clusters = first.getOutputClusters())
        {
            const int clusterCount = tome != nullptr ? tome->getClusterCount() : 0;
            clusters->setSize(MergeLists(clusters->getPtr(), clusters->getSize(), clusters->getCapacity(),
                                         clusterCount, visibilities, count, &Umbra::Visibility::getOutputClusters));
        }
        // The other occlusion buffers are folded into the first one, the buffer to use for tests
        // after the merge.
        for (int v = 1; v < count; ++v)
            if (visibilities[v] != nullptr)
                first.getOutputBuffer()->combine(*visibilities[v]->getOutputBuffer());
    }

    bool QueryPortalVisibility(Umbra::Visibility* visibility, const CullingParameters& cullingParameters, int flags,
                               int jobIndex, int jobCount) override
    {
        // The scene cull hands its own parameters, which carry the data and the gate states.
        const SceneCullingParameters& parameters = static_cast<const SceneCullingParameters&>(cullingParameters);
        // True means there is no usable result: the input or the query block is missing, or, at
        // the end, the camera lies outside the clusters.
        if (visibility == nullptr || parameters.occlusionTome == nullptr)
            return true;
        Umbra::CameraTransform camera;
        ExtractCameraTransform(parameters, camera);
        ScopedQuery query(parameters.occlusionTome, parameters.gateStates);
        if (query.Get() == nullptr)
            return true;
        // The bit of value 2 is set whatever the caller passes, so flags of 5 arrive as 7. Each
        // job makes its own query object, and jobIndex and jobCount tell it which share of the
        // work to do.
        const Umbra::QueryResult result = query.Get()->queryPortalVisibility(
            (UInt32)flags | 2u, *visibility, camera, 0.0f, -1.0f, jobIndex, jobCount);
        return result == Umbra::kQueryOutsideClusters;
    }

    int BuildMaskShadowCuller(Umbra::ShadowCuller* culler, const Umbra::Visibility* visibility,
                              const CullingParameters& cullingParameters, const Vector3f& vectorA, const void* vectorB,
                              int count) override
    {
        // The cast is unchecked, as in QueryPortalVisibility, so the caller must really pass a
        // SceneCullingParameters.
        const SceneCullingParameters& parameters = static_cast<const SceneCullingParameters&>(cullingParameters);
        // Returns 1 when input is missing or no query can be made; otherwise the query's own
        // result is passed on.
        if (culler == nullptr || visibility == nullptr || parameters.occlusionTome == nullptr)
            return 1;
        Umbra::CameraTransform camera;
        ExtractCameraTransform(parameters, camera);
        ScopedQuery query(parameters.occlusionTome, parameters.gateStates);
        if (query.Get() == nullptr)
            return 1;
        const float direction[3] = {vectorA.x, vectorA.y, vectorA.z};
        return query.Get()->buildMaskShadowCuller(*culler, *visibility, camera, direction, vectorB, count);
    }

    void CullDynamicObjectsUmbra(const AABB* bounds, const Umbra::OcclusionBuffer* occlusionBuffer,
                                 IndexList& list) override
    {
        // With no occlusion buffer the list stays as it is, so every object counts as visible.
        if (occlusionBuffer == nullptr || bounds == nullptr)
            return;
        int size = 0;
        for (int i = 0; i < list.size; ++i)
        {
            // The list holds indices into bounds, not boxes. Survivors move to the front in their
            // old order: if 3, 8, 9 loses 8, it becomes 3, 9 with size 2.
            const int index = list.indices[i];
            float mn[3], mx[3];
            BoxOf(bounds[index], mn, mx);
            if (occlusionBuffer->isAABBVisible(mn, mx))
                list.indices[size++] = index;
        }
        list.size = size;
    }

  protected:
    // Protected, so code outside the friends below cannot delete the module directly.
    // CleanupModule_Umbra calls the destructor itself because the storage comes from the engine's
    // allocator.
    ~UmbraModule() {}
    friend IUmbra& ::GetUmbraModuleInstance();
    friend void ::InitializeModule_Umbra();
    friend void ::CleanupModule_Umbra();
};

// Set by InitializeModule_Umbra and null again after CleanupModule_Umbra.
UmbraModule* s_Module = nullptr;

// The renderer reference i of the current scene settings, as a node of the scene.
int RendererSceneHandle(int referenceIndex)
{
    SceneSettings* settings = GetSceneSettingsPtr();
    if (settings == nullptr)
        return -1;
    const dynamic_array<PPtr<Renderer>>& references = settings->GetPVSObjectsArray();
    // An index out of range gives -1, as do an empty reference, an object that does not resolve
    // and one that is not a renderer.
    if (referenceIndex < 0 || (size_t)referenceIndex >= references.size())
        return -1;
    const int id = references[(size_t)referenceIndex].GetInstanceID();
    if (id == 0)
        return -1;
    Object* object = PPtr<Object>(id);
    // Classes derived from Renderer are accepted here, while SetupPortals asks for the exact
    // portal class.
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), Renderer::GetClassIDStatic()))
        return -1;
    return static_cast<Renderer*>(object)->GetSceneHandle();
}

// Describes the current occlusion data to the scene. On false, source is left unwritten. The tome
// is still owned by the scene settings, so the pointer holds only until they free or replace it.
bool GetSceneOcclusionSource(SceneOcclusionSource& source)
{
    SceneSettings* settings = GetSceneSettingsPtr();
    if (settings == nullptr || settings->GetUmbraTome() == nullptr)
        return false;
    source.tome = settings->GetUmbraTome();
    source.referenceCount = (int)settings->GetPVSObjectsArray().size();
    // The scene gets a function instead of a finished list: it passes an index below
    // referenceCount and receives the scene handle, or -1.
    source.GetRendererSceneHandle = RendererSceneHandle;
    return true;
}

void RegisterClass_SceneSettingsReal()
{
    RegisterInitializeClassCallback(SceneSettings::GetClassIDStatic(), SceneSettings::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
} // namespace

bool IsAABBVisibleInOcclusionBuffer(const AABB& box, const Umbra::OcclusionBuffer& buffer)
{
    float mn[3], mx[3];
    BoxOf(box, mn, mx);
    return buffer.isAABBVisible(mn, mx);
}

IUmbra& GetUmbraModuleInstance()
{
    // The fallback is created on the first call, even if s_Module exists by then, and is never
    // destroyed. This gives callers a working object before the module is initialised.
    static UmbraModule* s_TestInstance = new UmbraModule();
    return s_Module != nullptr ? *s_Module : *s_TestInstance;
}

void RegisterClass_SceneSettings();

void RegisterModuleClasses_Umbra(ClassRegistrationContext&)
{
    RegisterClass_SceneSettings();
}

void RegisterModuleICalls_Umbra() {}

void InitializeModule_Umbra()
{
    // A repeated call reuses the existing object and merely publishes it again.
    if (s_Module == nullptr)
    {
        void* memory = ORVEX_MALLOC_ALIGNED(kMemCulling, sizeof(UmbraModule), alignof(UmbraModule));
        s_Module = new (memory) UmbraModule();
    }
    SetIUmbra(s_Module);
    g_GetSceneOcclusionSource = GetSceneOcclusionSource;
}

void CleanupModule_Umbra()
{
    // Another implementation may have been set meanwhile, so the interface is cleared only while
    // it is still this one.
    if (GetIUmbra() == s_Module)
        SetIUmbra(nullptr);
    // The hook and the interface are withdrawn before the object is destroyed, so neither can lead
    // to freed memory.
    g_GetSceneOcclusionSource = nullptr;
    if (s_Module != nullptr)
    {
        s_Module->~UmbraModule();
        ORVEX_FREE(kMemCulling, s_Module);
        s_Module = nullptr;
    }
}

void RegisterModule_Umbra()
{
    ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_Umbra, RegisterModuleICalls_Umbra,
                                            InitializeModule_Umbra, CleanupModule_Umbra);
}

void InstallUmbraModule()
{
    // Both slots are filled before the load check, because the class registration may run inside
    // the call below. When the manager has not loaded yet, nothing more happens here and the
    // registration slot stays set for it.
    g_RegisterClassSceneSettings = RegisterClass_SceneSettingsReal;
    g_UmbraModuleRegistration = RegisterModule_Umbra;
    if (ModuleManager::Get().IsLoaded())
        RegisterModule_Umbra();
}
