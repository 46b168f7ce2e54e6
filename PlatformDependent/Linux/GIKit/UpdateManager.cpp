/*
 * Holds systems, probe sets, cube maps, lights and environments in tables keyed by GUID, and
 * changes them through commands that the Enqueue methods queue and RunCommands executes in order.
 * CpuUpdateManagerCommon::Update first runs that queue, leaves early when nothing needs work, then
 * solves systems, probe sets and cube maps in that order, because the last two read the lighting
 * buffers of the first. The stages communicate through the objects' m_NewInputs flags and update
 * counters and through the list of buffers solved in the current update. Both solver stages that
 * use worker threads go through the virtual RunTasks, which the multithreaded manager overrides to
 * spread indices over a thread group.
 */
#include "PlatformDependent/Linux/GIKit/UpdateManager.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "PlatformDependent/Linux/GIKit/KitSolve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace Enlighten
{
struct BaseUpdateManager::Tables
{
    std::map<Geo::GeoGuid, BaseSystem*> systems; // owned
    // Owned like the systems: replacing, erasing or clearing an entry calls Release on the object.
    std::map<Geo::GeoGuid, BaseProbeSet*> probeSets;
    std::map<Geo::GeoGuid, BaseCubeMap*> cubeMaps;
    // Stored by value, already converted by KitManagerSolveLight when the update was enqueued.
    std::map<Geo::GeoGuid, SolveLight> lights;
    std::map<Geo::GeoGuid, EnvironmentLighting> environments;
    std::vector<Command*> queue; // owned, in order
    // The systems of the map in one array, for the per-update pass; rebuilt after a change.
    std::vector<BaseSystem*> systemList;
    // Set by Rebind and Clear. systemList holds borrowed pointers, so it must be rebuilt before
    // use once a system has been released.
    bool systemListStale = false;
    // Raised before each stored environment, so every Set call gets a new number, the first one 1.
    UInt64 environmentVersion = 0;
    UInt64 commandsEnqueued = 0;
    UInt64 commandsRun = 0;
    UInt64 updates = 0;
    // The last update found nothing to do; it stays so while no command ran and no object changed.
    bool steady = false;
    // Values of commandsRun and the object state version when the last idle check passed; Update
    // trusts steady only while both still match.
    UInt64 steadyCommandsRun = 0;
    UInt64 steadyObjectVersion = 0;
    bool running = false; // commands are running: a command's own enqueue waits for the next pass
};

namespace
{
// Keeps its own copy of the functor, so values captured by a lambda live until the command is
// deleted.
template <class F> struct KitManagerLambda : BaseUpdateManager::Command
{
    F m_Function;
    explicit KitManagerLambda(const F& function)
        : m_Function(function)
    {
    }
    void Run(BaseUpdateManager& manager) override { m_Function(manager); }
};

// Deduces the functor type, which a lambda's caller cannot name. The command is on the heap and
// EnqueueCall takes ownership of it.
template <class F> BaseUpdateManager::Command* KitManagerCommand(const F& function)
{
    return new KitManagerLambda<F>(function);
}

// An accepted object waits in its command; a manager destroyed first releases it.
template <class T> struct KitManagerAdd : BaseUpdateManager::Command
{
    // Null once Run has handed the object to the table, so the destructor releases only an object
    // that was never added.
    T* m_Object;
    void (*m_Add)(BaseUpdateManager&, T*);
    KitManagerAdd(T* object, void (*add)(BaseUpdateManager&, T*))
        : m_Object(object)
        , m_Add(add)
    {
    }
    ~KitManagerAdd() override
    {
        if (m_Object != nullptr)
            m_Object->Release();
    }
    void Run(BaseUpdateManager& manager) override
    {
        // The pointer is cleared before the call: RunCommands deletes the command right after Run,
        // and the destructor would otherwise release an object the table now holds.
        T* object = m_Object;
        m_Object = nullptr;
        m_Add(manager, object);
    }
};

// Takes over the caller's reference. A different object under the same id is released and
// replaced; adding the same pointer again leaves it alive.
template <class T> void KitManagerInsert(std::map<Geo::GeoGuid, T*>& table, T* object)
{
    // operator[] creates a null slot for a new id, which is why the null test below is enough to
    // tell a first insert from a replacement.
    T*& slot = table[object->GetId()];
    if (slot != nullptr && slot != object)
        slot->Release();
    slot = object;
}

// Removing an id that is not in the table does nothing, so a remove may be queued twice.
template <class T> void KitManagerErase(std::map<Geo::GeoGuid, T*>& table, const Geo::GeoGuid& id)
{
    typename std::map<Geo::GeoGuid, T*>::iterator found = table.find(id);
    if (found == table.end())
        return;
    T* object = found->second;
    // The entry leaves the table before the release, so the table does not hold a released pointer
    // while Release runs.
    table.erase(found);
    object->Release();
}

// Returns a borrowed pointer, or null for an unknown id; the table keeps ownership.
template <class T> T* KitManagerFind(const std::map<Geo::GeoGuid, T*>& table, const Geo::GeoGuid& id)
{
    typename std::map<Geo::GeoGuid, T*>::const_iterator found = table.find(id);
    return found != table.end() ? found->second : nullptr;
}

// Precomputes once per light change what the solver would otherwise derive per use: a unit axis,
// half angles and their cosines.
SolveLight KitManagerSolveLight(const InputLight& light)
{
    SolveLight solve;
    solve.light = light;
    const Geo::v128 d = light.m_Direction;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    Geo::v128 axis = {0, 0, 0, 0};
    // A zero direction keeps the zero axis, since dividing by its length would give NaN. A spot
    // direction of (0, 0, 2) becomes (0, 0, 1); for a directional light the sign is then flipped
    // to (0, 0, -1).
    if (length > 0.0f)
        axis = Geo::v128{d[0] / length, d[1] / length, d[2] / length, 0.0f};
    // Directional lights keep the way toward the light; spots their axis.
    solve.towardLight = light.m_Type == LIGHT_TYPE_DIRECTIONAL_LIGHT ? -axis : axis;
    // The light carries full cone angles in radians and the solver takes half angles: an angle of
    // 1.0 gives halfOuter 0.5 and cosOuter about 0.878.
    solve.halfOuter = 0.5f * light.m_ConeAngle;
    solve.halfInner = 0.5f * light.m_SecondAngle;
    solve.cosOuter = std::cos(solve.halfOuter);
    solve.cosInner = std::cos(solve.halfInner);
    return solve;
}

// Tasks 0..count-1, each index taken once by whichever worker gets it first.
class KitIndexWorker : public TaskWorker
{
  public:
    KitIndexWorker(int count, void (*task)(void*, int), void* context)
        : m_Next(0)
        , m_Count(count)
        , m_Task(task)
        , m_Context(context)
    {
    }
    // Returns whether another call may find work. With a count of 3, indices 0 and 1 return true,
    // index 2 runs and returns false, and later calls get 3 or more and run nothing. False does
    // not mean that other workers have finished their tasks.
    bool DoNextTask(int) override
    {
        // The atomic increment alone makes the indices distinct. Relaxed order says nothing about
        // the data the tasks write, so readers of the results need the thread group's own
        // completion.
        const int index = m_Next.fetch_add(1, std::memory_order_relaxed);
        if (index >= m_Count)
            return false;
        m_Task(m_Context, index);
        return index + 1 < m_Count;
    }

  private:
    std::atomic<int> m_Next; // the only state the workers share
    const int m_Count;
    // Called with the shared context and an index; the task must touch only the element of that
    // index, as several run at once.
    void (*const m_Task)(void*, int);
    void* const m_Context;
};

// One system's solve. The pointers are borrowed and stay valid because Update runs no commands
// between filling the tasks and reading their results.
struct KitSystemTask
{
    CpuSystemCommon* system;
    CpuSystemSolveData* solve;
    InputLightingBuffer* lighting;
    SolveSettings settings;
    void* outputs[kNumOutputTextureTypes];
    int pitches[kNumOutputTextureTypes];
    // Bit mask of the output types the solve wrote: 5 means types 0 and 2, for which Update then
    // calls MarkUpdate.
    int written;
};

// Writes its result only into its own task element; marking the system is left to Update, after
// the workers are done.
void KitRunSystemTask(void* context, int index)
{
    KitSystemTask& task = static_cast<KitSystemTask*>(context)[index];
    task.written = SolveSystem(*task.solve, *task.lighting, task.settings, task.outputs, task.pitches);
}

struct KitProbeTask
{
    BaseProbeSet* probeSet;
    // Null when the probe set's environment is not in the table; the sky term is then zero.
    const EnvironmentLighting* environment;
    // Room for 12 floats per probe: three colour channels of four coefficients each.
    float* output;
};

// Rebuilds every probe of one set from the sky term plus the transported lighting of the systems
// it gathers from.
void KitRunProbeTask(void* context, int index)
{
    KitProbeTask& task = static_cast<KitProbeTask*>(context)[index];
    const RadProbeSetCore& core = *task.probeSet->GetRadProbeSetCore();
    const InputLightingBuffer* const* buffers = task.probeSet->GetInputLightingBuffers();
    // Without transport data the probes receive the sky term alone.
    const bool transport = core.HasSection(kProbeSetTransportSection);
    for (UInt32 p = 0; p < core.GetProbeCount(); ++p)
    {
        // Probe 2 starts at float 24; the cast keeps the product in size_t.
        float* out = task.output + (size_t)p * 12;
        const float sky = core.probes[p].skyVisibility;
        // Assigns rather than adds, so the sums below start fresh and nothing of the previous
        // update remains.
        for (int k = 0; k < 12; ++k)
            out[k] = task.environment != nullptr ? sky * task.environment->l1[k] : 0.0f;
        if (!transport)
            continue;
        for (UInt32 e = core.probeTransport.RowBegin(p); e < core.probeTransport.RowEnd(p); ++e)
        {
            const ProbeTransportEntry& entry = core.probeTransport.entries[e];
            const InputLightingBuffer* buffer = buffers[entry.system];
            // The slot is null while the listed system is not held, and the point is checked
            // against the buffer's size; such entries add nothing.
            if (buffer == nullptr || entry.point >= (UInt32)buffer->GetNumPoints())
                continue;
            // Each point takes four floats, of which the first three are the channels: point 3
            // reads floats 12 to 14.
            const float* value = buffer->GetValues() + (size_t)entry.point * 4;
            // Channels are stored one after another, so channel 1, coefficient 2 lands in out[6].
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 4; ++k)
                    out[c * 4 + k] += entry.weights[k] * value[c];
        }
    }
}

// The mean lighting of a system, what a cube-map texel gathers from it.
Geo::v128 KitMeanLighting(const InputLightingBuffer* buffer)
{
    Geo::v128 sum = {0, 0, 0, 0};
    // A system that is not held, or has no points, contributes black; this also keeps the division
    // below from a zero count.
    if (buffer == nullptr || buffer->GetNumPoints() == 0)
        return sum;
    // Reads each point's four floats as one vector, which requires the values to be aligned for
    // Geo::v128.
    const Geo::v128* values = reinterpret_cast<const Geo::v128*>(buffer->GetValues());
    for (int i = 0; i < buffer->GetNumPoints(); ++i)
        sum += values[i];
    return sum * (1.0f / (float)buffer->GetNumPoints());
}

// Solves all texels into the float pixels first and then, if the texture can be written, encodes
// them as RGBM.
void KitSolveCubeMap(BaseCubeMap& cubeMap, const EnvironmentLighting* environment)
{
    const RadCubeMapCore& core = *cubeMap.GetRadCubeMapCore();
    CubeMapSolveData& solve = *cubeMap.GetSolveData();
    // One mean per input system, computed once up front because many texels may refer to the same
    // source.
    std::vector<Geo::v128> means(cubeMap.GetNumInputLightingBuffers());
    for (size_t i = 0; i < means.size(); ++i)
        means[i] = KitMeanLighting(cubeMap.GetInputLightingBuffer((int)i));
    const bool transport = core.HasSection(kCubeMapTransportSection);
    for (size_t t = 0; t < solve.pixels.size(); ++t)
    {
        Geo::v128 value = {0, 0, 0, 0};
        // Texels that see no sky skip the irradiance evaluation, whose result would be multiplied
        // by zero.
        if (environment != nullptr && core.skyVisibility[t] != 0.0f)
            value = environment->Irradiance(solve.directions[t]) * core.skyVisibility[t];
        if (transport)
            for (UInt32 k = core.texelTransport.RowBegin((UInt32)t);
                 k < core.texelTransport.RowEnd((UInt32)t); ++k)
                value += means[core.texelTransport.sources[k]] * core.texelTransport.weights[k];
        // The float result is kept even when no texture takes the encoded copy below.
        solve.pixels[t] = value;
    }
    IGpuTexture* texture = cubeMap.GetGpuTexture();
    IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
    if (updater == nullptr)
        return;
    const int size = core.faceSize, pitch = updater->GetRowPitch();
    // The pitch is in bytes and a texel takes four: a face of size 16 needs at least 64, otherwise
    // nothing is uploaded.
    if (pitch < size * 4)
        return;
    for (int face = 0; face < 6; ++face)
    {
        UInt8* pixels = static_cast<UInt8*>(updater->GetCpuAccessiblePointer(face));
        // A face that cannot be mapped is skipped while the others are still written.
        if (pixels == nullptr)
            continue;
        // Faces lie one after another in the solved pixels. With size 16, face 2, y 3, x 5 is read
        // from (2 * 16 + 3) * 16 + 5 = 565 and written at byte 3 * pitch + 20.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                EncodeRGBM(solve.pixels[((size_t)face * size + y) * size + x],
                           pixels + (size_t)y * pitch + 4 * x);
    }
    // Called once, after all faces have been written.
    updater->Update();
}
} // namespace

