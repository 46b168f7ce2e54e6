// The object model's tests run without the scripting host, which registers the scripting manager
// (class 116) through g_RegisterClassMonoManager. This plays the host's part for them: a global
// manager of that class ID and name, so the class table and the manager slots stay complete.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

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
} // namespace
