/*
 * Builds the controller constant that the tests share, wraps constants and single records as
 * serializable streams, and supplies a fixture for tests of live controllers. MakeFixtureConstant
 * works bottom-up, from values and blend trees to states, machine and layers, using the allocator
 * it is given. A stream creates its root in Transfer when it has none, so one Transfer serves
 * writing and reading. ControllerTest puts the constant into an AnimatorController, and
 * ControllerRecordingUser notes the change messages.
 */
#pragma once

// A controller constant made with the runtime's own constructors: two layers over one state
// machine of two motion sets, three states, an entry selector, conditions, a 1D and a freeform 2D
// blend tree; five parameters. Clip IDs 0 to 4.

#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Animation/ControllerTransfer.h"
#include "Runtime/kinetra/memory/BlobSize.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <vector>

namespace controllertest
{
using namespace kinetra;
using namespace kinetra::animation;
using namespace kinetra::statemachine;

// A tree that uses a higher clip ID means raising this, which also sets the number of clip slots
// in FixtureController.
const UInt32 kClipCount = 5;

inline ControllerConstant* MakeFixtureConstant(memory::Allocator& a)
{
    // Parameters: Speed (float 0), X (float 1), Y (float 2), Jump (trigger, bool 0), Mode (int 0).
    const UInt32 types[] = {kFloatType, kFloatType, kFloatType, kTriggerType, kInt32Type};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 5, a);
    // Conditions and trees name parameters by these IDs, not by position: 0x5eed drives the 1D
    // tree and the condition in faster, 0x58 and 0x59 the 2D tree. A changed ID has to be changed
    // there too.
    const UInt32 ids[] = {0x5eed, 0x58, 0x59, 0x1a3b, 0x30de};
    for (UInt32 i = 0; i < 5; ++i)
        values->m_ValueArray[i].m_ID = ids[i];
    ValueArray* defaults = CreateValueArray(values, a);
    // Indexes count within a type: float 0 is Speed, and int 0 is Mode although it is the fifth
    // parameter.
    defaults->m_FloatValues[0] = 1.5f;
    defaults->m_IntValues[0] = 7;

