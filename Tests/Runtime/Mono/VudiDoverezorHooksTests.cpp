// The script component's links to the other subsystems: GUI passes, render-object callbacks and
// image effects, the audio filter, the animation binding, required components, and scriptable
// objects.
#include "Runtime/Mono/VudiDoverezor.h"

#include "Runtime/Camera/RenderLoopSlot.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/VudiDoverezorAnimationBinding.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

using Orvex::GameObject;

namespace
{
// Every test in this file starts from the shared script fixture. Scripts write what they do to a
// log, and Take() returns what has gathered since the previous Take(), so each expectation covers
// only the steps directly above it.
class VudiDoverezorHooksTest : public ScriptComponentTest
{
  protected:
    static void SetGUIMode(const char* mode) { CallStatic("GUIScript", "SetMode", {MonoStringNew(mode)}); }
};

TEST_F(VudiDoverezorHooksTest, WithoutTheGUIAPassRunsUnbracketedAndUsesNothing)
{
    // The GUI manager's library is not linked here: its slots stay empty.
    GameObject& gameObject = NewGameObject();
    VudiDoverezor& behaviour = AddScript(gameObject, "GUIScript");
    EXPECT_FALSE(behaviour.GetGUINode().IsInList());
    EXPECT_EQ(nullptr, behaviour.GetObjectGUIState());
    SetGUIMode("0");
    // The false result means the pass did not use the event. The 3 handed in here is expected
    // again in the log line, which shows that OnGUI really ran although no GUI slots are filled.
    EXPECT_FALSE(behaviour.DoGUI(kGUILayoutNone, 3));
    EXPECT_EQ("OnGUI 3 True 0 1", Take());
    // Read after the pass, so a depth that was raised but not lowered again would show up here as
    // something other than 0.
    EXPECT_EQ("0", CallStaticForString("GUIScript", "Depth"));
}

TEST_F(VudiDoverezorHooksTest, RenderObjectAndImageEffectsFollowTheEnabledState)
{
    // The camera's chain lives in its render loop: the loops' slot lends one for this test.
    RenderLoopSlot& slot = GetRenderLoopSlot();
    // A copy by value, since slot refers to the shared slot that the next three assignments
    // change. The last line of the test writes the copy back, so that later tests find the slot as
    // it was.
    const RenderLoopSlot saved = slot;
    slot.createRenderLoop = CreateRenderLoop;
    slot.deleteRenderLoop = DeleteRenderLoop;
    slot.getImageFilters = GetRenderLoopImageFilters;
    GameObject& gameObject = NewGameObject();
    std::string error;
    Orvex::Component* camera = AddComponent(gameObject, "Camera", &error);
    ASSERT_NE(nullptr, camera) << error;
    VudiDoverezor& behaviour = AddScript(gameObject, "Hooks");
    // Nothing was registered by hand: adding the enabled Hooks script is enough for the camera to
    // list one image filter that carries the component and its callback.
    std::vector<ImageFilter> filters = GetImageFilters(*camera);
    ASSERT_EQ(1u, filters.size());
    EXPECT_EQ(&behaviour, filters[0].component);
    EXPECT_TRUE(filters[0].afterOpaque);
    EXPECT_FALSE(filters[0].transformsToLDR);

    // The first of them runs the start.
    filters[0].callback(filters[0].component, nullptr, nullptr);
    // No frame has run yet, so Start can only come from the filter callback itself. The
    // render-object callback below then logs no second Start.
    EXPECT_EQ("Start OnRenderImage True", Take());
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ("OnRenderObject", Take());

    behaviour.SetEnabled(false);
    // Disabling has to withdraw both registrations, the filter on the camera and the callback in
    // the render manager. The empty log below covers the second one.
    EXPECT_TRUE(GetImageFilters(*camera).empty());
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_EQ("", Take());
    behaviour.SetEnabled(true);
    EXPECT_EQ(1u, GetImageFilters(*camera).size());
    // Destroyed while still enabled, so the teardown itself must unregister the callback. An entry
    // left in the render manager would point at a component that is gone.
    DestroyObjectHighLevel(&gameObject);
    EXPECT_TRUE(GetRenderManager().GetOnRenderObjectCallbacks().empty());
    slot = saved;
}

// The audio module's filters and DSPs, by call.
class AudioRecorder : public IAudio
{
  public:
    void SetPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
    void SuspendVideoTextures() override {}
    void ResumeVideoTextures() override {}
    MovieTexture* CreateMovieTextureFromWWW(WWW&) override { return nullptr; }
    AudioClip* CreateAudioClipFromWWW(WWW&, bool, int) override { return nullptr; }
    bool IsFormatSupportedByPlatform(const char*) override { return false; }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override
    {
        m_Calls.push_back("dsp");
        // The filter pointer doubles as the DSP pointer. Both are mere tokens that are compared
        // with null and never dereferenced here, so no FMOD object has to exist.
        return reinterpret_cast<FMOD::DSP*>(filter);
    }
    AudioCustomFilter* CreateAudioCustomFilter(VudiDoverezor*) override
    {
        m_Calls.push_back("create");
        // The address of a member gives a non-null token that stays the same for the life of the
        // recorder.
        return reinterpret_cast<AudioCustomFilter*>(&m_Filter);
    }
    void DeleteAudioCustomFilter(AudioCustomFilter* filter) override
    {
        // A null filter gets its own entry, so a deletion without a preceding creation could not
        // pass for a real one.
        m_Calls.push_back(filter ? "delete" : "delete null");
    }
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override
    {
        // Records nothing, unlike GetOrCreateDSPFromCustomFilter, so plain lookups leave no entry
        // in the list the test compares.
        return reinterpret_cast<FMOD::DSP*>(filter);
    }
    void SetBypassOnDSP(FMOD::DSP*, bool bypass) override { m_Calls.push_back(bypass ? "bypass" : "pass"); }
    void AudioManagerAwakeFromLoad(AwakeFromLoadMode) override {}

