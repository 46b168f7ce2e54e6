/*
 * Holds functions to be called on an object after a delay, once or repeatedly, and runs those that
 * are due. CallDelayed stores a record with its due time, Update walks the records from the
 * earliest, and the cancel methods and ClearAll drop them, releasing their user data through the
 * cleanup function. Called functions may schedule or cancel calls while Update is walking, so
 * m_NextCall holds the walk's next position and Remove moves it on when that very record goes.
 * Container nodes come from memory pools made on first use.
 */
#include "Runtime/GameCode/CallDelayed.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <cfloat>
#include <iterator>

namespace
{
// The 32-bit player's nodes fit 60-byte blocks; here a node is larger, so there is one pool per
// node size the container asks for (in practice one).
struct NodePool
{
    size_t nodeSize;
    MemoryPool* pool;
};
NodePool s_NodePools[4];
int s_NodePoolCount = 0;
} // namespace

MemoryPool& GetDelayedCallNodePool(size_t nodeSize)
{
    for (int i = 0; i < s_NodePoolCount; ++i)
        if (s_NodePools[i].nodeSize == nodeSize)
            return *s_NodePools[i].pool;
    MemoryPool* pool =
        ORVEX_NEW(MemoryPool, kMemPoolAlloc)(true, "mempoolalloc", (int)nodeSize, 32768, kMemPoolAlloc, 16);
    MemoryPool::StaticInitialize(); // creates the static list when runtime start-up has not yet
    MemoryPool::RegisterStaticMemoryPool(pool);
    if (s_NodePoolCount < (int)(sizeof(s_NodePools) / sizeof(s_NodePools[0])))
        s_NodePools[s_NodePoolCount++] = NodePool{nodeSize, pool};
    return *pool;
}

void* DelayedCallPoolAllocate(size_t nodeSize, size_t count)
{
    // Single nodes come from the pool and larger requests from the general allocator. Deallocation
    // picks the side by count too, so it must be given the same count.
    if (count == 1)
        return GetDelayedCallNodePool(nodeSize).Allocate();
    return ORVEX_MALLOC(kMemPoolAlloc, nodeSize * count);
}