// --- BaseUpdateManager ------------------------------------------------------------------------

BaseUpdateManager::BaseUpdateManager(const UpdateManagerProperties& properties)
    : m_Tables(new Tables())
    , m_Properties(properties)
{
    // Saves regrowing the vector in normal use; it is no hard limit, since commands enqueued
    // during a pass can exceed it.
    m_Tables->queue.reserve(kMaxQueuedCommands);
}

// Waiting commands are deleted without being run; a queued add releases its object as it goes.
BaseUpdateManager::~BaseUpdateManager()
{
    for (Command* command : m_Tables->queue)
        delete command;
    m_Tables->queue.clear();
    // Cube maps and probe sets go before the systems, because they hold raw pointers into the
    // systems' lighting buffers.
    for (auto& entry : m_Tables->cubeMaps)
        entry.second->Release();
    for (auto& entry : m_Tables->probeSets)
        entry.second->Release();
    for (auto& entry : m_Tables->systems)
        entry.second->Release();
    delete m_Tables;
}

void BaseUpdateManager::Release()
{
    // Yields the address of the complete object, which is the start of its block even when called
    // through a base. It must be taken before the destructor runs, and the block must come from
    // Geo::AlignedMalloc, as in Create.
    void* block = dynamic_cast<void*>(this);
    this->~BaseUpdateManager();
    Geo::AlignedFree(block);
}

