/*
 * Generates procedural textures on one worker thread and passes the results back to Update for
 * upload. A material without a handle waits in the loading queue until Integrate packs it; an
 * Entry then travels from the processing queue through m_CurrentEntry to the upload queue. Changed
 * inputs wait in pending entries until QueueSubstance schedules them. Queues have their own
 * mutexes, and nested locks follow one order: animation, integration, then queue locks, with
 * pending before processing and processing before current. Objects about to be destroyed must go
 * through the Notify functions, because the queues hold raw pointers.
 */
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

// An entry owns its two maps but not the material or the textures used as keys.
SubstanceSystem::Entry::Entry(ProceduralMaterial* owner)
    : material(owner)
    , inputs(new std::map<std::string, SubstanceValue>())
    , outputs(new std::map<ProceduralTexture*, SubstanceTexture_>())
{
}

// Pixel buffers are not released here. Whoever deletes an entry that has been generated must call
// FreePixels first.
SubstanceSystem::Entry::~Entry()
{
    delete inputs;
    delete outputs;
}

void SubstanceSystem::Entry::FreePixels()
{
    for (std::pair<ProceduralTexture* const, SubstanceTexture_>& output : *outputs)
    {
        if (output.second.buffer != nullptr)
            OnFree(output.second.buffer);
        // Cleared so that a second call does not free the same buffer again.
        output.second.buffer = nullptr;
    }
}

// Callbacks are registered before the thread starts, so the first generation already finds them.
// If the context cannot be created, m_Context stays null and the thread still runs, which lets the
// destructor follow the same steps in both cases.
SubstanceSystem::SubstanceSystem()
{
    SubstanceDevice_ device = {0};
    if (substanceContextInitImpl(&m_Context, &device, kSubstanceApiVersion, nullptr) != 0)
    {
        ErrorString("Failed to initialize substance context");
        m_Context = nullptr;
    }
    else
    {
        substanceContextSetCallback(m_Context, kSubstanceCallbackMalloc, reinterpret_cast<void*>(&OnMalloc));
        substanceContextSetCallback(m_Context, kSubstanceCallbackFree, reinterpret_cast<void*>(&OnFree));
        substanceContextSetCallback(m_Context, kSubstanceCallbackInputImageLock,
                                    reinterpret_cast<void*>(&OnInputImageLock));
        substanceContextSetCallback(m_Context, kSubstanceCallbackInputImageUnlock,
                                    reinterpret_cast<void*>(&OnInputImageUnlock));
        substanceContextSetCallback(m_Context, kSubstanceCallbackOutOfMemory, reinterpret_cast<void*>(&OnOutOfMemory));
        // Null selects the built-in OnOutputCompleted.
        SetOutputCallback(nullptr);
    }
    m_Semaphore.Create();
    m_Thread.SetName("OrvexSubstanceThread");
    m_Thread.Run(ThreadMain, this);
    m_Thread.SetPriority(kLowPriority);
}

// The order matters. The quit flag is set before the semaphore is signalled, so a sleeping thread
// wakes and sees it; the context is released after the thread has ended, since generation uses it.
// The queues can then be emptied without locks.
SubstanceSystem::~SubstanceSystem()
{
    m_Thread.SignalQuit();
    m_Semaphore.Signal();
    m_Thread.WaitForExit();
    if (m_Context != nullptr)
        substanceContextRelease(m_Context);
    m_ImageInputs.clear();
    // Entries still queued are not processed.
    for (std::list<Entry*>* queue : {&m_PendingInputs, &m_ProcessingQueue, &m_UploadQueue})
    {
        for (Entry* entry : *queue)
            entry->FreePixels();
        DeleteEntries(*queue);
    }
    m_Semaphore.Destroy();
}

void* SubstanceSystem::ThreadMain(void* data)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(data);
    ThreadHelper::SetCurrentThreadName(system.m_Thread.GetName());
    while (!system.m_Thread.IsQuitSignaled())
    {
        system.m_Semaphore.WaitForSignal();
        // Checked again after waking, because the destructor signals the semaphore just to end
        // this wait.
        if (system.m_Thread.IsQuitSignaled())
            break;
        // One wake runs a fixed number of passes. Work left over waits for the signal of a later
        // Update.
        for (int i = 0; i < s_maximumSubstancePerFrame; ++i)
            system.UpdateThreaded();
        // Back to 0 once the passes are done, which allows Update to signal again. The weak
        // exchange may fail without cause and reloads seen when it does, so the loop repeats until
        // the store succeeds.
        int32_t seen = system.m_WakeFlag.load();
        while (!system.m_WakeFlag.compare_exchange_weak(seen, 0))
        {
        }
    }
    return nullptr;
}

