// The evaluation shortens its common steps (a state whose blend nodes cannot change keeps them, a
// machine with no transition to consult stops after the current state, the only layer playing one
// clip at weight 1 skips the masks that change nothing). Each case runs two Animators through the
// same steps and compares every value the steps leave behind, bit for bit. The reference keeps no
// state (its kept state is cleared before each step), has an any-state transition that never fires
// in every machine (so it never stops early), and after each of its steps its only layer is
// evaluated again by the general layer evaluation from the kept record it started from, which must
// leave what the step left.

#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"

#include "Runtime/kinetra/animation/AvatarEvaluation.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace shortsteps
{
namespace sm = kinetra::statemachine;
namespace ka = kinetra::animation;
using AnimatorShortStepTests = AnimatorPlayFixture;

UInt32 Hash(const char* name)
{
    return (UInt32)playfixture::ID(name);
}

// path from (0, 1, 0) to (10, 2, 0) in 1 s, turning about y by 0 to 0.6 rad; with an event at half
// time.
AnimationClip& MakePathClip(const char* name, const char* path, bool loop, bool event)
{
    AnimationClip& clip = *static_cast<AnimationClip*>(
        Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    clip.Reset();
    clip.SetName(name);
    AnimationCurveTpl<Vector3f> curve;
    KeyframeTpl<Vector3f> first(0, Vector3f(0, 1, 0));
    KeyframeTpl<Vector3f> last(1, Vector3f(10, 2, 0));
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = Vector3f(10, 1, 0);
    curve.AddKey(first);
    curve.AddKey(last);
    AnimationCurveTpl<Quaternionf> turn;
    turn.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    turn.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0.29552f, 0, 0.95534f)));
    KinetraClipBuilder builder;
    AddPositionCurveToClipBuilder(curve, path, builder);
    AddRotationCurveToClipBuilder(turn, path, builder);
    EXPECT_TRUE(PrepareClipBuilder(builder));
    AnimationClipSettings settings;
    settings.m_LoopTime = loop;
    ka::ClipMuscleConstant* muscle =
        BuildMuscleClip(builder, settings, false, clip.GetBindingConstant(), clip.GetClipAllocator());
    EXPECT_NE(muscle, nullptr);
    BlobWrite::container blob(kMemTempAlloc);
    BlobWrite(blob, 0, BuildTargetSelection::kNoTargetPlatform).Transfer(*muscle, "Base");
    clip.SetRuntimeAsset(muscle, (UInt32)blob.size());
    if (event)
    {
        AnimationEvent half;
        half.time = 0.5f;
        half.functionName = "Half";
        clip.AddRuntimeEvent(half);
    }
    return clip;
}

struct Shape
{
    bool twoStates = false; // "A" (clip 0) to "B" (clip 1, path "Other") on trigger T, back at exit time 0.75
    bool mask = false;      // the layer's skeleton mask keeps maskPath only
    const char* maskPath = "Elsewhere";
    bool additive = false;
    bool secondLayer = false; // a second layer, of weight 0.5, playing clip 0
    bool events = false;
    bool writeDefaults = true;
    bool loop = true;
    bool drivenCurve = false; // the slide clip drives the float "Driven"
    bool motion = false;      // the slide clip carries root motion
    bool noMachine = false;   // the only layer names no state machine, though the controller has one
};