    // State 0: a 1D tree of clips 0 and 1 in set 0, nothing in set 1.
    const UInt32 children1d[] = {1, 2};
    // One threshold per child, in the same order: node 1 sits at 0 and node 2 at 2, with Speed's
    // default of 1.5 between them.
    const float thresholds[] = {0.0f, 2.0f};
    // Children are indexes into this array, so the parent stands at 0 and its leaves at 1 and 2.
    BlendTreeNodeConstant* nodes1d[] = {CreateBlendTreeNodeConstant(0x5eed, 2, children1d, thresholds, a),
                                        CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, a),
                                        CreateBlendTreeNodeConstant(1, 2.0f, true, 0.25f, a)};
    BlendTreeConstant* tree1d = CreateBlendTreeConstant(nodes1d, 3, a);
    // State 1: a freeform directional tree of clips 2, 3, 4 in set 0, a leaf of clip 0 in set 1.
    const UInt32 children2d[] = {1, 2, 3};
    const Vector2f positions[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    // Node index and clip ID differ here: nodes 1, 2 and 3 are the leaves of clips 2, 3 and 4.
    BlendTreeNodeConstant* nodes2d[] = {
        CreateBlendTreeNodeConstant(0x58, 0x59, kBlendFreeformDirectional2D, 3, children2d, positions, a),
        CreateBlendTreeNodeConstant(2, 1.0f, false, 0.0f, a),
        CreateBlendTreeNodeConstant(3, 1.0f, false, 0.0f, a),
        CreateBlendTreeNodeConstant(4, 1.0f, false, 0.0f, a)};
    // A freeform node takes this extra step, which works on its 2D data and draws on the same
    // allocator.
    PrecomputeFreeform(kBlendFreeformDirectional2D, nodes2d[0]->m_Blend2dData.Get(), a);
    BlendTreeConstant* tree2d = CreateBlendTreeConstant(nodes2d, 4, a);

    ConditionConstant* faster[] = {CreateConditionConstant(kConditionModeGreater, 0x5eed, 0.5f, a)};
    // The destination is the selector encoding and not a plain state index, unlike the 2 in
    // toLast, so this transition leads to the selector below.
    TransitionConstant* toSelector[] = {CreateTransitionConstant(faster, 1, kSelectorStateEncoding, 0.25f,
                                                                 0.0f, 0.9f, false, kInterruptionSource, true,
                                                                 false, 0x100, 0x101, 0x102, a)};
    TransitionConstant* toLast[] = {CreateTransitionConstant(nullptr, 0, 2, 0.1f, 0.5f, 0.75f, true,
                                                             kInterruptionDestinationThenSource, false, true,
                                                             0x200, 0x201, 0x202, a)};
    // These arrays hold one tree per motion set, so their length has to match the 2 passed on for
    // the states and the machine. Null means no motion in that set; the short
    // CreateBlendTreeConstant call makes a single leaf of clip 0.
    BlendTreeConstant* trees0[] = {tree1d, nullptr};
    BlendTreeConstant* trees1[] = {tree2d, CreateBlendTreeConstant(0u, a)};
    BlendTreeConstant* trees2[] = {CreateBlendTreeConstant(0u, a), nullptr};
    // The position in this array is the state's index, so reordering it would redirect the
    // transitions that name 0, 1 or 2.
    StateConstant* states[] = {CreateStateConstant(toSelector, 1, 1.0f, true, true, false, 0.0f, trees0, 2,
                                                   0xa0, 0xa1, 0xa2, 0xa3, true, a),
                               CreateStateConstant(toLast, 1, 2.0f, false, true, true, 0.5f, trees1, 2, 0xb0,
                                                   0xb1, 0xb2, 0, false, a),
                               CreateStateConstant(nullptr, 0, -1.0f, true, false, false, 0.0f, trees2, 2,
                                                   0xc0, 0xc1, 0xc2, 0, true, a)};
    // Mode's default of 7 already meets the second condition, which leaves Jump to decide.
    ConditionConstant* jump[] = {CreateConditionConstant(kConditionModeIf, 0x1a3b, 0.0f, a),
                                 CreateConditionConstant(kConditionModeEquals, 0x30de, 7.0f, a)};
    TransitionConstant* any[] = {CreateTransitionConstant(
        jump, 2, 0, 0.0f, 0.0f, 0.9f, false, kInterruptionNone, true, true, 0x300, 0x301, 0x302, a)};
    ConditionConstant* mode[] = {CreateConditionConstant(kConditionModeNotEqual, 0x30de, 2.0f, a)};
    // The first entry leads to state 1 when Mode is not 2. The second has no condition and leads
    // to state 0, so it stands last as the fallback.
    SelectorTransitionConstant* entry[] = {CreateSelectorTransitionConstant(mode, 1, 1, a),
                                           CreateSelectorTransitionConstant(nullptr, 0, 0, a)};
    SelectorStateConstant* selectors[] = {CreateSelectorStateConstant(entry, 2, 0xe0, true, a)};
    StateMachineConstant* machine[] = {CreateStateMachineConstant(states, 3, 0, any, 1, selectors, 1, 2, a)};

    // Both layers use machine 0 and differ in the motion set. In set 1 state 1 has clip 0, and
    // states 0 and 2 have nothing.
    LayerConstant* layers[] = {CreateLayerConstant(0, 0, a), CreateLayerConstant(0, 1, a)};
    layers[0]->m_Binding = 0x1a7e;
    layers[1]->m_Binding = 0x1a7f;
    layers[1]->m_LayerBlendingMode = 1;
    layers[1]->m_DefaultWeight = 0.5f;
    layers[1]->m_BodyMask.word(1) = 0x3;
    const skeleton::SkeletonMaskElement elements[] = {{}, {}};
    layers[1]->m_SkeletonMask = skeleton::CreateSkeletonMask(2, elements, a);
    // Element 1 is filled in the created mask, as the elements passed in are blank. Layer 0 gets
    // no mask, which gives the tests their null case.
    layers[1]->m_SkeletonMask->m_Data[1].m_PathHash = 0xbeef;
    layers[1]->m_SkeletonMask->m_Data[1].m_Weight = 1.0f;
    return CreateControllerConstant(2, layers, 1, machine, values, defaults, a);
}

// A controller constant as the root of a stream, read into an allocator of its own (the
// controller's transfer without the object around it).
struct ConstantStream
{
    memory::ChainedAllocator allocator{4096};
    ControllerConstant* root = nullptr;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Records below the root get their memory through this user data when read, so it has to
        // be set before root->Transfer.
        transfer.SetUserData(static_cast<memory::Allocator*>(&allocator));
        // A stream made for reading starts without a root; one made for writing keeps the root it
        // was given.
        if (root == nullptr)
            root = new (allocator.Allocate(sizeof(ControllerConstant), 4)) ControllerConstant();
        root->Transfer(transfer);
    }
};

// Any root record of the format as its own stream.
template <class T> struct RecordStream
{
    memory::ChainedAllocator allocator{4096};
    T* root = nullptr;

    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetUserData(static_cast<memory::Allocator*>(&allocator));
        if (root == nullptr)
            root = new (allocator.Allocate(sizeof(T), 16)) T();
        root->Transfer(transfer);
    }
};

inline UInt32 WordAt(const dynamic_array<UInt8>& bytes, size_t at)
{
    // Copied bytewise, since the address need not be aligned for a UInt32. The word is taken in
    // native order, and at least 4 bytes must follow the offset.
    UInt32 word = 0;
    memcpy(&word, bytes.data() + at, 4);
    return word;
}

