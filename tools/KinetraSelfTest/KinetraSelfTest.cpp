// The animation runtime's self-test: each topic prints what the runtime computes for a few fixed
// cases, one line each, for ctest to compare with the topic's golden text.
//
//   KinetraSelfTest <topic>     topics: base, clips, muscle

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/Damp.h"
#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/Keywords.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/kinetra/generic/bitset.h"
#include "Runtime/kinetra/human/Hand.h"
#include "Runtime/kinetra/human/Human.h"
#include "Runtime/kinetra/human/HumanPose.h"
#include "Runtime/kinetra/memory/BlobSize.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"
#include "Runtime/kinetra/skeleton/SkeletonIK.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace kinetra;
using math::float4;

// "%.4f", with a negative zero printed as zero.
std::string Fixed(float value)
{
    char text[32];
    snprintf(text, sizeof(text), "%.4f", value);
    return strcmp(text, "-0.0000") == 0 ? "0.0000" : text;
}

void PrintKeywords()
{
    const KeywordEntry* table = ReserveKeywordTable();
    int consistent = 0;
    for (int i = 0; i < eLastString; ++i)
        consistent += table[i].id == processCRC32(table[i].name) ? 1 : 0;
    printf("keywords %d\n", consistent);
    for (int key : {eT, eGravityWeight, eLeftFootWeightT, eDynamicCurve})
        printf("keyword %d %s 0x%08x\n", key, table[key].name, CRCKey((eString)key));
}

void PrintDamp()
{
    dynamics::ScalDamp damp;
    float results[3];
    const float steps[3][2] = {{1, 1}, {1, -0.1f}, {0, 1}}; // damp time, delta time
    for (int i = 0; i < 3; ++i)
    {
        damp.m_DampTime = steps[i][0];
        damp.m_Value = 0;
        damp.Evaluate(10, steps[i][1]);
        results[i] = damp.m_Value;
    }
    printf("damp %s %s %s\n", Fixed(results[0]).c_str(), Fixed(results[1]).c_str(),
           Fixed(results[2]).c_str());
}