// The new system is not yet in the manager: it belongs to the caller until EnqueueAddSystem
// accepts it.
BaseSystem* BaseUpdateManager::AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                              const PrecomputedVisibilityData* visibility, int outputMode)
{
    if (core == nullptr || workspace == nullptr)
        return nullptr;
    BaseSystem* system = AllocateSystemInternal();
    if (system == nullptr)
        return nullptr;
    if (!system->InitStaticSystem(core, workspace, visibility, outputMode) ||
        !system->AllocateInputLightingBuffers())
    {
        // Release undoes a partly finished setup, so the caller gets either an initialised system
        // or null.
        system->Release();
        return nullptr;
    }
    system->AllocateSolutionSpaces(m_Properties.m_TextureAllocator);
    return system;
}

BaseProbeSet* BaseUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, bool, const Geo::v128*,
                                                  int shOrder, float* output)
{
    // Raw aligned memory with placement new, because sizeof and alignment are passed by hand; a
    // failed allocation returns null instead of throwing.
    void* block = Geo::AlignedMalloc(sizeof(BaseProbeSet), 16, "BaseProbeSet");
    if (block == nullptr)
        return nullptr;
    BaseProbeSet* probeSet = new (block) BaseProbeSet();
    if (!probeSet->Init(core, shOrder, output))
    {
        probeSet->Release();
        return nullptr;
    }
    return probeSet;
}

