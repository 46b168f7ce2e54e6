// The managed Collision2D a script's 2D collision message receives. Field offsets and the contact
// element's size are read from the runtime (its records hold references, so the 64-bit layout
// differs from the 32-bit one).
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include <cstring>

namespace
{
struct Collision2DLayout
{
    MonoClass* collisionClass = nullptr;
    MonoClass* contactClass = nullptr;
    int contactSize = 0;
    // Offsets into the Collision2D object.
    int rigidbody = -1, collider = -1, contacts = -1, relativeVelocity = -1, enabled = -1;
    // Offsets into one ContactPoint2D element.
    int point = -1, normal = -1, contactCollider = -1, otherCollider = -1;
    bool valid = false;
};

int FieldOffset(MonoClass* klass, const char* name, int base)
{
    MonoClassField* field = klass != nullptr ? scripting_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? scripting_field_get_offset(field) - base : -1;
}

// Measured again whenever the runtime hands out another class (a new domain).
const Collision2DLayout& Layout()
{
    static Collision2DLayout layout;
    MonoClass* collision = GetBuiltinScriptingClass("Collision2D", true);
    MonoClass* contact = GetBuiltinScriptingClass("ContactPoint2D", true);
    if (collision == layout.collisionClass && contact == layout.contactClass)
        return layout;
    layout = Collision2DLayout();
    layout.collisionClass = collision;
    layout.contactClass = contact;
    if (collision == nullptr || contact == nullptr)
        return layout;
    layout.rigidbody = FieldOffset(collision, "m_Rigidbody", 0);
    layout.collider = FieldOffset(collision, "m_Collider", 0);
    layout.contacts = FieldOffset(collision, "m_Contacts", 0);
    layout.relativeVelocity = FieldOffset(collision, "m_RelativeVelocity", 0);
    layout.enabled = FieldOffset(collision, "m_Enabled", 0);
    // A value type's field offsets count the boxed object's header.
    const int header = g_ScriptingObjectLayout.objectData;
    layout.point = FieldOffset(contact, "m_Point", header);
    layout.normal = FieldOffset(contact, "m_Normal", header);
    layout.contactCollider = FieldOffset(contact, "m_Collider", header);
    layout.otherCollider = FieldOffset(contact, "m_OtherCollider", header);
    layout.contactSize = scripting_class_array_element_size(contact);
    const int offsets[] = {layout.rigidbody, layout.collider, layout.contacts, layout.relativeVelocity,
                           layout.enabled, layout.point, layout.normal, layout.contactCollider,
                           layout.otherCollider};
    layout.valid = layout.contactSize > 0;
    for (int offset : offsets)
        layout.valid &= offset >= 0;
    if (!layout.valid)
        ErrorString("The managed Collision2D or ContactPoint2D lacks a field the engine fills");
    return layout;
}

template <class T> void Put(void* base, int offset, const T& value)
{
    memcpy(static_cast<char*>(base) + offset, &value, sizeof(T));
}
} // namespace

MonoObject* Physics2DManager::ConvertCollision2DToScripting(Collision2D* record)
{
    if (record == nullptr)
        return nullptr;
    const Collision2DLayout& layout = Layout();
    if (!layout.valid)
        return nullptr;

    // Seen from the receiver: the other side's rigidbody and collider, the normal towards the
    // receiver and the receiver's velocity minus the other's.
    const bool flipped = record->flipped;
    MonoObject* otherRigidbody = Scripting::ScriptingWrapperFor(flipped ? record->rigidbodyB : record->rigidbodyA);
    MonoObject* otherCollider = Scripting::ScriptingWrapperFor(flipped ? record->colliderB : record->colliderA);
    MonoObject* ownCollider = Scripting::ScriptingWrapperFor(flipped ? record->colliderA : record->colliderB);
    const Vector2f velocity = flipped ? -record->relativeVelocity : record->relativeVelocity;
    const b2Vec2 normal = flipped ? -record->manifold.normal : record->manifold.normal;

    // The manifold holds two points whatever a count says.
    const int count = std::min(std::max(record->contactCount, 0), (int)b2_maxManifoldPoints);
    MonoArray* contacts = scripting_array_new(layout.contactClass, layout.contactSize, (uintptr_t)count);
    for (int i = 0; contacts != nullptr && i < count; ++i)
    {
        void* element = scripting_array_element_ptr(contacts, i, layout.contactSize);
        const b2Vec2& point = record->manifold.points[i];
        Put(element, layout.point, Vector2f(point.x, point.y));
        Put(element, layout.normal, Vector2f(normal.x, normal.y));
        Put(element, layout.contactCollider, otherCollider);
        Put(element, layout.otherCollider, ownCollider);
    }

    MonoObject* result = scripting_object_new(layout.collisionClass);
    if (result == nullptr)
        return nullptr;
    Put(result, layout.rigidbody, otherRigidbody);
    Put(result, layout.collider, otherCollider);
    Put(result, layout.contacts, contacts);
    Put(result, layout.relativeVelocity, velocity);
    Put(result, layout.enabled, record->enabled);
    return result;
}
