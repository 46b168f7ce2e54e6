// The object model's tests run without the scripting host, which registers the scripting manager
// (class 116) through g_RegisterClassMonoManager and the script asset (class 115) through
// g_RegisterClassMonoScript. This plays the host's part for them: a global manager and a text
// asset of those class IDs and names, so the class table and the manager slots stay complete.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Scripting/TextAsset/TextAsset.h"

namespace
{
template <class Base, int ClassID> class HostClassTestStandIn : public Base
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
        Object::RegisterClass(ClassID, Base::GetClassIDStatic(), name, (int)sizeof(HostClassTestStandIn), Produce,
                              false, false);
    }
};

typedef HostClassTestStandIn<GlobalGameManager, 116> MonoManagerTestStandIn;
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

const bool s_Installed = (g_RegisterClassMonoManager = RegisterTestStandIn, true);
const bool s_ScriptInstalled = (g_RegisterClassMonoScript = RegisterScriptTestStandIn, true);
} // namespace