    std::vector<std::string> m_Calls;
    int m_Filter = 0;
};

TEST_F(VudiDoverezorHooksTest, TheAudioFilterIsBypassedWhileTheScriptIsDisabled)
{
    // The recorder lives on the stack, so the interface pointer must be reset to null before the
    // test returns.
    AudioRecorder audio;
    SetIAudio(&audio);
    GameObject& inactive = NewGameObject(false);
    VudiDoverezor& sleeping = AddScript(inactive, "Hooks");
    EXPECT_EQ(nullptr, sleeping.GetDSP());
    // Even the creating call gives null on an inactive game object, and the empty call list shows
    // that the audio module was not asked at all.
    EXPECT_EQ(nullptr, sleeping.GetOrCreateDSP());
    EXPECT_TRUE(audio.m_Calls.empty());

    GameObject& gameObject = NewGameObject();
    VudiDoverezor& behaviour = AddScript(gameObject, "Hooks");
    EXPECT_TRUE(behaviour.HaveAudioCallback());
    EXPECT_NE(nullptr, behaviour.GetDSP());
    behaviour.SetEnabled(false);
    DestroyObjectHighLevel(&behaviour);
    // One filter serves the whole life of the component: it is created once, passes sound while
    // the script is enabled, is bypassed after SetEnabled(false), and is deleted with the
    // component. The last entry is "delete" and not "delete null", so the filter was still known
    // at that point.
    const std::vector<std::string> calls = {"create", "dsp", "pass", "dsp", "bypass", "delete"};
    EXPECT_EQ(calls, audio.m_Calls);
    SetIAudio(nullptr);
}

class AnimationRecorder : public IAnimation
{
  public:
    bool PathHashesToIndices(Orvex::Component&, const uint32_t*, size_t, uint16_t*) override { return false; }
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* provider) override
    {
        // Keeps just the latest registration, which is enough for a test that expects a single
        // one.
        m_ClassID = classID;
        m_CustomType = customType;
        m_Provider = provider;
    }
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Orvex::Component*) override { return *m_Fence; }

    int m_ClassID = 0;
    int m_CustomType = 0;
    IAnimationBinding* m_Provider = nullptr;
    JobFence* m_Fence = nullptr;
};

TEST_F(VudiDoverezorHooksTest, TheEnabledBindingIsRegisteredOnlyWithAnAnimationModule)
{
    AnimationRecorder animation;
    SetIAnimation(&animation);
    // With an animation module set, this call makes the binding and registers it in one go, so the
    // recorder and the global getter must agree on the same object.
    InitializeVudiDoverezorAnimationBindingInterface();
    EXPECT_EQ(114, animation.m_ClassID);
    EXPECT_EQ(24, animation.m_CustomType);
    ASSERT_NE(nullptr, GetVudiDoverezorAnimationBinding());
    // The cast converts to the interface type first, so that both sides are compared as
    // IAnimationBinding pointers.
    EXPECT_EQ(static_cast<IAnimationBinding*>(GetVudiDoverezorAnimationBinding()), animation.m_Provider);
    CleanupVudiDoverezorAnimationBindingInterface();
    EXPECT_EQ(nullptr, GetVudiDoverezorAnimationBinding());
    SetIAnimation(nullptr);
    // Without a module there is nothing to register with, and the binding is not even created.
    InitializeVudiDoverezorAnimationBindingInterface();
    EXPECT_EQ(nullptr, GetVudiDoverezorAnimationBinding());
}