inline std::vector<UInt8> Bytes(const dynamic_array<UInt8>& bytes)
{
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// The stream read back three ways (native, byte-reversed, through its type tree) and written
// again: each gives the same bytes.
template <class Stream> void ExpectRewritesIdentically(Stream& source)
{
    // A failed ASSERT in here leaves this helper alone, and the calling test goes on.
    const dynamic_array<UInt8> written = WriteStreamed<false>(source);
    Stream native;
    ASSERT_FALSE(ReadStreamed<false>(native, written).failed);
    EXPECT_EQ(Bytes(written), Bytes(WriteStreamed<false>(native)));
    Stream swapped;
    // Writing and reading are both reversed and the result is compared in native order, so a field
    // swapped on one side alone shows up as different bytes.
    ASSERT_FALSE(ReadStreamed<true>(swapped, WriteStreamed<true>(source)).failed);
    EXPECT_EQ(Bytes(written), Bytes(WriteStreamed<false>(swapped)));
    TypeTree tree;
    BuildTypeTree(source, tree);
    Stream safe;
    ASSERT_TRUE(ReadSafe(safe, tree, written.data(), written.size()));
    EXPECT_EQ(Bytes(written), Bytes(WriteStreamed<false>(safe)));
}
} // namespace controllertest

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Tests/Runtime/Input/TimeManagerFixture.h"

#include <string>

// A user of controllers that records each message it gets, with what it could still read of
// the controller's constant at that moment.
class ControllerRecordingUser : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(ControllerRecordingUser, NamedObject, 270)
    ControllerRecordingUser(MemLabelId label, ObjectCreationMode mode)
        : NamedObject(label, mode)
        , m_Node(this)
    {
    }
    // Shared by the users in a test, in order of arrival; SetUp empties it so that tests don't see
    // each other's lines.
    static inline std::vector<std::string> s_Seen;
    static void DidModifyController(void* receiver, int, MessageData&)
    {
        ControllerRecordingUser& user = *static_cast<ControllerRecordingUser*>(receiver);
        std::string line = std::string("controller ") + user.GetName();
        // With a constant still attached, a line reads like "controller Hero layers 2"; without
        // one it ends after the name.
        if (user.m_Watched != nullptr && user.m_Watched->GetAsset() != nullptr)
            line += " layers " + std::to_string(user.m_Watched->GetAsset()->m_LayerCount);
        s_Seen.push_back(line);
    }
    void Watch(RuntimeAnimatorController& controller)
    {
        m_Watched = &controller;
        controller.AddObjectUser(m_Node);
    }
    UserListNode m_Node;
    RuntimeAnimatorController* m_Watched = nullptr;
};

class ControllerTest : public TimeManagerFixture
{
  protected:
    void RecordExtraClasses() override
    {
        TimeManagerFixture::RecordExtraClasses();
        RegisterInitializeClassCallback(ControllerRecordingUser::GetClassIDStatic(),
                                        ControllerRecordingUser::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        TimeManagerFixture::SetUp();
        ControllerRecordingUser::s_Seen.clear();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        // The handler is registered once identifiers and classes are set up, and before
        // InitializeMessageHandlers, so that it is present when the handlers are initialized.
        Orvex::GameObject::RegisterMessageHandler(ControllerRecordingUser::GetClassIDStatic(),
                                                  kDidModifyAnimatorController,
                                                  ControllerRecordingUser::DidModifyController, 0);
        Orvex::GameObject::InitializeMessageHandlers();
    }
    template <class T> static T& New(const char* name)
    {
        T& object = *static_cast<T*>(ProduceNew(T::GetClassIDStatic()));
        object.Reset();
        object.SetName(name);
        return object;
    }
    // A controller holding the fixture constant and five clip slots.
    static AnimatorController& FixtureController(const char* name)
    {
        AnimatorController& controller = New<AnimatorController>(name);
        // The constant is built in the controller's own allocator, so its memory belongs with the
        // controller that uses it.
        controller.SetAsset(controllertest::MakeFixtureConstant(controller.GetAllocator()), 4096);
        controller.GetAnimationClipsForWrite().resize_initialized(controllertest::kClipCount);
        controller.GetTOS()[0x5eed] = "Speed";
        return controller;
    }
    static size_t ErrorsNaming(const char* name)
    {
        size_t count = 0;
        // An error counts once, however often it contains the name.
        for (const std::string& error : s_Errors)
            count += error.find(name) != std::string::npos ? 1 : 0;
        return count;
    }
};

namespace controllertest
{
// Gives the first exact match in node order, or a null iterator if there is none. For a name that
// occurs in several records, the later ones are not reached.
inline TypeTreeIterator FindField(const TypeTree& tree, const char* name)
{
    for (UInt32 i = 0; i < tree.GetNodeCount(); ++i)
        if (strcmp(TypeTreeIterator(&tree, i).Name(), name) == 0)
            return TypeTreeIterator(&tree, i);
    return TypeTreeIterator();
}

// Every field of that name takes the other: data as older (or other) writers stored it.
inline void RenameFields(TypeTree& tree, const char* from, const char* to)
{
    // Names change while node count and order stay, so bytes written earlier still line up with
    // the tree. A name that matches nothing passes silently.
    for (UInt32 i = 0; i < tree.GetNodeCount(); ++i)
        if (strcmp(TypeTreeIterator(&tree, i).Name(), from) == 0)
            tree.AssignNameString(TypeTreeIterator(&tree, i), to);
}
} // namespace controllertest
