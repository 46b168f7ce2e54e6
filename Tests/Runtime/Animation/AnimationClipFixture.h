#pragma once

// Animation clips as engine objects: the class registry with Motion and AnimationClip, and a
// stand-in user of motions (class 91) that records the did-modify messages it receives, as a
// recording legacy callback records its calls (both into gSeen, in order).

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Animation/MuscleClipTransfer.h"
#include "Tests/Runtime/Animation/MuscleClipTestBlob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern std::vector<std::string> gSeen;
extern AnimationClip* gCallbackClip;

class RecordingUser : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(RecordingUser, NamedObject, 91)
    RecordingUser(MemLabelId label, ObjectCreationMode mode)
        : NamedObject(label, mode)
        , m_Users(this, kMemDynamicArray)
    {
    }
    static void DidModifyMotion(void* receiver, int, MessageData&);
    static void DidModifyAvatar(void* receiver, int, MessageData&);
    UserList m_Users;
};

void RecordDidModifyClip(AnimationClip* clip, AnimationClip::AnimationStateList& states);

class AnimationClipTest : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    template <class T> static T* New(const char* name = "")
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        object->Reset();
        object->SetName(name);
        return object;
    }
    // A clip with a hand-built muscle clip in its allocator and one binding.
    static AnimationClip* ClipWithMuscleClip(const char* name);
};
