#pragma once

// The kit's update manager: it holds the systems, probe sets, cube maps, lights and emissive
// environments, takes changes as queued commands and solves on Update. Commands run on the
// calling (main) thread, in FlushCommands and at the start of Update; the queue holds up to
// kMaxQueuedCommands, and a full queue runs before it takes the next. Solves run on the thread
// group's workers, each taking objects by one shared atomic index; written outputs are handed
// on (UpdateGpuTexture) on the calling thread after the workers finished. There is no command
// thread: the thread group is started (Init) when the manager is made and stopped (Shutdown)
// when it is released.

#include "PlatformDependent/Linux/GIKit/KitSystems.h"

#include <atomic>
#include <type_traits>

namespace Enlighten
{
// Asked by a worker between tasks whether it should stop early.
class ILimiter
{
  public:
    virtual ~ILimiter() {}
    virtual bool ShouldStop() = 0;
};

// The kit's parallel work: DoNextTask takes the next task, runs it and returns whether tasks
// remain. Safe to call from every worker at once.
class TaskWorker
{
  public:
    virtual ~TaskWorker() {}
    virtual bool DoNextTask(int threadIndex) = 0;
};

// One per thread of a Run, in one array.
struct TaskProcessor
{
    TaskWorker* m_Worker = nullptr;
    ILimiter* m_Limiter = nullptr; // optional
    int m_ThreadIndex = 0;
};

// Threads the host supplies for the solve. Run hands processor i to thread i and returns when
// every thread drained its processor.
class IThreadGroup : public Geo::IGeoReleasable
{
  public:
    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual int GetNumThreads() = 0;
    virtual void Run(TaskProcessor* processors, const wchar_t* name) = 0;
};

// How the manager is made; the members keep their order (all 32-bit but the two pointers and
// the final byte). Only the texture allocator and the thread group are used by this kit.
struct UpdateManagerProperties
{
    IGpuTextureAllocator* m_TextureAllocator = nullptr; // for cube-map textures
    SInt32 m_Flags = 0;
    SInt32 m_IrradianceFormat = 6;
    SInt32 m_DirectionalFormat = 6;
    SInt32 m_SolveProbes = 1;
    SInt32 m_SolveCubeMaps = 1;
    SInt32 m_ProbeOutputOrder = 4;
    SInt32 m_Reserved0 = 0;
    SInt32 m_Reserved1 = 0;
    SInt32 m_Reserved2 = 0;
    IThreadGroup* m_ThreadGroup = nullptr; // not owned; null solves on the calling thread
    SInt32 m_CommandThreadPriority = 0;
    SInt32 m_CommandThreadStackSize = 0;
    SInt32 m_CommandThreadAffinity = -1;
    SInt32 m_WorkerThreadAffinity = -1;
    SInt32 m_ProfileFlags = 0;
    bool m_Profiling = false;
};

// Settings of the solve, in the kit's order (positions counted from 1 in the comments). The
// bounce scale (3) scales the light carried from point to point.
struct UpdateManagerWorkerProperties
{
    SInt32 m_Iterations = 1;               // 1
    float m_IndirectScale = 1.0f;          // 2
    float m_BounceScale = 0.9f;            // 3
    float m_TemporalCoherence = 0.75f;     // 4
    float m_EnvironmentScale = 1.0f;       // 5
    float m_StaticSolveInterval = 0.0625f; // 6
    float m_ProbeScale = 1.0f;             // 7
    bool m_FreezeInputLighting = false;    // 8
    bool m_DebugOutput = false;            // 9
    bool m_UpdateProbes = true;            // 10
    bool m_UpdateCubeMaps = true;          // 11
    bool m_UpdateSystems = true;           // 12
    bool m_ForceResend = false;            // 13
};

// Handed to CopyInputLightingBuffer: after FlushCommands *m_Buffer holds a copy of the system's
// input lighting (null when the system is not in the manager), freed with Geo::AlignedFree.
struct CopyInputLightingBufferInfo
{
    Geo::GeoGuid m_SystemId;
    InputLightingBuffer** m_Buffer = nullptr;
};

// Where a manager reports; none is used by this kit.
class ILogHandler;

class BaseUpdateManager;
// A worker call: runs with the manager when its command comes up.
void CopyInputLightingBuffer(BaseUpdateManager* manager, const CopyInputLightingBufferInfo& info);

class IUpdateManager : public Geo::IGeoReleasable
{
  public:
    // One update step: queued commands, then the solves.
    virtual bool Update() = 0;
    virtual void FlushCommands() = 0;
    virtual void StopWorking() = 0;
    // Removes every object, light and environment; the manager stays usable.
    virtual void Clear() = 0;
};

// The queue and the object tables.
class BaseUpdateManager : public IUpdateManager
{
  public:
    static constexpr int kMaxQueuedCommands = 4096;