void DelayedCallPoolDeallocate(void* p, size_t nodeSize, size_t count)
{
    if (count == 1)
        GetDelayedCallNodePool(nodeSize).Deallocate(p);
    else
        ORVEX_FREE(kMemPoolAlloc, p);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(DelayedCallManager, "DelayedCallManager", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(DelayedCallManager, kDelayedCallManager)

void RegisterClass_DelayedCallManager()
{
    RegisterInitializeClassCallback(DelayedCallManager::GetClassIDStatic(), DelayedCallManager::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_NextCall(m_Calls.end())
    , m_PassCount(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    // Calls left (the manager was freed without its main-thread clean-up) still release their data.
    ClearAll();
}

void DelayedCallManager::MainThreadCleanup()
{
    // Run here, the functions made on clearing still have the manager intact; the destructor's own
    // ClearAll then finds only what was scheduled since.
    ClearAll();
    Super::MainThreadCleanup();
}

void DelayedCallManager::CallDelayed(DelayedCall* func, PPtr<Object> object, float delay, void* userData,
                                     float repeatRate, CleanupUserData* cleanup, int mode)
{
    const GameTimeValues time = GetGameTime();
    // With both pass bits set the earlier clock is the base: fixedTime 1.98, frameTime 2.00 and a
    // delay of 0.5 make the call due at 2.48. DBL_MAX lets the frame time win when only the frame
    // bit is set.
    double base = DBL_MAX;
    if (mode & kDelayedCallFixedPass)
        base = time.fixedTime;
    if (mode & kDelayedCallFramePass)
        base = base < time.frameTime ? base : time.frameTime;
    if ((mode & (kDelayedCallFixedPass | kDelayedCallFramePass)) == 0)
        base = time.curTime;

    Callback callback;
    callback.m_Time = (double)delay + base;
    // A call barred from this frame, scheduled in frame 7, gets 8 and fails the test in Update
    // until frame 8. The value -1 passes in any frame.
    callback.m_FrameNumber = (mode & kDelayedCallNotThisFrame) ? time.frameCount + 1 : -1;
    callback.m_RepeatRate = repeatRate;
    // A repeat rate of zero means a single call.
    callback.m_Repeats = repeatRate != 0.0f;
    callback.m_UserData = userData;
    callback.m_Function = func;
    callback.m_Cleanup = cleanup;
    callback.m_Object = object;
    callback.m_Mode = mode;
    // A call scheduled from within a pass carries that pass's number, and Update skips it until
    // the next one. Without this, a function that reschedules itself with no delay could keep the
    // pass going forever.
    callback.m_PassStamp = m_PassCount;
    m_Calls.insert(callback);
}

void DelayedCallManager::Update(int mask)
{
    const GameTimeValues time = GetGameTime();
    const double now = time.curTime;
    const int frame = time.frameCount;

    ++m_PassCount;
    if (m_Calls.empty())
        return;

    Container::iterator it = m_Calls.begin();
    // Stopping at the first call not yet due relies on the container being ordered by time.
    while (it != m_Calls.end() && it->m_Time <= now)
    {
        // Taken before anything is called, because the current record may be erased below.
        m_NextCall = std::next(it);
        const Callback& call = *it;
        // A due call that fails one of these tests stays in the container for a later pass.
        if ((call.m_Mode & mask) != 0 && call.m_PassStamp != m_PassCount && call.m_FrameNumber <= frame)
        {
            Object* object = Object::IDToPointer(call.m_Object.GetInstanceID());
            if (object == nullptr)
            {
                // The object no longer resolves, so the call is dropped unmade, but its user data
                // is still released.
                Remove(it);
            }
            else if (call.m_Repeats)
            {
                Callback repeated = call;
                // The rate is added to the due time, not to the current time, so lateness does not
                // build up: due at 1.0 with rate 0.5 and run at 1.1, the call is next due at 1.5.
                repeated.m_Time += repeated.m_RepeatRate;
                if (repeated.m_Mode & kDelayedCallNotThisFrame)
                    repeated.m_FrameNumber = frame + 1;
                // The repeat is stored before the function runs, so that the function can find and
                // cancel it.
                m_Calls.insert(repeated);
                m_Calls.erase(it);
                repeated.m_Function(object, repeated.m_UserData);
            }
            else
            {
                // The copy outlives the erased record. Erasing first also means that a cancel from
                // inside the function cannot release the user data a second time.
                const Callback single = call;
                m_Calls.erase(it);
                single.m_Function(object, single.m_UserData);
                if (single.m_Cleanup != nullptr)
                    single.m_Cleanup(single.m_UserData);
            }
        }
        it = m_NextCall;
    }
    // Outside a pass this rests at the end, so Remove never mistakes a record for the next one.
    m_NextCall = m_Calls.end();
}

void DelayedCallManager::Remove(Container::iterator it)
{
    // If A's function cancels B, the next in line, the pass goes on with C instead of an erased
    // record.
    if (it == m_NextCall)
        ++m_NextCall;
    CleanupUserData* cleanup = it->m_Cleanup;
    void* userData = it->m_UserData;
    // The record is gone before the cleanup runs, so a cleanup that cancels calls cannot meet it
    // again.
    m_Calls.erase(it);
    if (cleanup != nullptr)
        cleanup(userData);
}

void DelayedCallManager::CancelCallDelayed(PPtr<Object> object, DelayedCall* func, ShouldCancelCall* match,
                                           void* userData)
{
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        // Stepping on before the removal keeps the loop off the erased record.
        Container::iterator current = it++;
        if (current->m_Object == object && current->m_Function == func &&
            (match == nullptr || match(current->m_UserData, userData)))
            Remove(current);
    }
}

void DelayedCallManager::CancelCallDelayed2(PPtr<Object> object, DelayedCall* func1, DelayedCall* func2)
{
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        Container::iterator current = it++;
        if (current->m_Object == object && (current->m_Function == func1 || current->m_Function == func2))
            Remove(current);
    }
}

void DelayedCallManager::CancelAllCallDelayed(PPtr<Object> object)
{
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        Container::iterator current = it++;
        if (current->m_Object == object)
            Remove(current);
    }
}

// Asked from inside the called function, this no longer finds a single call, which is already
// erased, but does find a repeating one. A null match accepts any user data.
bool DelayedCallManager::HasDelayedCall(PPtr<Object> object, DelayedCall* func, ShouldCancelCall* match,
                                        void* userData)
{
    for (Container::const_iterator it = m_Calls.begin(); it != m_Calls.end(); ++it)
        if (it->m_Object == object && it->m_Function == func &&
            (match == nullptr || match(it->m_UserData, userData)))
            return true;
    return false;
}

void DelayedCallManager::ClearAll()
{
    // The calls are taken out first: a call made here (a delayed destruction, say) may cancel or
    // schedule calls of this manager while the rest are still visited.
    Container calls;
    calls.swap(m_Calls);
    // A pass that is under way when this runs then ends instead of following a position in the
    // emptied container.
    m_NextCall = m_Calls.end();
    for (Container::iterator it = calls.begin(); it != calls.end(); ++it)
    {
        if ((it->m_Mode & kDelayedCallRunOnClear) == 0)
            continue;
        // Looked up afresh for each call, since an earlier function may have destroyed the object.
        Object* object = Object::IDToPointer(it->m_Object.GetInstanceID());
        if (object != nullptr)
            it->m_Function(object, it->m_UserData);
    }
    // Cleanup waits until all the functions have run and covers the calls that were not made as
    // well.
    for (Container::iterator it = calls.begin(); it != calls.end(); ++it)
        if (it->m_Cleanup != nullptr)
            it->m_Cleanup(it->m_UserData);
    calls.clear();

    // Calls scheduled while clearing are released without being made.
    Container late;
    late.swap(m_Calls);
    for (Container::iterator it = late.begin(); it != late.end(); ++it)
        if (it->m_Cleanup != nullptr)
            it->m_Cleanup(it->m_UserData);
}

void CallDelayed(DelayedCallManager::DelayedCall* func, PPtr<Object> object, float delay, void* userData,
                 float repeatRate, DelayedCallManager::CleanupUserData* cleanup, int mode)
{
    GetDelayedCallManager().CallDelayed(func, object, delay, userData, repeatRate, cleanup, mode);
}
