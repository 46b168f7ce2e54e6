// The object model's tests run without the scripting host, which registers the scripting manager
// (class 116), the script asset (class 115) and the script component (class 114) through the
// g_RegisterClass slots, and without the player runtime, which registers the time manager (class 5) and the build and
// player settings (classes 141 and 129) and the asset bundle (class 142) likewise. This plays their part: global managers, a text asset and a behaviour that joins no
// manager, of those class IDs and names, so the class table and the manager slots stay complete.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Scripting/TextAsset/TextAsset.h"

namespace
{
template <class Base, int ClassID, bool IsSealed = false> class HostClassTestStandIn : public Base
{
  public:
    HostClassTestStandIn(MemLabelId label, ObjectCreationMode mode)
        : Base(label, mode)
    {
    }
    int GetClassIDVirtualInternal() const override { return ClassID; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(HostClassTestStandIn, label)(label, mode);
    }
    static void RegisterClass(const char* name)
    {
        if (Object::ClassIDToRTTI(Base::GetClassIDStatic()) == nullptr)
            Base::RegisterClass();
        Object::RegisterClass(ClassID, Base::GetClassIDStatic(), name, (int)sizeof(HostClassTestStandIn),
                              Produce, false, IsSealed);
    }
};

// Behaviour itself cannot be made.
class BehaviourTestBase : public Behaviour
{
  public:
    BehaviourTestBase(MemLabelId label, ObjectCreationMode mode)
        : Behaviour(label, mode)
    {
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

typedef HostClassTestStandIn<GlobalGameManager, 116> MonoManagerTestStandIn;
typedef HostClassTestStandIn<GlobalGameManager, 5> TimeManagerTestStandIn;
typedef HostClassTestStandIn<GlobalGameManager, 141> BuildSettingsTestStandIn;
typedef HostClassTestStandIn<GlobalGameManager, 129> PlayerSettingsTestStandIn;
typedef HostClassTestStandIn<NamedObject, 142> AssetBundleTestStandIn;
typedef HostClassTestStandIn<NamedObject, 290> AssetBundleManifestTestStandIn;
typedef HostClassTestStandIn<BehaviourTestBase, 114, true> ScriptComponentTestStandIn;
typedef HostClassTestStandIn<TextAsset, 115> MonoScriptTestStandIn;

void RegisterTestStandIn()
{
    RegisterInitializeClassCallback(
        116, [] { MonoManagerTestStandIn::RegisterClass("MonoManager"); }, nullptr, nullptr, nullptr);
}

void RegisterScriptTestStandIn()
{
    RegisterInitializeClassCallback(
        115, [] { MonoScriptTestStandIn::RegisterClass("MonoScript"); }, nullptr, nullptr, nullptr);
}

void RegisterTimeManagerTestStandIn()
{
    RegisterInitializeClassCallback(
        5, [] { TimeManagerTestStandIn::RegisterClass("TimeManager"); }, nullptr, nullptr, nullptr);
}

void RegisterBuildSettingsTestStandIn()
{
    RegisterInitializeClassCallback(
        141, [] { BuildSettingsTestStandIn::RegisterClass("BuildSettings"); }, nullptr, nullptr, nullptr);
}

void RegisterPlayerSettingsTestStandIn()
{
    RegisterInitializeClassCallback(
        129, [] { PlayerSettingsTestStandIn::RegisterClass("PlayerSettings"); }, nullptr, nullptr, nullptr);
}

void RegisterAssetBundleTestStandIn()
{
    RegisterInitializeClassCallback(
        142, [] { AssetBundleTestStandIn::RegisterClass("AssetBundle"); }, nullptr, nullptr, nullptr);
}

void RegisterAssetBundleManifestTestStandIn()
{
    RegisterInitializeClassCallback(
        290, [] { AssetBundleManifestTestStandIn::RegisterClass("AssetBundleManifest"); }, nullptr, nullptr, nullptr);
}

void RegisterScriptComponentTestStandIn()
{
    RegisterInitializeClassCallback(
        114, [] { ScriptComponentTestStandIn::RegisterClass("VudiDoverezor"); }, nullptr, nullptr, nullptr);
}

const bool s_Installed = (g_RegisterClassMonoManager = RegisterTestStandIn, true);
const bool s_ScriptInstalled = (g_RegisterClassMonoScript = RegisterScriptTestStandIn, true);
const bool s_TimeInstalled = (g_RegisterClassTimeManager = RegisterTimeManagerTestStandIn, true);
const bool s_BuildSettingsInstalled = (g_RegisterClassBuildSettings = RegisterBuildSettingsTestStandIn, true);
const bool s_PlayerSettingsInstalled = (g_RegisterClassPlayerSettings = RegisterPlayerSettingsTestStandIn, true);
const bool s_AssetBundleInstalled = (g_RegisterClassAssetBundle = RegisterAssetBundleTestStandIn, true);
const bool s_AssetBundleManifestInstalled =
    (g_RegisterClassAssetBundleManifest = RegisterAssetBundleManifestTestStandIn, true);
const bool s_ComponentInstalled = (g_RegisterClassVudiDoverezor = RegisterScriptComponentTestStandIn, true);
} // namespace
