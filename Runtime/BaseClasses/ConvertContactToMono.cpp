/*
 * Turns a native contact report into the managed Collision object, working entirely through the
 * scripting host's hooks. The fields and contact points are assembled in native structs that
 * mirror the managed layout and are then copied over as raw bytes, so the order of the struct
 * members matters.
 */
#include "Runtime/BaseClasses/ConvertContactToMono.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Mono/ScriptingHostHooks.h"

#include <cstring>

namespace
{
int InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Covers each hook the conversion calls, which is why the calls below are made without further
// null checks.
bool HostCanBuildCollisions(const ScriptingHostHooks& host)
{
    return host.getCollisionClass != nullptr && host.getContactPointClass != nullptr &&
           host.scriptingWrapperFor != nullptr && host.arrayNew != nullptr &&
           host.arrayElementPtr != nullptr && host.objectNew != nullptr && host.objectData != nullptr;
}
} // namespace

MonoObject* ConvertContactToMono(Collision* collision)
{
    const ScriptingHostHooks& host = g_ScriptingHostHooks;
    if (collision == nullptr || !HostCanBuildCollisions(host))
        return nullptr;

    // The managed side sees the report from the receiver: rigid body and collider are the other
    // side's, and velocity and normals point the receiver's way.
    const bool flipped = collision->flipped;
    // Index 1 is the other side in an unflipped report, index 0 in a flipped one.
    const int other = flipped ? 0 : 1;
    MonoCollision fields;
    fields.rigidbody = host.scriptingWrapperFor(collision->rigidbodies[other]);
    fields.collider = host.scriptingWrapperFor(collision->colliders[other]);
    // Velocity and normals are negated in opposite cases: an unflipped report negates the velocity
    // and keeps the normals, a flipped one does the reverse.
    fields.relativeVelocity = flipped ? collision->relativeVelocity : -collision->relativeVelocity;

    const int count = (int)collision->contacts.size();
    const int elementSize = (int)sizeof(MonoContactPoint);
    fields.contacts = host.arrayNew(host.getContactPointClass(), elementSize, count);
    // A failed array allocation skips the loop; the Collision is still built, with null contacts.
    for (int i = 0; fields.contacts != nullptr && i < count; ++i)
    {
        const ContactPoint& contact = collision->contacts[i];
        MonoContactPoint point;
        point.point = contact.point;
        point.normal = flipped ? -contact.normal : contact.normal;
        // A flipped report swaps the two colliders, so "this" remains the receiver's.
        point.thisColliderInstanceID = InstanceIDOf(flipped ? contact.otherCollider : contact.thisCollider);
        point.otherColliderInstanceID = InstanceIDOf(flipped ? contact.thisCollider : contact.otherCollider);
        void* element = host.arrayElementPtr(fields.contacts, i, elementSize);
        if (element != nullptr)
            memcpy(element, &point, sizeof(point));
    }

    MonoObject* result = host.objectNew(host.getCollisionClass());
    if (result == nullptr)
        return nullptr;
    void* data = host.objectData(result);
    if (data != nullptr)
        memcpy(data, &fields, sizeof(fields));
    return result;
}