// reference: every machine also has an any-state transition on "Driven" above 1e30. It never holds
// (no clip drives the float beyond 1), so it changes nothing but that the machine always has a
// transition to consult and never stops before the transition steps.
AnimatorController& MakeController(const Shape& shape, bool reference)
{
    AnimatorController& controller = *static_cast<AnimatorController*>(
        Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    controller.Reset();
    controller.SetName("Short Step Controller");
    kinetra::memory::ChainedAllocator& blob = controller.GetAllocator();
    for (const char* name :
         {"Base Layer", "Second", "A", "B", "Base Layer.A", "Base Layer.B", "Second.A", "T", "Driven"})
        controller.GetTOS()[Hash(name)] = name;
    const auto state =
        [&](const char* name, const char* path, UInt32 clip, sm::TransitionConstant** out, UInt32 count)
    {
        ka::BlendTreeConstant* trees[] = {ka::CreateBlendTreeConstant(clip, blob)};
        return sm::CreateStateConstant(out, count, 1, true, shape.writeDefaults, false, 0, trees, 1,
                                       Hash(name), Hash(path), Hash(path), 0, shape.loop, blob);
    };
    std::vector<sm::StateMachineConstant*> machines;
    const auto machine = [&](sm::StateConstant** states, UInt32 count)
    {
        sm::ConditionConstant* never[] = {
            sm::CreateConditionConstant(sm::kConditionModeGreater, Hash("Driven"), 1e30f, blob)};
        sm::TransitionConstant* any[] = {sm::CreateTransitionConstant(never, 1, 0, 0.1f, 0.0f, 0.0f, false,
                                                                      sm::kInterruptionNone, false, false,
                                                                      0x331, 0x332, 0x333, blob)};
        return sm::CreateStateMachineConstant(states, count, 0, reference ? any : nullptr, reference ? 1 : 0,
                                              nullptr, 0, 1, blob);
    };
    if (shape.twoStates)
    {
        sm::ConditionConstant* onT[] = {
            sm::CreateConditionConstant(sm::kConditionModeIf, Hash("T"), 0, blob)};
        sm::TransitionConstant* toB[] = {sm::CreateTransitionConstant(onT, 1, 1, 0.25f, 0.0f, 0.0f, false,
                                                                      sm::kInterruptionNone, false, false,
                                                                      0x111, 0x112, 0x113, blob)};
        sm::TransitionConstant* toA[] = {sm::CreateTransitionConstant(nullptr, 0, 0, 0.1f, 0.0f, 0.75f, true,
                                                                      sm::kInterruptionNone, false, false,
                                                                      0x221, 0x222, 0x223, blob)};
        sm::StateConstant* states[] = {state("A", "Base Layer.A", 0, toB, 1),
                                       state("B", "Base Layer.B", 1, toA, 1)};
        machines.push_back(machine(states, 2));
    }
    else
    {
        sm::StateConstant* states[] = {state("A", "Base Layer.A", 0, nullptr, 0)};
        machines.push_back(machine(states, 1));
    }
    std::vector<ka::LayerConstant*> layers = {ka::CreateLayerConstant(0, 0, blob)};
    layers[0]->m_Binding = Hash("Base Layer");
    layers[0]->m_DefaultWeight = 1;
    layers[0]->m_LayerBlendingMode = shape.additive ? 1 : 0;
    if (shape.noMachine)
        layers[0]->m_StateMachineIndex = 0xFFFFFFFFu;
    if (shape.mask)
    {
        kinetra::skeleton::SkeletonMaskElement element;
        element.m_PathHash = Hash(shape.maskPath);
        element.m_Weight = 1;
        layers[0]->m_SkeletonMask = kinetra::skeleton::CreateSkeletonMask(1, &element, blob);
    }
    if (shape.secondLayer)
    {
        sm::StateConstant* states[] = {state("A", "Second.A", 0, nullptr, 0)};
        machines.push_back(machine(states, 1));
        layers.push_back(ka::CreateLayerConstant(1, 0, blob));
        layers[1]->m_Binding = Hash("Second");
        layers[1]->m_DefaultWeight = 0.5f;
    }
    const UInt32 types[] = {kinetra::kTriggerType, kinetra::kFloatType};
    kinetra::ValueArrayConstant* values = kinetra::CreateValueArrayConstant(types, 2, blob);
    values->m_ValueArray[0].m_ID = Hash("T");
    values->m_ValueArray[1].m_ID = Hash("Driven");
    controller.SetAsset(ka::CreateControllerConstant((UInt32)layers.size(), layers.data(),
                                                     (UInt32)machines.size(), machines.data(), values,
                                                     kinetra::CreateValueArray(values, blob), blob),
                        4096);
    AnimationClip& slide = AnimatorPlayFixture::MakeSlideClip(shape.drivenCurve, shape.loop, shape.motion);
    if (shape.events)
    {
        AnimationEvent half;
        half.time = 0.5f;
        half.functionName = "Half";
        slide.AddRuntimeEvent(half);
    }
    controller.GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>(&slide));
    // Two states also leave a value to the defaults: each clip binds the path of the other.
    if (shape.twoStates)
        controller.GetAnimationClipsForWrite().push_back(
            PPtr<AnimationClip>(&MakePathClip("Other", "Other", shape.loop, shape.events)));
    controller.AwakeFromLoad(kAwakeFromLoadDefault);
    return controller;
}