SubstanceSystem::Entry* SubstanceSystem::FindEntry(std::list<Entry*>& queue, const ProceduralMaterial* material)
{
    for (Entry* entry : queue)
        if (entry->material == material)
            return entry;
    return nullptr;
}

// Does not free pixels, so it suits entries that have not been generated yet; the destructor calls
// FreePixels beforehand for the rest.
void SubstanceSystem::DeleteEntries(std::list<Entry*>& queue)
{
    for (Entry* entry : queue)
        delete entry;
    queue.clear();
}

// One step of the consuming side: wake the thread, drop unclaimed inputs, advance animations, then
// upload finished results. With stopping set, animations are skipped and entries not yet generated
// are discarded at the end, while the one being generated is left to the thread.
void SubstanceSystem::Update(bool stopping)
{
    // A thread still busy is signalled at most once.
    if (!AreQueuesEmpty())
    {
        int32_t idle = 0;
        // Succeeds only when the flag is 0. While the thread is still in its passes the flag is 1
        // and no second signal piles up on the semaphore.
        if (m_WakeFlag.compare_exchange_strong(idle, 1))
            m_Semaphore.Signal();
    }
    {
        // Entries still here were not claimed by a QueueSubstance since they were queued. A value
        // meant to take effect through this path must therefore be followed by QueueSubstance
        // before the next Update.
        AutoLock lock(m_PendingInputMutex);
        DeleteEntries(m_PendingInputs);
    }
    // WaitFinished sets m_IsWaiting because an animation step may queue new work, which could keep
    // the wait from ending.
    if (!m_IsWaiting && !stopping)
    {
        AutoLock lock(m_AnimationMutex);
        const float now = GetTimeManagerPtr() != nullptr ? (float)GetTimeManager().GetCurTime() : 0.0f;
        // Index loop: an update may queue, never add or remove animated materials.
        for (size_t i = 0; i < m_AnimatedMaterials.size(); ++i)
            m_AnimatedMaterials[i]->UpdateAnimation(now);
    }
    for (int uploads = 0; uploads <= s_maximumSubstancePerFrame && !m_UploadQueue.empty(); ++uploads)
    {
        // The lock covers just the removal. Uploading happens outside it, so the generation thread
        // can add results meanwhile.
        Entry* entry = nullptr;
        {
            AutoLock lock(m_UploadMutex);
            if (m_UploadQueue.empty())
                break;
            entry = m_UploadQueue.front();
            m_UploadQueue.pop_front();
        }
        for (std::pair<ProceduralTexture* const, SubstanceTexture_>& output : *entry->outputs)
            output.first->UploadSubstanceTexture(output.second);
        // Pixels are freed only after the outputs have been uploaded from them.
        entry->FreePixels();
        delete entry;
    }
    if (stopping)
    {
        AutoLock lock(m_ProcessingMutex);
        DeleteEntries(m_ProcessingQueue);
    }
}

// One pass of the generation thread: integrate waiting materials, then generate at most one entry.
// A material packed by Integrate can thus be generated in the same pass.
void SubstanceSystem::UpdateThreaded()
{
    Integrate();
    Entry* entry = nullptr;
    {
        AutoLock lock(m_ProcessingMutex);
        if (m_ProcessingQueue.empty())
            return;
        entry = m_ProcessingQueue.front();
        m_ProcessingQueue.pop_front();
        // Taken while the processing lock is still held. A check that looks at the queue and then
        // at the current entry finds this entry in one of the two, not in neither.
        AutoLock current(m_CurrentMutex);
        m_CurrentEntry = entry;
    }
    ProceduralMaterial* material = entry->material;
    // Inputs are applied here, right before generation, so values merged into the entry while it
    // was queued are included.
    for (std::pair<const std::string, SubstanceValue>& input : *entry->inputs)
        material->Callback_SetSubstanceInput(input.first, input.second);
    entry->outputs->clear();
    // While this runs, OnOutputCompleted and ForceSubstanceResults write to the same outputs map
    // through m_CurrentEntry. The result decides whether the entry goes on to Update or ends here.
    const bool upload = material->ProcessTexturesThreaded(*entry->outputs);
    // The flag works once: the handle drops to its sleep budget, its image inputs are released,
    // and the flag is cleared so that the next generation keeps both.
    if (material->IsFlagSet(kProcFlagReleaseAfterProcessing))
    {
        ApplyMemoryBudget(material, false, false);
        ReleaseImageInputs(material->GetSubstanceHandle());
        material->EnableFlag(kProcFlagReleaseAfterProcessing, false);
    }
    if (upload)
    {
        AutoLock lock(m_UploadMutex);
        m_UploadQueue.push_back(entry);
    }
    else
    {
        entry->FreePixels();
        delete entry;
    }
    AutoLock current(m_CurrentMutex);
    m_CurrentEntry = nullptr;
}