// One position, one quaternion and one integer, blended and layered.
void PrintValueArrays(memory::Allocator& allocator)
{
    const UInt32 types[3] = {kPositionType, kQuaternionType, kInt32Type};
    ValueArrayConstant* layout = CreateValueArrayConstant(types, 3, allocator);
    ValueArray* defaults = CreateValueArray(layout, allocator);
    ValueArray* a = CreateValueArray(layout, allocator);
    ValueArray* b = CreateValueArray(layout, allocator);
    ValueArray* output = CreateValueArray(layout, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(layout, allocator);
    ValueArrayMask* pending = CreateValueArrayMask(layout, allocator);
    SetValueMask(mask, true);

    defaults->m_PositionValues[0] = float4(0, 0, 10, 0);
    a->m_PositionValues[0] = float4(1, 0, 0, 0);
    b->m_PositionValues[0] = float4(0, 1, 0, 0);
    const ValueArray* inputs[2] = {a, b};
    for (float weight : {0.3f, 0.6f})
    {
        const float weights[2] = {weight, weight};
        ValueArrayBlend(defaults, output, inputs, weights, 2, mask);
        const float4 p = output->m_PositionValues[0];
        printf("blend %s %s %s\n", Fixed(p.x).c_str(), Fixed(p.y).c_str(), Fixed(p.z).c_str());
    }

    a->m_IntValues[0] = 7;
    b->m_IntValues[0] = 9;
    const float halves[2] = {0.5f, 0.5f};
    ValueArrayBlend(nullptr, output, inputs, halves, 2, mask);
    printf("blend int %d\n", output->m_IntValues[0]);

    const float s = std::sqrt(0.5f);
    a->m_QuaternionValues[0] = float4(0, s, 0, s);
    b->m_QuaternionValues[0] = float4(0, -s, 0, -s);
    ValueArrayBlend(nullptr, output, inputs, halves, 2, mask);
    const float4 q = output->m_QuaternionValues[0];
    printf("blend quat %s %s %s %s\n", Fixed(q.x).c_str(), Fixed(q.y).c_str(), Fixed(q.z).c_str(),
           Fixed(q.w).c_str());

    int layered[2];
    const float layerWeights[2] = {0.5f, 0.51f};
    for (int i = 0; i < 2; ++i)
    {
        output->m_IntValues[0] = 9;
        a->m_IntValues[0] = 7;
        ValueArrayAdd(defaults, a, mask, layerWeights[i], false, output, pending);
        layered[i] = output->m_IntValues[0];
    }
    printf("add int %d %d\n", layered[0], layered[1]);

    DestroyValueArrayMask(pending, allocator);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(output, allocator);
    DestroyValueArray(b, allocator);
    DestroyValueArray(a, allocator);
    DestroyValueArray(defaults, allocator);
    DestroyValueArrayConstant(layout, allocator);
}

void PrintGlobal(memory::Allocator& allocator)
{
    skeleton::Skeleton* chain = skeleton::CreateSkeleton(3, 0, allocator);
    for (int i = 0; i < 3; ++i)
        chain->m_Node[i].m_ParentId = i - 1;
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(chain, allocator);
    const float s = std::sqrt(0.5f);
    pose->m_X[1].t = float4(0, 1, 0, 0);
    pose->m_X[1].q = float4(0, 0, s, s);
    pose->m_X[2].t = float4(1, 0, 0, 0);
    skeleton::SkeletonPoseComputeGlobal(chain, pose, pose);
    const float4 t = pose->m_X[2].t;
    printf("global %s %s %s\n", Fixed(t.x).c_str(), Fixed(t.y).c_str(), Fixed(t.z).c_str());
    skeleton::DestroySkeletonPose(pose, allocator);
    skeleton::DestroySkeleton(chain, allocator);
}

// A skeleton, its local pose, a layout and its values behind one root.
struct Character
{
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    OffsetPtr<skeleton::SkeletonPose> m_Pose;
    OffsetPtr<ValueArrayConstant> m_Layout;
    OffsetPtr<ValueArray> m_Values;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Skeleton);
        TRANSFER(m_Pose);
        TRANSFER(m_Layout);
        TRANSFER(m_Values);
    }
};

// The tree written as one blob and copied with memcpy to two other places computes the same
// global pose, to the byte, in each.
void PrintRelocated(memory::Allocator& allocator)
{
    const UInt32 nodes = 10;
    skeleton::Skeleton* tree = skeleton::CreateSkeleton(nodes, 0, allocator);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(tree, allocator);
    for (UInt32 i = 0; i < nodes; ++i)
    {
        tree->m_Node[i].m_ParentId = (SInt32)i / 2 - (i == 0 ? 1 : 0);
        tree->m_ID[i] = 100 + i;
        pose->m_X[i].t = float4(0.1f * i, 1, 0, 0);
        pose->m_X[i].q = math::quatNormalize(float4(0.1f, 0.02f * i, 0, 1));
    }
    const UInt32 types[2] = {kFloatType, kPositionType};
    Character character;
    character.m_Skeleton = tree;
    character.m_Pose = pose;
    character.m_Layout = CreateValueArrayConstant(types, 2, allocator);
    character.m_Values = CreateValueArray(character.m_Layout.Get(), allocator);

    BlobWrite::container blob(kMemTempAlloc);
    BlobWrite writer(blob, 0, BuildTargetSelection::kNoTargetPlatform);
    writer.Transfer(character, "Base");
    bool identical = BlobSize::Measure(character) == sizeof(Character);

    UInt8* copies[2];
    for (UInt8*& copy : copies)
    {
        copy = (UInt8*)ORVEX_MALLOC_ALIGNED(kMemTempAlloc, blob.size(), 16);
        memcpy(copy, blob.data(), blob.size());
        Character* moved = (Character*)copy;
        skeleton::SkeletonPoseComputeGlobal(moved->m_Skeleton.Get(), moved->m_Pose.Get(),
                                            moved->m_Pose.Get());
    }
    skeleton::SkeletonPoseComputeGlobal(tree, pose, pose);
    for (UInt8* copy : copies)
        identical = identical && memcmp(((Character*)copy)->m_Pose->m_X.Get(), pose->m_X.Get(),
                                        nodes * sizeof(math::xform)) == 0;
    identical = identical && memcmp(copies[0], copies[1], blob.size()) == 0;
    printf("relocated %s\n", identical ? "identical" : "different");

    for (UInt8* copy : copies)
        ORVEX_FREE(kMemTempAlloc, copy);
    DestroyValueArray(character.m_Values.Get(), allocator);
    DestroyValueArrayConstant(character.m_Layout.Get(), allocator);
    skeleton::DestroySkeletonPose(pose, allocator);
    skeleton::DestroySkeleton(tree, allocator);
}

