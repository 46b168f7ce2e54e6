/*
 * Checks the stored form of AnimationEvent: the exact streamed bytes, reading in both byte orders,
 * reading through a type tree, and remapping of the object reference. The tests build an event
 * with known values, pass it through one of these paths and compare the stored fields of the
 * result with those of an expected event.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Tests/Runtime/Animation/ByteReverse.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Sets every stored field. The three numbers at the end are not 0, so a field lost on the way
// cannot pass for a default.
AnimationEvent Event(float time, const char* function, const char* data, int object)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    event.data = data;
    event.objectReferenceParameter = PPtr<Object>(object);
    event.floatParameter = 2.5f;
    event.intParameter = -7;
    event.messageOptions = 1;
    return event;
}

// Covers the seven stored fields. The sender and the two info pointers are not part of the stored
// data, so they are left out and checked separately.
void ExpectStoredFieldsEqual(const AnimationEvent& a, const AnimationEvent& b)
{
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.functionName, b.functionName);
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.objectReferenceParameter.GetInstanceID(), b.objectReferenceParameter.GetInstanceID());
    EXPECT_EQ(a.floatParameter, b.floatParameter);
    EXPECT_EQ(a.intParameter, b.intParameter);
    EXPECT_EQ(a.messageOptions, b.messageOptions);
}

// Puts the events in a named field of a root type, so that the type tree describes an array of
// events.
struct EventList
{
    std::vector<AnimationEvent> events;
    static const char* GetTypeString() { return "EventList"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(events, "m_Events");
    }
};

TEST(AnimationEventRecordTests, StreamedEventsPadTheirStringsAndReadBackInBothByteOrders)
{
    AnimationEvent event = Event(0.5f, "OnHit", "", 12);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(event);
    // time, "OnHit" (4 + 5 + 3 padding), empty data (4), reference (12), three scalars.
    ASSERT_EQ(4u + 12u + 4u + 12u + 12u, bytes.size());
    // The text starts at byte 8, after four bytes of time and four of length. Its five characters
    // are followed by three zero bytes to reach a multiple of four.
    EXPECT_EQ(0, memcmp("OnHit\0\0\0", bytes.data() + 8, 8));

    // The layout must name each field by its width, because bytes are reversed within a field. The
    // eight text bytes count as single bytes and keep their order. The widths add up to the 44
    // bytes above: 4 + 4 + 8 + 4 + 12 + 12.
    const dynamic_array<UInt8> reversed =
        ReverseFields(bytes, FieldLayout().Add(4).Add(4).Add(1, 8).Add(4).Add({4, 8}).Add(4, 3));
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        AnimationEvent read;
        const StreamedReadResult result = swapped ? ReadStreamed<true>(read, reversed) : ReadStreamed<false>(read, bytes);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(bytes.size(), result.end);
        ExpectStoredFieldsEqual(event, read);
        // Reading must leave the pointers that are not stored at null.
        EXPECT_EQ(nullptr, read.stateSender);
        EXPECT_EQ(nullptr, read.animatorStateInfo);
        EXPECT_EQ(nullptr, read.animatorClipInfo);
    }
}

// An event of a layout without the parameters.
struct OldEvent
{
    float time = 3;
    std::string functionName = "Old";
    // The type name is that of the real event; only the list of fields is shorter.
    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
    }
};

// This reader is guided by the tree stored with the data and not by the present layout, so fields
// the data lacks keep the value they had.
TEST(AnimationEventRecordTests, TheTypeTreeReaderKeepsMissingFieldsAndReadsTheRest)
{
    EventList written;
    written.events = {Event(1, "A", "x", 0), Event(2, "Bee", "yz", 5)};
    TypeTree tree;
    BuildTypeTree(written, tree);
    std::string dump;
    tree.DebugPrint(dump);
    EXPECT_NE(std::string::npos, dump.find("data Type:AnimationEvent")) << dump;
    EXPECT_NE(std::string::npos, dump.find("m_PathID Type:SInt64 ByteSize:8 MetaFlag:1")) << dump;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    EventList read;
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    ASSERT_EQ(2u, read.events.size());
    // The second event is the telling one: it is right only if the first, with its padded strings,
    // was read to its exact end.
    ExpectStoredFieldsEqual(written.events[1], read.events[1]);

    // Data stored without messageOptions: the field stays 0 in a new event.
    OldEvent old;
    TypeTree oldTree;
    BuildTypeTree(old, oldTree);
    const dynamic_array<UInt8> oldBytes = WriteStreamed<false>(old);
    AnimationEvent upgraded;
    ASSERT_TRUE(ReadSafe(upgraded, oldTree, oldBytes.data(), oldBytes.size()));
    EXPECT_EQ(3.0f, upgraded.time);
    EXPECT_EQ("Old", upgraded.functionName);
    EXPECT_EQ(0, upgraded.messageOptions);
    EXPECT_EQ(0, upgraded.intParameter);
}

// Raises each ID it is asked about by one, so a visited reference can be told from an untouched
// one.
class AddOne : public InstanceIDRemapFunctor
{
  public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override { return oldInstanceID + 1; }
};

TEST(AnimationEventRecordTests, RemappingChangesOnlyTheObjectReference)
{
    AnimationEvent event = Event(4, "F", "d", 10);
    AddOne functor;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    event.Transfer(remap);
    EXPECT_EQ(11, event.objectReferenceParameter.GetInstanceID());
    // Same values except for the reference, 10 to 11. Comparing all the stored fields shows that
    // nothing else moved.
    AnimationEvent expected = Event(4, "F", "d", 11);
    ExpectStoredFieldsEqual(expected, event);
}
} // namespace