// Gives the cube map the host's texture allocator from the manager's properties; the visibility
// data and the integer are ignored.
BaseCubeMap* BaseUpdateManager::AllocateCubeMap(const RadCubeMapCore* core, const PrecomputedVisibilityData*,
                                                int, const Geo::Matrix& transform)
{
    void* block = Geo::AlignedMalloc(sizeof(BaseCubeMap), 16, "BaseCubeMap");
    if (block == nullptr)
        return nullptr;
    BaseCubeMap* cubeMap = new (block) BaseCubeMap();
    if (!cubeMap->Init(core, m_Properties.m_TextureAllocator, transform))
    {
        cubeMap->Release();
        return nullptr;
    }
    return cubeMap;
}

namespace
{
// Points every probe set's and cube map's input list at the systems now held.
template <class T>
void KitManagerBind(const std::map<Geo::GeoGuid, BaseSystem*>& systems, T* object,
                    const std::vector<Geo::GeoGuid>& listed)
{
    // The list belongs to the object and is exposed as read-only, so the cast is needed to fill it
    // here.
    const InputLightingBuffer** buffers =
        const_cast<const InputLightingBuffer**>(object->GetInputLightingBuffers());
    // Slot i belongs to listed[i], and transport entries refer to systems by that slot, so the
    // order must not change. The object must have at least as many slots as listed ids.
    for (size_t i = 0; i < listed.size(); ++i)
    {
        BaseSystem* system = KitManagerFind(systems, listed[i]);
        // Null marks a system that is not held; the probe and cube map solvers treat it as no
        // light.
        buffers[i] = system != nullptr ? system->GetInputLightingBuffer() : nullptr;
    }
}
} // namespace

// Bodies of the queued commands and the helpers they share. The add functions are static so that
// KitManagerAdd can store them as plain function pointers.
struct ManagerCommands
{
    // Must follow every change to the systems table, since the input lists hold raw buffer
    // pointers. It refreshes pointers only; it does not ask for a new solve.
    static void Rebind(BaseUpdateManager::Tables& tables)
    {
        tables.systemListStale = true;
        for (auto& entry : tables.probeSets)
            KitManagerBind(tables.systems, entry.second, entry.second->GetSolveData()->systems);
        for (auto& entry : tables.cubeMaps)
            KitManagerBind(tables.systems, entry.second, entry.second->GetRadCubeMapCore()->systems);
    }
    // Inserting comes first, so that Rebind points the lists at the new system and no longer at
    // one it replaced.
    static void AddSystem(BaseUpdateManager& manager, BaseSystem* system)
    {
        KitManagerInsert(manager.m_Tables->systems, system);
        system->SetNewInputs();
        Rebind(*manager.m_Tables);
    }
    static void AddProbeSet(BaseUpdateManager& manager, BaseProbeSet* probeSet)
    {
        KitManagerInsert(manager.m_Tables->probeSets, probeSet);
        // Ensures a first solve even if none of the systems it gathers from is solved in that
        // update.
        probeSet->m_NewInputs = true;
        Rebind(*manager.m_Tables);
    }
    static void AddCubeMap(BaseUpdateManager& manager, BaseCubeMap* cubeMap)
    {
        KitManagerInsert(manager.m_Tables->cubeMaps, cubeMap);
        cubeMap->m_NewInputs = true;
        Rebind(*manager.m_Tables);
    }
    // Everything lit by that environment (or by any, for a zero GUID) solves again.
    static void MarkEnvironmentUsers(BaseUpdateManager::Tables& tables, const Geo::GeoGuid& id)
    {
        for (auto& entry : tables.systems)
            if (entry.second->GetEmissiveEnvironment() == id)
                entry.second->SetNewInputs();
        for (auto& entry : tables.probeSets)
            if (entry.second->GetEmissiveEnvironment() == id)
                entry.second->m_NewInputs = true;
        for (auto& entry : tables.cubeMaps)
            if (entry.second->GetEmissiveEnvironment() == id)
                entry.second->m_NewInputs = true;
    }
    // Lights and the bounce scale enter the systems' solves alone; probe sets and cube maps follow
    // in Update because their input buffers were just solved.
    static void MarkAllSystems(BaseUpdateManager::Tables& tables)
    {
        for (auto& entry : tables.systems)
            entry.second->SetNewInputs();
    }
};

// True means the manager now owns the system; on false the caller keeps it. The system appears in
// the table only when the command runs.
bool BaseUpdateManager::EnqueueAddSystem(BaseSystem* system)
{
    if (system == nullptr || system->GetId() == Geo::GeoGuid::Invalid())
        return false;
    EnqueueCall(new KitManagerAdd<BaseSystem>(system, &ManagerCommands::AddSystem));
    return true;
}

bool BaseUpdateManager::EnqueueAddProbeSet(BaseProbeSet* probeSet)
{
    // Solve data is required here because Rebind reads the list of systems from it without a
    // check.
    if (probeSet == nullptr || probeSet->GetId() == Geo::GeoGuid::Invalid() ||
        probeSet->GetSolveData() == nullptr)
        return false;
    EnqueueCall(new KitManagerAdd<BaseProbeSet>(probeSet, &ManagerCommands::AddProbeSet));
    return true;
}

bool BaseUpdateManager::EnqueueAddCubeMap(BaseCubeMap* cubeMap)
{
    // KitSolveCubeMap dereferences the solve data unchecked, so a cube map without it is refused
    // at the door.
    if (cubeMap == nullptr || cubeMap->GetId() == Geo::GeoGuid::Invalid() ||
        cubeMap->GetSolveData() == nullptr)
        return false;
    EnqueueCall(new KitManagerAdd<BaseCubeMap>(cubeMap, &ManagerCommands::AddCubeMap));
    return true;
}

