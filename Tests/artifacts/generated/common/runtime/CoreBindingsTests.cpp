#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/RenderLayers/GUIElementBindings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/AudioModuleBindings.h"
#include "artifacts/generated/common/modules/ParticleSystemModuleBindings.h"
#include "artifacts/generated/common/modules/TextRenderingModuleBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/TextRendering/Font.h"
#include "artifacts/generated/common/modules/NavMeshModuleBindings.h"
#include "artifacts/generated/common/modules/TerrainModuleBindings.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "artifacts/generated/common/modules/PhysicsModuleBindings.h"
#include "artifacts/generated/common/modules/ProceduralMaterialBindings.h"
#include "artifacts/generated/common/modules/UIModuleBindings.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace
{
// Counts its live instances, to show which native frames ran their destructors.
struct CountedObject
{
    CountedObject() { ++s_Live; }
    ~CountedObject() { --s_Live; }
    static inline int s_Live = 0;
};

bool HandleIsSetCall(ScriptingObjectWithIntPtrField<GradientNEW> gradient)
{
    GradientNEW& native = gradient.GetReference();
    return &native == gradient.GetPtr();
}

// The form every owning binding takes: the work owns things and fills the record, the entry raises.
void RaiseWhileOwningWork(ICallString message, ScriptingExceptionRecord& error)
{
    CountedObject owned;
    const std::string text = message.AsUTF8();
    error.Set(ScriptingExceptionRecord::kOrvex, "%s", text.c_str());
}

void RaiseWhileOwningCall(ICallString message)
{
    ScriptingExceptionRecord error;
    RaiseWhileOwningWork(message, error);
    error.RaiseIfSet();
}

class CoreBindingsTest : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // Bound before the first call of the sample that uses them compiles it.
        RegisterInternalCall("OrvexTests.BindingCalls::HandleIsSet", (const void*)&HandleIsSetCall);
        RegisterInternalCall("OrvexTests.BindingCalls::RaiseWhileOwning", (const void*)&RaiseWhileOwningCall);
    }

    // The sample's text, or what it threw.
    static std::string Sample(const char* method, std::vector<void*> arguments = {})
    {
        MonoException* exception = nullptr;
        MonoObject* result = CallStatic("BindingSamples", method, arguments, &exception);
        if (exception != nullptr)
            return "threw " + SimpleGetExceptionString(exception);
        return MonoStringToCppChecked(result);
    }
};

TEST_F(CoreBindingsTest, FailuresArriveAsTheManagedExceptionsOfTheirCalls)
{
    const char* const kNull = "System.NullReferenceException \"\"";
    const char* const kNotFromScript =
        "System.ArgumentException \"Coroutines can only be started from a VudiDoverezor\"";
    const char* const kNotOnScript =
        "System.ArgumentException \"Coroutines can only be stopped on a VudiDoverezor\"";
    const char* const kRate =
        "OrvexEngine.OrvexException \"Invoke repeat rate has to be larger than 0.00001F)\"";
    const char* const kChild = "OrvexEngine.OrvexException \"Transform child out of bounds\"";
    const std::string expected =
        std::string() +
        // A destroyed wrapper is null to every instance call and to the fast path.
        "dead.name: " + kNull + "\n" + "dead.GetComponent<Transform>: " + kNull + "\n" +
        "deadTransform.position: " + kNull + "\n" +
        // Destruction, keeping and naming take a missing object quietly.
        "Destroy(dead): none\n"
        "Destroy(null): none\n"
        "DontDestroyOnLoad(dead): none\n"
        "dead.ToString: none\n"
        // A native handle that is gone.
        "HandleIsSet(disposed): System.NullReferenceException \"GetRef\"\n"
        "HandleIsSet(null): System.NullReferenceException \"GetRef\"\n"
        "live.tag = Nope: OrvexEngine.OrvexException \"Tag: Nope is not defined.\"\n"
        "live.CompareTag(null): System.NullReferenceException \"Tag: tag name is null.\"\n" +
        "live.transform.GetChild(0): " + kChild + "\n" + "live.transform.GetChild(-1): " + kChild + "\n" +
        // Unlike other object arguments, IsChildOf's must exist.
        "live.transform.IsChildOf(null): " + kNull + "\n" +
        "live.transform.IsChildOf(deadTransform): " + kNull + "\n" +
        // The argument is tested before the instance.
        "probe.StartCoroutine(null): System.NullReferenceException \"(null)\"\n"
        "probe.StartCoroutine((string)null): System.NullReferenceException \"(null)\"\n" +
        "goneProbe.StartCoroutine: " + kNotFromScript + "\n" +
        "goneProbe.StartCoroutine(name): " + kNotFromScript + "\n" +
        "probe.StopCoroutine((IEnumerator)null): System.NullReferenceException \"(null)\"\n" +
        "goneProbe.StopCoroutine(enumerator): " + kNotOnScript + "\n" +
        "probe.StopCoroutine((Coroutine)null): System.NullReferenceException \"(null)\"\n" +
        // Stopping by name resolves the instance as every other call does.
        "goneProbe.StopCoroutine(name): " + kNull + "\n" + "probe.InvokeRepeating(0.00001): " + kRate + "\n" +
        "probe.InvokeRepeating(-1): " + kRate + "\n" + "goneProbe.Invoke: " + kNull + "\n" +
        "goneProbe.enabled: " + kNull + "\n";
    EXPECT_EQ(expected, Sample("FailureTable"));
}

