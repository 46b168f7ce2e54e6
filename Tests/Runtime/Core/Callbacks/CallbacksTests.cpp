/*
 * Pins down the slot rules of the callback arrays and the memory layout of the player loop's
 * callback table. The listeners are plain functions that append a number or a string to file-level
 * logs, and the tests compare those logs with the expected order of calls. Two of the listeners
 * change the array while it is being invoked, reaching it through a shared pointer that the
 * fixture sets. The global callbacks outlive a test, so what is registered there has to be removed
 * again.
 */
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{
std::vector<int> s_CallbackCalls;
// The listeners take no arguments, so those that change the array find it here. It is valid only
// while a CallbackArrayTest is running.
CallbackArray* s_Array = nullptr;

void CallA()
{
    s_CallbackCalls.push_back(1);
}
void CallB()
{
    s_CallbackCalls.push_back(2);
}
void CallC()
{
    s_CallbackCalls.push_back(3);
}
// Removes all its own copies, including ones in slots that the running pass has yet to reach.
void UnregisterSelf()
{
    s_CallbackCalls.push_back(4);
    s_Array->Unregister(UnregisterSelf);
}
// CallC goes to the first free slot. Whether it still runs in the current pass depends on that
// slot lying after this one.
void RegisterC()
{
    s_CallbackCalls.push_back(5);
    s_Array->Register(CallC);
}

class CallbackArrayTest : public testing::Test
{
  protected:
    // The log is shared by the tests and must start empty. The array is a member, so each test
    // gets a new one and the pointer has to be set again.
    void SetUp() override
    {
        s_CallbackCalls.clear();
        s_Array = &m_Array;
    }
    CallbackArray m_Array;
};

TEST_F(CallbackArrayTest, RegistersAtFirstFreeSlotAndInvokesInSlotOrder)
{
    // CallB takes slot 0, CallA slot 1 and the second CallB slot 2: duplicates are kept as
    // separate entries. With CallC in the freed slot 1 the pass logs 2, 3, 2, not the order of
    // registration.
    m_Array.Register(CallB);
    m_Array.Register(CallA);
    m_Array.Register(CallB);
    m_Array.Unregister(CallA); // slot 1 becomes free...
    m_Array.Register(CallC);   // ...and is taken again
    EXPECT_EQ(m_Array.GetCallback(1), &CallC);
    m_Array.Invoke();
    EXPECT_EQ(s_CallbackCalls, (std::vector<int>{2, 3, 2}));
}

TEST_F(CallbackArrayTest, SeventeenthRegistrationIsDropped)
{
    for (int i = 0; i < CallbackArray::kMaxCallback; ++i)
        m_Array.Register(CallA);
    // The array is full, so CallB is ignored without replacing an earlier entry; sixteen calls of
    // CallA remain.
    m_Array.Register(CallB);
    for (int i = 0; i < CallbackArray::kMaxCallback; ++i)
        EXPECT_EQ(m_Array.GetCallback(i), &CallA) << i;
    m_Array.Invoke();
    EXPECT_EQ(s_CallbackCalls, std::vector<int>(16, 1));
}

TEST_F(CallbackArrayTest, UnregisterClearsEveryCopyAndIgnoresAbsentFunctions)
{
    m_Array.Register(CallA);
    m_Array.Register(CallB);
    m_Array.Register(CallA);
    m_Array.Unregister(CallC);
    m_Array.Unregister(CallA);
    // Removal leaves holes and does not move later entries down: CallB stays in slot 1. Invoke
    // passes over the empty slots.
    EXPECT_EQ(m_Array.GetCallback(0), nullptr);
    EXPECT_EQ(m_Array.GetCallback(1), &CallB);
    EXPECT_EQ(m_Array.GetCallback(2), nullptr);
    m_Array.Invoke();
    EXPECT_EQ(s_CallbackCalls, (std::vector<int>{2}));
}

TEST_F(CallbackArrayTest, ChangesDuringInvocationAreSeenByLaterSlots)
{
    // A function registered twice that removes itself runs once; one registered during the
    // pass into a later slot runs in the same pass.
    m_Array.Register(UnregisterSelf); // 0
    m_Array.Register(CallA);          // 1
    m_Array.Register(UnregisterSelf); // 2
    m_Array.Register(RegisterC);      // 3 -> CallC lands in slot 0, already passed
    // Slot 0 logs 4 and clears slots 0 and 2, slot 1 logs 1, slot 2 is now empty, and slot 3 logs
    // 5. CallC is then registered but not called.
    m_Array.Invoke();
    EXPECT_EQ(s_CallbackCalls, (std::vector<int>{4, 1, 5}));

    s_CallbackCalls.clear();
    // UnregisterSelf is already gone, so these three calls empty the array and the next
    // registrations start at slot 0 again.
    m_Array.Unregister(CallC);
    m_Array.Unregister(CallA);
    m_Array.Unregister(RegisterC);
    m_Array.Register(RegisterC); // 0 -> CallC lands in slot 2, after it
    m_Array.Register(CallB);     // 1
    // Slot 0 logs 5 and puts CallC in slot 2, slot 1 logs 2, and slot 2 is reached with CallC
    // present and logs 3.
    m_Array.Invoke();
    EXPECT_EQ(s_CallbackCalls, (std::vector<int>{5, 2, 3}));
}

std::vector<std::string> s_LoadCalls;
// Joins path and numeric mode into one entry, such as "level1:1", so one comparison covers both
// arguments.
void RecordLoad(const std::string& path, AwakeFromLoadQueue& queue, LoadLevelOperation::LoadingMode mode)
{
    s_LoadCalls.push_back(path + ":" + std::to_string((int)mode));
}

TEST(GlobalCallbacks, ArraysWithArgumentsPassThemToEveryListener)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_EQ(&callbacks, &GlobalCallbacks::Get());
    s_LoadCalls.clear();
    callbacks.afterLoadAfterAwake.Register(RecordLoad);
    // Registered twice to show that each entry gets the same arguments.
    callbacks.afterLoadAfterAwake.Register(RecordLoad);
    alignas(16) char storage[16]; // the listener never touches the queue
    AwakeFromLoadQueue& queue = *reinterpret_cast<AwakeFromLoadQueue*>(storage);
    callbacks.afterLoadAfterAwake.Invoke(std::string("level1"), queue, (LoadLevelOperation::LoadingMode)1);
    // One call removes both entries. It comes before the checks, so the shared array holds no test
    // listener even if one of them fails.
    callbacks.afterLoadAfterAwake.Unregister(RecordLoad);
    EXPECT_EQ(s_LoadCalls, (std::vector<std::string>{"level1:1", "level1:1"}));
    EXPECT_EQ(callbacks.afterLoadAfterAwake.GetCallback(0), nullptr);
}

