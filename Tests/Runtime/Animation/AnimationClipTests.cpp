/*
 * Drives AnimationClip objects through creation, modification, clean-up, serialization and
 * reference remapping. The fixture makes the clips, and its recording users and callback append to
 * one shared log, gSeen, so comparing that log checks the order of events as well as their
 * presence. The modification tests look at which parts of a clip an operation drops and whom it
 * tells. The serialization tests write a clip to bytes and read them into a second clip, with
 * intact data and with data changed on purpose.
 */
#include "Tests/Runtime/Animation/AnimationClipFixture.h"

#include "Runtime/Animation/MuscleClipTransfer.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Utilities/CommonString.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/MuscleClipTestBlob.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using AnimationClipTests = AnimationClipTest;

TEST_F(AnimationClipTests, ANewClipHasTheDefaults)
{
    AnimationClip* clip = New<AnimationClip>();
    EXPECT_EQ(74, clip->GetClassID());
    EXPECT_TRUE(Object::IsDerivedFromClassID(74, 207));
    EXPECT_EQ(nullptr, Object::Produce(207, 0, kMemBaseObject, kObjectCreationNormal)); // Motion is abstract
    EXPECT_EQ(60.0f, clip->GetSampleRate());
    EXPECT_FALSE(clip->GetCompressed());
    EXPECT_TRUE(clip->GetUseHighQualityCurve());
    EXPECT_EQ(0, clip->GetWrapMode());
    EXPECT_FALSE(clip->IsLegacy());
    EXPECT_EQ(nullptr, clip->GetRuntimeAsset());
    EXPECT_EQ(nullptr, clip->GetClipAllocator().GetHead());
    EXPECT_EQ(4096u, clip->GetClipAllocator().GetBlockSize());
    // (0, 0) is a valid cache until something makes it stale; then an empty clip gives (0, 1).
    EXPECT_EQ(std::make_pair(0.0f, 0.0f), clip->GetRange());
    clip->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), clip->GetRange());

    // A clip is also a source of clips: it lists just itself, by instance ID.
    const dynamic_array<PPtr<AnimationClip>> clips = clip->GetAnimationClips();
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(clip->GetInstanceID(), clips[0].GetInstanceID());

    // The two renames of the safe reader.
    const OldNames* compressed = GetAllowNameConversions(GetGlobalAllowNameConversions(), "AnimationClip", "m_Compressed");
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(nullptr, compressed);
    EXPECT_EQ(1u, compressed->count("m_UseCompression"));
    const OldNames* settings =
        GetAllowNameConversions(GetGlobalAllowNameConversions(), "AnimationClip", "m_AnimationClipSettings");
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(1u, settings->count("m_MuscleClipInfo"));
}

// Each row runs one operation on a new clip and states which of four effects must follow. Every
// flag is compared both ways, so an operation that does too much fails just like one that does too
// little. SetLegacy, for example, must leave the blob, the users, the cached range and the
// callback alone.
TEST_F(AnimationClipTests, EachOperationRunsItsStepsOfTheDidModifySequence)
{
    struct Case
    {
        const char* operation;
        void (*run)(AnimationClip&);
        // The muscle clip blob, the allocator's blocks and the binding constant go together: with
        // this flag all are gone, without it all remain.
        bool drops;
        bool notifies;
        // A stale range is marked by infinities in the cache, with a positive one first.
        bool stales;
        bool callsBack;
    };
    // The lambdas capture nothing, so they convert to the plain function pointer and get the clip
    // as an argument. The row "SetName same" works because each clip is created as "Walk": setting
    // that name again must tell nobody.
    const Case cases[] = {
        {"AwakeFromLoad", [](AnimationClip& c) { c.AwakeFromLoad(kAwakeFromLoadDefault); }, false, true, true, true},
        {"ClipWasModified(false)", [](AnimationClip& c) { c.ClipWasModified(false); }, false, true, true, true},
        {"ClipWasModified(true)", [](AnimationClip& c) { c.ClipWasModified(true); }, true, true, true, true},
        {"ClipWasModifiedAndUpdateMuscleRange", [](AnimationClip& c) { c.ClipWasModifiedAndUpdateMuscleRange(); },
         true, true, true, true},
        {"ClearCurves", [](AnimationClip& c) { c.ClearCurves(); }, true, true, true, true},
        {"SetName other", [](AnimationClip& c) { c.SetName("Other"); }, false, true, false, false},
        {"SetName same", [](AnimationClip& c) { c.SetName("Walk"); }, false, false, false, false},
        {"SetLegacy", [](AnimationClip& c) { c.SetLegacy(true); }, false, false, false, false},
        {"UpdateMuscleClipRange", [](AnimationClip& c) { c.UpdateMuscleClipRange(); }, false, false, false, false},
    };
    // The callback belongs to the class and not to one clip, so setting it once serves every row.
    AnimationClip::SetDidModifyClipCallback(RecordDidModifyClip);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        AnimationClip* clip = ClipWithMuscleClip("Walk");
        RecordingUser* controller = New<RecordingUser>("controller");
        RecordingUser* animator = New<RecordingUser>("animator");
        // The two calls link a user from opposite ends, one through the clip and one through its
        // dependency list. Both must lead to a notification.
        clip->AddObjectUser(controller->m_Users);
        clip->AddSelfToDependencies(animator->m_Users);
        // One linked state gives the callback something to count: it is the 1 in "callback clip
        // 1".
        ListNode<AnimationState> state;
        clip->GetAnimationStateList().push_back(state);
        // Cleared after the set-up, so that the log holds only what the operation itself causes.
        gSeen.clear();
        gCallbackClip = nullptr;

        c.run(*clip);
        EXPECT_EQ(c.drops, clip->GetRuntimeAsset() == nullptr);
        EXPECT_EQ(c.drops, clip->GetClipAllocator().GetHead() == nullptr);
        EXPECT_EQ(c.drops, clip->GetBindingConstant().genericBindings.empty());
        // Capacity and not size is compared, so a mapping that was emptied but kept its memory
        // would fail a dropping row.
        EXPECT_EQ(c.drops, clip->GetBindingConstant().pptrCurveMapping.capacity() == 0);
        const std::pair<float, float> range = clip->GetCachedRange();
        EXPECT_EQ(c.stales, std::isinf(range.first) && range.first > 0 && std::isinf(range.second));
        // Users come before the callback. A row with both flags expects "notify animator", "notify
        // controller", "callback clip 1", in that order.
        std::vector<std::string> expected;
        if (c.notifies)
            expected = {"notify animator", "notify controller"}; // last link first
        if (c.callsBack)
            expected.push_back("callback clip 1");
        EXPECT_EQ(expected, gSeen);
        EXPECT_EQ(c.callsBack ? clip : nullptr, gCallbackClip);
        // The node lives on the stack, so it leaves the clip's list before the clip and the node
        // go away.
        state.RemoveFromList();
        DestroySingleObject(clip);
        DestroySingleObject(controller);
        DestroySingleObject(animator);
    }
}