TEST_F(CoreBindingsTest, LongMessagesAreCutAndOwningBindingsReleaseBeforeRaising)
{
    int length = 6000;
    MonoObject* cut = CallStatic("BindingSamples", "UndefinedTagMessageLength", {&length});
    ASSERT_NE(nullptr, cut);
    EXPECT_EQ(5119, MonoObjectToInt(cut));

    int count = 1000;
    MonoObject* caught = CallStatic("BindingSamples", "RaiseWhileOwning", {&count});
    ASSERT_NE(nullptr, caught);
    EXPECT_EQ(1000, MonoObjectToInt(caught));
    EXPECT_EQ(0, CountedObject::s_Live);
}

TEST_F(CoreBindingsTest, DestroyWithoutDelayStopsTheChildrensBehavioursAndTheObjectIsGoneNextFrame)
{
    EXPECT_EQ("parent there child False grandchild True", Sample("DestroyHierarchy"));
    RunFrame();
    EXPECT_EQ("parent gone grandchild gone", Sample("AfterDestroyHierarchy"));
}

TEST_F(CoreBindingsTest, ObjectsAreCopiedNamedFoundAndTested)
{
    ConsoleRecording console;
    EXPECT_EQ("x(Clone) x(Clone) (1, 2, 3) New Game Object null True DontSave layer 0 static False x "
              "(OrvexEngine.GameObject) x (OrvexEngine.Transform) True True True exists True fast True True "
              "True find "
              "True True active False False True invoking True False",
              Sample("Objects"));
    const std::vector<std::string> texts = console.Texts();
    EXPECT_NE(texts.end(),
              std::find(texts.begin(), texts.end(),
                        "FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. "
                        "Type is String."));
    EXPECT_NE(texts.end(),
              std::find(texts.begin(), texts.end(),
                        "A game object can only be in one layer. The layer needs to be in the range "
                        "[0...31]"));
}

TEST_F(CoreBindingsTest, MessagesSearchesAndTagsReachTheRelatives)
{
    TagManager* tags = static_cast<TagManager*>(ProduceNew(TagManager::GetClassIDStatic()));
    tags->RegisterDefaultTagsAndLayerMasks();
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    // Broadcast reaches the child, upwards the parent; a message without receiver says nothing.
    EXPECT_EQ(
        "Tick Tick Tock Tock Tick children 2 parents 2 list 1 True all 2 typed 1 BindingProbe[] by name True "
        "True tag Player True False True True Untagged copy parent(Clone) 1",
        Sample("Relatives"));
    SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
    DestroySingleObject(tags);
}

TEST_F(CoreBindingsTest, AComponentWithoutGameObjectHasNoTransform)
{
    Object* lone = ProduceNew(Transform::GetClassIDStatic());
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(lone);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ("OrvexEngine.OrvexException \"The component is not attached to any game object!\" True",
              Sample("TransformOfLoneComponent", {wrapper}));
    DestroySingleObject(lone);
}