void BaseUpdateManager::EnqueueRemoveSystem(const Geo::GeoGuid& id, int)
{
    EnqueueCall(KitManagerCommand(
        [id](BaseUpdateManager& manager)
        {
            KitManagerErase(manager.m_Tables->systems, id);
            // Clears the input slots that still point into the removed system's lighting buffer.
            ManagerCommands::Rebind(*manager.m_Tables);
        }));
}

void BaseUpdateManager::EnqueueRemoveProbeSet(const Geo::GeoGuid& id, int)
{
    // No Rebind is needed: the input lists point at systems, and Update walks the probe set table
    // directly.
    EnqueueCall(KitManagerCommand([id](BaseUpdateManager& manager)
                                  { KitManagerErase(manager.m_Tables->probeSets, id); }));
}

void BaseUpdateManager::EnqueueRemoveCubeMap(const Geo::GeoGuid& id, int)
{
    EnqueueCall(KitManagerCommand([id](BaseUpdateManager& manager)
                                  { KitManagerErase(manager.m_Tables->cubeMaps, id); }));
}

// Sees the table as it stands: a queued add or remove does not count until commands have run.
bool BaseUpdateManager::HasSystem(const Geo::GeoGuid& id) const
{
    return m_Tables->systems.count(id) != 0;
}

bool BaseUpdateManager::HasProbeSet(const Geo::GeoGuid& id) const
{
    return m_Tables->probeSets.count(id) != 0;
}

bool BaseUpdateManager::HasCubeMap(const Geo::GeoGuid& id) const
{
    return m_Tables->cubeMaps.count(id) != 0;
}

void BaseUpdateManager::EnqueueUpdateLight(const Geo::GeoGuid& id, const InputLight& light, bool, bool, int,
                                           int)
{
    // Converted at once and captured by value, so the caller's light may change or go away after
    // this call.
    const SolveLight solve = KitManagerSolveLight(light);
    EnqueueCall(KitManagerCommand(
        [id, solve](BaseUpdateManager& manager)
        {
            // Adds the light or replaces the one with the same id.
            manager.m_Tables->lights[id] = solve;
            ManagerCommands::MarkAllSystems(*manager.m_Tables);
        }));
}

void BaseUpdateManager::EnqueueRemoveLight(const Geo::GeoGuid& id)
{
    EnqueueCall(KitManagerCommand(
        [id](BaseUpdateManager& manager)
        {
            // Removing an unknown light leaves the systems unmarked and so causes no solve.
            if (manager.m_Tables->lights.erase(id) != 0)
                ManagerCommands::MarkAllSystems(*manager.m_Tables);
        }));
}

void BaseUpdateManager::EnqueueUpdateEmissiveEnvironment(const Geo::GeoGuid& id, int resolution,
                                                         const float* data)
{
    // Bad input is dropped silently; the accepted resolutions are 1 to 256.
    if (data == nullptr || resolution <= 0 || resolution > 256)
        return;
    // Copies six square faces of four floats per texel, because the caller's data need not outlive
    // the call. Resolution 16 gives 6 * 16 * 16 * 4 = 6144 floats.
    std::vector<float> copy(data, data + (size_t)6 * resolution * resolution * 4);
    EnqueueCall(KitManagerCommand(
        [id, resolution, copy](BaseUpdateManager& manager)
        {
            Tables& tables = *manager.m_Tables;
            tables.environments[id].Set(id, resolution, copy.data(), ++tables.environmentVersion);
            ManagerCommands::MarkEnvironmentUsers(tables, id);
        }));
}

void BaseUpdateManager::EnqueueRemoveEmissiveEnvironment(const Geo::GeoGuid& id)
{
    EnqueueCall(KitManagerCommand(
        [id](BaseUpdateManager& manager)
        {
            // The users are marked after the entry is gone, so their next solve finds no
            // environment.
            if (manager.m_Tables->environments.erase(id) != 0)
                ManagerCommands::MarkEnvironmentUsers(*manager.m_Tables, id);
        }));
}

void BaseUpdateManager::EnqueueSetDoFullSolveNextFrame()
{
    // Makes the next working Update skip its idle check and solve everything once; Update then
    // clears the flag.
    EnqueueCall(KitManagerCommand([](BaseUpdateManager& manager) { manager.m_FullSolve = true; }));
}

bool BaseUpdateManager::EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    // The scale feeds every solve, so NaN, infinity and negative values are refused; zero is
    // accepted.
    if (!std::isfinite(properties.m_BounceScale) || properties.m_BounceScale < 0.0f)
        return false;
    EnqueueCall(KitManagerCommand(
        [properties](BaseUpdateManager& manager)
        {
            manager.m_WorkerProperties = properties;
            ManagerCommands::MarkAllSystems(*manager.m_Tables);
        }));
    return true;
}

void BaseUpdateManager::EnqueueSetAllUpdateCounters(int count)
{
    EnqueueCall(KitManagerCommand(
        [count](BaseUpdateManager& manager)
        {
            Tables& tables = *manager.m_Tables;
            for (auto& entry : tables.systems)
                entry.second->SetUpdateCounter(count);
            // Probe sets and cube maps update with the systems they gather from; these update too.
            if (count != 0)
            {
                for (auto& entry : tables.probeSets)
                    entry.second->m_NewInputs = true;
                for (auto& entry : tables.cubeMaps)
                    entry.second->m_NewInputs = true;
            }
        }));
}

