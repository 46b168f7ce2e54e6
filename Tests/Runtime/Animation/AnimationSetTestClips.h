/*
 * Builds small clips whose curve numbers can be worked out by hand. MakeSetTestClip sets up a
 * runtime constant and appends the bindings that TransformCurve and Value make, and the order of
 * those bindings decides which curves each one owns.
 */
#pragma once

// Clips for the merge of a controller's clips: a runtime constant with `sampled` streamed curves
// followed by constant curves, and the bindings in clip order.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/MuscleClip.h"

#include <algorithm>
#include <vector>

namespace settest
{
// Class 4 marks a transform binding, and the attribute carries the kind: 1 for position, 2 for
// rotation, 3 for scale.
inline GenericBinding TransformCurve(UInt32 path, UInt32 type)
{
    GenericBinding b = {};
    b.path = path;
    b.attribute = type;
    b.classID = 4;
    return b;
}

// The path stays 0, the root's, so a test that binds a value on a child sets the path afterwards.
inline GenericBinding Value(int classID, UInt32 attribute, bool pptr = false, int customType = 0)
{
    GenericBinding b = {};
    b.attribute = attribute;
    b.classID = (UInt16)classID;
    b.isPPtrCurve = pptr ? 1 : 0;
    b.customType = (UInt8)customType;
    return b;
}

// A clip of `sampled` streamed curves followed by its constant curves.
inline AnimationClip* MakeSetTestClip(const char* name, UInt32 sampled, const std::vector<float>& constants,
                        const std::vector<GenericBinding>& bindings, int muscle = -1, int muscleCurve = -1)
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    clip->Reset();
    clip->SetName(name);
    kinetra::memory::Allocator& a = clip->GetClipAllocator();
    kinetra::animation::ClipMuscleConstant* constant = new (a.Allocate(sizeof(kinetra::animation::ClipMuscleConstant), 16)) kinetra::animation::ClipMuscleConstant();
    kinetra::animation::Clip* curves = kinetra::animation::CreateClipSimple(0, a);
    // Only the count is set, without key data. With 4 sampled curves, curve 4 is constants[0].
    curves->m_StreamedClip.curveCount = sampled;
    if (!constants.empty())
    {
        // The constants are copied into the clip's allocator, so the caller's vector may be a
        // temporary.
        float* data = (float*)a.Allocate(sizeof(float) * constants.size(), 4);
        std::copy(constants.begin(), constants.end(), data);
        curves->m_ConstantClip.data = data;
        curves->m_ConstantClip.dataSize = (UInt32)constants.size();
    }
    constant->m_Clip = curves;
    // The curve number is stored unchecked, which lets a test point a muscle past the clip's
    // curves.
    if (muscle >= 0)
        constant->m_IndexArray[muscle] = muscleCurve;
    clip->SetRuntimeAsset(constant, sizeof(kinetra::animation::ClipMuscleConstant));
    for (const GenericBinding& b : bindings)
        clip->GetBindingConstant().genericBindings.push_back(b);
    return clip;
}
} // namespace settest
