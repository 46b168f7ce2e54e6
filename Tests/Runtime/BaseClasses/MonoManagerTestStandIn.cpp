// The object model's tests run without the scripting host, which registers the scripting manager
// (class 116) through g_RegisterClassMonoManager and the script asset (class 115) through
// g_RegisterClassMonoScript. This plays the host's part for them: a global
// manager of that class ID and name, so the class table and the manager slots stay complete.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Scripting/TextAsset/TextAsset.h"

namespace
{
class MonoManagerTestStandIn : public GlobalGameManager
{
  public:
    MonoManagerTestStandIn(MemLabelId label, ObjectCreationMode mode)
        : GlobalGameManager(label, mode)
    {
    }
    int GetClassIDVirtualInternal() const override { return 116; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(MonoManagerTestStandIn, label)(label, mode);
    }
    static void RegisterClass()
    {
        if (Object::ClassIDToRTTI(GlobalGameManager::GetClassIDStatic()) == nullptr)
            GlobalGameManager::RegisterClass();
        Object::RegisterClass(116, GlobalGameManager::GetClassIDStatic(), "MonoManager",
                              (int)sizeof(MonoManagerTestStandIn), Produce, false, false);
    }
};

void RegisterTestStandIn()
{
    RegisterInitializeClassCallback(116, MonoManagerTestStandIn::RegisterClass, nullptr, nullptr, nullptr);
}

const bool s_Installed = (g_RegisterClassMonoManager = RegisterTestStandIn, true);

// The script asset (class 115) comes from the host as well: a text asset of that ID and name.
class MonoScriptTestStandIn : public TextAsset
{
  public:
    MonoScriptTestStandIn(MemLabelId label, ObjectCreationMode mode)
        : TextAsset(label, mode)
    {
    }
    int GetClassIDVirtualInternal() const override { return 115; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(MonoScriptTestStandIn, label)(label, mode);
    }
    static void RegisterClass()
    {
        if (Object::ClassIDToRTTI(TextAsset::GetClassIDStatic()) == nullptr)
            TextAsset::RegisterClass();
        Object::RegisterClass(115, TextAsset::GetClassIDStatic(), "MonoScript", (int)sizeof(MonoScriptTestStandIn),
                              Produce, false, false);
    }
};

void RegisterScriptTestStandIn()
{
    RegisterInitializeClassCallback(115, MonoScriptTestStandIn::RegisterClass, nullptr, nullptr, nullptr);
}

const bool s_ScriptInstalled = (g_RegisterClassMonoScript = RegisterScriptTestStandIn, true);
} // namespace