// Takes ownership of the call. The object is looked up when the command runs, so an add queued
// earlier is seen, and a missing object means the call is simply dropped.
void BaseUpdateManager::EnqueueObjectCall(const Geo::GeoGuid& id, ObjectKind kind, ObjectCallBase* call)
{
    struct Holder : Command
    {
        Geo::GeoGuid id;
        ObjectKind kind;
        ObjectCallBase* call;
        // Frees the call whether or not it was made, including when the manager is destroyed with
        // the command still queued.
        ~Holder() override { delete call; }
        void Run(BaseUpdateManager& manager) override
        {
            // Converted from the exact table type to void*, so the call must cast back to that
            // same type. Any kind other than system or probe set is looked up among the cube maps.
            void* object = nullptr;
            if (kind == kObjectSystem)
                object = KitManagerFind(manager.m_Tables->systems, id);
            else if (kind == kObjectProbeSet)
                object = KitManagerFind(manager.m_Tables->probeSets, id);
            else
                object = KitManagerFind(manager.m_Tables->cubeMaps, id);
            if (object != nullptr)
                call->Call(object);
        }
    };
    Holder* holder = new Holder();
    holder->id = id;
    holder->kind = kind;
    holder->call = call;
    EnqueueCall(holder);
}

// Takes ownership of the command. No lock guards the queue or tables here, so callers and Update
// must not overlap; a full queue also means that earlier commands run inside this call.
void BaseUpdateManager::EnqueueCall(Command* command)
{
    // A full queue runs before it takes more; commands enqueued while it runs wait their turn.
    if ((int)m_Tables->queue.size() >= kMaxQueuedCommands && !m_Tables->running)
        RunCommands();
    m_Tables->queue.push_back(command);
    ++m_Tables->commandsEnqueued;
}

void BaseUpdateManager::RunCommands()
{
    // A command that flushes or fills the queue returns here instead of starting a nested pass;
    // the outer loop reaches whatever it added.
    if (m_Tables->running)
        return;
    m_Tables->running = true;
    // Commands may enqueue more; those run in the same pass, in order.
    for (size_t i = 0; i < m_Tables->queue.size(); ++i)
    {
        // Indexed access is deliberate: a running command may push to the queue and reallocate it,
        // which would invalidate an iterator.
        Command* command = m_Tables->queue[i];
        // From here this loop alone owns the command, and the queue keeps a null in its place
        // until the pass ends.
        m_Tables->queue[i] = nullptr;
        command->Run(*this);
        delete command;
        ++m_Tables->commandsRun;
    }
    m_Tables->queue.clear();
    m_Tables->running = false;
}

void BaseUpdateManager::FlushCommands()
{
    RunCommands();
}

// Pending changes still take effect. Later updates keep running commands but return before
// solving, because m_Working is false.
void BaseUpdateManager::StopWorking()
{
    RunCommands();
    m_Working = false;
}

void BaseUpdateManager::Clear()
{
    // Queued adds must land in the tables first, so they are released here with the rest instead
    // of appearing after the clear.
    RunCommands();
    Tables& tables = *m_Tables;
    for (auto& entry : tables.cubeMaps)
        entry.second->Release();
    tables.cubeMaps.clear();
    for (auto& entry : tables.probeSets)
        entry.second->Release();
    tables.probeSets.clear();
    for (auto& entry : tables.systems)
        entry.second->Release();
    tables.systems.clear();
    // systemList still holds the systems just released, so the next Update must rebuild it before
    // walking it.
    tables.systemListStale = true;
    tables.lights.clear();
    tables.environments.clear();
    m_FullSolve = true;
}

// The pointer is borrowed and ends with the command that removes or replaces the system.
BaseSystem* BaseUpdateManager::FindSystem(const Geo::GeoGuid& id) const
{
    return KitManagerFind(m_Tables->systems, id);
}

BaseProbeSet* BaseUpdateManager::FindProbeSet(const Geo::GeoGuid& id) const
{
    return KitManagerFind(m_Tables->probeSets, id);
}

BaseCubeMap* BaseUpdateManager::FindCubeMap(const Geo::GeoGuid& id) const
{
    return KitManagerFind(m_Tables->cubeMaps, id);
}

int BaseUpdateManager::GetNumSystems() const
{
    return (int)m_Tables->systems.size();
}

int BaseUpdateManager::GetNumProbeSets() const
{
    return (int)m_Tables->probeSets.size();
}

int BaseUpdateManager::GetNumCubeMaps() const
{
    return (int)m_Tables->cubeMaps.size();
}

int BaseUpdateManager::GetNumLights() const
{
    return (int)m_Tables->lights.size();
}

// During a pass this still includes commands already run, as the queue is emptied only at the end.
int BaseUpdateManager::GetNumQueuedCommands() const
{
    return (int)m_Tables->queue.size();
}

UInt64 BaseUpdateManager::GetNumCommandsEnqueued() const
{
    return m_Tables->commandsEnqueued;
}

UInt64 BaseUpdateManager::GetNumUpdates() const
{
    return m_Tables->updates;
}

void CopyInputLightingBuffer(BaseUpdateManager* manager, const CopyInputLightingBufferInfo& info)
{
    if (manager == nullptr || info.m_Buffer == nullptr)
        return;
    BaseSystem* system = manager->FindSystem(info.m_SystemId);
    // Does not run the queue, so a system still waiting to be added counts as absent. The caller's
    // pointer is then set to null; otherwise it receives a clone.
    const InputLightingBuffer* buffer = system != nullptr ? system->GetInputLightingBuffer() : nullptr;
    *info.m_Buffer = buffer != nullptr ? buffer->Clone() : nullptr;
}

// --- CpuUpdateManagerCommon -------------------------------------------------------------------

