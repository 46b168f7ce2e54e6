#pragma once

// The procedural-material system: the kit's engine context, whose memory comes from the
// kMemSubstance label, the generation thread and the queues a material passes through: loading
// (waiting to be linked), processing (waiting for generation), the entry being generated and the
// upload of its pixels on the main thread; beside them the inputs set on idle materials, the
// animated materials and the memory budgets. The archive's class set-up makes the one system and
// its clean-up destroys it; the loads of levels and bundles and the player loop reach it through
// this header alone (the pointer and the slots below), so the libraries below need not link it.

#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

struct SubstanceContext_;
struct SubstanceHandle_;
struct SubstanceTexture_;
struct SubstanceTextureInput_;
struct SubstanceValue;
class SubstanceArchive;
class ProceduralMaterial;
class ProceduralTexture;
struct LoadProgress;

enum ProceduralProcessorUsage
{
    kProceduralProcessorUsageUnsupported = 0,
    kProceduralProcessorUsageOne = 1,
    kProceduralProcessorUsageHalf = 2,
    kProceduralProcessorUsageAll = 3,
};

class SubstanceSystem
{
  public:
    // One material on its way: the inputs to apply before generating and the pixels of each output.
    struct Entry
    {
        ProceduralMaterial* material = nullptr;
        std::map<std::string, SubstanceValue>* inputs = nullptr; // owned; a map of SubstanceValue
        std::map<ProceduralTexture*, SubstanceTexture_>* outputs = nullptr; // owned
        explicit Entry(ProceduralMaterial* owner);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        void FreePixels();
    };

    SubstanceSystem();
    ~SubstanceSystem();

    // Null when the kit refused the context; nothing can then be linked.
    SubstanceContext_* GetContext() const { return m_Context; }

    // Advanced by one by each level and bundle load before it reads; new materials take its value.
    int m_LoadCounter = 0;
    static const int s_maximumSubstancePerFrame = 40;

    // Main thread: wakes the thread when there is work, drops unclaimed inputs, advances the
    // animated materials (not while waiting or stopping), uploads at most 41 finished materials;
    // stopping also discards what waits for generation.
    void Update(bool stopping);
    // No material of the current load is queued, generating or waiting for upload.
    bool AreIntegratingQueuesEmpty();
    bool AreQueuesEmpty() const;
    bool IsSubstanceProcessing(const ProceduralMaterial* material);
    void WaitFinished(LoadProgress* progress = nullptr);
    bool WaitFinished(const ProceduralMaterial* material);

    void QueueSubstance(ProceduralMaterial* material);
    void QueueLoading(ProceduralMaterial* material);
    void QueueInput(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value);
    void QueryClearCache(ProceduralMaterial* material);
    void ClearProcessingQueue();

    void NotifySubstanceCreation(ProceduralMaterial* material);
    void NotifySubstanceDestruction(ProceduralMaterial* material);
    void NotifyTextureDestruction(ProceduralTexture* texture);
    void NotifyPackageDestruction(SubstanceArchive* package);

    void SetProcessorUsage(ProceduralProcessorUsage usage);
    ProceduralProcessorUsage GetProcessorUsage() const { return m_ProcessorUsage; }
    // The 88-byte record of kit resources for the usage and budget (public for the tests).
    static void BuildResourcesRecord(uint8_t (&record)[88], ProceduralProcessorUsage usage, int processors,
                                     unsigned int budget);
    void ApplyMemoryBudget(ProceduralMaterial* material, bool working, bool grow);
    void UpdateMemoryBudget();
    void AddMaterialWithImageInput(SubstanceHandle_* handle, ProceduralMaterial* material);
    void ReleaseImageInputs(SubstanceHandle_* handle);
    // False when no entry is being generated (the results stay the caller's).
    bool ForceSubstanceResults(const std::map<ProceduralTexture*, SubstanceTexture_>& results);
    void SetOutputCallback(void* function);

    // The generation thread's output map: shuffled UID to texture, filled by the pass.
    std::map<unsigned int, ProceduralTexture*>& GetOutputMap() { return m_OutputMap; }
    // The material the thread generates now, or null.
    ProceduralMaterial* GetCurrentMaterial();

    // The thread's step, public for the tests: links what waits, then generates the next entry.
    void UpdateThreaded();
    void Integrate();

    // Kit slots.
    static void* OnMalloc(size_t bytes, size_t alignment);
    static void OnFree(void* memory);
    static void OnInputImageLock(SubstanceHandle_* handle, size_t jobData, unsigned int inputIndex,
                                 SubstanceTextureInput_** current, const SubstanceTextureInput_* preferred);
    static void OnInputImageUnlock(SubstanceHandle_* handle, size_t jobData, unsigned int inputIndex,
                                   SubstanceTextureInput_* current);
    static void OnOutOfMemory(SubstanceHandle_* handle, int code);
    static void OnOutputCompleted(SubstanceHandle_* handle, unsigned int outputIndex, size_t jobData);

    // Sizes for the tests.
    size_t GetLoadingQueueSize();
    size_t GetProcessingQueueSize();
    size_t GetUploadQueueSize();
    size_t GetPendingInputCount();

  private:
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    static void* ThreadMain(void* system);
    static Entry* FindEntry(std::list<Entry*>& queue, const ProceduralMaterial* material);
    static void DeleteEntries(std::list<Entry*>& queue);
    // Removes the materials belongs accepts from every queue, waiting while busy accepts the
    // material being generated; shared by the destruction notices.
    template <class Belongs, class Busy> void Purge(Belongs belongs, Busy busy);

    SubstanceContext_* m_Context = nullptr;
    std::map<unsigned int, ProceduralTexture*> m_OutputMap;
    std::list<Entry*> m_PendingInputs;
    std::list<Entry*> m_ProcessingQueue;
    std::list<Entry*> m_UploadQueue;
    std::vector<ProceduralMaterial*> m_LoadingQueue;
    Thread m_Thread;
    mutable Mutex m_ProcessingMutex, m_UploadMutex, m_CurrentMutex, m_LoadingMutex, m_PendingInputMutex, m_BudgetMutex;
    Entry* m_CurrentEntry = nullptr;
    void* m_OutputCallback = nullptr;
    ProceduralMaterial* m_BudgetMaterial = nullptr;
    std::vector<ProceduralMaterial*> m_AnimatedMaterials;
    ProceduralProcessorUsage m_ProcessorUsage = kProceduralProcessorUsageOne;
    Mutex m_IntegrationMutex, m_AnimationMutex;
    std::atomic<bool> m_IsWaiting{false};
    PlatformSemaphore m_Semaphore;
    std::atomic<int32_t> m_WakeFlag{0};
    std::map<SubstanceHandle_*, std::set<ProceduralMaterial*>> m_ImageInputs;
};

// Set by SubstanceArchive::PostInitializeClass, cleared by its CleanupClass; main thread.
inline SubstanceSystem* g_SubstanceSystemInstance = nullptr;
inline SubstanceSystem* GetSubstanceSystemPtr()
{
    return g_SubstanceSystemInstance;
}
inline SubstanceSystem& GetSubstanceSystem()
{
    return *g_SubstanceSystemInstance;
}

// For the libraries below: the system's per-frame update and the loaders' question, filled by
// InstallProceduralMaterialClasses (unset: nothing to update, nothing to wait for).
inline void (*g_UpdateSubstanceSystem)(bool stopping) = nullptr;
inline bool (*g_AreSubstanceIntegratingQueuesEmpty)() = nullptr;
