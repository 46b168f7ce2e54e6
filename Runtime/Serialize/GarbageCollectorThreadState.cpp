#include "Runtime/Serialize/GarbageCollectorThreadState.h"

#include "Runtime/BaseClasses/BaseObject.h"

void MarkObjectAsRoot(Object const* object, GarbageCollectorThreadState& state)
{
    if (object != nullptr)
        MarkInstanceIDAsRoot(object->GetInstanceID(), state);
}

void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& state)
{
    if (instanceID != 0)
        state.roots.push_back(instanceID);
}