TEST_F(VudiDoverezorHooksTest, RequiredComponentsOfAScriptAreAddedFirst)
{
    // Both scripts are made before AddComponent, which is given only a class name to find them by.
    Script("Hooks");
    Script("NeedsHooks");
    GameObject& gameObject = NewGameObject();
    std::string error;
    ASSERT_NE(nullptr, AddComponent(gameObject, "NeedsHooks", &error)) << error;
    // A new game object already has one component at index 0. Asking for NeedsHooks adds two more:
    // Hooks at index 1, then NeedsHooks itself at index 2.
    ASSERT_EQ(3, gameObject.GetComponentCount());
    EXPECT_EQ("Hooks (Script)", GetComponentOrScriptName(gameObject.GetComponentAtIndex(1)));
    EXPECT_EQ("NeedsHooks (Script)", GetComponentOrScriptName(gameObject.GetComponentAtIndex(2)));
    // A class without requirements yields null rather than an empty list.
    EXPECT_EQ(nullptr, VudiDoverezor::RequiredComponentsOf(TestClass("Hooks")));
}

TEST_F(VudiDoverezorHooksTest, AScriptThatDestroysItselfInAwakeGetsNoOnEnable)
{
    GameObject& gameObject = NewGameObject();
    // The returned reference is dropped on purpose, because the component no longer exists when
    // AddScript is done.
    AddScript(gameObject, "SelfDestroying");
    EXPECT_EQ("Awake OnDestroy", Take());
    // What remains is the component that the game object had from the start.
    EXPECT_EQ(1, gameObject.GetComponentCount());
    RunFrame();
    EXPECT_EQ("", Take());
}

TEST_F(VudiDoverezorHooksTest, AThrowingConstructorStillLeavesTheInstance)
{
    ConsoleRecording console;
    GameObject& gameObject = NewGameObject();
    VudiDoverezor& behaviour = AddScript(gameObject, "ThrowingConstructor");
    // The exception does not cancel the creation: the instance stays valid and goes on to receive
    // Awake.
    EXPECT_TRUE(VudiDoverezor::IsInstanceValid(behaviour.GetInstance()));
    EXPECT_EQ("Awake", Take());
    ASSERT_EQ(1u, console.s_Entries.size());
    // A position of 0 means that the text starts with the exception, and whatever follows it is
    // left open. The entry also carries the component's instance ID, which ties the message to its
    // source.
    EXPECT_EQ(0, console.s_Entries[0].text.find("InvalidOperationException: constructor failed"));
    EXPECT_EQ(behaviour.GetInstanceID(), console.s_Entries[0].instanceID);
}

TEST_F(VudiDoverezorHooksTest, ScriptableObjectsWakeAndEndWithoutAGameObject)
{
    // Made without a game object, so the test has to call AwakeFromLoad and the teardown methods
    // itself.
    VudiDoverezor& asset = *static_cast<VudiDoverezor*>(ProduceNew(VudiDoverezor::GetClassIDStatic()));
    asset.SetScript(PPtr<MonoScript>(Script("DataAsset")));
    EXPECT_TRUE(asset.IsScriptableObject());
    EXPECT_TRUE(asset.ShouldRunScriptableObject());
    asset.SetName("data");
    EXPECT_STREQ("data", asset.GetName());
    asset.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ("Awake OnEnable", Take());
    // A frame adds nothing to the log: scriptable objects are woken but get no Start and no
    // updates.
    RunFrame();
    EXPECT_EQ("", Take());
    EXPECT_TRUE(asset.WillUnloadScriptableObject());
    EXPECT_EQ("OnDisable", Take());
    asset.WillDestroyComponent();
    // OnDisable appears a second time, since the unload above does not stop the destruction from
    // sending it again.
    EXPECT_EQ("OnDisable OnDestroy", Take());
    ConsoleRecording console;
    // A repeated destruction is answered with a console message, and no script method runs again.
    asset.WillDestroyComponent();
    EXPECT_EQ(std::vector<std::string>{"DestroyImmediate should not be called on the same game object when "
                                       "destroying a VudiDoverezor"},
              console.Texts());
    EXPECT_EQ("", Take());
}
} // namespace