// Turns the loading queue into handles as one batch, then queues the materials that should
// generate now. It runs on the generation thread, called by UpdateThreaded.
void SubstanceSystem::Integrate()
{
    if (m_LoadingQueue.empty())
        return;
    // Held for the whole batch. Purge takes the same mutex, so a material cannot be dropped while
    // this function still has it in its local copy.
    AutoLock integration(m_IntegrationMutex);
    std::vector<ProceduralMaterial*> batch;
    {
        AutoLock lock(m_LoadingMutex);
        // Copied, not moved: the materials stay listed while they are packed, so the waiting
        // functions still count them as unfinished.
        batch = m_LoadingQueue;
    }
    ProceduralMaterial::PackSubstances(batch);
    for (ProceduralMaterial* material : batch)
    {
        const int behavior = material->GetLoadingBehavior();
        // During play, a material with one of the two do-nothing behaviors gets its handle but is
        // not generated unless kProcFlagForceGenerate is set. Outside play, behavior does not
        // matter.
        if (!material->IsFlagSet(kProcFlagBroken) &&
            (material->IsFlagSet(kProcFlagForceGenerate) || !IsWorldPlaying() ||
             (behavior != kProceduralDoNothing && behavior != kProceduralDoNothingAndCache)))
            QueueSubstance(material);
        // Removed after queueing, not before, so a check of the loading queue and then the
        // processing queue does not miss the material in between.
        AutoLock lock(m_LoadingMutex);
        m_LoadingQueue.erase(std::remove(m_LoadingQueue.begin(), m_LoadingQueue.end(), material), m_LoadingQueue.end());
    }
    // Marking just the last material avoids shrinking the budget and releasing images after each
    // one of the batch. Setting the flag after queueing is early enough, because UpdateThreaded
    // takes its next entry after this returns.
    if (!batch.empty())
        batch.back()->EnableFlag(kProcFlagReleaseAfterProcessing);
}

// Schedules one generation. Requests for a material already in the processing queue merge: setting
// an input to 1, then to 2, then calling this twice leaves one entry holding 2.
void SubstanceSystem::QueueSubstance(ProceduralMaterial* material)
{
    if (material->IsFlagSet(kProcFlagBroken))
        return;
    // Without a handle nothing can be generated yet, so the material goes through loading first.
    // An explicit request must override a do-nothing behavior, hence the force flag that Integrate
    // checks.
    if (material->GetSubstanceHandle() == nullptr)
    {
        const int behavior = material->GetLoadingBehavior();
        if (IsWorldPlaying() && (behavior == kProceduralDoNothing || behavior == kProceduralDoNothingAndCache))
            material->EnableFlag(kProcFlagForceGenerate);
        QueueLoading(material);
        return;
    }
    // Integrate already holds this mutex when it calls here, so it must allow the same thread to
    // lock it again.
    AutoLock integration(m_IntegrationMutex);
    // Both queue locks are held together so that an entry moving from pending to processing is not
    // seen in neither queue.
    AutoLock pending(m_PendingInputMutex);
    AutoLock processing(m_ProcessingMutex);
    if (FindEntry(m_ProcessingQueue, material) != nullptr)
        return;
    if (Entry* entry = FindEntry(m_PendingInputs, material))
    {
        // The waiting entry itself moves over and takes its collected inputs with it.
        m_PendingInputs.remove(entry);
        m_ProcessingQueue.push_back(entry);
        return;
    }
    m_ProcessingQueue.push_back(new Entry(material));
}