template <class T> void Put(std::vector<UInt32>& out, const T* values, UInt32 count)
{
    const size_t at = out.size();
    out.resize(at + (sizeof(T) * count + 3) / 4);
    if (count != 0)
        memcpy(out.data() + at, values, sizeof(T) * count);
}

void PutFloat(std::vector<UInt32>& out, float value)
{
    Put(out, &value, 1);
}

void PutValues(std::vector<UInt32>& out, const kinetra::ValueArray* values)
{
    if (values == nullptr)
        return;
    const bool* bools = values->m_BoolValues.Get();
    for (UInt32 i = 0; i < values->m_BoolCount; ++i)
        out.push_back(bools[i] ? 1 : 0);
    Put(out, values->m_IntValues.Get(), values->m_IntCount);
    Put(out, values->m_FloatValues.Get(), values->m_FloatCount);
    Put(out, values->m_PositionValues.Get(), values->m_PositionCount);
    Put(out, values->m_QuaternionValues.Get(), values->m_QuaternionCount);
    Put(out, values->m_ScaleValues.Get(), values->m_ScaleCount);
}

void PutMask(std::vector<UInt32>& out, const kinetra::ValueArrayMask* mask)
{
    if (mask == nullptr)
        return;
    for (const auto& kind : {std::make_pair(mask->m_IntValues.Get(), mask->m_IntCount),
                             std::make_pair(mask->m_FloatValues.Get(), mask->m_FloatCount),
                             std::make_pair(mask->m_PositionValues.Get(), mask->m_PositionCount),
                             std::make_pair(mask->m_QuaternionValues.Get(), mask->m_QuaternionCount),
                             std::make_pair(mask->m_ScaleValues.Get(), mask->m_ScaleCount)})
        for (UInt32 i = 0; i < kind.second; ++i)
            out.push_back(kind.first[i] ? 1 : 0);
}

void PutSide(std::vector<UInt32>& out, const sm::StateBlendOutput& side, UInt32 motionSets)
{
    PutFloat(out, side.m_NormalizedTime);
    PutFloat(out, side.m_PreviousNormalizedTime);
    out.push_back(side.m_StateID);
    out.push_back(side.m_Message);
    out.push_back(side.m_IKOnFeet);
    out.push_back(side.m_WriteDefaultValues);
    for (UInt32 m = 0; side.m_BlendNodeArray != nullptr && m < motionSets; ++m)
    {
        const sm::BlendNode& node = side.m_BlendNodeArray[m];
        out.push_back(node.m_BlendCount);
        Put(out, node.m_ClipSlotArray, node.m_BlendCount);
        Put(out, node.m_WeightArray, node.m_BlendCount);
        Put(out, node.m_TimeScaleArray, node.m_BlendCount);
        Put(out, node.m_CycleOffsetArray, node.m_BlendCount);
        for (UInt32 k = 0; k < node.m_BlendCount; ++k)
            out.push_back(node.m_MirrorArray[k]);
    }
}

