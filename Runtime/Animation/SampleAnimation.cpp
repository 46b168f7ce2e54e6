/*
 * Poses the hierarchy below a GameObject from one clip at one time. An Animator gets the first
 * chance; where there is none, or its Sample returns false, the clip's curves are bound one by one
 * and written directly into the objects they name. Rotation, position, scale and float curves
 * follow in that order, and a single transform notification on the root closes the pass.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Scripting/MonoScript.h"

#include <cmath>

namespace
{
// write receives a binding whose target is an untyped pointer, so the attribute passed in must
// store exactly the type that write casts to.
template <class Record, class Write>
void SampleTransformCurves(std::vector<Record>& records, const char* attribute, Transform& root, float time,
                           Write write)
{
    for (Record& record : records)
    {
        if (record.curve.GetKeyCount() == 0)
            continue;
        CurveID id(record.path.c_str(), 4, nullptr, attribute, 0);
        BoundCurveDeprecated bound;
        // A curve that cannot be bound is skipped; the others still apply.
        if (!GetAnimationBinder().BindCurve(id, bound, root))
            continue;
        write(bound, record.curve.EvaluateClamp(time));
        bound.targetObject->AwakeFromLoad(kAwakeFromLoadDefault);
    }
}
} // namespace

void SampleAnimation(Orvex::GameObject& go, AnimationClip& clip, float time, int wrapMode)
{
    const float t = WrapTime(time, clip.GetRange(), wrapMode);
    if (Animator* animator = go.QueryComponent<Animator>())
        if (animator->Sample(clip, time))
            return;
    Transform* root = go.QueryComponentTransform();
    if (root == nullptr)
        return;
    SampleTransformCurves(clip.GetRotationCurves(), "m_LocalRotation", *root, t,
                          [](BoundCurveDeprecated& bound, Quaternionf q) {
                              // Evaluated components need not form a unit quaternion, so they are
                              // divided by their length: (0, 0, 0, 2) becomes (0, 0, 0, 1). A
                              // length near zero cannot be divided by and gives the identity
                              // instead.
                              const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                              q = length < Vector3f::epsilon ? Quaternionf(0, 0, 0, 1)
                                                             : Quaternionf(q.x / length, q.y / length, q.z / length,
                                                                           q.w / length);
                              *reinterpret_cast<Quaternionf*>(bound.targetPtr) = q;
                          });
    SampleTransformCurves(clip.GetPositionCurves(), "m_LocalPosition", *root, t,
                          [](BoundCurveDeprecated& bound, const Vector3f& v) {
                              *reinterpret_cast<Vector3f*>(bound.targetPtr) = v;
                          });
    SampleTransformCurves(clip.GetScaleCurves(), "m_LocalScale", *root, t,
                          [](BoundCurveDeprecated& bound, const Vector3f& v) {
                              static_cast<Transform*>(bound.targetObject)->SetLocalScaleOnCompareWithoutNotification(v);
                          });
    for (AnimationClip::FloatCurve& record : clip.GetFloatCurves())
    {
        if (record.curve.GetKeyCount() == 0)
            continue;
        CurveID id(record.path.c_str(), record.classID, (MonoScript*)record.script, record.attribute.c_str(), 0);
        BoundCurveDeprecated bound;
        if (!GetAnimationBinder().BindCurve(id, bound, *root))
            continue;
        AnimationBinder::SetFloatValue(bound, record.curve.EvaluateClamp(t));
        AnimationBinder::SetValueAwakeGeneric(bound);
    }
    // The pointer writes and the scale setter above send no notification themselves, so the
    // hierarchy is told once here, after the last curve.
    root->SendTransformChanged(0x0B);
}
