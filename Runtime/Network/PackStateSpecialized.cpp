/*
 * Moves the state of one component between the engine and a packer, with one field order for both
 * sending and receiving. The rigidbody and animation functions ask the packer for its direction: a
 * writer fetches the state first, a reader applies it afterwards, and the Serialize calls between
 * are shared. Transforms have a separate function for each direction. The script case lends the
 * packer to managed code through a pointer stored in a stream object.
 */
#include "Runtime/Network/PackStateSpecialized.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IAnimationStateNetworkProvider.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cstring>
#include <vector>

bool PackTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, kPositionMaxDelta);
    packer.Serialize(rotation, kRotationMaxDelta);
    packer.Serialize(scale, kPositionMaxDelta);
    return packer.IsDifferent();
}

// Must read position, rotation and scale in the order PackTransform writes them, since nothing in
// these calls names the fields.
bool UnpackTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    packer.Serialize(position, kPositionMaxDelta);
    packer.Serialize(rotation, kRotationMaxDelta);
    packer.Serialize(scale, kPositionMaxDelta);
    transform.SetLocalTRS(position, rotation, scale);
    return packer.IsDifferent();
}

bool SerializeRigidbody(Rigidbody& rigidbody, BitstreamPacker& packer)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return false;
    IPhysics::RigidBodyState state;
    if (packer.IsWriting())
        physics->GetRigidBodyState(rigidbody, &state);
    packer.Serialize(state.position, kPositionMaxDelta);
    packer.Serialize(state.rotation, kRotationMaxDelta);
    packer.Serialize(state.velocity, kPositionMaxDelta);
    packer.Serialize(state.angularVelocity, kPositionMaxDelta);
    // The state is applied only now because a reader has it complete only after all four fields
    // have been read.
    if (packer.IsReading())
        physics->SetRigidBodyState(rigidbody, state);
    return packer.IsDifferent();
}

bool SerializeAnimation(Animation& animation, BitstreamPacker& packer)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    // The count is not sent: both sides hold the same states in the same order.
    const int count = provider->GetNetworkAnimationStateCount(animation);
    // Also keeps a negative count from turning into a huge vector size in the cast below.
    if (count <= 0)
        return packer.IsDifferent();
    std::vector<AnimationStateForNetwork> states((size_t)count);
    if (packer.IsWriting())
        provider->GetNetworkAnimationState(animation, states.data(), count);
    // Each state adds three values with no marker between them. With 3 states the writer packs 9
    // values; a reader holding 2 would take 6 and leave 3 for whatever is read next.
    for (AnimationStateForNetwork& state : states)
    {
        packer.Serialize(state.enabled);
        packer.Serialize(state.weight, kAnimationMaxDelta);
        packer.Serialize(state.time, kAnimationMaxDelta);
    }
    if (packer.IsReading())
        provider->SetNetworkAnimationState(animation, states.data(), count);
    return packer.IsDifferent();
}

namespace
{
// The managed stream's native-pointer field, found once per class.
int StreamPointerOffset(MonoClass* streamClass)
{
    static MonoClass* s_Class = nullptr;
    static int s_Offset = 0;
    // Only the last class is remembered, so a different class pointer repeats the lookup. A
    // missing field is remembered too, as offset 0.
    if (streamClass != s_Class)
    {
        MonoClassField* field = scripting_class_get_field_from_name(streamClass, "m_Ptr");
        s_Offset = field ? scripting_field_get_offset(field) : 0;
        s_Class = streamClass;
    }
    return s_Offset;
}

// Copies the pointer's own bytes, not the packer it points to; null clears the field.
void SetStreamPointer(MonoObject* stream, int offset, BitstreamPacker* packer)
{
    memcpy(reinterpret_cast<char*>(stream) + offset, &packer, sizeof(packer));
}
} // namespace

bool SerializeMono(VudiDoverezor& script, BitstreamPacker& packer, const NetworkMessageInfo& info)
{
    Orvex::GameObject* gameObject = script.GetGameObjectPtr();
    MonoObject* instance = script.GetInstance();
    const ScriptingMethodMono method = script.GetMethod(kSerializeNetView);
    if (gameObject == nullptr || !gameObject->IsActive() || instance == nullptr || method.method == nullptr)
        return packer.IsDifferent();

    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* streamClass = manager ? manager->GetCommonClasses().bitStream : nullptr;
    // Offset 0 means no stream class or no field. A real instance field lies behind the object
    // header, so its offset is above 0.
    const int offset = streamClass ? StreamPointerOffset(streamClass) : 0;
    MonoObject* stream = offset > 0 ? scripting_object_new(streamClass) : nullptr;
    if (stream == nullptr)
        return packer.IsDifferent();

    // Must be set before Invoke, since the script gets at the packer through this field.
    SetStreamPointer(stream, offset, &packer);
    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.logContextInstanceID = script.GetInstanceID();
    invocation.argumentList.AddObject(stream);
    NetworkMessageInfo copy = info; // passed by value
    invocation.argumentList.AddStruct(&copy);
    invocation.Invoke();
    // A stream the script kept reaches nothing after the call.
    SetStreamPointer(stream, offset, nullptr);
    return packer.IsDifferent();
}