TEST_F(CoreBindingsTest, TransformsMoveReparentOrderAndSearch)
{
    EXPECT_EQ(
        "b local -9 world 1 found True True child True False order ca ac c0 root 0 cycle True root of b "
        "True count 22 look same True look 1 up 1 around True detached 0 True",
        Sample("Hierarchy"));
}

TEST_F(CoreBindingsTest, InvokeRepeatsByRateAndCancelsByExactName)
{
    CallStatic("BindingSamples", "StartInvokes");
    // The cancel by "tick" leaves "Tick".
    EXPECT_EQ("invoking True False True", Take());
    // A rate of 0 runs once; 0.0001 repeats, in each of the frame's delayed passes; both run on a
    // disabled behaviour.
    RunFrame();
    RunFrame();
    RunFrame();
    EXPECT_EQ("Tick Tock Tock Tock Tock Tock Tock Tock Tock Tock", Take());
    CallStatic("BindingSamples", "StopInvokes");
    EXPECT_EQ("after cancel False", Take());
}

TEST_F(CoreBindingsTest, CoroutinesStartAndStopThroughTheScriptCalls)
{
    ConsoleRecording console;
    CallStatic("BindingSamples", "Coroutines");
    // Stopping by name ends every coroutine of that method; an inactive game object starts none.
    EXPECT_EQ("step 1 first True step 1 inactive True", Take());
    RunFrame();
    EXPECT_EQ("", Take());
    CallStatic("BindingSamples", "EndCoroutines");
    const std::vector<std::string> texts = console.Texts();
    EXPECT_NE(texts.end(),
              std::find(texts.begin(), texts.end(),
                        "Coroutine 'Steps' couldn't be started because the the game object 'inactive' "
                        "is inactive!"));
}

TEST_F(CoreBindingsTest, RectTransformSettersIgnoreChangesWithinTheTolerance)
{
    Orvex::GameObject& gameObject = CreateGameObject("rect", "RectTransform", nullptr);
    MonoObject* rect = Scripting::ScriptingWrapperFor(gameObject.GetComponentPtrAtIndex(0));
    ASSERT_NE(nullptr, rect);
    // The driven properties are recorded (3); no object drives it.
    EXPECT_EQ("0.5 0 0.5001 1 -50.0100021 100000 0.25 0.75 4 3 True", Sample("Pivots", {rect}));
    DestroyObjectHighLevel(&gameObject);
}
} // namespace