// Everything a step leaves that the rest of the engine reads: the pose written, root motion, the
// parameters, the machines' memory and output, the layers' kept records, the output values and the
// played clips the events fire from.
std::vector<UInt32> Snapshot(Animator& animator)
{
    std::vector<UInt32> out;
    const auto& set = animator.GetEvaluationDataSet();
    Transform& root = *animator.GetGameObject().QueryComponentTransform();
    for (int c = 0; c < root.GetChildrenCount(); ++c)
    {
        Transform& child = root.GetChild(c);
        const Vector3f p = child.GetLocalPosition(), s = child.GetLocalScale();
        const Quaternionf q = child.GetLocalRotation();
        Put(out, &p, 1);
        Put(out, &q, 1);
        Put(out, &s, 1);
    }
    const Vector3f position = root.GetPosition(), dp = animator.GetDeltaPosition(),
                   v = animator.GetVelocity(), av = animator.GetAngularVelocity();
    const Quaternionf rotation = root.GetRotation(), dq = animator.GetDeltaRotation();
    Put(out, &position, 1);
    Put(out, &rotation, 1);
    Put(out, &dp, 1);
    Put(out, &dq, 1);
    Put(out, &v, 1);
    Put(out, &av, 1);
    Put(out, &set.m_AvatarMemory->m_AvatarX, 1);
    const ka::ControllerMemory& memory = *set.m_AvatarMemory->m_ControllerMemory;
    out.push_back(memory.m_FirstEval);
    PutValues(out, memory.m_Values.Get());
    for (UInt32 l = 0; l < memory.m_LayerCount; ++l)
    {
        PutFloat(out, memory.m_LayerWeights[l]);
        PutValues(out, memory.m_BlendingStateArray[l].m_DynamicValuesBlending.Get());
        PutMask(out, memory.m_BlendingStateArray[l].m_DynamicValuesBlendingMask.Get());
    }
    const ka::ControllerWorkspace& workspace = *set.m_AvatarWorkspace->m_ControllerWorkspace;
    for (UInt32 s = 0; s < memory.m_StateMachineCount; ++s)
    {
        const sm::StateMachineMemory& m = *memory.m_StateMachineMemory[s];
        for (UInt32 u :
             {m.m_CurrentStateIndex, m.m_NextStateIndex, m.m_ExitStateIndex, (UInt32)m.m_TransitionIndex,
              (UInt32)m.m_TransitionSourceStateIndex, m.m_TransitionType, (UInt32)m.m_InInterruptedTransition,
              (UInt32)m.m_InTransition, (UInt32)m.m_InDynamicTransition, (UInt32)m.m_ActiveGotoState})
            out.push_back(u);
        for (float f : {m.m_CurrentStatePreviousTime, m.m_NextStatePreviousTime, m.m_CurrentStateDuration,
                        m.m_NextStateDuration, m.m_ExitStateDuration, m.m_TransitionStartTime,
                        m.m_TransitionTime, m.m_TransitionDuration, m.m_TransitionOffset})
            PutFloat(out, f);
        Put(out, m.m_MotionSetAutoWeightArray.Get(), m.m_MotionSetCount);
        const sm::StateMachineOutput& o = *workspace.m_StateMachineOutput[s];
        PutFloat(out, o.m_BlendFactor);
        out.push_back(o.m_Interrupted);
        PutSide(out, o.m_Left, o.m_MotionSetCount);
        PutSide(out, o.m_Right, o.m_MotionSetCount);
    }
    PutValues(out, set.m_AvatarOutput->m_DynamicValuesOutput);
    out.push_back(workspace.m_PlayedClipCount);
    for (UInt32 i = 0; i < workspace.m_PlayedClipCount; ++i)
    {
        const ka::PlayedClip& played = workspace.m_PlayedClips[i];
        for (UInt32 u : {(UInt32)played.m_ClipIndex, (UInt32)played.m_LayerIndex, played.m_StateID,
                         (UInt32)played.m_FirstEval})
            out.push_back(u);
        for (float f : {played.m_Weight, played.m_Time, played.m_PreviousTime, played.m_TimeScale})
            PutFloat(out, f);
    }
    return out;
}

