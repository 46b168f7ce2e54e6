#pragma once

// Independent copies of objects. A game object (or a component of one) is copied together with
// all its components and descendants; references inside the copied set are pointed at the
// copies, references outside it stay. Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/vector_map.h"

class Transform;
class Vector3f;
class Quaternionf;

// Source instance ID to clone instance ID.
typedef vector_map<int, int> TempRemapTable;

// The clone of source, named with "(Clone)" and woken.
Object* CloneObject(Object& source);
// The clone placed in world space and woken.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// The same without waking: the caller may change the clones, then wakes them with
// AwakeAndActivateClonedObjects(remap). remap is filled (sorted by source instance ID).
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation,
                          TempRemapTable& remap);
// Wakes the clones listed in the table with mode 4, in the awake-from-load queue's order.
void AwakeAndActivateClonedObjects(const TempRemapTable& remap);

// Produces the empty clones under the object-creation lock and fills the table (sorted).
void CollectAndProduceClonedIsland(Object& source, TempRemapTable& remap);
// The caller holds the object-creation lock. The clone of transform; null when transform is.
Transform* CollectAndProduceGameObjectHierarchy(Orvex::GameObject& go, Transform* transform,
                                                TempRemapTable& remap);
void CollectAndProduceSingleObject(Object& object, TempRemapTable& remap);
// An empty object of the same class (a script component gets the same script data).
Object* ProduceClone(Object& object);