// Puts a material in line for packing, at most once. Inputs collected in a pending entry are
// written straight to the material, since there is no handle whose generation they could disturb.
void SubstanceSystem::QueueLoading(ProceduralMaterial* material)
{
    if (material->IsFlagSet(kProcFlagBroken) || material->GetSubstanceHandle() != nullptr)
        return;
    Entry* waiting = nullptr;
    {
        AutoLock pending(m_PendingInputMutex);
        // Once unlinked under the lock, the entry belongs to this function alone and can be
        // applied and deleted without it.
        if ((waiting = FindEntry(m_PendingInputs, material)) != nullptr)
            m_PendingInputs.remove(waiting);
    }
    if (waiting != nullptr)
    {
        for (std::pair<const std::string, SubstanceValue>& input : *waiting->inputs)
            material->Callback_SetSubstanceInput(input.first, input.second);
        delete waiting;
    }
    AutoLock lock(m_LoadingMutex);
    if (std::find(m_LoadingQueue.begin(), m_LoadingQueue.end(), material) == m_LoadingQueue.end())
        m_LoadingQueue.push_back(material);
}

// Finds the right place for a new input value. It goes straight to a material that is not loaded
// or still loading, joins an entry already queued, or starts a new pending entry. Later values for
// the same name replace earlier ones.
void SubstanceSystem::QueueInput(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value)
{
    if (material->IsFlagSet(kProcFlagBroken))
        return;
    if (material->GetSubstanceHandle() == nullptr)
    {
        // The callback gets a local copy, so the caller's const value stays untouched.
        SubstanceValue landing = value;
        material->Callback_SetSubstanceInput(name, landing);
        return;
    }
    {
        // The entry being generated has already left this queue. A value arriving during
        // generation therefore lands in a pending entry and does not alter the run in progress.
        AutoLock lock(m_ProcessingMutex);
        if (Entry* entry = FindEntry(m_ProcessingQueue, material))
        {
            (*entry->inputs)[name] = value;
            return;
        }
    }
    {
        AutoLock lock(m_PendingInputMutex);
        if (Entry* entry = FindEntry(m_PendingInputs, material))
        {
            (*entry->inputs)[name] = value;
            return;
        }
    }
    {
        AutoLock lock(m_LoadingMutex);
        if (std::find(m_LoadingQueue.begin(), m_LoadingQueue.end(), material) != m_LoadingQueue.end())
        {
            SubstanceValue landing = value;
            material->Callback_SetSubstanceInput(name, landing);
            return;
        }
    }
    Entry* entry = new Entry(material);
    (*entry->inputs)[name] = value;
    AutoLock lock(m_PendingInputMutex);
    m_PendingInputs.push_back(entry);
}

// Clearing happens as a side effect of a generation: the flag makes UpdateThreaded release the
// memory after the run. It is set before queueing so the thread cannot process the entry without
// seeing it.
void SubstanceSystem::QueryClearCache(ProceduralMaterial* material)
{
    material->EnableFlag(kProcFlagReleaseAfterProcessing);
    QueueSubstance(material);
}

// The entry being generated is not affected, and the dropped ones have no pixels yet.
void SubstanceSystem::ClearProcessingQueue()
{
    AutoLock lock(m_ProcessingMutex);
    DeleteEntries(m_ProcessingQueue);
}

// Counts only materials whose load serial equals the present counter, so work left from other
// loads does not prolong WaitFinished. The places are checked in the order an entry passes through
// them.
bool SubstanceSystem::AreIntegratingQueuesEmpty()
{
    const int serial = m_LoadCounter;
    auto current = [serial](const ProceduralMaterial* material) { return material->GetLoadSerial() == serial; };
    auto anyIn = [&](std::list<Entry*>& queue, Mutex& mutex) {
        AutoLock lock(mutex);
        for (Entry* entry : queue)
            if (current(entry->material))
                return true;
        return false;
    };
    {
        AutoLock lock(m_LoadingMutex);
        for (ProceduralMaterial* material : m_LoadingQueue)
            if (current(material))
                return false;
    }
    if (anyIn(m_PendingInputs, m_PendingInputMutex) || anyIn(m_ProcessingQueue, m_ProcessingMutex))
        return false;
    {
        AutoLock lock(m_CurrentMutex);
        if (m_CurrentEntry != nullptr && current(m_CurrentEntry->material))
            return false;
    }
    return !anyIn(m_UploadQueue, m_UploadMutex);
}