int Base()
{
    memory::KinetraAllocator allocator(kMemAnimation);
    PrintKeywords();
    PrintDamp();
    PrintValueArrays(allocator);
    PrintGlobal(allocator);
    PrintRelocated(allocator);
    printf("bit 59 %s\n", bitset<59>().test(59) ? "true" : "false");
    return 0;
}

UInt32 FloatWord(float value)
{
    UInt32 word;
    memcpy(&word, &value, sizeof(word));
    return word;
}

void PrintLine(const char* label, std::initializer_list<float> values)
{
    printf("%s", label);
    for (float value : values)
        printf(" %s", Fixed(value).c_str());
    printf("\n");
}

void PrintClips(memory::Allocator& allocator)
{
    // One curve: from t 0 the line t, from t 1 the line 1 - (t - 1).
    const std::vector<UInt32> stream = {
        FloatWord(0),        1, 0, FloatWord(0), FloatWord(0), FloatWord(1),  FloatWord(0),
        FloatWord(1),        1, 0, FloatWord(0), FloatWord(0), FloatWord(-1), FloatWord(1),
        FloatWord(INFINITY), 0};
    animation::Clip streamed;
    streamed.m_StreamedClip.data = const_cast<UInt32*>(stream.data());
    streamed.m_StreamedClip.dataSize = (UInt32)stream.size();
    streamed.m_StreamedClip.curveCount = 1;
    animation::ClipMemory* memory = animation::CreateClipMemory(&streamed, allocator);
    animation::ClipOutput* output = animation::CreateClipOutput(&streamed, allocator);
    printf("streamed");
    for (float time : {0.5f, 1.0f, 1.5f, 0.25f})
    {
        animation::ClipInput input;
        input.m_Time = time;
        animation::EvaluateClip(streamed, input, *memory, *output);
        printf(" %s", Fixed(output->m_Values[0]).c_str());
    }
    printf("\n");
    animation::DestroyClipOutput(output, allocator);
    animation::DestroyClipMemory(memory, allocator);

    float samples[3] = {0, 1, 4};
    animation::Clip dense;
    dense.m_DenseClip.m_FrameCount = 3;
    dense.m_DenseClip.m_CurveCount = 1;
    dense.m_DenseClip.m_SampleRate = 10;
    dense.m_DenseClip.m_BeginTime = 0;
    dense.m_DenseClip.m_SampleArray = samples;
    dense.m_DenseClip.m_SampleArraySize = 3;
    printf("dense");
    for (float time : {0.05f, -0.05f, 0.15f, 1.0f})
    {
        float value;
        animation::SampleClip(dense.m_DenseClip, time, &value);
        printf(" %s", Fixed(value).c_str());
    }
    printf("\n");
}

// A root at the origin, a middle joint one unit along x turned 90 degrees about z, an end one unit
// along the middle joint's x.
struct Limb
{
    skeleton::Skeleton* chain;
    skeleton::SkeletonPose* local;
    skeleton::SkeletonPose* global;

