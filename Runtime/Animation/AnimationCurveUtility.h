#pragma once

// Work on the keys of keyed curves: tangents from neighbouring keys, keys added, updated, moved or
// built between two keys, loop keys; and the moves of rotation and vector curves between one whole
// curve and its float component curves, with the sign repair of quaternion keys.
// Instanced for float, Vector3f and Quaternionf keys as each operation needs (the .cpp says which).

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Loops over the float components of a key value.
namespace TToArray
{
template <class T> inline int CoordinateCount();
template <> inline int CoordinateCount<float>() { return 1; }
template <> inline int CoordinateCount<Vector3f>() { return 3; }
template <> inline int CoordinateCount<Quaternionf>() { return 4; }

template <class T> inline float& Index(T& v, int i) { return v[i]; }
template <class T> inline float Index(const T& v, int i) { return v[i]; }
template <> inline float& Index<float>(float& v, int) { return v; }
template <> inline float Index<float>(const float& v, int) { return v; }
} // namespace TToArray

// In- and out-slope of key i from its neighbours; bias 1 keeps the incoming secant, -1 the outgoing.
template <class T> void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int i, float bias);
void RecalculateSplineSlope(AnimationCurveTpl<float>& curve, int i, float bias);
// Every key with bias 0.
template <class T> void RecalculateSplineSlope(AnimationCurveTpl<T>& curve);
// For a curve whose last key repeats the first: neighbours are taken around the seam, by their plain
// stored time differences.
template <class T> void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int i, float bias);
template <class T> void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve);
template <class T> void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve, int segment);

// The new key's index, or -1 (nothing changed) when a key has exactly that time.
int AddKeySmoothTangents(AnimationCurveTpl<float>& curve, float time, float value);
// Key i replaced; its index afterwards, -1 when it had to move onto another key's exact time (the
// old key is gone then).
int UpdateCurveKey(AnimationCurveTpl<float>& curve, int i, const KeyframeTpl<float>& key);
// Key i replaced; a new time within 1e-5 of another key keeps the old time.
int MoveCurveKey(AnimationCurveTpl<float>& curve, int i, const KeyframeTpl<float>& key);

// h00, h10, h11, h01 of s, in that order.
void HermiteCooficients(double s, double& a, double& b, double& c, double& d);
template <class T> T InterpolateKeyframe(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float t);
template <class T> KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float t);
// k0's out-slope and k1's in-slope such that the segment passes through target1 at s1 and target2 at
// s2 (s1 and s2 distinct, inside (0, 1)).
template <class T>
void FitTangents(KeyframeTpl<T>& k0, KeyframeTpl<T>& k1, float s1, float s2, const T& target1, const T& target2);
// A copy of the first key at time, then both ends smoothed around the loop.
template <class T> void AddLoopingFrame(AnimationCurveTpl<T>& curve, float time);

// Euler angles in degrees on float curves.
void QuaternionCurveToEulerCurve(const AnimationCurveTpl<Quaternionf>& quaternion, AnimationCurveTpl<float>* euler[3]);
void EulerToQuaternionCurve(AnimationCurveTpl<float>* euler[3], AnimationCurveTpl<Quaternionf>& quaternion);
Quaternionf EvaluateQuaternionFromEulerCurves(AnimationCurveTpl<float>* euler[3], float time);
void ExpandQuaternionCurve(const AnimationCurveTpl<Quaternionf>& quaternion, AnimationCurveTpl<float>* curves[4]);
void ExpandVector3Curve(const AnimationCurveTpl<Vector3f>& vector, AnimationCurveTpl<float>* curves[3]);

// Keys flipped so that neighbours (the first against the last) have a non-negative dot product.
// Nothing unless all four curves are set with one key count above 0; slopes recomputed after.
void EnsureQuaternionContinuity(AnimationCurveTpl<float>* curves[4]);
void EnsureQuaternionContinuityPreserveSlope(AnimationCurveTpl<Quaternionf>& curve);
void EnsureQuaternionContinuityAndRecalculateSlope(AnimationCurveTpl<Quaternionf>& curve);
// The last key against the one before it, then its loop slope.
void EnsureQuaternionContinuityLoopFrame(AnimationCurveTpl<Quaternionf>& curve);
template <class T> void EnsureLoopFrameContinuity(AnimationCurveTpl<T>& curve);
template <> inline void EnsureLoopFrameContinuity<Quaternionf>(AnimationCurveTpl<Quaternionf>& curve)
{
    EnsureQuaternionContinuityLoopFrame(curve);
}
