#pragma once

// What an Animator plays: a controller constant with its clips, names and state machine
// behaviours. Two link lists: the objects that play the controller (Animators, override
// controllers), and the clips it plays, whose changes reach it and through it every user.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>
#include <utility>

class AnimationClip;
class MessageIdentifier;
class VudiDoverezor;

namespace kinetra
{
namespace animation
{
struct ControllerConstant;
}
namespace memory
{
class Allocator;
}
} // namespace kinetra

namespace OrvexEngine
{
namespace Animation
{
struct AnimationSetBindings;
}
} // namespace OrvexEngine

// A state's (or a whole state machine's, layer 0) key among the behaviour ranges.
struct StateKey
{
    UInt32 m_StateID;
    SInt32 m_LayerIndex;

    StateKey()
        : m_StateID(0)
        , m_LayerIndex(-1)
    {
    }
    StateKey(UInt32 stateID, SInt32 layerIndex)
        : m_StateID(stateID)
        , m_LayerIndex(layerIndex)
    {
    }
    bool operator<(const StateKey& other) const
    {
        return m_StateID != other.m_StateID ? m_StateID < other.m_StateID : m_LayerIndex < other.m_LayerIndex;
    }
    bool operator==(const StateKey& other) const
    {
        return m_StateID == other.m_StateID && m_LayerIndex == other.m_LayerIndex;
    }
    static const char* GetTypeString() { return "StateKey"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StateID);
        TRANSFER(m_LayerIndex);
    }
};

// A slice [m_StartIndex, m_StartIndex + m_Count) of the behaviour indices.
struct StateRange
{
    UInt32 m_StartIndex;
    UInt32 m_Count;

    StateRange()
        : m_StartIndex(0)
        , m_Count(0)
    {
    }
    static const char* GetTypeString() { return "StateRange"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StartIndex);
        TRANSFER(m_Count);
    }
};

// Pairs kept as stored, in key order: lookups search them by halves and nothing re-sorts them.
struct StateRangeMap : dynamic_array<std::pair<StateKey, StateRange>>
{
    StateRangeMap()
        : dynamic_array<std::pair<StateKey, StateRange>>(kMemDynamicArray)
    {
    }
};

struct StateMachineBehaviourVectorDescription
{
    StateRangeMap m_StateMachineBehaviourRanges;
    dynamic_array<UInt32> m_StateMachineBehaviourIndices;

    StateMachineBehaviourVectorDescription()
        : m_StateMachineBehaviourIndices(kMemDynamicArray)
    {
    }
    // The range of the key, null when the key has none.
    const StateRange* FindRange(const StateKey& key) const;
    void Clear();
    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StateMachineBehaviourRanges);
        TRANSFER(m_StateMachineBehaviourIndices);
    }
};

template <> struct SerializeTraits<StateRangeMap>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = false;
    static const int kByteSize = -1;
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction> static void Transfer(StateRangeMap& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};
template <> struct StoredElementMinimumSize<std::pair<StateKey, StateRange>>
{
    static const size_t value = 16;
};

class RuntimeAnimatorController : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, 93)
    typedef dynamic_array<PPtr<AnimationClip>> AnimationClipVector;
    typedef dynamic_array<PPtr<VudiDoverezor>> BehaviourVector;

    RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    virtual kinetra::animation::ControllerConstant* GetAsset() = 0;
    virtual OrvexEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() = 0;
    virtual const AnimationClipVector& GetAnimationClips() const = 0;
    // The name behind an identifier; "" when none is known.
    virtual std::string StringFromID(unsigned int id) const = 0;
    virtual const BehaviourVector& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription&
    GetStateMachineBehaviourVectorDescription() const = 0;
    virtual bool HasMultiThreadedStateMachine() const = 0;
    // A controller of one state playing the clip; only controllers that can build one do.
    virtual kinetra::animation::ControllerConstant*
    BuildCustomController(const AnimationClip& clip, kinetra::memory::Allocator& allocator) const;
    // Relinks the clip list to the clips, one link per listed clip (a clip listed twice, twice).
    virtual void RegisterAnimationClips();
    virtual AnimationClipVector GetAnimationClipsToRegister() const = 0;

    // To every user, last linked first; users may unlink meanwhile.
    void NotifyObjectUsers(const MessageIdentifier& message);
    void AddObjectUser(UserListNode& node) { m_UserList.AddUser(node); }
    UserList& GetUserList() { return m_UserList; }
    UserList& GetDependencyList() { return m_DependencyList; }

    void MainThreadCleanup() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

  protected:
    // The clips' links, then the users'.
    void UnlinkAll();

    UserList m_UserList;
    UserList m_DependencyList;
};

// Only the name: the derived controllers transfer theirs after it.
template <class TransferFunction> void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void RegisterClass_RuntimeAnimatorController();