    explicit Limb(memory::Allocator& allocator)
    {
        chain = skeleton::CreateSkeleton(3, 0, allocator);
        for (int i = 0; i < 3; ++i)
            chain->m_Node[i].m_ParentId = i - 1;
        local = skeleton::CreateSkeletonPose(chain, allocator);
        global = skeleton::CreateSkeletonPose(chain, allocator);
        const float s = std::sqrt(0.5f);
        local->m_X[1].t = float4(1, 0, 0, 0);
        local->m_X[1].q = float4(0, 0, s, s);
        local->m_X[2].t = float4(1, 0, 0, 0);
        skeleton::SkeletonPoseComputeGlobal(chain, local, global);
    }
    void Destroy(memory::Allocator& allocator)
    {
        skeleton::DestroySkeletonPose(global, allocator);
        skeleton::DestroySkeletonPose(local, allocator);
        skeleton::DestroySkeleton(chain, allocator);
    }
};

void PrintIK(memory::Allocator& allocator)
{
    const char* labels[2] = {"ik2 end", "ik2 far"};
    const float4 goals[2] = {float4(1.2f, 0.5f, 0, 0), float4(3, 0, 0, 0)};
    for (int i = 0; i < 2; ++i)
    {
        Limb limb(allocator);
        skeleton::Skeleton2BoneIK(limb.chain, 0, 1, 2, goals[i], 1, limb.local, limb.global);
        skeleton::SkeletonPoseComputeGlobal(limb.chain, limb.local, limb.global);
        const float4 end = limb.global->m_X[2].t;
        char text[64];
        snprintf(text, sizeof(text), "%.2f %.2f %.2f", end.x + 0.0f, end.y + 0.0f, end.z + 0.0f);
        std::string line = text;
        for (size_t at; (at = line.find("-0.00")) != std::string::npos;)
            line.replace(at, 5, "0.00");
        printf("%s %s\n", labels[i], line.c_str());
        limb.Destroy(allocator);
    }
    float lengths[2];
    const float ratios[2] = {1.2f, 0.85f};
    for (int i = 0; i < 2; ++i)
    {
        Limb limb(allocator);
        const float reach = 2.0f * ratios[i];
        skeleton::Skeleton2BoneAdjustLength(limb.chain, 0, 1, 2, float4(reach, 0, 0, 0), math::float1(0.1f),
                                            limb.local, limb.global);
        lengths[i] = math::length3(limb.local->m_X[1].t);
        limb.Destroy(allocator);
    }
    PrintLine("stretch", {lengths[0], lengths[1]});
}

void PrintHuman(memory::Allocator& allocator)
{
    printf("hand muscle %d %d %d\n", hand::MuscleFromBone(3, 2), hand::MuscleFromBone(3, 1),
           hand::MuscleFromBone(3, 0));
    printf("hand bone %d\n", hand::BoneFromMuscle(5));
    printf("human muscle %d %d %d\n", human::MuscleFromBone(7, 0), human::MuscleFromBone(7, 2),
           human::MuscleFromBone(3, 1));
    printf("human required");
    for (UInt32 bone = 0; bone < human::kLastBone; ++bone)
        if (human::RequiredBone(bone))
            printf(" %u", bone);
    printf("\n");

    human::Human* body = human::CreateHuman(nullptr, nullptr, 0, 0, allocator);
    float sum = 0;
    for (float mass : body->m_HumanBoneMass)
        sum += mass;
    PrintLine("human mass", {body->m_HumanBoneMass[human::kChest], sum});
    for (int bone = 0; bone < human::kLastBone; ++bone)
        body->m_HumanBoneIndex[bone] = bone == human::kNeck || bone == human::kChest ? -1 : bone;
    human::HumanAdjustMass(body);
    PrintLine("human adjusted spine", {body->m_HumanBoneMass[human::kSpine]});

    human::HumanPose pose;
    const float s = std::sqrt(0.5f);
    pose.m_RootX.q = float4(0, 0, s, s);
    human::HumanPose blended;
    human::HumanPose* poses[1] = {&pose};
    float weights[1] = {0.5f};
    human::HumanPoseBlend(blended, poses, weights, 1);
    const float4 q = blended.m_RootX.q;
    PrintLine("pose blend half", {q.x, q.y, q.z, q.w});

    human::HumanPose base, layer;
    layer.m_DoFArray[0] = 1;
    human::HumanPoseAddOverrideLayer(base, layer, 0.5f, human::FullBodyMask());
    PrintLine("pose override", {base.m_DoFArray[0]});

    body->m_HumanBoneIndex[human::kLeftShoulder] = -1;
    human::HumanPose folded;
    folded.m_DoFArray[34] = 1;
    folded.m_DoFArray[35] = 0.5f;
    human::HumanPoseAdjustForMissingBones(body, &folded);
    PrintLine("pose missing shoulder", {folded.m_DoFArray[36], folded.m_DoFArray[37]});

    human::HumanPose mirrored;
    mirrored.m_DoFArray[1] = 0.5f;
    mirrored.m_DoFArray[18] = 0.25f;
    human::HumanPoseMirror(mirrored, mirrored);
    PrintLine("pose mirror", {mirrored.m_DoFArray[1], mirrored.m_DoFArray[26]});

    human::HumanPose still;
    PrintLine("pose quality", {human::DeltaPoseQuality(still, 0.1f)});
    human::DestroyHuman(body, allocator);
}