// Every array of a value record or a mask, as bytes: what a step leaves in it, put back later.
// Empty arrays are left out: their pointers are null, which memset and memcpy must not be given.
template <class F> void ForEachArray(kinetra::ValueArray& v, F each)
{
    const auto f = [&](void* p, size_t n) {
        if (n != 0)
            each(p, n);
    };
    f(v.m_BoolValues.Get(), v.m_BoolCount * sizeof(*v.m_BoolValues.Get()));
    f(v.m_IntValues.Get(), v.m_IntCount * sizeof(*v.m_IntValues.Get()));
    f(v.m_FloatValues.Get(), v.m_FloatCount * sizeof(*v.m_FloatValues.Get()));
    f(v.m_PositionValues.Get(), v.m_PositionCount * sizeof(*v.m_PositionValues.Get()));
    f(v.m_QuaternionValues.Get(), v.m_QuaternionCount * sizeof(*v.m_QuaternionValues.Get()));
    f(v.m_ScaleValues.Get(), v.m_ScaleCount * sizeof(*v.m_ScaleValues.Get()));
}
template <class F> void ForEachArray(kinetra::ValueArrayMask& m, F each)
{
    const auto f = [&](void* p, size_t n) {
        if (n != 0)
            each(p, n);
    };
    f(m.m_IntValues.Get(), m.m_IntCount * sizeof(*m.m_IntValues.Get()));
    f(m.m_FloatValues.Get(), m.m_FloatCount * sizeof(*m.m_FloatValues.Get()));
    f(m.m_PositionValues.Get(), m.m_PositionCount * sizeof(*m.m_PositionValues.Get()));
    f(m.m_QuaternionValues.Get(), m.m_QuaternionCount * sizeof(*m.m_QuaternionValues.Get()));
    f(m.m_ScaleValues.Get(), m.m_ScaleCount * sizeof(*m.m_ScaleValues.Get()));
}
template <class T> std::vector<char> Save(T* record)
{
    std::vector<char> out;
    if (record != nullptr)
        ForEachArray(*record,
                     [&](void* p, size_t n)
                     {
                         if (n != 0)
                             out.insert(out.end(), (char*)p, (char*)p + n);
                     });
    return out;
}
template <class T> void Restore(T* record, const std::vector<char>& saved)
{
    size_t at = 0;
    if (record != nullptr)
        ForEachArray(*record,
                     [&](void* p, size_t n)
                     {
                         if (n != 0)
                             memcpy(p, saved.data() + at, n);
                         at += n;
                     });
}

// The one layer's values by the general layer evaluation, from the kept record the step started
// from: they must be what the step left (the output, the kept record and its mask, the played
// clips), whichever way the step took. firstEval: the controller's first-step flag as the layers saw
// it (the step moves it on after them).
void ExpectGeneralLayer(Animator& animator, const std::vector<char>& keptBefore,
                        const std::vector<char>& keptMaskBefore, UInt32 firstEval, const char* name, int step)
{
    const auto& set = animator.GetEvaluationDataSet();
    ka::ControllerMemory& memory = *set.m_AvatarMemory->m_ControllerMemory;
    ka::ControllerWorkspace& workspace = *set.m_AvatarWorkspace->m_ControllerWorkspace;
    kinetra::ValueArray* kept = memory.m_BlendingStateArray[0].m_DynamicValuesBlending.Get();
    kinetra::ValueArrayMask* keptMask = memory.m_BlendingStateArray[0].m_DynamicValuesBlendingMask.Get();
    kinetra::ValueArray* output = set.m_AvatarOutput->m_DynamicValuesOutput;
    const auto played = [&]
    {
        std::vector<UInt32> out;
        for (UInt32 i = 0; i < workspace.m_PlayedClipCount; ++i)
        {
            const ka::PlayedClip& p = workspace.m_PlayedClips[i];
            for (UInt32 u :
                 {(UInt32)p.m_ClipIndex, (UInt32)p.m_LayerIndex, p.m_StateID, (UInt32)p.m_FirstEval})
                out.push_back(u);
            for (float f : {p.m_Weight, p.m_Time, p.m_PreviousTime, p.m_TimeScale})
                PutFloat(out, f);
        }
        return out;
    };
    const std::vector<char> stepOutput = Save(output), stepKept = Save(kept), stepMask = Save(keptMask);
    const std::vector<UInt32> stepPlayed = played();
    Restore(kept, keptBefore);
    Restore(keptMask, keptMaskBefore);
    const ka::ControllerBindingConstant* binding = set.m_GenericBindingConstant->controllerBindingConstant;
    workspace.m_PlayedClipCount = 0;
    const UInt32 after = memory.m_FirstEval;
    memory.m_FirstEval = firstEval;
    ka::LayerDefaults defaults;
    ka::EvaluateLayer(binding, set.m_AvatarInput, 0, set.m_AvatarOutput, set.m_AvatarMemory,
                      set.m_AvatarWorkspace, set.m_AnimationSetMemory, defaults);
    ka::FinishLayerValues(binding, set.m_AvatarOutput, set.m_AvatarMemory, set.m_AvatarWorkspace, defaults);
    memory.m_FirstEval = after;
    EXPECT_TRUE(Save(output) == stepOutput) << name << ", step " << step;
    EXPECT_TRUE(Save(kept) == stepKept) << name << ", step " << step;
    EXPECT_TRUE(Save(keptMask) == stepMask) << name << ", step " << step;
    EXPECT_TRUE(played() == stepPlayed) << name << ", step " << step;
}