// Users must still be told when no callback is set. The log is not cleared first, so linking the
// user must not write to it either.
TEST_F(AnimationClipTests, WithoutACallbackTheSequenceSkipsItsLastStep)
{
    AnimationClip* clip = New<AnimationClip>("Walk");
    RecordingUser* user = New<RecordingUser>("user");
    clip->AddObjectUser(user->m_Users);
    clip->ClipWasModified(true);
    EXPECT_EQ(std::vector<std::string>({"notify user"}), gSeen);
}

// Clean-up has two halves. The main thread half runs the callback, tells the users and cuts the
// links to states and users; the threaded half frees the blob and the allocator's blocks.
TEST_F(AnimationClipTests, MainThreadCleanupLetsGoOfStatesAndUsers)
{
    AnimationClip::SetDidModifyClipCallback(RecordDidModifyClip);
    AnimationClip* clip = ClipWithMuscleClip("Walk");
    RecordingUser* user = New<RecordingUser>("user");
    clip->AddObjectUser(user->m_Users);
    ListNode<AnimationState> first, second;
    clip->GetAnimationStateList().push_back(first);
    clip->GetAnimationStateList().push_back(second);

    clip->MainThreadCleanup();
    // Unlike a modification, clean-up runs the callback first and passes no clip. The count of 2
    // shows that both states were still linked at that moment.
    EXPECT_EQ(std::vector<std::string>({"callback null 2", "notify user"}), gSeen);
    EXPECT_TRUE(clip->GetAnimationStateList().empty());
    // The nodes are asked as well as the list, since a node that still believed it was linked
    // would point into a clip that is going away.
    EXPECT_FALSE(first.IsInList());
    EXPECT_FALSE(second.IsInList());
    EXPECT_EQ(0, clip->GetUserList().GetSize());
    // The link has two ends, and the user's own list must be empty too.
    EXPECT_EQ(0, user->m_Users.GetSize());
    // The blob stays until the threaded clean-up.
    EXPECT_NE(nullptr, clip->GetRuntimeAsset());
    clip->ThreadedCleanup();
    EXPECT_EQ(nullptr, clip->GetRuntimeAsset());
    EXPECT_EQ(nullptr, clip->GetClipAllocator().GetHead());
}

TEST_F(AnimationClipTests, TheRuntimeAssetNeedsPointerAndSize)
{
    AnimationClip* clip = ClipWithMuscleClip("Walk");
    EXPECT_NE(nullptr, clip->GetRuntimeAsset());
    kinetra::animation::ClipMuscleConstant* constant = clip->GetRuntimeAsset();
    // The pointer is good here, so the size of 0 alone makes the asset count as absent.
    clip->SetRuntimeAsset(constant, 0);
    EXPECT_EQ(nullptr, clip->GetRuntimeAsset());
    // The reverse case: a size other than 0 does not help without a pointer.
    clip->SetRuntimeAsset(nullptr, 1728);
    EXPECT_EQ(nullptr, clip->GetRuntimeAsset());
}