CpuUpdateManagerCommon::CpuUpdateManagerCommon(const UpdateManagerProperties& properties)
    : BaseUpdateManager(properties)
{
}

CpuUpdateManagerCommon::~CpuUpdateManagerCommon() {}

// Supplies the concrete type for AllocateSystem; Update relies on its systems being
// CpuSystemCommon.
BaseSystem* CpuUpdateManagerCommon::AllocateSystemInternal()
{
    void* block = Geo::AlignedMalloc(sizeof(CpuSystem), 16, "CpuSystem");
    return block != nullptr ? new (block) CpuSystem() : nullptr;
}

// Drains the worker on the calling thread; the name is not used here.
void CpuUpdateManagerCommon::RunTasks(TaskWorker& worker, const wchar_t*)
{
    while (worker.DoNextTask(0))
    {
    }
}

// Returns true if at least one object was solved. Handing pending textures on does not count, so
// false can also follow real work.
bool CpuUpdateManagerCommon::Update()
{
    ++m_Tables->updates;
    // Runs even when the manager has been stopped, so removals still take effect and the queue
    // does not grow.
    RunCommands();
    if (!m_Working)
        return false;
    Tables& tables = *m_Tables;
    // Must come after the commands, which may have released systems, and before anything walks
    // systemList.
    if (tables.systemListStale)
    {
        tables.systemList.clear();
        tables.systemList.reserve(tables.systems.size());
        for (auto& entry : tables.systems)
            tables.systemList.push_back(entry.second);
        tables.systemListStale = false;
    }
    // A steady scene costs one check once a pass over the systems' counters found nothing to
    // solve, nothing waiting to be handed on, and no probe set or cube map with new inputs.
    if (!m_FullSolve)
    {
        const UInt64 version = GetObjectStateVersion();
        // Any command run or a changed object version voids the remembered result and forces the
        // full check below.
        if (tables.steady && tables.steadyCommandsRun == tables.commandsRun &&
            tables.steadyObjectVersion == version)
            return false;
        // Without an early exit: the loads of every system overlap instead of waiting on a branch.
        int busy = 0;
        for (const BaseSystem* system : tables.systemList)
        {
            int any = (system->m_UpdateCounter != 0) | system->m_NewInputs;
            // An output still waiting to be handed on keeps the update going to UpdateGpuTexture,
            // although no solve is due.
            for (int type = 0; type < kNumOutputTextureTypes; ++type)
                any |= system->m_IsUpdatePending[type];
            busy |= any;
        }
        bool idle = busy == 0;
        for (auto it = tables.probeSets.begin(); idle && it != tables.probeSets.end(); ++it)
            idle = !it->second->m_NewInputs;
        for (auto it = tables.cubeMaps.begin(); idle && it != tables.cubeMaps.end(); ++it)
            idle = !it->second->m_NewInputs;
        if (idle)
        {
            // Remembers the state under which the check passed, so the next Update can return
            // without walking the systems.
            tables.steady = true;
            tables.steadyCommandsRun = tables.commandsRun;
            tables.steadyObjectVersion = version;
            return false;
        }
    }
    tables.steady = false;
    std::vector<SolveLight> lights;
    // A flat copy of the light table that all solver tasks share. It must stay unchanged until the
    // tasks have finished.
    lights.reserve(tables.lights.size());
    for (auto& entry : tables.lights)
        lights.push_back(entry.second);
    const float bounce = m_WorkerProperties.m_BounceScale;
    // Null means that the id has no entry. The pointer stays valid during the update, as map nodes
    // do not move and no command runs meanwhile.
    auto findEnvironment = [&tables](const Geo::GeoGuid& id) -> const EnvironmentLighting*
    {
        std::map<Geo::GeoGuid, EnvironmentLighting>::const_iterator found = tables.environments.find(id);
        return found != tables.environments.end() ? &found->second : nullptr;
    };

    // Systems whose counter or inputs ask for a solve.
    std::vector<KitSystemTask> systemTasks;
    for (BaseSystem* base : tables.systemList)
    {
        // A nonzero counter, new inputs or a full solve each suffice on their own.
        if (base->m_UpdateCounter == 0 && !base->m_NewInputs && !m_FullSolve)
            continue;
        CpuSystemCommon* system = dynamic_cast<CpuSystemCommon*>(base);
        if (system == nullptr || system->GetSolveData() == nullptr ||
            system->GetInputLightingBuffer() == nullptr)
            continue;
        KitSystemTask task;
        task.system = system;
        task.solve = system->GetSolveData();
        task.lighting = system->GetInputLightingBuffer();
        task.settings.bounceScale = bounce;
        task.settings.lights = lights.data();
        task.settings.numLights = (int)lights.size();
        task.settings.environment = findEnvironment(base->GetEmissiveEnvironment());
        for (int type = 0; type < kNumOutputTextureTypes; ++type)
        {
            task.outputs[type] = system->m_CachedOutput[type];
            task.pitches[type] = system->m_CachedPitch[type];
        }
        task.written = 0;
        systemTasks.push_back(task);
    }
    if (!systemTasks.empty())
    {
        // The worker keeps a raw pointer to the array, so all tasks must have been added by now.
        KitIndexWorker worker((int)systemTasks.size(), &KitRunSystemTask, systemTasks.data());
        RunTasks(worker, L"Enlighten Solvers");
        // Whatever a stopped worker left runs here.
        while (worker.DoNextTask(0))
        {
        }
    }
    // Buffers solved in this update, used below to find the probe sets and cube maps that depend
    // on them.
    std::vector<const InputLightingBuffer*> solved;
    for (KitSystemTask& task : systemTasks)
    {
        BaseSystem* system = task.system;
        for (int type = 0; type < kNumOutputTextureTypes; ++type)
            if ((task.written & (1 << type)) != 0)
                system->MarkUpdate(type, true);
        // A positive counter falls by one per solve, so 3 lasts for three solves. A negative one
        // keeps the system solving until its lighting reports itself static, and then becomes 0.
        if (system->m_UpdateCounter > 0)
            --system->m_UpdateCounter;
        else if (system->m_UpdateCounter < 0 && task.lighting->IsStatic())
            system->m_UpdateCounter = 0;
        system->m_NewInputs = false;
        solved.push_back(task.lighting);
    }
    // binary_search below needs sorted input.
    std::sort(solved.begin(), solved.end());
    auto gathersFromSolved = [&solved](const InputLightingBuffer* const* buffers, int count)
    {
        for (int i = 0; i < count; ++i)
            if (buffers[i] != nullptr && std::binary_search(solved.begin(), solved.end(), buffers[i]))
                return true;
        return false;
    };

    std::vector<KitProbeTask> probeTasks;
    for (auto& entry : tables.probeSets)
    {
        BaseProbeSet* probeSet = entry.second;
        // Solved for any of three reasons: its own new inputs, a full solve, or a system in its
        // list that was solved just now.
        if (!probeSet->m_NewInputs && !m_FullSolve &&
            !gathersFromSolved(probeSet->GetInputLightingBuffers(), probeSet->GetNumInputLightingBuffers()))
            continue;
        KitProbeTask task;
        task.probeSet = probeSet;
        task.environment = findEnvironment(probeSet->GetEmissiveEnvironment());
        task.output = probeSet->m_Output;
        probeTasks.push_back(task);
    }
    if (!probeTasks.empty())
    {
        KitIndexWorker worker((int)probeTasks.size(), &KitRunProbeTask, probeTasks.data());
        RunTasks(worker, L"Enlighten Probes");
        while (worker.DoNextTask(0))
        {
        }
        for (KitProbeTask& task : probeTasks)
        {
            // Set after the workers are done, on the calling thread, so readers do not see the
            // flag before the values.
            task.probeSet->m_Updated = true;
            task.probeSet->m_NewInputs = false;
        }
    }

    // Cube maps write through the host's textures, so they solve here.
    int cubeMapsSolved = 0;
    for (auto& entry : tables.cubeMaps)
    {
        BaseCubeMap* cubeMap = entry.second;
        if (!cubeMap->m_NewInputs && !m_FullSolve &&
            !gathersFromSolved(cubeMap->GetInputLightingBuffers(), cubeMap->GetNumInputLightingBuffers()))
            continue;
        KitSolveCubeMap(*cubeMap, findEnvironment(cubeMap->GetEmissiveEnvironment()));
        cubeMap->m_NewInputs = false;
        ++cubeMapsSolved;
    }

    // Covers every system and not just those solved now, since an output may still be pending from
    // an earlier update.
    for (BaseSystem* system : tables.systemList)
        system->UpdateGpuTexture();
    // Cleared last, because the system, probe set and cube map stages all read it.
    m_FullSolve = false;
    return !systemTasks.empty() || !probeTasks.empty() || cubeMapsSolved > 0;
}