Animator& MakeAnimated(AnimatorController& controller, bool applyRootMotion)
{
    Animator& animator = AnimatorPlayFixture::MakeMover(controller);
    Orvex::GameObject& other = CreateGameObject("Other", "Transform", nullptr);
    other.QueryComponentTransform()->SetParent(animator.GetGameObject().QueryComponentTransform(),
                                               kParentKeepLocalValues);
    animator.SetApplyRootMotion(applyRootMotion);
    animator.CreateObject();
    return animator;
}

TEST_F(AnimatorShortStepTests, EveryCaseLeavesTheBitsOfTheGeneralEvaluation)
{
    struct Case
    {
        const char* name;
        Shape shape;
        bool applyRootMotion;
    };
    const auto with = [](const std::function<void(Shape&)>& f)
    {
        Shape shape;
        f(shape);
        return shape;
    };
    const Case cases[] = {
        {"one state", Shape(), false},
        {"one state driving a parameter", with([](Shape& s) { s.drivenCurve = true; }), false},
        {"one state, not looping", with([](Shape& s) { s.loop = false; }), false},
        {"one state without write defaults", with([](Shape& s) { s.writeDefaults = false; }), false},
        {"two states with transitions", with([](Shape& s) { s.twoStates = true; }), false},
        {"two states without write defaults",
         with(
             [](Shape& s)
             {
                 s.twoStates = true;
                 s.writeDefaults = false;
             }),
         false},
        {"a layer mask", with([](Shape& s) { s.mask = true; }), false},
        {"a second layer of weight 0.5", with([](Shape& s) { s.secondLayer = true; }), false},
        {"events",
         with(
             [](Shape& s)
             {
                 s.events = true;
                 s.twoStates = true;
             }),
         false},
        {"additive", with([](Shape& s) { s.additive = true; }), false},
        {"root motion curves, not applied", with([](Shape& s) { s.motion = true; }), false},
        {"root motion applied", with([](Shape& s) { s.motion = true; }), true},
    };
    const float steps[] = {0.0f, 0.02f, 0.033f, 0.05f, 0.0f, 0.1f, 0.017f, 0.25f, 0.04f, 0.3f};
    for (const Case& c : cases)
    {
        Animator& shortened = MakeAnimated(MakeController(c.shape, false), c.applyRootMotion);
        Animator& general = MakeAnimated(MakeController(c.shape, true), c.applyRootMotion);
        ASSERT_TRUE(shortened.IsInitialize()) << c.name;
        ASSERT_TRUE(general.IsInitialize()) << c.name;
        const auto& reference = general.GetEvaluationDataSet();
        ka::ControllerWorkspace& referenceWorkspace = *reference.m_AvatarWorkspace->m_ControllerWorkspace;
        ka::BlendingState& referenceKept =
            reference.m_AvatarMemory->m_ControllerMemory->m_BlendingStateArray[0];
        // The layers' root motion and the scratch several layers share are not put back below; the
        // one-clip layer takes neither.
        const bool checkLayer = !c.shape.secondLayer && !c.shape.motion && !c.applyRootMotion;
        const sm::StateMachineMemory& machine =
            *shortened.GetEvaluationDataSet().m_AvatarMemory->m_ControllerMemory->m_StateMachineMemory[0];
        bool transitioned = false, reachedB = false, moved = false;
        for (int s = 0; s < 80; ++s)
        {
            for (Animator* a : {&shortened, &general})
            {
                // A transition that can start, a cross-fade interrupting it, a goto and a later
                // cross-fade.
                if (s == 12 || s == 47)
                    a->SetTrigger((int)Hash("T"));
                if (s == 13)
                    a->CrossFade((int)Hash("Base Layer.A"), 0.3f, 0, 0.5f);
                if (s == 30)
                    a->Play((int)Hash("Base Layer.A"), 0, 0.25f);
                if (s == 60)
                    a->CrossFade((int)Hash("Base Layer.A"), 0.2f, 0, 0.0f);
                if (s == 65)
                    a->SetLayerWeight(c.shape.secondLayer ? 1 : 0, 0.75f);
                if (a == &shortened)
                {
                    Step(*a, steps[s % 10]);
                    continue;
                }
                // Null: nothing kept, so every state's blend nodes are evaluated again.
                for (UInt32 m = 0; m < referenceWorkspace.m_StateMachineCount; ++m)
                    referenceWorkspace.m_StateMachineWorkspace[m]->m_KeptState = nullptr;
                const std::vector<char> kept = Save(referenceKept.m_DynamicValuesBlending.Get()),
                                        keptMask = Save(referenceKept.m_DynamicValuesBlendingMask.Get());
                const UInt32 before = reference.m_AvatarMemory->m_ControllerMemory->m_FirstEval;
                Step(*a, steps[s % 10]);
                const UInt32 after = reference.m_AvatarMemory->m_ControllerMemory->m_FirstEval;
                if (checkLayer)
                    ExpectGeneralLayer(*a, kept, keptMask, after == 2 && before != 2 ? 1 : after, c.name, s);
            }
            transitioned = transitioned || machine.m_InTransition;
            reachedB = reachedB || (!machine.m_InTransition && machine.m_CurrentStateIndex == 1);
            moved = moved || AnimatorPlayFixture::SliderOf(shortened).GetLocalPosition().x != 0;
            const std::vector<UInt32> expected = Snapshot(general), actual = Snapshot(shortened);
            ASSERT_EQ(expected.size(), actual.size()) << c.name << ", step " << s;
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(expected[i], actual[i]) << c.name << ", step " << s << ", word " << i;
        }
        // The steps did reach what the case is about.
        EXPECT_TRUE(transitioned) << c.name;
        EXPECT_EQ(reachedB, c.shape.twoStates) << c.name;
        EXPECT_EQ(moved, !c.shape.mask) << c.name;
    }
}
TEST_F(AnimatorShortStepTests, ALayerMaskLeavesTheDefaultsWhereItTakesPathsOutAndNowhereElse)
{
    // The mask keeps "Other" and takes the slider out. The layer writes the defaults where its
    // clips bind nothing and leaves the rest to the end, which must then cover the slider and only
    // it: over one clip (with root motion applied the one-clip layer is not taken) and over the
    // transitions blending two. "Other" follows an unmasked twin bit for bit.
    const float steps[] = {0.0f, 0.02f, 0.033f, 0.05f, 0.0f, 0.1f, 0.017f, 0.25f, 0.04f, 0.3f};
    for (bool rootMotion : {false, true})
    {
        Shape masked;
        masked.twoStates = true;
        masked.motion = rootMotion;
        Shape plain = masked;
        masked.mask = true;
        masked.maskPath = "Other";
        Animator& animator = MakeAnimated(MakeController(masked, false), rootMotion);
        Animator& twin = MakeAnimated(MakeController(plain, false), rootMotion);
        ASSERT_TRUE(animator.IsInitialize());
        ASSERT_TRUE(twin.IsInitialize());
        Transform& slider = SliderOf(animator);
        Transform& other = animator.GetGameObject().QueryComponentTransform()->GetChild(1);
        Transform& twinOther = twin.GetGameObject().QueryComponentTransform()->GetChild(1);
        const Vector3f start = slider.GetLocalPosition(), otherStart = other.GetLocalPosition();
        const sm::StateMachineMemory& machine =
            *animator.GetEvaluationDataSet().m_AvatarMemory->m_ControllerMemory->m_StateMachineMemory[0];
        bool blended = false, otherMoved = false, twinSlid = false;
        for (int s = 0; s < 80; ++s)
        {
            for (Animator* a : {&animator, &twin})
            {
                if (s == 12 || s == 47)
                    a->SetTrigger((int)Hash("T"));
                Step(*a, steps[s % 10]);
            }
            const Vector3f at = other.GetLocalPosition(), expected = twinOther.GetLocalPosition();
            ASSERT_EQ(0, std::memcmp(&at, &expected, sizeof(at))) << rootMotion << ", step " << s;
            ASSERT_EQ(slider.GetLocalPosition(), start) << rootMotion << ", step " << s;
            blended = blended || machine.m_InTransition;
            otherMoved = otherMoved || at != otherStart;
            twinSlid = twinSlid || SliderOf(twin).GetLocalPosition() != start;
        }
        // The steps did reach both paths.
        EXPECT_TRUE(blended) << rootMotion;
        EXPECT_TRUE(otherMoved) << rootMotion;
        EXPECT_TRUE(twinSlid) << rootMotion;
    }
}

