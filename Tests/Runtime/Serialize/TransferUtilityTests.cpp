/*
 * Tests the helpers that apply a transfer to whole objects: describing them with a type tree,
 * writing and reading them as byte arrays, remapping references, copying state and collecting
 * linked objects. Most of them work on a Transform because it has both plain fixed-size values and
 * links to other objects. Passing kTransferSkipObjectLinks leaves the links out, which gives a
 * constant 40-byte layout; the same flags have to be used for writing and reading.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <algorithm>
#include <cstring>

namespace
{
class TransferUtilityTest : public RegisteredClassesTest
{
  protected:
    // Reset puts the new object into its default state before a test sets individual values. The
    // cast is valid because the object is produced from Transform's own class ID.
    Transform* NewTransform()
    {
        Transform* transform = static_cast<Transform*>(ProduceNew(Transform::GetClassIDStatic()));
        transform->Reset();
        return transform;
    }
};

TEST_F(TransferUtilityTest, GeneratedTreeDescribesTheStreamedBytesWithOffsetsIntoTheObject)
{
    Transform* transform = NewTransform();
    transform->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    TypeTree tree;
    GenerateTypeTree(*transform, tree, kTransferSkipObjectLinks);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("Transform", root.Type());
    // Rotation, position and scale, all fixed: the root's size is the streamed size.
    EXPECT_EQ(40, root->m_ByteSize);
    const TypeTreeIterator position = FindAttributeInTypeTreeNoArrays(root, "m_LocalPosition");
    ASSERT_FALSE(position.IsNull());
    EXPECT_STREQ("Vector3f", position.Type());
    EXPECT_EQ(12, position->m_ByteSize);
    const SInt64 offset = position.ByteOffset();
    ASSERT_GE(offset, 0);
    float y;
    // Reads y straight from the object's memory: the tree's offset counts from the object's
    // address, and y comes one float after x.
    memcpy(&y, (const char*)transform + offset + 4, 4);
    EXPECT_EQ(2.0f, y);
    EXPECT_EQ(offset + 4, FindAttributeInTypeTreeNoArrays(root, "m_LocalPosition.y").ByteOffset());

    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(*transform, &bytes, kTransferSkipObjectLinks);
    EXPECT_EQ(40u, bytes.size());
    EXPECT_EQ(40u, bytes.capacity());

    // With the links: references are variable, and a remapping walk sees the father.
    GenerateTypeTree(*transform, tree);
    // With links included the size of the whole object is no longer fixed, which is shown as -1. A
    // single reference still is: a four-byte file ID and an eight-byte path ID make the 12 checked
    // below.
    EXPECT_EQ(-1, tree.Root()->m_ByteSize);
    const TypeTreeIterator father = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Father");
    EXPECT_STREQ("PPtr<Transform>", father.Type());
    EXPECT_EQ(12, father->m_ByteSize);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(TransferUtilityTest, ObjectsRoundTripThroughAByteArrayAndShortArraysAreReported)
{
    Transform* source = NewTransform();
    source->SetLocalPosition(Vector3f(4.0f, 5.0f, 6.0f));
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(*source, &bytes, kTransferSkipObjectLinks);

    Transform* copy = NewTransform();
    ReadObjectFromVector(copy, bytes, kTransferSkipObjectLinks);
    EXPECT_EQ(source->GetLocalPosition(), copy->GetLocalPosition());
    EXPECT_TRUE(s_Errors.empty());

    // Longer data is not reported; shorter is.
    dynamic_array<UInt8> longer = bytes;
    // The 40 bytes the object needs are all present, and the extra one is simply left over.
    longer.push_back(0);
    ReadObjectFromVector(copy, longer, kTransferSkipObjectLinks);
    EXPECT_TRUE(s_Errors.empty());
    dynamic_array<UInt8> shorter = bytes;
    // With 39 bytes the last value runs past the end.
    shorter.resize_uninitialized(shorter.size() - 1);
    ReadObjectFromVector(copy, shorter, kTransferSkipObjectLinks);
    EXPECT_TRUE(LoggedErrorContaining("Error while reading serialized data."));
}

// Logs the flags in the order references are visited, and returns an ID shifted by 100 so that a
// written-back reference is easy to recognise.
class FlagRecorder : public InstanceIDRemapFunctor
{
  public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        flags.push_back((int)metaFlags);
        return oldInstanceID + 100;
    }
    std::vector<int> flags;
};

// Mixes references held singly, in a vector and as map values with plain integers, the map's key
// and number, which the remapper must pass over.
struct References
{
    PPtr<Object> plain;
    std::vector<PPtr<Object>> many;
    std::map<int, PPtr<Object>> byKey;
    SInt32 number = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(plain);
        // The pushed flag applies to what is transferred until the pop, and is combined with the
        // flag given to the array itself. Each element therefore reports both, 0x41, while the
        // fields before and after report 0.
        transfer.PushMetaFlag(1);
        transfer.Transfer(many, "many", kMetaHierarchyLink);
        transfer.PopMetaFlag();
        TRANSFER(byKey);
        TRANSFER(number);
    }
};

TEST_F(TransferUtilityTest, RemappingVisitsEveryReferenceWithItsNestedFlags)
{
    References refs;
    refs.plain.SetInstanceID(1);
    refs.many = {PPtr<Object>(2), PPtr<Object>(3)};
    refs.byKey[7] = PPtr<Object>(4);
    // The pass without write-back comes first and must leave the references as they are. Had it
    // stored its results, the second pass would turn 1 into 201 and not 101.
    for (bool writeBack : {false, true})
    {
        FlagRecorder recorder;
        RemapPPtrTransfer remap(0, writeBack);
        remap.SetGenerateIDFunctor(&recorder);
        refs.Transfer(remap);
        EXPECT_EQ((std::vector<int>{0, 0x41, 0x41, 0}), recorder.flags);
        // Pushes and pops must balance, or flags would leak into whatever is transferred next.
        EXPECT_EQ(0, (int)remap.GetMetaFlags());
    }
    // Written back once.
    EXPECT_EQ(101, refs.plain.GetInstanceID());
    // The second element had ID 3, so this also shows that the write-back reaches inside
    // containers.
    EXPECT_EQ(103, refs.many[1].GetInstanceID());
    EXPECT_EQ(104, refs.byKey[7].GetInstanceID());
}

TEST_F(TransferUtilityTest, CopySerializedCopiesStateButNotLinksAndRefusesOtherClasses)
{
    Orvex::GameObject& parent = CreateGameObject("parent", "Transform", nullptr);
    Orvex::GameObject& child = CreateGameObject("child", "Transform", nullptr);
    Transform& source = *child.QueryComponentTransform();
    source.SetParent(parent.QueryComponentTransform());
    source.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Orvex::GameObject& other = CreateGameObject("other", "Transform", nullptr);
    Transform& destination = *other.QueryComponentTransform();

    CopySerialized(source, destination);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), destination.GetLocalPosition());
    // The source has a parent and belongs to another game object. Neither link may be carried
    // over, or the destination would claim a place in a hierarchy that does not list it.
    EXPECT_EQ(nullptr, destination.GetParent());
    EXPECT_EQ(&other, destination.GetGameObjectPtr());
    EXPECT_TRUE(s_Errors.empty());

    CopySerialized(parent, destination);
    EXPECT_TRUE(LoggedErrorContaining("Source and Destination Types do not match"));
    // The position from the first copy is still there, so the mismatch was detected before
    // anything was written.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), destination.GetLocalPosition());
}

TEST_F(TransferUtilityTest, CollectPPtrsFollowsOnlyHierarchyLinks)
{
    Orvex::GameObject& root = CreateGameObject("root", "Transform", nullptr);
    Orvex::GameObject& child = CreateGameObject("child", "Transform", nullptr);
    Orvex::GameObject& grandChild = CreateGameObject("grandChild", "Transform", nullptr);
    child.QueryComponentTransform()->SetParent(root.QueryComponentTransform());
    grandChild.QueryComponentTransform()->SetParent(child.QueryComponentTransform());

    // From the middle: itself and what lies below, not the parent.
    std::vector<Object*> collected;
    // The child's Transform also refers to its father, but that reference is not a hierarchy link.
    // Following it would bring in the root and its Transform, giving six objects instead of four.
    CollectPPtrs(child, collected);
    std::vector<Object*> expected = {&child, child.QueryComponentTransform(), &grandChild,
                                     grandChild.QueryComponentTransform()};
    // The collected list is compared in order and comes back sorted by instance ID, so the
    // expected one is sorted the same way.
    std::sort(expected.begin(), expected.end(),
              [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    EXPECT_EQ(expected, collected);

    // From a component: its game object and so on.
    std::set<int> ids;
    CollectPPtrs(*root.QueryComponentTransform(), &ids);
    // Starting at the top reaches everything: three game objects and their three Transforms.
    EXPECT_EQ(6u, ids.size());
}
} // namespace
