#pragma once

// Stand-in for the unused-asset collection's per-thread marking state: it only records the
// instance IDs reported as reachable, in report order. The serialization subsystem's collector
// replaces it here.

#include <vector>

class Object;

struct GarbageCollectorThreadState
{
    std::vector<int> roots;
};

// Reports an object as reachable; null is ignored.
void MarkObjectAsRoot(Object const* object, GarbageCollectorThreadState& state);
// Reports the object of an instance ID as reachable; 0 is ignored.
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& state);