int Clips()
{
    memory::KinetraAllocator allocator(kMemAnimation);
    PrintClips(allocator);
    PrintIK(allocator);
    PrintHuman(allocator);
    return 0;
}

void PrintMuscleTable()
{
    printf("muscle index");
    for (const char* name :
         {"MotionT.x", "Spine Front-Back", "RightHand.Little.3 Stretched", "PivotT.z", "T"})
        printf(" %d", animation::FindMuscleIndex(processCRC32(name)));
    printf("\n");
    for (int index : {20, 41, 94})
        printf("muscle name %d %s\n", index, animation::GetMuscleCurveName(index));
    printf("muscle tq %d %d\n", animation::GetMuscleCurveTQIndex(41), animation::GetMuscleCurveTQIndex(42));
    const human::HumanPoseMask empty;
    printf("muscle mask");
    for (int index : {0, 7, 133, 134, 137})
        printf(" %d", animation::GetMuscleCurveInMask(empty, index) ? 1 : 0);
    printf("\n");
}

void PrintClipTimes()
{
    struct Case
    {
        const char* label;
        float time;
        bool loop, reverse;
    };
    const Case cases[] = {{"loop", 1.25f, true, false},
                          {"back", -0.25f, true, false},
                          {"clamp", 1.25f, false, false},
                          {"reverse", 0.25f, false, true}};
    for (const Case& c : cases)
    {
        float normalized, cycle;
        const float time = animation::ComputeClipTime(c.time, 0, 2, 0, c.loop, c.reverse, normalized, cycle);
        printf("cliptime %s %s %s\n", c.label, Fixed(normalized).c_str(), Fixed(time).c_str());
    }
}

// A clip whose one streamed curve, "MotionT.z", is the line t.
struct MotionLine
{
    std::vector<UInt32> stream;
    animation::Clip clip;
    animation::ClipMuscleConstant* constant;
    memory::Allocator& allocator;

    MotionLine(float stop, bool loop, memory::Allocator& alloc)
        : stream({FloatWord(0), 1, 0, FloatWord(0), FloatWord(0), FloatWord(1), FloatWord(0), FloatWord(INFINITY), 0})
        , allocator(alloc)
    {
        clip.m_StreamedClip.data = stream.data();
        clip.m_StreamedClip.dataSize = (UInt32)stream.size();
        clip.m_StreamedClip.curveCount = 1;
        constant = animation::CreateClipMuscleConstant(&clip, allocator);
        constant->m_IndexArray[2] = 0;
        constant->m_StopTime = stop;
        constant->m_LoopTime = loop;
        animation::InitClipMuscleDeltaPose(*constant);
        animation::InitClipMuscleAverageSpeed(*constant, 20);
        animation::InitClipMuscleDeltaValues(*constant);
    }
    ~MotionLine() { animation::DestroyClipMuscleConstant(constant, allocator); }