bool SubstanceSystem::AreQueuesEmpty() const
{
    // Each queue under its own lock: the generation thread moves entries between them.
    const auto empty = [](const auto& queue, Mutex& mutex)
    {
        AutoLock lock(mutex);
        return queue.empty();
    };
    // The checks follow the path of the work, so an entry that moves on between two of them is met
    // at its next stop.
    if (!empty(m_LoadingQueue, m_LoadingMutex) || !empty(m_PendingInputs, m_PendingInputMutex) ||
        !empty(m_ProcessingQueue, m_ProcessingMutex))
        return false;
    {
        AutoLock lock(m_CurrentMutex);
        if (m_CurrentEntry != nullptr)
            return false;
    }
    return empty(m_UploadQueue, m_UploadMutex);
}

// Pending inputs do not count as processing: they have no generation scheduled, and waiting for
// them could take forever.
bool SubstanceSystem::IsSubstanceProcessing(const ProceduralMaterial* material)
{
    {
        AutoLock lock(m_LoadingMutex);
        if (std::find(m_LoadingQueue.begin(), m_LoadingQueue.end(), material) != m_LoadingQueue.end())
            return true;
    }
    {
        AutoLock lock(m_ProcessingMutex);
        if (FindEntry(m_ProcessingQueue, material) != nullptr)
            return true;
    }
    {
        AutoLock lock(m_CurrentMutex);
        if (m_CurrentEntry != nullptr && m_CurrentEntry->material == material)
            return true;
    }
    AutoLock lock(m_UploadMutex);
    return FindEntry(m_UploadQueue, material) != nullptr;
}

// Blocks until the current load's materials have passed through every queue. Progress follows the
// loading queue only, so it can reach its end while generation and uploads are still running.
void SubstanceSystem::WaitFinished(LoadProgress* progress)
{
    m_IsWaiting = true;
    size_t remaining = GetLoadingQueueSize();
    if (progress != nullptr)
        progress->totalItems += (float)remaining;
    while (!AreIntegratingQueuesEmpty())
    {
        // Uploads happen in Update, so a waiting main thread has to call it here or the upload
        // queue would never empty. Other threads rely on the main thread to do so.
        if (Thread::CurrentThreadIsMainThread())
            Update(false);
        if (progress != nullptr)
        {
            const size_t now = GetLoadingQueueSize();
            // With 4 materials waiting, both counters starting at 0 and totalProgress 1, one
            // material leaving the queue gives 1 * 1 / 4 = 0.25. The clamp keeps the count from
            // passing the total when materials join during the wait, since totalItems is not
            // raised for them.
            if (now < remaining)
                progress->processedItems = std::min(progress->totalItems,
                                                    progress->processedItems + (float)(remaining - now));
            if (progress->progress != nullptr)
                *progress->progress = progress->totalItems > 0
                                          ? progress->processedItems * progress->totalProgress / progress->totalItems
                                          : 1.0f;
            remaining = now;
        }
        Thread::Sleep(0.001);
    }
    m_IsWaiting = false;
}

bool SubstanceSystem::WaitFinished(const ProceduralMaterial* material)
{
    m_IsWaiting = true;
    while (IsSubstanceProcessing(material))
    {
        if (Thread::CurrentThreadIsMainThread())
            Update(false);
        Thread::Sleep(0.001);
    }
    m_IsWaiting = false;
    return false;
}

// The thread priority changes at once. The choice of cores reaches a handle the next time
// ApplyMemoryBudget builds a record for it.
void SubstanceSystem::SetProcessorUsage(ProceduralProcessorUsage usage)
{
    m_ProcessorUsage = usage;
    m_Thread.SetPriority(usage == kProceduralProcessorUsageHalf || usage == kProceduralProcessorUsageAll
                             ? kNormalPriority
                             : kLowPriority);
}