CpuUpdateManager::CpuUpdateManager(const UpdateManagerProperties& properties)
    : CpuUpdateManagerCommon(properties)
{
}

CpuUpdateManager::~CpuUpdateManager() {}

// --- MultithreadCpuUpdateManager --------------------------------------------------------------

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties,
                                                         ILogHandler*)
    : CpuUpdateManager(properties)
{
    // The thread group is optional; without one the tasks run on the calling thread.
    if (m_Properties.m_ThreadGroup != nullptr)
    {
        m_Properties.m_ThreadGroup->Init();
        m_GroupStarted = true;
    }
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // Runs before the base destructor releases the objects, so the group is shut down while they
    // still exist. Only a group started here is shut down.
    if (m_GroupStarted)
        m_Properties.m_ThreadGroup->Shutdown();
    m_GroupStarted = false;
}

MultithreadCpuUpdateManager* MultithreadCpuUpdateManager::Create(const UpdateManagerProperties& properties)
{
    // Allocated this way because Release frees the block with Geo::AlignedFree; plain delete would
    // not match.
    void* block = Geo::AlignedMalloc(sizeof(MultithreadCpuUpdateManager), 16, "MultithreadCpuUpdateManager");
    return block != nullptr ? new (block) MultithreadCpuUpdateManager(properties) : nullptr;
}

bool MultithreadCpuUpdateManager::Update()
{
    return CpuUpdateManagerCommon::Update();
}

void MultithreadCpuUpdateManager::StopWorking()
{
    CpuUpdateManager::StopWorking();
}

void MultithreadCpuUpdateManager::RunTasks(TaskWorker& worker, const wchar_t* name)
{
    IThreadGroup* group = m_Properties.m_ThreadGroup;
    // The flag is tested first because the group pointer may be null.
    const int threads = m_GroupStarted ? group->GetNumThreads() : 0;
    if (threads <= 0)
    {
        CpuUpdateManagerCommon::RunTasks(worker, name);
        return;
    }
    // One processor per thread, all sharing a single worker that hands out the indices. The array
    // is local, so the group must be finished with it when Run returns.
    std::vector<TaskProcessor> processors(threads);
    for (int i = 0; i < threads; ++i)
    {
        processors[i].m_Worker = &worker;
        processors[i].m_Limiter = nullptr;
        processors[i].m_ThreadIndex = i;
    }
    group->Run(processors.data(), name);
}
} // namespace Enlighten