TEST_F(AnimatorShortStepTests, TheOneClipLayerKeepsWhatTheGeneralLayerKeepsWhateverTheRecordHeld)
{
    // In "A" clip 0 binds nothing on "Other"; in "B" clip 1 binds its position and rotation and
    // nothing on the slider. The kept record must take the defaults where the clip binds nothing
    // (with write defaults) or keep what it held (without), and every bound value, whatever the
    // record held before the step. The record is overwritten between two steps so that no value of
    // it is already what the step should leave.
    for (bool writeDefaults : {true, false})
        for (bool inB : {false, true})
        {
            const std::string name =
                std::string(writeDefaults ? "write defaults" : "keep") + (inB ? ", B" : ", A");
            Shape shape;
            shape.twoStates = true;
            shape.writeDefaults = writeDefaults;
            Animator& animator = MakeAnimated(MakeController(shape, false), false);
            ASSERT_TRUE(animator.IsInitialize());
            const auto& set = animator.GetEvaluationDataSet();
            ka::ControllerMemory& memory = *set.m_AvatarMemory->m_ControllerMemory;
            ka::ControllerWorkspace& workspace = *set.m_AvatarWorkspace->m_ControllerWorkspace;
            ka::BlendingState& kept = memory.m_BlendingStateArray[0];
            const sm::StateMachineMemory& machine = *memory.m_StateMachineMemory[0];
            ASSERT_NE(kept.m_DynamicValuesBlending->m_QuaternionCount, 0u);
            if (inB)
            {
                animator.SetTrigger((int)Hash("T"));
                for (int s = 0; s < 30 && (machine.m_InTransition || machine.m_CurrentStateIndex != 1); ++s)
                    Step(animator, 0.02f);
                ASSERT_TRUE(!machine.m_InTransition && machine.m_CurrentStateIndex == 1) << name;
            }
            for (int s = 1; s <= 3; ++s)
            {
                Step(animator, 0.02f);
                ForEachArray(*kept.m_DynamicValuesBlending,
                             [&](void* p, size_t n) { std::memset(p, 0x40 + s, n); });
                // The general path always leaves a clear flag in one of the two (the default mask is
                // the blend mask inverted); the one-clip layer touches neither.
                for (kinetra::ValueArrayMask* mask : {workspace.m_BlendMask, workspace.m_DefaultMask})
                    ForEachArray(*mask, [&](void* p, size_t n) { std::memset(p, 1, n); });
                const std::vector<char> before = Save(kept.m_DynamicValuesBlending.Get()),
                                        beforeMask = Save(kept.m_DynamicValuesBlendingMask.Get()),
                                        untouched = Save(workspace.m_BlendMask);
                Step(animator, 0.02f);
                ASSERT_EQ(memory.m_FirstEval, 2u);
                EXPECT_TRUE(Save(workspace.m_BlendMask) == untouched &&
                            Save(workspace.m_DefaultMask) == untouched)
                    << name << ": the one-clip layer did not run, step " << s;
                ExpectGeneralLayer(animator, before, beforeMask, 2, name.c_str(), s);
            }
            ASSERT_EQ(machine.m_CurrentStateIndex, inB ? 1u : 0u) << name;
        }
}

TEST_F(AnimatorShortStepTests, AnOnlyLayerWithoutAStateMachinePlaysNothing)
{
    // A file may leave its only layer without a machine; the one-clip layer must not take its index.
    Shape shape;
    shape.noMachine = true;
    Animator& animator = MakeAnimated(MakeController(shape, false), false);
    ASSERT_TRUE(animator.IsInitialize());
    Transform& slider = animator.GetGameObject().QueryComponentTransform()->GetChild(0);
    const Vector3f before = slider.GetLocalPosition();
    for (int s = 0; s < 5; ++s)
        Step(animator, 0.1f);
    EXPECT_EQ(slider.GetLocalPosition(), before);
}
} // namespace shortsteps