// Fills the raw record with one byte per core and the budget in four bytes, lowest first. A budget
// of 134217728 (0x08000000) is written as 0, 0, 0, 8.
void SubstanceSystem::BuildResourcesRecord(uint8_t (&record)[88], ProceduralProcessorUsage usage, int processors,
                                           unsigned int budget)
{
    std::memset(record, 0, sizeof(record));
    // Never below one core: 8 processors give 4, so cores 0 to 3 are used, while 1 processor or an
    // unknown count of 0 gives 1.
    const int half = std::max(processors > 0 ? processors / 2 : 0, 1);
    for (int core = 0; core < kSubstanceResourcesCoreCount; ++core)
    {
        // Stays true for usages other than half and one, which marks the full range of cores.
        bool used = true;
        if (usage == kProceduralProcessorUsageHalf)
            used = core < half;
        else if (usage == kProceduralProcessorUsageOne)
            used = core == 0;
        record[kSubstanceResourcesCores + core] = used ? kSubstanceCoreUsed : 1;
    }
    for (int i = 0; i < 4; ++i)
        record[kSubstanceResourcesBudget + i] = (uint8_t)(budget >> (8 * i));
}

// Sends the handle a new budget: the material's work budget while generating, its sleep budget
// otherwise. With grow set, the work budget first rises by one step. A material without a handle
// is left alone.
void SubstanceSystem::ApplyMemoryBudget(ProceduralMaterial* material, bool working, bool grow)
{
    SubstanceHandle_* handle = material->GetSubstanceHandle();
    if (handle == nullptr)
        return;
    if (grow)
        material->SetWorkBudget(material->GetWorkBudget() + 1);
    unsigned int budget;
    if (working)
    {
        budget = (unsigned int)GetProceduralMemoryBudget((ProceduralCacheSize)material->GetWorkBudget());
        // A table value of 1 is replaced by 128 * 1024 * 1024.
        if (budget == 1)
            budget = 134217728u;
    }
    else
        budget = (unsigned int)GetProceduralMemoryBudget((ProceduralCacheSize)material->GetSleepBudget());
    uint8_t record[88];
    BuildResourcesRecord(record, m_ProcessorUsage, systeminfo::GetProcessorCount(), budget);
    if (substanceHandleSwitchHard(handle, 0, record, nullptr, nullptr) != 0)
        DebugStringToFile("Failed to set substance memory budget", 0, __FILE__, __LINE__, kLogModeError,
                          material->GetInstanceID());
    // A growing budget is requested from OnOutOfMemory, in the middle of a generation, so the
    // handle is not started again in that case.
    if (!grow && substanceHandleStart(handle, 0) != 0)
        DebugStringToFile("Failed to update substance memory budget", 0, __FILE__, __LINE__, kLogModeError,
                          material->GetInstanceID());
}

ProceduralMaterial* SubstanceSystem::GetCurrentMaterial()
{
    AutoLock lock(m_CurrentMutex);
    return m_CurrentEntry != nullptr ? m_CurrentEntry->material : nullptr;
}

// Gives the material being generated its work budget and puts the previous one back to sleep.
// m_BudgetMaterial can be read here because Purge clears it under the same mutex.
void SubstanceSystem::UpdateMemoryBudget()
{
    AutoLock lock(m_BudgetMutex);
    ProceduralMaterial* current = GetCurrentMaterial();
    if (current == nullptr)
        return;
    // Materials can share a handle. Moving between two sharers must not lower the budget of the
    // handle about to be used.
    if (m_BudgetMaterial != nullptr && m_BudgetMaterial->GetSubstanceHandle() != current->GetSubstanceHandle())
        ApplyMemoryBudget(m_BudgetMaterial, false, false);
    m_BudgetMaterial = current;
    ApplyMemoryBudget(current, true, false);
}

void SubstanceSystem::AddMaterialWithImageInput(SubstanceHandle_* handle, ProceduralMaterial* material)
{
    // A set, so a material registered several times for a handle is still released once.
    m_ImageInputs[handle].insert(material);
}

void SubstanceSystem::ReleaseImageInputs(SubstanceHandle_* handle)
{
    std::map<SubstanceHandle_*, std::set<ProceduralMaterial*>>::iterator found = m_ImageInputs.find(handle);
    if (found == m_ImageInputs.end())
        return;
    for (ProceduralMaterial* material : found->second)
    {
        // Only materials still alive: a destroyed one left the object map.
        LockObjectCreation();
        const bool alive = Object::IDToPointer(material->GetInstanceID()) == material;
        UnlockObjectCreation();
        if (alive)
            material->ReleaseTextureInputs();
    }
    found->second.clear();
}