// Writing a clip without a muscle clip must not give it one as a side effect, and the bytes must
// still read back into a clip without one. The name and the event show that the data around the
// blob survives.
TEST_F(AnimationClipTests, AClipWithoutAMuscleClipWritesADefaultBlobAndStaysWithout)
{
    AnimationClip* clip = New<AnimationClip>("Walk");
    clip->GetEvents().resize(1);
    clip->GetEvents()[0].functionName = "Step";
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*clip);
    EXPECT_EQ(nullptr, clip->GetRuntimeAsset());
    EXPECT_EQ(nullptr, clip->GetClipAllocator().GetHead());

    AnimationClip* read = New<AnimationClip>();
    const StreamedReadResult result = ReadStreamed<false>(*read, bytes);
    EXPECT_FALSE(result.failed);
    // The reader must stop exactly at the end. If writer and reader disagreed about the size of
    // the default blob, the position would be off here.
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_STREQ("Walk", read->GetName());
    ASSERT_EQ(1u, read->GetEvents().size());
    EXPECT_EQ("Step", read->GetEvents()[0].functionName);
    // A read default blob has size 0: the clip does not count it as its runtime asset.
    EXPECT_EQ(nullptr, read->GetRuntimeAsset());
}

// Reads three versions of one clip: intact, with an index that is out of range, and with an
// impossible event count. The second loses only its muscle clip, while the third fails as a whole.
TEST_F(AnimationClipTests, AReadClipKeepsItsMuscleClipOnlyWhenItHoldsTogether)
{
    AnimationClip* clip = ClipWithMuscleClip("Walk");
    const dynamic_array<UInt8> good = WriteStreamed<false>(*clip);
    AnimationClip* read = New<AnimationClip>();
    ASSERT_FALSE(ReadStreamed<false>(*read, good).failed);
    ASSERT_NE(nullptr, read->GetRuntimeAsset());
    EXPECT_EQ(1.5f, read->GetLength());
    ASSERT_EQ(1u, read->GetBindingConstant().genericBindings.size());

    // An index entry beyond the clip's three curves: an error names the clip and the muscle clip
    // goes; the rest of the clip stays.
    clip->GetRuntimeAsset()->m_IndexArray[20] = 3;
    // Three curves have the indices 0 to 2, so the 3 just stored is the first value out of range.
    const dynamic_array<UInt8> bad = WriteStreamed<false>(*clip);
    AnimationClip* refused = New<AnimationClip>();
    LogCapture log;
    // The read itself succeeds, because the bytes are well formed and only the content of the blob
    // is refused.
    ASSERT_FALSE(ReadStreamed<false>(*refused, bad).failed);
    EXPECT_EQ(nullptr, refused->GetRuntimeAsset());
    EXPECT_EQ(nullptr, refused->GetClipAllocator().GetHead());
    EXPECT_TRUE(log.Contains("'Walk'")) << log.All();
    EXPECT_STREQ("Walk", refused->GetName());

    // A hostile count fails the read with an error, and the clip is left empty.
    dynamic_array<UInt8> hostile(kMemTempAlloc);
    hostile.assign(good.begin(), good.end());
    // The events come last and this clip has none, so the final four bytes are their count.
    const size_t eventsCountAt = hostile.size() - 4;
    const UInt32 huge = 0x7FFFFFFF;
    memcpy(hostile.data() + eventsCountAt, &huge, 4);
    AnimationClip* emptied = New<AnimationClip>();
    // The target starts with two events, so finding none afterwards proves that the failed read
    // cleared them.
    emptied->GetEvents().resize(2);
    EXPECT_TRUE(ReadStreamed<false>(*emptied, hostile).failed);
    EXPECT_TRUE(emptied->GetEvents().empty());
    EXPECT_EQ(nullptr, emptied->GetRuntimeAsset());
    EXPECT_TRUE(log.Contains("corrupted")) << log.All();
}

// The functor records each instance ID it is given and returns it plus one. The recorded list
// gives the order of the visit, and the changed event reference, 20 to 21, shows that the result
// is written back.
TEST_F(AnimationClipTests, RemappingVisitsTheClipsReferences)
{
    AnimationClip* clip = ClipWithMuscleClip("Walk");
    clip->GetEvents().resize(1);
    // The IDs 20, 30 and 40 differ from each other and from the 3 in the clip's object-reference
    // mapping, so each recorded number names its source.
    clip->GetEvents()[0].objectReferenceParameter = PPtr<Object>(20);
    clip->GetBindingConstant().genericBindings[0].script = PPtr<Object>(30);
    clip->GetFloatCurves().resize(1);
    clip->GetFloatCurves()[0].script = PPtr<MonoScript>(40);
    struct Collect : InstanceIDRemapFunctor
    {
        std::vector<int> seen;
        int GenerateInstanceID(int id, TransferMetaFlags) override
        {
            seen.push_back(id);
            return id + 1;
        }
    } collect;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&collect);
    clip->VirtualRedirectTransfer(remap);
    // Float curve scripts, the binding scripts, the object-reference mapping, then the events.
    EXPECT_EQ(std::vector<int>({40, 30, 3, 20}), collect.seen);
    EXPECT_EQ(21, clip->GetEvents()[0].objectReferenceParameter.GetInstanceID());
}
} // namespace