TEST(PlayerLoopCallbacks, ThirtyNullSlotsInTheirOrder)
{
    struct Slot
    {
        size_t offset; // of the named member
        int index;     // its place in the frame table
    };
// Takes both the offset and the failure label from one line of the table, so a row cannot mix up
// two members.
#define SLOT(name, index)                                                                                    \
    {                                                                                                        \
        offsetof(PlayerLookCallbacks, name), index                                                           \
    }
    const Slot slots[] = {
        SLOT(AnimatorFixedUpdateRetargetIKWrite, 0),
        SLOT(AnimatorUpdateRetargetIKWrite, 1),
        SLOT(AnimatorUpdateFKMove, 2),
        SLOT(AnimatorFixedUpdateFKMove, 3),
        SLOT(PhysicsFixedUpdate, 4),
        SLOT(PhysicsUpdate, 5),
        SLOT(PhysicsRefreshWhenPaused, 6),
        SLOT(PhysicsSkinnedClothUpdate, 7),
        SLOT(PhysicsResetInterpolatedTransformPosition, 8),
        SLOT(Physics2DUpdate, 9),
        SLOT(Physics2DFixedUpdate, 10),
        SLOT(NavMeshUpdate, 11),
        SLOT(NavMeshUpdatePostScript, 12),
        SLOT(LegacyFixedAnimationUpdate, 13),
        SLOT(LegacyAnimationUpdate, 14),
        SLOT(CanvasManagerEmitWorldGeometry, 15),
        SLOT(CanvasmanagerEmitScreenSpaceCameraGeometry, 16),
        SLOT(CanvasManagerRenderOverlays, 17),
        SLOT(UpdateCanvasRectTransform, 18),
        SLOT(AlignCanvasRectTransformWithCamera, 19),
        SLOT(WillRenderCanvases, 20),
        SLOT(FrameStartHookA, 21),
        SLOT(FrameStartHookB, 22),
        SLOT(TextRenderingGarbageCollect, 23),
        SLOT(ParticleSystemBeginUpdateAll, 24),
        SLOT(ParticleSystemEndUpdateAll, 25),
        SLOT(ParticlesLegacyUpdateAllParticleSystems, 26),
        SLOT(WindUpdate, 27),
        SLOT(GISceneManagerUpdate, 28),
        SLOT(NScreenUpdate, 29),
    };
#undef SLOT
    // Together with the offsets below this leaves no room for padding or a further member. With
    // 8-byte pointers the table is 240 bytes and PhysicsUpdate, index 5, sits at byte 40.
    EXPECT_EQ(sizeof(PlayerLookCallbacks), 30 * sizeof(PlayerLookCallbacks::Callback));
    PlayerLookCallbacks fresh;
    // A slot is filled first, so that the assignment below has something to clear.
    fresh.PhysicsUpdate = CallA;
    fresh = PlayerLookCallbacks(); // the constructor clears every slot
    const PlayerLookCallbacks::Callback* table =
        reinterpret_cast<const PlayerLookCallbacks::Callback*>(&fresh);
    for (const Slot& slot : slots)
    {
        EXPECT_EQ(slot.offset, slot.index * sizeof(PlayerLookCallbacks::Callback)) << slot.index;
        EXPECT_EQ(table[slot.index], nullptr) << slot.index;
    }
}
} // namespace