// Replaces the results of the generation in progress, or returns false if there is none. The
// copied records keep their buffer pointers, so the entry later frees them through OnFree; callers
// must pass buffers from OnMalloc and give up ownership.
bool SubstanceSystem::ForceSubstanceResults(const std::map<ProceduralTexture*, SubstanceTexture_>& results)
{
    AutoLock lock(m_CurrentMutex);
    if (m_CurrentEntry == nullptr)
        return false;
    // The caller may pass the entry's own map, in which case there is nothing to copy.
    if (m_CurrentEntry->outputs != &results)
        *m_CurrentEntry->outputs = results;
    return true;
}

void SubstanceSystem::SetOutputCallback(void* function)
{
    // Remembered even without a context, where there is nothing to register it with.
    m_OutputCallback = function != nullptr ? function : reinterpret_cast<void*>(&OnOutputCompleted);
    if (m_Context != nullptr)
        substanceContextSetCallback(m_Context, kSubstanceCallbackOutputCompleted, m_OutputCallback);
}

void SubstanceSystem::NotifySubstanceCreation(ProceduralMaterial* material)
{
    if (!material->IsFlagSet(kProcFlagAnimated))
        return;
    AutoLock lock(m_AnimationMutex);
    // A duplicate would advance the same animation twice per Update.
    if (std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), material) == m_AnimatedMaterials.end())
        m_AnimatedMaterials.push_back(material);
}

// Removes materials matching belongs from the lists and waits while busy matches the material
// being generated. The queues are cleaned in the direction work travels, ending with uploads, so
// an entry finished during the wait is caught too. Calling this on the generation thread for its
// own current material would never return.
template <class Belongs, class Busy> void SubstanceSystem::Purge(Belongs belongs, Busy busy)
{
    {
        // Animation before integration, as in Update, whose animation step may call QueueSubstance
        // with the animation lock held. The reverse order could deadlock.
        AutoLock animation(m_AnimationMutex);
        m_AnimatedMaterials.erase(std::remove_if(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), belongs),
                                  m_AnimatedMaterials.end());
        // Waits for a batch in Integrate to finish. Its materials are then in the processing
        // queue, where the next step finds them.
        AutoLock integration(m_IntegrationMutex);
        AutoLock loading(m_LoadingMutex);
        m_LoadingQueue.erase(std::remove_if(m_LoadingQueue.begin(), m_LoadingQueue.end(), belongs),
                             m_LoadingQueue.end());
    }
    auto dropEntries = [&](std::list<Entry*>& queue, Mutex& mutex) {
        AutoLock lock(mutex);
        for (std::list<Entry*>::iterator it = queue.begin(); it != queue.end();)
        {
            if (belongs((*it)->material))
            {
                (*it)->FreePixels();
                delete *it;
                it = queue.erase(it);
            }
            else
                ++it;
        }
    };
    dropEntries(m_ProcessingQueue, m_ProcessingMutex);
    // Inputs waiting for a destroyed material would be read by the next load's question.
    dropEntries(m_PendingInputs, m_PendingInputMutex);
    // The thread finishes what it generates now; the entry goes to the upload queue or away.
    for (;;)
    {
        ProceduralMaterial* current = GetCurrentMaterial();
        if (current == nullptr || !busy(current))
            break;
        Thread::Sleep(0.001);
    }
    dropEntries(m_UploadQueue, m_UploadMutex);
    AutoLock budget(m_BudgetMutex);
    if (m_BudgetMaterial != nullptr && belongs(m_BudgetMaterial))
        m_BudgetMaterial = nullptr;
}

void SubstanceSystem::NotifySubstanceDestruction(ProceduralMaterial* material)
{
    // A material can be reported more than once, by its textures and by itself; the flag makes
    // later calls return at once.
    if (material->IsFlagSet(kProcFlagDestructionNotified))
        return;
    const SubstanceLinkedData* linked = material->GetLinkedData();
    // The generation in progress on the same linked data (a sharer's too) is waited for.
    Purge([material](const ProceduralMaterial* other) { return other == material; },
          [linked](const ProceduralMaterial* current) { return current->GetLinkedData() == linked; });
    material->EnableFlag(kProcFlagDestructionNotified);
}

// Entries refer to textures by raw pointer in their outputs, so losing one texture withdraws the
// whole owning material from the system.
void SubstanceSystem::NotifyTextureDestruction(ProceduralTexture* texture)
{
    if (ProceduralMaterial* owner = texture->GetOwner())
        NotifySubstanceDestruction(owner);
}