    explicit BaseUpdateManager(const UpdateManagerProperties& properties);
    ~BaseUpdateManager() override;
    // Runs the destructor and frees the memory with Geo::AlignedFree.
    void Release() override;

    // Immediate: a new object, not yet in the manager, or null for data it cannot light. Refused
    // objects are freed with their Release.
    BaseSystem* AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                               const PrecomputedVisibilityData* visibility, int outputMode);
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, bool interpolate, const Geo::v128* offsets,
                                   int shOrder, float* output);
    BaseCubeMap* AllocateCubeMap(const RadCubeMapCore* core, const PrecomputedVisibilityData* visibility,
                                 int mipLevels, const Geo::Matrix& transform);

    // Queued. An accepted object belongs to the manager; one of the same GUID is replaced.
    bool EnqueueAddSystem(BaseSystem* system);
    bool EnqueueAddProbeSet(BaseProbeSet* probeSet);
    bool EnqueueAddCubeMap(BaseCubeMap* cubeMap);
    void EnqueueRemoveSystem(const Geo::GeoGuid& id, int mode);
    void EnqueueRemoveProbeSet(const Geo::GeoGuid& id, int mode);
    void EnqueueRemoveCubeMap(const Geo::GeoGuid& id, int mode);
    // Immediate, as of the commands that ran.
    bool HasSystem(const Geo::GeoGuid& id) const;
    bool HasProbeSet(const Geo::GeoGuid& id) const;
    bool HasCubeMap(const Geo::GeoGuid& id) const;

    void EnqueueUpdateLight(const Geo::GeoGuid& id, const InputLight& light, bool visible, bool shadowed,
                            int lightBank, int group);
    void EnqueueRemoveLight(const Geo::GeoGuid& id);
    // The data (6 faces × resolution² × RGBA floats) is copied now.
    void EnqueueUpdateEmissiveEnvironment(const Geo::GeoGuid& id, int resolution, const float* data);
    void EnqueueRemoveEmissiveEnvironment(const Geo::GeoGuid& id);
    // Every object is solved at the next update.
    void EnqueueSetDoFullSolveNextFrame();
    // False for settings the solver cannot use (a bounce scale that is not finite or negative).
    bool EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    void EnqueueSetAllUpdateCounters(int count);

    // Calls member(value) on the object of that GUID when the command runs; nothing when the
    // manager has none. The value is copied now.
    template <class Object, class Argument, class Value>
    void EnqueueSetObjectParameter(const Geo::GeoGuid& id, void (Object::*member)(Argument),
                                   const Value& value)
    {
        typedef typename std::decay<Argument>::type Stored;
        EnqueueObjectCall(id, KindOf((Object*)nullptr),
                          new ObjectCall<Object, Argument, Stored>(member, value));
    }
    template <class Parameters>
    void EnqueueWorkerFunctionCall(void (*function)(BaseUpdateManager*, const Parameters&),
                                   const Parameters& parameters)
    {
        EnqueueCall(new WorkerCall<Parameters>(function, parameters));
    }

    void FlushCommands() override;
    void StopWorking() override;
    void Clear() override;

    // Queries for the solver and the worker calls (command thread).
    BaseSystem* FindSystem(const Geo::GeoGuid& id) const;
    BaseProbeSet* FindProbeSet(const Geo::GeoGuid& id) const;
    BaseCubeMap* FindCubeMap(const Geo::GeoGuid& id) const;
    int GetNumSystems() const;
    int GetNumProbeSets() const;
    int GetNumCubeMaps() const;
    int GetNumLights() const;
    int GetNumQueuedCommands() const;
    // Since the manager was made: commands queued, and Update calls.
    UInt64 GetNumCommandsEnqueued() const;
    UInt64 GetNumUpdates() const;
    const UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    const UpdateManagerProperties& GetProperties() const { return m_Properties; }

    // A command: Run does its work; the queue deletes it.
    struct Command
    {
        virtual ~Command() {}
        virtual void Run(BaseUpdateManager& manager) = 0;
    };

  protected:
    enum ObjectKind
    {
        kObjectSystem,
        kObjectProbeSet,
        kObjectCubeMap,
    };
    static ObjectKind KindOf(BaseSystem*) { return kObjectSystem; }
    static ObjectKind KindOf(BaseProbeSet*) { return kObjectProbeSet; }
    static ObjectKind KindOf(BaseCubeMap*) { return kObjectCubeMap; }

    struct ObjectCallBase
    {
        virtual ~ObjectCallBase() {}
        virtual void Call(void* object) = 0; // the object as its kind's base pointer
    };
    template <class Object, class Argument, class Stored> struct ObjectCall : ObjectCallBase
    {
        void (Object::*m_Member)(Argument);
        Stored m_Value;
        template <class Value>
        ObjectCall(void (Object::*member)(Argument), const Value& value)
            : m_Member(member)
            , m_Value(value)
        {
        }
        void Call(void* object) override { (static_cast<Object*>(object)->*m_Member)(m_Value); }
    };
    template <class Parameters> struct WorkerCall : Command
    {
        void (*m_Function)(BaseUpdateManager*, const Parameters&);
        Parameters m_Parameters;
        WorkerCall(void (*function)(BaseUpdateManager*, const Parameters&), const Parameters& parameters)
            : m_Function(function)
            , m_Parameters(parameters)
        {
        }
        void Run(BaseUpdateManager& manager) override { m_Function(&manager, m_Parameters); }
    };

    // Takes ownership of the call; a full queue runs first.
    void EnqueueObjectCall(const Geo::GeoGuid& id, ObjectKind kind, ObjectCallBase* call);
    void EnqueueCall(Command* command);
    void RunCommands();
    // The kit's system object; a host replaces it to make its own kind of system.
    virtual BaseSystem* AllocateSystemInternal() = 0;

    struct Tables;
    Tables* m_Tables; // owned; touched only on the command thread
    UpdateManagerProperties m_Properties;
    UpdateManagerWorkerProperties m_WorkerProperties;
    bool m_Working = true;
    bool m_FullSolve = true;

    friend struct ManagerCommands;
};

