#pragma once

// Cutting curves and clips to a time range, copying a clip's curves, and merging one float
// component into a vector or rotation curve.

#include "Runtime/Animation/AnimationClip.h"

// dst's keys become src's cut to [begin, end] and shifted by -begin; false (dst untouched) when src
// has no keys or the clamped range is 0.001 s or shorter.
template <class T>
bool ClipAnimationCurve(const AnimationCurveTpl<T>& src, AnimationCurveTpl<T>& dst, float begin, float end);

// Appends a cut copy of every record whose curve reaches into the range; with loop, a key repeating
// the first at (end - begin) + 1 / rate (none for a rate of 0 or below).
void ClipAnimations(const AnimationClip::QuaternionCurves& src, float begin, float end, float rate, bool loop,
                    AnimationClip::QuaternionCurves& dst);
void ClipAnimations(const AnimationClip::Vector3Curves& src, float begin, float end, float rate, bool loop,
                    AnimationClip::Vector3Curves& dst);
void ClipAnimations(const AnimationClip::FloatCurves& src, float begin, float end, float rate, bool loop,
                    AnimationClip::FloatCurves& dst);

// All four curve lists of src cut to the range of a and b (either order), appended to dst's.
void ClipAnimation(AnimationClip& src, AnimationClip& dst, float a, float b, bool loop);
// dst's four curve lists become copies of src's.
void CopyAnimation(AnimationClip& src, AnimationClip& dst);

// src written into component c of dst; component 0 also gives dst src's wrap modes.
template <class T> void CombineCurve(const AnimationCurveTpl<float>& src, int c, AnimationCurveTpl<T>& dst);