void SubstanceSystem::NotifyPackageDestruction(SubstanceArchive* package)
{
    auto belongs = [package](const ProceduralMaterial* material) { return material->GetCachedPackage() == package; };
    // Here the same test serves both purposes: the materials of this package are dropped, and a
    // generation of one of them is waited for.
    Purge(belongs, belongs);
}

void* SubstanceSystem::OnMalloc(size_t bytes, size_t alignment)
{
    // Alignment is at least 16: a request for 8 gets 16, one for 32 keeps 32. Failure returns null
    // to the library instead of ending the program.
    void* memory = malloc_internal(bytes, (int)std::max<size_t>(alignment, 16), kMemSubstance,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        ErrorString("Could not allocate memory in OnMalloc (SubstanceSystem)");
    return memory;
}

void SubstanceSystem::OnFree(void* memory)
{
    // Must use the same memory label as OnMalloc.
    free_alloc_internal(memory, kMemSubstance);
}

void SubstanceSystem::OnInputImageLock(SubstanceHandle_*, size_t, unsigned int inputIndex, SubstanceTextureInput_**,
                                       const SubstanceTextureInput_* preferred)
{
    // The material comes from the current entry, not from the handle, because several materials
    // can share one handle.
    if (ProceduralMaterial* material = GetSubstanceSystem().GetCurrentMaterial())
        material->ApplyTextureInput(inputIndex, *preferred);
}

void SubstanceSystem::OnInputImageUnlock(SubstanceHandle_*, size_t, unsigned int, SubstanceTextureInput_*) {}

void SubstanceSystem::OnOutOfMemory(SubstanceHandle_*, int)
{
    ProceduralMaterial* material = GetSubstanceSystem().GetCurrentMaterial();
    // Raises the budget one step per call until the material reaches kProceduralCacheNoLimit,
    // where there is nothing left to raise.
    if (material != nullptr && material->GetWorkBudget() != kProceduralCacheNoLimit)
        GetSubstanceSystem().ApplyMemoryBudget(material, true, true);
}

// Called by the library during generation. It goes from the output index to the output's id, from
// there to the registered texture, and stores the result under that texture in the current entry,
// from which Update uploads it. Outputs with no registered texture are ignored.
void SubstanceSystem::OnOutputCompleted(SubstanceHandle_* handle, unsigned int outputIndex, size_t)
{
    SubstanceOutputDesc_ desc;
    if (substanceHandleGetOutputDesc(handle, outputIndex, &desc) != 0)
        return;
    SubstanceSystem& system = GetSubstanceSystem();
    std::map<unsigned int, ProceduralTexture*>::iterator found = system.m_OutputMap.find(desc.outputId);
    if (found == system.m_OutputMap.end())
        return;
    ProceduralTexture* texture = found->second;
    ProceduralMaterial* material = system.GetCurrentMaterial();
    if (material == nullptr)
        return;
    // The map entry may no longer match the texture, so its own id is compared before results are
    // stored under it.
    if (texture->GetSubstanceTextureUID() != desc.outputId)
    {
        WarningString(Format("Received Substance output %08x with no associated texture", desc.outputId));
        return;
    }
    SubstanceTexture_& record = (*system.m_CurrentEntry->outputs)[texture];
    if (substanceHandleGetOutputs(material->GetSubstanceHandle(), kSubstanceGetOutputsByUID, desc.outputId, 1,
                                  &record) != 0)
        DebugStringToFile("Failed to retrieve substance texture data", 0, __FILE__, __LINE__, kLogModeError,
                          material->GetInstanceID());
}

// Like the other size functions, this returns a snapshot; the generation thread may change the
// queue as soon as the lock is released.
size_t SubstanceSystem::GetLoadingQueueSize()
{
    AutoLock lock(m_LoadingMutex);
    return m_LoadingQueue.size();
}

size_t SubstanceSystem::GetProcessingQueueSize()
{
    AutoLock lock(m_ProcessingMutex);
    return m_ProcessingQueue.size();
}

size_t SubstanceSystem::GetUploadQueueSize()
{
    AutoLock lock(m_UploadMutex);
    return m_UploadQueue.size();
}

// Counts materials with waiting inputs, not single values: three inputs set on one material count
// as 1.
size_t SubstanceSystem::GetPendingInputCount()
{
    AutoLock lock(m_PendingInputMutex);
    return m_PendingInputs.size();
}
