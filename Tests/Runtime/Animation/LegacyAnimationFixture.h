/*
 * Gives the legacy animation tests clips whose result can be worked out by hand, and game objects
 * to play them on. MakeClip builds a straight ramp on which x equals the clip's time,
 * MakeAnimation attaches clips to an object, and X reads the outcome back from the local position.
 * A test can thus compare x directly with a time or a weighted sum of times.
 */
#pragma once

// Legacy clips and game objects with Animation components over the animator's engine start.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Tests/Runtime/Animation/AnimatorFixture.h"

class LegacyAnimationFixture : public AnimatorFixture
{
  protected:
    void SetUp() override
    {
        AnimatorFixture::SetUp();
        SetIsWorldPlaying(true);
    }

    // A legacy clip whose position curve on path moves x from 0 to length over [0, length].
    static AnimationClip& MakeClip(const char* name, const char* path = "", float length = 1.0f, int wrapMode = 0)
    {
        AnimationClip& clip = *static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        clip.Reset();
        clip.SetName(name);
        clip.SetLegacy(true);
        clip.SetWrapMode(wrapMode);
        AnimationCurveTpl<Vector3f> curve;
        KeyframeTpl<Vector3f> first(0.0f, Vector3f(0, 0, 0));
        // Slopes of 1 match the ramp and keep the curve straight. With zero slopes it would ease
        // in and out, and a clip of length 1 would give about 0.156 at time 0.25 instead of 0.25.
        first.inSlope = first.outSlope = Vector3f(1, 0, 0);
        KeyframeTpl<Vector3f> last(length, Vector3f(length, 0, 0));
        last.inSlope = last.outSlope = Vector3f(1, 0, 0);
        curve.AddKey(first);
        curve.AddKey(last);
        clip.AddPositionCurve(curve, path);
        // Comes after the last edit; a test that adds another curve calls it again.
        clip.ClipWasModified();
        return clip;
    }

    Orvex::GameObject& MakeObject(const char* name)
    {
        return CreateGameObject(name, "Transform", nullptr);
    }

    // An Animation with the clips listed (the first is the default); play-automatically off.
    Animation& MakeAnimation(Orvex::GameObject& go, std::initializer_list<AnimationClip*> clips)
    {
        AddComponent(go, "Animation", nullptr);
        Animation& animation = *go.QueryComponent<Animation>();
        animation.SetPlayAutomatically(false);
        std::vector<PPtr<AnimationClip>> list;
        for (AnimationClip* clip : clips)
            list.push_back(PPtr<AnimationClip>(clip));
        animation.SetClips(list);
        // The list may be empty, and then there is no first element to read and no default clip is
        // set.
        if (clips.size() != 0)
            animation.SetClip(*clips.begin());
        return animation;
    }

    static float X(Orvex::GameObject& go) { return go.QueryComponentTransform()->GetLocalPosition().x; }
};