class CpuUpdateManagerCommon : public BaseUpdateManager
{
  public:
    explicit CpuUpdateManagerCommon(const UpdateManagerProperties& properties);
    ~CpuUpdateManagerCommon() override;

    // Runs the queued commands, solves every system with a counter other than 0 or new inputs,
    // then the probe sets and cube maps that gather from a solved system or have new inputs,
    // then calls UpdateGpuTexture on every system. True when anything was solved. When nothing
    // asks for a solve and no output waits to be handed on, it returns after one pass over the
    // systems; while no command runs and no object changes after that, without visiting them.
    bool Update() override;

  protected:
    BaseSystem* AllocateSystemInternal() override;
    // Runs the worker on the thread group, or on the calling thread without one.
    virtual void RunTasks(TaskWorker& worker, const wchar_t* name);
};

class CpuUpdateManager : public CpuUpdateManagerCommon
{
  public:
    explicit CpuUpdateManager(const UpdateManagerProperties& properties);
    ~CpuUpdateManager() override;
};

// Solves on the properties' thread group, started here and stopped on release.
class MultithreadCpuUpdateManager : public CpuUpdateManager
{
  public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties,
                                         ILogHandler* log = nullptr);
    ~MultithreadCpuUpdateManager() override;

    bool Update() override;
    void StopWorking() override;

    // A new manager in a block of the kit's allocator, or null.
    static MultithreadCpuUpdateManager* Create(const UpdateManagerProperties& properties);

  protected:
    void RunTasks(TaskWorker& worker, const wchar_t* name) override;

  private:
    bool m_GroupStarted = false;
};
} // namespace Enlighten