namespace
{
// The GUI element calls come from the library above, which fills their registrar's slot before the
// runtime starts, as the player does.
const bool kGUIElementBindingsInstalled = (g_RegisterGUIElementBindings = RegisterGUIElementBindings, true);
// The UI module's calls likewise come from the module bindings library's slot.
const bool kUIModuleBindingsInstalled = (InstallUIModuleBindings(), true);
// And the audio module's.
const bool kAudioModuleBindingsInstalled = (InstallAudioModuleBindings(), true);
// And the particle system module's.
const bool kParticleSystemModuleBindingsInstalled = (InstallParticleSystemModuleBindings(), true);
// And the text-rendering module's, with the module that registers them and the texture class a
// dynamic font makes.
const bool kTextRenderingModuleBindingsInstalled =
    (InstallTextRenderingModuleBindings(), InstallFontClass(), InstallTexture2DClass(), true);
// And the 3D physics module's.
const bool kPhysicsModuleBindingsInstalled = (InstallPhysicsModuleBindings(), true);
// And the navigation module's.
const bool kNavMeshModuleBindingsInstalled = (InstallNavMeshModuleBindings(), true);
// And the terrain module's, with the module that registers them.
const bool kTerrainModuleBindingsInstalled = (InstallTerrainModuleBindings(), InstallTerrainModule(), true);
// Likewise the procedural material calls.
const bool kProceduralMaterialBindingsInstalled = (InstallProceduralMaterialBindings(), true);
// And the animation clips' calls.
const bool kAnimationClipBindingsInstalled = (InstallAnimationClipClasses(), true);
// And the networking calls, with the multiplayer library.
const bool kNetworkingBindingsInstalled = (InstallNetworkClasses(), true);

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST_F(CoreBindingsTest, EveryDeclaredCallIsRegisteredAndEveryRegisteredOneDeclared)
{
    LoadedMonoManager();
    std::set<std::string> registered;
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
        if (call.name.compare(0, 11, "OrvexTests.") != 0)
            registered.insert(call.name);
    const std::vector<std::string> declared =
        Lines(CallStaticForString("DoorSamples", "DeclaredInternalCalls"));
    ASSERT_FALSE(declared.empty());
    // The motion calls exist in the assembly but are never bound in this player.
    const auto isMotion = [](const std::string& name)
    { return name.compare(0, 20, "OrvexEngine.Motion::") == 0; };
    for (const std::string& name : declared)
    {
        EXPECT_TRUE(isMotion(name) || registered.count(name) == 1)
            << name << " is declared and not registered";
    }
    const std::set<std::string> declaredSet(declared.begin(), declared.end());
    for (const std::string& name : registered)
    {
        EXPECT_FALSE(isMotion(name)) << name;
        EXPECT_EQ(1u, declaredSet.count(name)) << name << " is registered and not declared";
    }
}

TEST_F(CoreBindingsTest, RegisteringACallTwiceKeepsItsOneFunction)
{
    std::map<std::string, const void*> functions;
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
    {
        auto inserted = functions.insert({call.name, call.function});
        EXPECT_EQ(inserted.first->second, call.function) << call.name;
    }
    EXPECT_EQ(1u, functions.count("OrvexEngine.Transform::INTERNAL_get_position"));
}

// Run in a child of the doors test: a call that crashes takes only the child down, which names it.
TEST_F(CoreBindingsTest, DoorsChild)
{
    if (getenv("ORVEX_BINDING_DOORS_CHILD") == nullptr)
        GTEST_SKIP() << "run by EveryInstanceCallOfADestroyedWrapperRaisesOrReturns";
    const std::string table = CallStaticForString("DoorSamples", "KnockOnEveryDoor");
    printf("doors-begin\n%sdoors-end\n", table.c_str());
    fflush(stdout);
}

TEST_F(CoreBindingsTest, EveryInstanceCallOfADestroyedWrapperRaisesOrReturns)
{
    std::string output;
    {
        const std::string command = "ORVEX_BINDING_DOORS_CHILD=1 /proc/" + std::to_string(getpid()) +
                                    "/exe --gtest_filter=CoreBindingsTest.DoorsChild 2>&1";
        FILE* child = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, child);
        char buffer[4096];
        size_t read;
        while ((read = fread(buffer, 1, sizeof(buffer), child)) > 0)
            output.append(buffer, read);
        EXPECT_EQ(0, pclose(child)) << output;
    }
    const size_t begin = output.find("doors-begin\n");
    const size_t end = output.find("doors-end\n");
    if (begin == std::string::npos || end == std::string::npos)
    {
        const size_t last = output.rfind("door ");
        FAIL() << "the child ended early, at "
               << (last == std::string::npos ? std::string("its start")
                                             : output.substr(last, output.find('\n', last) - last))
               << "\n"
               << output;
    }
    // The calls that return, or raise otherwise, on a destroyed wrapper with null arguments; every
    // other one raises System.NullReferenceException with an empty message.
    const char* const kCreateFailed =
        "OrvexEngine.OrvexException \"Failed to create texture because of invalid parameters.\"";
    const std::map<std::string, std::string> exceptions = {
        // The property block is examined first.
        {"OrvexEngine.BillboardAsset::MakeMaterialProperties(5)", "System.NullReferenceException \"GetRef\""},
        // The old bundle loads answer null without looking at the bundle.
        {"OrvexEngine.AssetBundle::Load(2)", "none"},
        {"OrvexEngine.AssetBundle::LoadAll(1)", "none"},
        {"OrvexEngine.AssetBundle::LoadAsync(2)", "none"},
        {"OrvexEngine.Camera::Render(0)", "none"},
        // Arguments are checked before the camera; the camera's own null answers need none.
        {"OrvexEngine.Camera::CopyFrom(1)", "none"},
        {"OrvexEngine.Camera::DoClear(0)", "none"},
        {"OrvexEngine.Camera::GetScreenHeight(0)", "none"},
        {"OrvexEngine.Camera::GetScreenWidth(0)", "none"},
        {"OrvexEngine.Camera::INTERNAL_CALL_RaycastTry2D(4)", "none"},
        {"OrvexEngine.Camera::INTERNAL_CALL_RaycastTry(4)", "none"},
        {"OrvexEngine.Camera::Internal_RenderToCubemapRT(2)", "none"},
        {"OrvexEngine.Camera::Internal_RenderToCubemapTexture(2)", "none"},
        {"OrvexEngine.Camera::IsFiltered(1)", "none"},
        {"OrvexEngine.Camera::SetTargetBuffersMRTImpl(2)", "none"},
        {"OrvexEngine.Camera::SetupCurrent(1)", "none"},
        {"OrvexEngine.Camera::set_layerCullDistances(1)", "System.NullReferenceException \"(null)\""},
        // The player keeps no light-probe positions: the group is never examined.
        {"OrvexEngine.LightProbeGroup::get_probePositions(0)", "none"},
        {"OrvexEngine.LightProbeGroup::set_probePositions(1)", "none"},
        {"OrvexEngine.GameObject::Internal_CreateGameObject(2)", "none"},
        {"OrvexEngine.Mesh::Internal_Create(1)", "none"},
        {"OrvexEngine.Mesh::Optimize(0)", "none"},
        {"OrvexEngine.Object::Destroy(2)", "none"},
        {"OrvexEngine.Object::DestroyImmediate(2)", "none"},
        {"OrvexEngine.Object::DestroyObject(2)", "none"},
        {"OrvexEngine.Object::DontDestroyOnLoad(1)", "none"},
        {"OrvexEngine.Object::ToString(1)", "none"},
        // A static setter whose value is an engine object: null makes the screen the target.
        {"OrvexEngine.RenderTexture::set_active(1)", "none"},
        // Construction binds the object under construction to a new native one.
        {"OrvexEngine.ScriptableObject::Internal_CreateScriptableObject(1)", "none"},
        // Zero sides are refused before the wrapper is used; a new render texture, material or
        // variant collection connects the wrapper under construction.
        {"OrvexEngine.Texture2D::Internal_Create(7)", kCreateFailed},
        {"OrvexEngine.Cubemap::Internal_Create(4)", kCreateFailed},
        {"OrvexEngine.Texture3D::Internal_Create(6)", kCreateFailed},
        {"OrvexEngine.SparseTexture::Internal_Create(6)",
         "OrvexEngine.OrvexException \"Failed to create sparse texture because of invalid parameters.\""},
        {"OrvexEngine.RenderTexture::Internal_CreateRenderTexture(1)", "none"},
        {"OrvexEngine.Material::Internal_CreateWithString(2)", "none"},
        {"OrvexEngine.ShaderVariantCollection::Internal_Create(1)", "none"},
        {"OrvexEngine.AnimationClip::Internal_CreateAnimationClip(1)", "none"},
        // A new font connects the wrapper under construction.
        {"OrvexEngine.Font::Internal_CreateFont(2)", "none"},
        {"OrvexEngine.Font::Internal_CreateDynamicFont(3)", "none"},
        // The curve's type is tested before the clip.
        {"OrvexEngine.AnimationClip::SetCurve(4)", "System.NullReferenceException \"(null)\""},
        // A missing render texture: no buffers, the screen's stencil, nothing to release, and no
        // receiver test for the texel offset on a device without half-texel offsets.
        {"OrvexEngine.RenderTexture::GetColorBuffer(1)", "none"},
        {"OrvexEngine.RenderTexture::GetDepthBuffer(1)", "none"},
        {"OrvexEngine.RenderTexture::SupportsStencil(1)", "none"},
        {"OrvexEngine.RenderTexture::ReleaseTemporary(1)", "none"},
        {"OrvexEngine.RenderTexture::Internal_GetTexelOffset(2)", "none"},
        // The source is tested first, and only logged.
        {"OrvexEngine.Material::CopyPropertiesFromMaterial(1)", "none"},
        {"OrvexEngine.VudiDoverezor::StartCoroutine(2)", "System.NullReferenceException \"(null)\""},
        {"OrvexEngine.VudiDoverezor::StartCoroutine_Auto(1)", "System.NullReferenceException \"(null)\""},
        {"OrvexEngine.VudiDoverezor::StopCoroutineViaEnumerator_Auto(1)",
         "System.NullReferenceException \"(null)\""},
        {"OrvexEngine.VudiDoverezor::StopCoroutine_Auto(1)", "System.NullReferenceException \"(null)\""},
        // The destination block is tested before the renderer.
        {"OrvexEngine.Renderer::GetPropertyBlock(1)",
         "System.NullReferenceException \"dest property block is null\""},
        // The legacy particles' colour keys and sheet frames are tested before the receiver.
        {"OrvexEngine.ParticleAnimator::set_colorAnimation(1)", "System.NullReferenceException \"(null)\""},
        {"OrvexEngine.ParticleRenderer::set_uvTiles(1)", "System.NullReferenceException \"(null)\""},
        // A new physic material connects the wrapper under construction; a rigid body's sweeps test
        // their (here zero) direction before the body.
        {"OrvexEngine.PhysicMaterial::Internal_CreateDynamicsMaterial(2)", "none"},
        {"OrvexEngine.Rigidbody::INTERNAL_CALL_SweepTest(4)", "none"},
        {"OrvexEngine.Rigidbody::INTERNAL_CALL_SweepTestAll(3)", "none"},
        // The Animator's three calls that look at no argument, and a new override controller.
        {"OrvexEngine.Animator::IsControlled(1)", "none"},
        {"OrvexEngine.Animator::set_recorderStartTime(1)", "none"},
        {"OrvexEngine.Animator::set_recorderStopTime(1)", "none"},
        {"OrvexEngine.AnimatorOverrideController::Internal_CreateAnimationSet(1)", "none"},
        // The offset is examined before the element: a null one raises "GetRef".
        {"OrvexEngine.GUITexture::set_border(1)", "System.NullReferenceException \"GetRef\""},
        // The retired source members and the chorus's feedback never look at the receiver; a
        // missing one-shot clip returns first; a new webcam texture connects the wrapper.
        {"OrvexEngine.AudioSource::get_minVolume(0)", "none"},
        {"OrvexEngine.AudioSource::set_minVolume(1)", "none"},
        {"OrvexEngine.AudioSource::get_maxVolume(0)", "none"},
        {"OrvexEngine.AudioSource::set_maxVolume(1)", "none"},
        {"OrvexEngine.AudioSource::get_rolloffFactor(0)", "none"},
        {"OrvexEngine.AudioSource::set_rolloffFactor(1)", "none"},
        {"OrvexEngine.AudioSource::PlayOneShot(2)", "none"},
        {"OrvexEngine.AudioChorusFilter::get_feedback(0)", "none"},
        {"OrvexEngine.AudioChorusFilter::set_feedback(1)", "none"},
        {"OrvexEngine.WebCamTexture::Internal_CreateWebCamTexture(5)", "none"},
        // A new material or terrain data connects the wrapper under construction; zero sides are
        // refused with an error before the collider is used; a null tree list raises first.
        {"OrvexEngine.PhysicsMaterial2D::Internal_Create(2)", "none"},
        {"OrvexEngine.PolygonCollider2D::INTERNAL_CALL_CreatePrimitive(4)", "none"},
        {"OrvexEngine.TerrainData::Internal_Create(1)", "none"},
        {"OrvexEngine.TerrainData::set_treeInstances(1)", "System.NullReferenceException \"(null)\""},
    };
    const std::vector<std::string> rows = Lines(output.substr(begin + 12, end - begin - 12));
    EXPECT_GT(rows.size(), 100u);
    for (const std::string& row : rows)
    {
        const size_t colon = row.find("): ");
        ASSERT_NE(std::string::npos, colon) << row;
        const std::string call = row.substr(0, colon + 1);
        const auto listed = exceptions.find(call);
        const std::string expected =
            listed != exceptions.end() ? listed->second : std::string("System.NullReferenceException \"\"");
        EXPECT_EQ(expected, row.substr(colon + 3)) << call;
    }
}
} // namespace