    animation::MotionOutput Step(float previous, float time, float timeScale = 1)
    {
        animation::ClipMuscleInput input;
        input.m_PreviousTime = previous;
        input.m_Time = time;
        input.m_TimeScale = timeScale;
        animation::MotionOutput output;
        animation::ClipMemory* memory = animation::CreateClipMemory(&clip, allocator);
        animation::EvaluateClipRootMotionDeltaX(*constant, input, output, *memory);
        animation::DestroyClipMemory(memory, allocator);
        return output;
    }
};

void PrintRootMotion(memory::Allocator& allocator)
{
    {
        MotionLine line(2, false, allocator);
        const math::float4 v = line.constant->m_AverageSpeed;
        PrintLine("average speed", {v.x, v.y, v.z, v.w, line.constant->m_AverageAngularSpeed});
        line.constant->m_LoopBlendPositionXZ = true;
        animation::InitClipMuscleAverageSpeed(*line.constant, 20);
        const math::float4 xz = line.constant->m_AverageSpeed;
        PrintLine("average speed xz", {xz.x, xz.y, xz.z, xz.w});
        line.constant->m_LoopBlendPositionXZ = false;
        const animation::MotionOutput step = line.Step(0.25f, 0.5f);
        PrintLine("generic velocity", {step.m_Velocity.x, step.m_Velocity.y, step.m_Velocity.z});
        PrintLine("delta time", {line.Step(0.25f, 0.5f, -2).m_DeltaTime});
    }
    {
        MotionLine line(1, true, allocator);
        const animation::MotionOutput step = line.Step(0.95f, 1.05f);
        printf("wrap delta %s velocity %s\n", Fixed(animation::MotionOutputGetDeltaPosition(&step).z).c_str(),
               Fixed(step.m_Velocity.z).c_str());
    }
}

void PrintMotionOutput()
{
    const human::HumanPoseMask full = human::FullBodyMask();
    animation::MotionOutput a;
    animation::MotionOutputClear(&a);
    a.m_MotionX.t = float4(2, 0, 0, 0);
    a.m_MotionX.q = float4(0, 0, 0.707106781f, 0.707106781f);
    animation::MotionOutput b = a, blended;
    animation::MotionOutput* sources[2] = {&a, &b};
    float weights[2] = {0.25f, 0.25f};
    animation::MotionOutputBlend(&blended, sources, weights, 2, true, false, full);
    const math::xform& x = blended.m_MotionX;
    PrintLine("motion blend", {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w});

    animation::MotionOutput dst, layer;
    animation::MotionOutputClear(&dst);
    animation::MotionOutputClear(&layer);
    dst.m_Pivot = float4(3, 0, 0, 0);
    layer.m_Pivot = float4(1, 0, 0, 0);
    animation::MotionAddOverrideLayer(&dst, &layer, 0.5f, true, true, full);
    PrintLine("override pivot", {dst.m_Pivot.x, dst.m_Pivot.y, dst.m_Pivot.z});

    animation::MotionOutput moving;
    animation::MotionOutputClear(&moving);
    moving.m_DeltaTime = 0.5f;
    moving.m_Velocity = float4(2, 0, 0, 0);
    const float4 d = animation::MotionOutputGetDeltaPosition(&moving);
    PrintLine("delta position", {d.x, d.y, d.z});
}

int Muscle()
{
    memory::KinetraAllocator allocator(kMemAnimation);
    crc32_table::init_table();
    animation::InitializeMuscleClipTables();
    PrintMuscleTable();
    PrintClipTimes();
    PrintRootMotion(allocator);
    PrintMotionOutput();
    return 0;
}

struct Topic
{
    const char* name;
    int (*run)();
};
const Topic kTopics[] = {{"base", Base}, {"clips", Clips}, {"muscle", Muscle}};
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    for (const Topic& topic : kTopics)
        if (argc == 2 && strcmp(argv[1], topic.name) == 0)
            return topic.run();
    fprintf(stderr, "usage: KinetraSelfTest <topic>; topics:");
    for (const Topic& topic : kTopics)
        fprintf(stderr, " %s", topic.name);
    fprintf(stderr, "\n");
    return 2;
}
