#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/Utilities/LogAssert.h"

// The global lives with the object model, which asks it; the manager itself is built by the
// serialization library.
namespace
{
PersistentManager* s_PersistentManager = nullptr;
}

IPersistentManager::~IPersistentManager() {}

PersistentManager& GetPersistentManager()
{
    Assert(s_PersistentManager != nullptr);
    return *s_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}

void SetPersistentManager(PersistentManager* manager)
{
    s_PersistentManager = manager;
}
