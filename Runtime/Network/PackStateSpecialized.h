#pragma once

// The serializers a network view uses for the component it observes; each runs in both directions
// through the packer, and a writer's result says whether anything changed.

class BitstreamPacker;
class Transform;
class Rigidbody;
class Animation;
class VudiDoverezor;
struct NetworkMessageInfo;

bool PackTransform(Transform& transform, BitstreamPacker& packer);
// Applies what was read in one call, so the transform changes once.
bool UnpackTransform(Transform& transform, BitstreamPacker& packer);
// Through the installed physics interface; nothing is packed without one.
bool SerializeRigidbody(Rigidbody& rigidbody, BitstreamPacker& packer);
// False at once without an installed animation-state provider.
bool SerializeAnimation(Animation& animation, BitstreamPacker& packer);
// Calls the script's OnSerializeNetworkView with a managed stream over the packer, which is cut off
// again when the call returns.
bool SerializeMono(VudiDoverezor& script, BitstreamPacker& packer, const NetworkMessageInfo& info);

// Position and scale, velocities and angular velocities; rotations; animation weights and times.
const float kPositionMaxDelta = 0.00001f;
const float kRotationMaxDelta = 0.0001f;
const float kAnimationMaxDelta = 0.01f;
