#pragma once

// The object model as engine start leaves it (every class registered, class initialisation run,
// message handlers built, requirement tables filled), with small test components:
//   RefHolder (281): a value and two object references, serialized and remapped; records its
//   resets, deactivations and destruction notices and runs a hook in the last two;
//   ChainA (282) requires ChainB (283), which requires ChainC (284);
//   ChainBase (274, abstract) with ChainD (275) and ChainE (276, several allowed per game object);
//   NeedsBase (277) requires ChainBase; NeedsD (278) requires ChainD, which conflicts with it.
// Committed batch deletes and the order in which objects leave the world are recorded.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include "Runtime/BaseClasses/MessageData.h"

#include <functional>
#include <string>
#include <vector>

namespace GameCodeTest
{
using Orvex::Component;
using Orvex::GameObject;

enum
{
    kRefHolder = 281,
    kChainA = 282,
    kChainB = 283,
    kChainC = 284,
    kChainBase = 274,
    kChainD = 275,
    kChainE = 276,
    kNeedsBase = 277,
    kNeedsD = 278,
};

class RefHolder : public Component
{
  public:
    RefHolder(MemLabelId label, ObjectCreationMode mode)
        : Component(label, mode)
    {
    }
    static int GetClassIDStatic() { return kRefHolder; }
    int GetClassIDVirtualInternal() const override { return kRefHolder; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void WillDestroyComponent() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int m_Value = 0;
    PPtr<Object> m_Inside;
    PPtr<Object> m_Outside;
    std::vector<int> awakeModes;

    // "Reset", "SmartReset", "Deactivate", "WillDestroy" of every RefHolder, in order.
    static inline std::vector<std::string> s_Calls;
    // Run inside Deactivate and WillDestroyComponent, after recording.
    static inline std::function<void(RefHolder&)> s_OnDeactivate;
    static inline std::function<void(RefHolder&)> s_OnWillDestroy;
};

template <int kClassID> class ChainComponent : public Component
{
  public:
    ChainComponent(MemLabelId label, ObjectCreationMode mode)
        : Component(label, mode)
    {
    }
    static int GetClassIDStatic() { return kClassID; }
    int GetClassIDVirtualInternal() const override { return kClassID; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(ChainComponent, label)(label, mode);
    }
};

class GameObjectUtilityTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override;
    void TearDown() override;
    void RecordExtraClasses() override;

    // An active game object with a transform, optionally under a parent.
    static GameObject& NewGameObject(const char* name, GameObject* parent = nullptr);
    static std::vector<std::string> ComponentNames(GameObject& go);
    static void RefHolderLayerChanged(void* receiver, int messageID, MessageData& data);
    static void InitializeRefHolder();

    // RefHolder's handler of kLayerChanged records its game object's name and destroys this one.
    static inline std::vector<std::string> s_Received;
    static inline GameObject* s_DestroyOnLayerChanged = nullptr;
    static inline std::vector<int> s_DestroyedInstanceIDs; // in the order step 1 ran
};
} // namespace GameCodeTest
