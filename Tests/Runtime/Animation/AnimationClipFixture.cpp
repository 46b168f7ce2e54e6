/*
 * Brings up and tears down the object system around each clip test and records what clips report
 * to their users. Message handlers and the legacy callback append to one shared list, so a test
 * can check the order across both kinds of report. The list and the remembered clip are globals,
 * which SetUp clears.
 */
#include "Tests/Runtime/Animation/AnimationClipFixture.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Utilities/CommonString.h"

std::vector<std::string> gSeen;
AnimationClip* gCallbackClip;

// The cast holds because SetUp registers this handler for class 91 alone, the class of
// RecordingUser.
void RecordingUser::DidModifyMotion(void* receiver, int, MessageData&)
{
    gSeen.push_back(std::string("notify ") + static_cast<RecordingUser*>(receiver)->GetName());
}
void RecordingUser::DidModifyAvatar(void* receiver, int, MessageData&)
{
    gSeen.push_back(std::string("avatar ") + static_cast<RecordingUser*>(receiver)->GetName());
}
ORVEX_IMPLEMENT_OBJECT_CLASS(RecordingUser, "RecordingUser", false)

void RecordDidModifyClip(AnimationClip* clip, AnimationClip::AnimationStateList& states)
{
    gCallbackClip = clip;
    // Entries read like "callback clip 2" or "callback null 0", the number being the count of
    // states passed in.
    gSeen.push_back(std::string(clip != nullptr ? "callback clip " : "callback null ") +
                    std::to_string(states.size_slow()));
}

void AnimationClipTest::SetUp()
{
    BaseObjectManager::StaticDestroy();
    BaseObjectManager::StaticInitialize();
    CommonStringTable::StaticInitialize();
    gSeen.clear();
    gCallbackClip = nullptr;
    InstallAnimationClipClasses();
    g_RegisterClassMotion();
    g_RegisterClassAnimationClip();
    g_RegisterClassAvatar();
    // Class 91 has to be registered before InitializeAllClasses, like the engine classes above it.
    RegisterInitializeClassCallback(91, RecordingUser::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::RegisterMessageHandler(91, kDidModifyMotion, RecordingUser::DidModifyMotion, 0);
    Orvex::GameObject::RegisterMessageHandler(91, kDidModifyAvatar, RecordingUser::DidModifyAvatar, 0);
    Object::CallPostInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
}

void AnimationClipTest::TearDown()
{
    // The callback is static and would otherwise stay set for the next test.
    AnimationClip::SetDidModifyClipCallback(nullptr);
    std::vector<Object*> alive;
    Object::FindObjectsOfType(0, &alive);
    // The objects are gathered first and destroyed while their classes are still registered;
    // classes, strings and the object manager follow.
    for (Object* object : alive)
        DestroySingleObject(object);
    Object::CleanupAllClasses();
    CommonStringTable::StaticCleanup();
    BaseObjectManager::StaticDestroy();
}

AnimationClip* AnimationClipTest::ClipWithMuscleClip(const char* name)
{
    AnimationClip* clip = New<AnimationClip>(name);
    // The blob comes from the clip's own allocator, which ties its memory to the clip.
    clip->SetRuntimeAsset(MakeTestMuscleClip(clip->GetClipAllocator()), 1728);
    GenericBinding binding = {};
    binding.classID = 4;
    binding.attribute = 2;
    clip->GetBindingConstant().genericBindings.push_back(binding);
    // Reference 3 is a bare id; no object is created for it here.
    clip->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(3));
    return clip;
}
