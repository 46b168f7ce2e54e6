/*
 * Builds a complete object model before a test and takes it down afterwards, with small component
 * classes whose requirements and conflicts are known. RecordExtraClasses hooks in their
 * registration, and SetUp then runs class initialisation and fills the requirement tables.
 * RefHolder writes what happens to it into static logs and can run a hook in the middle of its own
 * deactivation or destruction, which lets a test call back into the code at awkward moments. Since
 * that state is static, it outlives a test unless it is reset.
 */
#include "Tests/Runtime/Misc/GameObjectUtilityTestFixture.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Misc/BatchDeleteObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/CommonString.h"

namespace GameCodeTest
{
namespace
{
template <class T> void RegisterTestClass(const char* name, int baseClassID = 2, bool isAbstract = false)
{
    Object::RegisterClass(T::GetClassIDStatic(), baseClassID, name, (int)sizeof(T), &T::PRODUCE, isAbstract,
                          false);
}

// ChainBase comes before ChainD and ChainE, which name it as their base. That relation exists in
// the class registry alone: in C++ all the chain classes derive directly from Component, so a cast
// from ChainD to ChainBase would be wrong.
void RegisterTestClasses()
{
    RegisterTestClass<RefHolder>("RefHolder");
    RegisterTestClass<ChainComponent<kChainA>>("ChainA");
    RegisterTestClass<ChainComponent<kChainB>>("ChainB");
    RegisterTestClass<ChainComponent<kChainC>>("ChainC");
    RegisterTestClass<ChainComponent<kChainBase>>("ChainBase", 2, true);
    RegisterTestClass<ChainComponent<kChainD>>("ChainD", kChainBase);
    RegisterTestClass<ChainComponent<kChainE>>("ChainE", kChainBase);
    RegisterTestClass<ChainComponent<kNeedsBase>>("NeedsBase");
    RegisterTestClass<ChainComponent<kNeedsD>>("NeedsD");
}
} // namespace

Object* RefHolder::PRODUCE(MemLabelId label, ObjectCreationMode mode)
{
    return ORVEX_NEW(RefHolder, label)(label, mode);
}

void RefHolder::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Component::AwakeFromLoad(mode);
    awakeModes.push_back((int)mode);
}

// Clears the value but keeps both references.
void RefHolder::Reset()
{
    Component::Reset();
    m_Value = 0;
    s_Calls.push_back("Reset");
}

void RefHolder::SmartReset()
{
    Component::SmartReset();
    s_Calls.push_back("SmartReset");
}

void RefHolder::Deactivate(Orvex::DeactivateOperation operation)
{
    Component::Deactivate(operation);
    // Logged before the hook runs, so calls that the hook causes appear after this one. An empty
    // std::function must be tested first, as calling it throws.
    s_Calls.push_back("Deactivate");
    if (s_OnDeactivate)
        s_OnDeactivate(*this);
}

void RefHolder::WillDestroyComponent()
{
    Component::WillDestroyComponent();
    s_Calls.push_back("WillDestroy");
    if (s_OnWillDestroy)
        s_OnWillDestroy(*this);
}

// One field order serves writing, reading and remapping. Binary data is read back in the order it
// was written, so a new field belongs here and not in a single overload.
template <class TransferFunction> void RefHolder::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Value);
    TRANSFER(m_Inside);
    TRANSFER(m_Outside);
}

void RefHolder::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer)
{
    Transfer(transfer);
}
void RefHolder::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer)
{
    Transfer(transfer);
}
void RefHolder::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    Transfer(transfer);
}

// One callback, filed under RefHolder's ID, registers all the test classes.
void GameObjectUtilityTest::RecordExtraClasses()
{
    RegisterInitializeClassCallback(kRefHolder, RegisterTestClasses, InitializeRefHolder, nullptr, nullptr);
}

void GameObjectUtilityTest::SetUp()
{
    ComponentRequirements::StaticDestroy();
    ComponentRequirements::StaticInitialize();
    CommonStringTable::StaticInitialize();
    RegisteredClassesTest::SetUp();
    // RefHolder's handler refers to a message, so the identifiers come before class
    // initialisation, and the handler tables are built once the classes have had their turn.
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    GameObject::InitializeMessageHandlers();

    InitComponentRequirements();
    AddRequiredClassIMPL(kChainA, kChainB);
    AddRequiredClassIMPL(kChainB, kChainC);
    AddRequiredClassIMPL(kNeedsBase, kChainBase);
    AddRequiredClassIMPL(kNeedsD, kChainD);
    AddConflictingClassIMPL(kChainD, kNeedsD);
    AddAllowsMultipleInclusionIMPL(kChainE);
    RefHolder::s_Calls.clear();
    RefHolder::s_OnDeactivate = nullptr;
    RefHolder::s_OnWillDestroy = nullptr;

    GetManualGameTime().ResetTime();
    g_ScriptingHostHooks = ScriptingHostHooks();
    s_DestroyedInstanceIDs.clear();
    // Registered after the log is cleared, so a test starts with an empty list.
    Object::RegisterDestroyedCallback([](int instanceID) { s_DestroyedInstanceIDs.push_back(instanceID); });
}

void GameObjectUtilityTest::TearDown()
{
    // The hooks may hold pointers to objects of the finished test, so they go before the base
    // class tears the world down.
    RefHolder::s_OnDeactivate = nullptr;
    RefHolder::s_OnWillDestroy = nullptr;
    SetDisableImmediateDestruction(false);
    Object::RegisterDestroyedCallback(nullptr);
    g_ScriptingHostHooks = ScriptingHostHooks();
    RegisteredClassesTest::TearDown();
    ComponentRequirements::StaticDestroy();
}

void GameObjectUtilityTest::InitializeRefHolder()
{
    GameObject::RegisterMessageHandler(kRefHolder, kLayerChanged, RefHolderLayerChanged, 0);
}

// Notes the name, then destroys the chosen game object unless it is the receiver itself.
void GameObjectUtilityTest::RefHolderLayerChanged(void* receiver, int, MessageData&)
{
    GameObject& go = static_cast<RefHolder*>(receiver)->GetGameObject();
    s_Received.push_back(go.GetName());
    if (s_DestroyOnLayerChanged != nullptr && s_DestroyOnLayerChanged != &go)
    {
        GameObject* victim = s_DestroyOnLayerChanged;
        // Cleared before the destruction, so that neither a nested message nor a later receiver
        // destroys the same object twice.
        s_DestroyOnLayerChanged = nullptr;
        DestroyObjectHighLevel(victim);
    }
}

GameObject& GameObjectUtilityTest::NewGameObject(const char* name, GameObject* parent)
{
    GameObject& go = CreateGameObject(name, "Transform", nullptr);
    if (parent != nullptr)
        go.QueryComponentTransform<Transform>()->SetParent(parent->QueryComponentTransform<Transform>());
    return go;
}

// Lists engine class names in component order; a script component therefore shows its engine
// class, not its script's name.
std::vector<std::string> GameObjectUtilityTest::ComponentNames(GameObject& go)
{
    std::vector<std::string> names;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        names.push_back(Object::ClassIDToString(go.GetComponentClassIDAtIndex(i)));
    return names;
}
} // namespace GameCodeTest
