// The animation runtime's self-test: each topic prints what the runtime computes for a few fixed
// cases, one line each, for ctest to compare with the topic's golden text.
//
//   KinetraSelfTest <topic>     topics: base, clips, muscle, statemachine, humanoid

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/LayerSampling.h"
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
#include "Runtime/kinetra/statemachine/StateMachine.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/kinetra/human/FullBodyIK.h"
#include "Runtime/kinetra/human/HumanCollider.h"
#include "Runtime/kinetra/human/Retarget.h"
#include "Tests/Runtime/kinetra/animation/AnimatorDriver.h"
#include "Tests/Runtime/kinetra/animation/MuscleClipFixture.h"
#include "Tests/Runtime/kinetra/human/TestHumanoid.h"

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
    // The test is made on the rounded text, so a small negative such as -0.00003 also loses its
    // sign, not just a true negative zero. Both branches become a std::string before the local
    // buffer goes out of scope.
    return strcmp(text, "-0.0000") == 0 ? "0.0000" : text;
}

// Counts the entries whose stored id equals the CRC-32 computed from their name; the count reaches
// eLastString when the whole table agrees. Four entries are then printed with the hash that CRCKey
// returns for the same key.
void PrintKeywords()
{
    const KeywordEntry* table = ReserveKeywordTable();
    int consistent = 0;
    // The table is indexed by the enumeration, so it must hold an entry for each key below
    // eLastString.
    for (int i = 0; i < eLastString; ++i)
        consistent += table[i].id == processCRC32(table[i].name) ? 1 : 0;
    printf("keywords %d\n", consistent);
    for (int key : {eT, eGravityWeight, eLeftFootWeightT, eDynamicCurve})
        printf("keyword %d %s 0x%08x\n", key, table[key].name, CRCKey((eString)key));
}

// Runs three independent steps with target 10: an ordinary one, one with a negative delta time and
// one with a zero damp time. The results are gathered first so that they share one output line.
void PrintDamp()
{
    dynamics::ScalDamp damp;
    float results[3];
    const float steps[3][2] = {{1, 1}, {1, -0.1f}, {0, 1}}; // damp time, delta time
    for (int i = 0; i < 3; ++i)
    {
        damp.m_DampTime = steps[i][0];
        // The value is put back to zero for each case; otherwise a case would start from the
        // result of the one before.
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
    // The order of the types fixes the layout, and since each type occurs once, index 0 of its own
    // value array is the slot used throughout.
    const UInt32 types[3] = {kPositionType, kQuaternionType, kInt32Type};
    // The layout is the base of everything here: the arrays and masks are all created from it, so
    // it has to exist first and is destroyed last.
    ValueArrayConstant* layout = CreateValueArrayConstant(types, 3, allocator);
    ValueArray* defaults = CreateValueArray(layout, allocator);
    ValueArray* a = CreateValueArray(layout, allocator);
    ValueArray* b = CreateValueArray(layout, allocator);
    ValueArray* output = CreateValueArray(layout, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(layout, allocator);
    ValueArrayMask* pending = CreateValueArrayMask(layout, allocator);
    SetValueMask(mask, true);

    // Each source owns one axis: a shows on x, b on y and the defaults on z. The printed position
    // therefore tells how much each of them contributed.
    defaults->m_PositionValues[0] = float4(0, 0, 10, 0);
    a->m_PositionValues[0] = float4(1, 0, 0, 0);
    b->m_PositionValues[0] = float4(0, 1, 0, 0);
    const ValueArray* inputs[2] = {a, b};
    // The two inputs get equal weights, whose sum is 0.6 in the first pass and 1.2 in the second,
    // so one line covers a total below one and the other a total above it.
    for (float weight : {0.3f, 0.6f})
    {
        const float weights[2] = {weight, weight};
        ValueArrayBlend(defaults, output, inputs, weights, 2, mask);
        const float4 p = output->m_PositionValues[0];
        printf("blend %s %s %s\n", Fixed(p.x).c_str(), Fixed(p.y).c_str(), Fixed(p.z).c_str());
    }

    a->m_IntValues[0] = 7;
    b->m_IntValues[0] = 9;
    // Weights of exactly one half sum to one, and no defaults are passed. Integers 7 and 9 are
    // then tied, so the line pins down how a tie between discrete values is resolved.
    const float halves[2] = {0.5f, 0.5f};
    ValueArrayBlend(nullptr, output, inputs, halves, 2, mask);
    printf("blend int %d\n", output->m_IntValues[0]);

    const float s = std::sqrt(0.5f);
    // Both values stand for the same rotation, 90 degrees about y, with opposite signs. Adding
    // them component by component at equal weights would cancel to zero, so the result shows
    // whether the blend brings them into one hemisphere first.
    a->m_QuaternionValues[0] = float4(0, s, 0, s);
    b->m_QuaternionValues[0] = float4(0, -s, 0, -s);
    ValueArrayBlend(nullptr, output, inputs, halves, 2, mask);
    const float4 q = output->m_QuaternionValues[0];
    printf("blend quat %s %s %s %s\n", Fixed(q.x).c_str(), Fixed(q.y).c_str(), Fixed(q.z).c_str(),
           Fixed(q.w).c_str());

    int layered[2];
    // The two layer weights lie at one half and just above it, to show on which side of the
    // boundary an integer is replaced.
    const float layerWeights[2] = {0.5f, 0.51f};
    for (int i = 0; i < 2; ++i)
    {
        // The output is both read as the lower layer and written by the call, so 9 has to be
        // restored before each weight; the second result would otherwise depend on the first.
        output->m_IntValues[0] = 9;
        a->m_IntValues[0] = 7;
        ValueArrayAdd(defaults, a, mask, layerWeights[i], false, output, pending);
        layered[i] = output->m_IntValues[0];
    }
    printf("add int %d %d\n", layered[0], layered[1]);

    // Released in reverse order of creation, with the layout after everything that was made from
    // it.
    DestroyValueArrayMask(pending, allocator);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(output, allocator);
    DestroyValueArray(b, allocator);
    DestroyValueArray(a, allocator);
    DestroyValueArray(defaults, allocator);
    DestroyValueArrayConstant(layout, allocator);
}

// Checks the local-to-global pass on a chain of three nodes with parents -1, 0 and 1. With an
// identity root, node 1 sits at (0, 1, 0) and turns by 90 degrees about z; node 2's offset (1, 0,
// 0) becomes (0, 1, 0), so its global position works out at (0, 2, 0).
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
    // The same pose is source and destination. That works for an evaluation from parent to child,
    // as each parent here has a lower index than its child; afterwards the local values are gone.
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

    // Names the members for the blob serializer. A pointer added to the struct also needs a line
    // here, or its target will not be written to the blob.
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
    // Ten nodes form a small tree with branches, so the global pass meets siblings as well as
    // chains.
    const UInt32 nodes = 10;
    skeleton::Skeleton* tree = skeleton::CreateSkeleton(nodes, 0, allocator);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(tree, allocator);
    for (UInt32 i = 0; i < nodes; ++i)
    {
        // Node 0 gets parent -1, nodes 1 to 9 get i / 2: node 1 hangs on 0, nodes 2 and 3 on 1,
        // node 9 on 4. The cast keeps the arithmetic signed, which the root's -1 needs, and each
        // parent precedes its children.
        tree->m_Node[i].m_ParentId = (SInt32)i / 2 - (i == 0 ? 1 : 0);
        tree->m_ID[i] = 100 + i;
        // Offsets and rotations vary with the index, so a node read from the wrong place would
        // change the result.
        pose->m_X[i].t = float4(0.1f * i, 1, 0, 0);
        pose->m_X[i].q = math::quatNormalize(float4(0.1f, 0.02f * i, 0, 1));
    }
    const UInt32 types[2] = {kFloatType, kPositionType};
    Character character;
    // The skeleton and pose are borrowed from the locals above, while the layout and values are
    // created here and reachable only through the character; the cleanup below frees all four one
    // by one.
    character.m_Skeleton = tree;
    character.m_Pose = pose;
    character.m_Layout = CreateValueArrayConstant(types, 2, allocator);
    character.m_Values = CreateValueArray(character.m_Layout.Get(), allocator);

    BlobWrite::container blob(kMemTempAlloc);
    // The blob has to be written while the pose is still local. Each copy then runs the global
    // pass once on the same input as the original; writing it after the original was converted
    // would apply the hierarchy twice in the copies.
    BlobWrite writer(blob, 0, BuildTargetSelection::kNoTargetPlatform);
    writer.Transfer(character, "Base");
    // Measure is expected to report the size of the root structure; a mismatch turns the final
    // word to "different" just as a wrong pose does.
    bool identical = BlobSize::Measure(character) == sizeof(Character);

    UInt8* copies[2];
    for (UInt8*& copy : copies)
    {
        // The root character lies at the start of the blob, so the address of the copy is also the
        // address of its character. The loop variable is a reference to the pointer, which stores
        // the address in the array for the comparison and the release.
        copy = (UInt8*)ORVEX_MALLOC_ALIGNED(kMemTempAlloc, blob.size(), 16);
        memcpy(copy, blob.data(), blob.size());
        Character* moved = (Character*)copy;
        skeleton::SkeletonPoseComputeGlobal(moved->m_Skeleton.Get(), moved->m_Pose.Get(),
                                            moved->m_Pose.Get());
    }
    skeleton::SkeletonPoseComputeGlobal(tree, pose, pose);
    // The poses are compared as raw bytes, without tolerance, so even a difference in the last bit
    // of one float counts.
    for (UInt8* copy : copies)
        identical = identical && memcmp(((Character*)copy)->m_Pose->m_X.Get(), pose->m_X.Get(),
                                        nodes * sizeof(math::xform)) == 0;
    // The copies are compared with each other and not with the blob, which still holds the local
    // pose.
    identical = identical && memcmp(copies[0], copies[1], blob.size()) == 0;
    printf("relocated %s\n", identical ? "identical" : "different");

    for (UInt8* copy : copies)
        ORVEX_FREE(kMemTempAlloc, copy);
    DestroyValueArray(character.m_Values.Get(), allocator);
    DestroyValueArrayConstant(character.m_Layout.Get(), allocator);
    skeleton::DestroySkeletonPose(pose, allocator);
    skeleton::DestroySkeleton(tree, allocator);
}

// Runs the groups that need no clip or character. One allocator serves all of them, and each group
// releases what it created before it returns.
int Base()
{
    memory::KinetraAllocator allocator(kMemAnimation);
    PrintKeywords();
    PrintDamp();
    PrintValueArrays(allocator);
    PrintGlobal(allocator);
    PrintRelocated(allocator);
    // The bits of a 59-bit set are numbered 0 to 58, so 59 is the first index past the end; the
    // line records the answer at that boundary.
    printf("bit 59 %s\n", bitset<59>().test(59) ? "true" : "false");
    return 0;
}

// Returns the bit pattern of a float, not its numeric value: 1.0f gives 0x3F800000. Copying
// through memcpy avoids an illegal type-punned read and lets floats and plain integers share one
// word stream.
UInt32 FloatWord(float value)
{
    UInt32 word;
    memcpy(&word, &value, sizeof(word));
    return word;
}

// Prints a label and then each value with a leading space, rounded by Fixed, so that lines from
// different topics have the same shape. An empty list prints the label alone.
void PrintLine(const char* label, std::initializer_list<float> values)
{
    printf("%s", label);
    for (float value : values)
        printf(" %s", Fixed(value).c_str());
    printf("\n");
}

// Samples one streamed and one dense clip. Each full record of the stream holds a start time, two
// integers and four coefficients, of which the third is the slope and the fourth the value at the
// start: 1 and 0, then -1 and 1. The closing record starts at infinity, so no finite time passes
// it.
void PrintClips(memory::Allocator& allocator)
{
    // One curve: from t 0 the line t, from t 1 the line 1 - (t - 1).
    const std::vector<UInt32> stream = {
        FloatWord(0),        1, 0, FloatWord(0), FloatWord(0), FloatWord(1),  FloatWord(0),
        FloatWord(1),        1, 0, FloatWord(0), FloatWord(0), FloatWord(-1), FloatWord(1),
        FloatWord(INFINITY), 0};
    animation::Clip streamed;
    // The clip keeps a pointer into the vector and takes it as non-const, hence the cast. The
    // vector must outlive the clip and must not be resized.
    streamed.m_StreamedClip.data = const_cast<UInt32*>(stream.data());
    streamed.m_StreamedClip.dataSize = (UInt32)stream.size();
    streamed.m_StreamedClip.curveCount = 1;
    animation::ClipMemory* memory = animation::CreateClipMemory(&streamed, allocator);
    animation::ClipOutput* output = animation::CreateClipOutput(&streamed, allocator);
    printf("streamed");
    // One memory serves all four samples. The first three times move forward across the change of
    // record at 1, the last jumps back into the first record, so it depends on the memory
    // recovering from a backward step. By the formulas the values are 0.5, 1, 0.5 and 0.25.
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

    // At ten samples per second the values 0, 1 and 4 belong to 0, 0.1 and 0.2 seconds.
    float samples[3] = {0, 1, 4};
    animation::Clip dense;
    dense.m_DenseClip.m_FrameCount = 3;
    dense.m_DenseClip.m_CurveCount = 1;
    dense.m_DenseClip.m_SampleRate = 10;
    dense.m_DenseClip.m_BeginTime = 0;
    dense.m_DenseClip.m_SampleArray = samples;
    dense.m_DenseClip.m_SampleArraySize = 3;
    printf("dense");
    // Two times lie midway between samples, where linear interpolation gives 0.5 and 2.5; the
    // other two lie before the first sample and after the last.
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

    // Builds the chain and both poses, and leaves global matching local, with the end at (1, 1,
    // 0): the middle joint at (1, 0, 0) plus its turned x axis.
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
    // Freeing is an explicit call and not a destructor, because the struct does not keep the
    // allocator. Each Limb needs one call with the allocator it was built with.
    void Destroy(memory::Allocator& allocator)
    {
        skeleton::DestroySkeletonPose(global, allocator);
        skeleton::DestroySkeletonPose(local, allocator);
        skeleton::DestroySkeleton(chain, allocator);
    }
};

// Solves for a goal within reach and for one beyond it, then measures the length adjustment. Both
// bones are one unit long, so the limb reaches 2; the goals lie at distances 1.3 and 3 from the
// root.
void PrintIK(memory::Allocator& allocator)
{
    const char* labels[2] = {"ik2 end", "ik2 far"};
    const float4 goals[2] = {float4(1.2f, 0.5f, 0, 0), float4(3, 0, 0, 0)};
    for (int i = 0; i < 2; ++i)
    {
        // A new limb is built for each goal because the solver changes the poses it is given.
        Limb limb(allocator);
        skeleton::Skeleton2BoneIK(limb.chain, 0, 1, 2, goals[i], 1, limb.local, limb.global);
        // Global is computed again from local, so the printed end follows from the local pose
        // alone and not from what the solver may have left in global.
        skeleton::SkeletonPoseComputeGlobal(limb.chain, limb.local, limb.global);
        const float4 end = limb.global->m_X[2].t;
        char text[64];
        // Two decimals are printed here instead of Fixed's four. Adding 0.0f turns a negative zero
        // into a positive one, but a value such as -0.001 still rounds to "-0.00", which the loop
        // below repairs.
        snprintf(text, sizeof(text), "%.2f %.2f %.2f", end.x + 0.0f, end.y + 0.0f, end.z + 0.0f);
        std::string line = text;
        // With two decimals "-0.00" can match only a complete number. The replacement holds no
        // minus sign, so each pass removes one match and the loop ends.
        for (size_t at; (at = line.find("-0.00")) != std::string::npos;)
            line.replace(at, 5, "0.00");
        printf("%s %s\n", labels[i], line.c_str());
        limb.Destroy(allocator);
    }
    float lengths[2];
    // Ratios of the goal's distance to the limb's full length of 2: the goals lie at 2.4, past
    // full stretch, and at 1.7, short of it.
    const float ratios[2] = {1.2f, 0.85f};
    for (int i = 0; i < 2; ++i)
    {
        Limb limb(allocator);
        const float reach = 2.0f * ratios[i];
        skeleton::Skeleton2BoneAdjustLength(limb.chain, 0, 1, 2, float4(reach, 0, 0, 0), math::float1(0.1f),
                                            limb.local, limb.global);
        // The middle joint's local offset is the first bone, whose length was 1 before the call.
        lengths[i] = math::length3(limb.local->m_X[1].t);
        limb.Destroy(allocator);
    }
    PrintLine("stretch", {lengths[0], lengths[1]});
}

// Works through bone and muscle numbering, the mass table and the pose operations. One human is
// shared by the later cases, and the bones marked absent along the way stay absent until the end.
void PrintHuman(memory::Allocator& allocator)
{
    printf("hand muscle %d %d %d\n", hand::MuscleFromBone(3, 2), hand::MuscleFromBone(3, 1),
           hand::MuscleFromBone(3, 0));
    printf("hand bone %d\n", hand::BoneFromMuscle(5));
    printf("human muscle %d %d %d\n", human::MuscleFromBone(7, 0), human::MuscleFromBone(7, 2),
           human::MuscleFromBone(3, 1));
    printf("human required");
    // Prints the indices of the required bones themselves, so a bone that changes its status or
    // its number shows up in the line.
    for (UInt32 bone = 0; bone < human::kLastBone; ++bone)
        if (human::RequiredBone(bone))
            printf(" %u", bone);
    printf("\n");

    // Created without a skeleton: the cases below use the mass table and the bone index table,
    // which are filled in by hand where needed.
    human::Human* body = human::CreateHuman(nullptr, nullptr, 0, 0, allocator);
    float sum = 0;
    for (float mass : body->m_HumanBoneMass)
        sum += mass;
    PrintLine("human mass", {body->m_HumanBoneMass[human::kChest], sum});
    // Each bone maps to its own number except neck and chest, where -1 means absent. This must
    // precede the mass adjustment, which is there to account for missing bones; the printed spine
    // mass shows the effect.
    for (int bone = 0; bone < human::kLastBone; ++bone)
        body->m_HumanBoneIndex[bone] = bone == human::kNeck || bone == human::kChest ? -1 : bone;
    human::HumanAdjustMass(body);
    PrintLine("human adjusted spine", {body->m_HumanBoneMass[human::kSpine]});

    human::HumanPose pose;
    const float s = std::sqrt(0.5f);
    pose.m_RootX.q = float4(0, 0, s, s);
    human::HumanPose blended;
    // A single pose with weight 0.5 is blended, so the total weight is below one and the line
    // shows what becomes of a root turned 90 degrees about z.
    human::HumanPose* poses[1] = {&pose};
    float weights[1] = {0.5f};
    human::HumanPoseBlend(blended, poses, weights, 1);
    const float4 q = blended.m_RootX.q;
    PrintLine("pose blend half", {q.x, q.y, q.z, q.w});

    human::HumanPose base, layer;
    // Only one degree of freedom differs between the layer and the base, and the override runs at
    // half weight over the full body mask.
    layer.m_DoFArray[0] = 1;
    human::HumanPoseAddOverrideLayer(base, layer, 0.5f, human::FullBodyMask());
    PrintLine("pose override", {base.m_DoFArray[0]});

    // The left shoulder joins neck and chest as absent. Values are set on entries 34 and 35 and
    // read from 36 and 37, which were left as constructed, so what is printed there was put there
    // by the adjustment.
    body->m_HumanBoneIndex[human::kLeftShoulder] = -1;
    human::HumanPose folded;
    folded.m_DoFArray[34] = 1;
    folded.m_DoFArray[35] = 0.5f;
    human::HumanPoseAdjustForMissingBones(body, &folded);
    PrintLine("pose missing shoulder", {folded.m_DoFArray[36], folded.m_DoFArray[37]});

    human::HumanPose mirrored;
    mirrored.m_DoFArray[1] = 0.5f;
    mirrored.m_DoFArray[18] = 0.25f;
    // Source and destination are the same pose, so the mirror must not read an entry it has
    // already overwritten. Entry 18 is set and 26 is read, which shows the value crossing to the
    // other side, while entry 1 is set and read in place.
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

// Looks curves up by the hash of their name, by index and in a mask. Muscle fills the CRC and
// muscle tables before it calls this; the lookups depend on both.
void PrintMuscleTable()
{
    printf("muscle index");
    for (const char* name :
         {"MotionT.x", "Spine Front-Back", "RightHand.Little.3 Stretched", "PivotT.z", "T"})
        printf(" %d", animation::FindMuscleIndex(processCRC32(name)));
    printf("\n");
    // Goes the other way, from index to name, for three separate places in the table.
    for (int index : {20, 41, 94})
        printf("muscle name %d %s\n", index, animation::GetMuscleCurveName(index));
    printf("muscle tq %d %d\n", animation::GetMuscleCurveTQIndex(41), animation::GetMuscleCurveTQIndex(42));
    // The mask is left as constructed, so the answers show which curve indices count as included
    // when no body part was switched on explicitly.
    const human::HumanPoseMask empty;
    printf("muscle mask");
    for (int index : {0, 7, 133, 134, 137})
        printf(" %d", animation::GetMuscleCurveInMask(empty, index) ? 1 : 0);
    printf("\n");
}

// Maps a time to a clip position for looping, clamped and reversed play. The numeric arguments
// after the time are the same in each case, so the lines differ only through the time and the two
// flags.
void PrintClipTimes()
{
    struct Case
    {
        const char* label;
        float time;
        bool loop, reverse;
    };
    // "loop" and "clamp" share the time 1.25 and differ in the loop flag alone; "back" loops from
    // a negative time, and "reverse" changes the direction.
    const Case cases[] = {{"loop", 1.25f, true, false},
                          {"back", -0.25f, true, false},
                          {"clamp", 1.25f, false, false},
                          {"reverse", 0.25f, false, true}};
    for (const Case& c : cases)
    {
        float normalized, cycle;
        // The call fills both normalized and cycle through references; cycle is not part of the
        // printed line.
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

    // Points the clip at the stream member, so the object must stay where it was built: a copy
    // would refer to the first object's words and free the same constant a second time.
    MotionLine(float stop, bool loop, memory::Allocator& alloc)
        : stream({FloatWord(0), 1, 0, FloatWord(0), FloatWord(0), FloatWord(1), FloatWord(0), FloatWord(INFINITY), 0})
        , allocator(alloc)
    {
        clip.m_StreamedClip.data = stream.data();
        clip.m_StreamedClip.dataSize = (UInt32)stream.size();
        clip.m_StreamedClip.curveCount = 1;
        constant = animation::CreateClipMuscleConstant(&clip, allocator);
        // Binds muscle curve 2, "MotionT.z", to curve 0 of the clip, the only one there is.
        constant->m_IndexArray[2] = 0;
        constant->m_StopTime = stop;
        constant->m_LoopTime = loop;
        // The stop time and loop flag are set first, because the fixture's initialisation is
        // handed the constant as it will be played.
        test::MuscleClipFixture::Initialise(*constant);
    }
    ~MotionLine() { animation::DestroyClipMuscleConstant(constant, allocator); }

    // Evaluates one step between two times. The clip memory is made anew for each call, so a step
    // depends on its arguments and on the constant, not on the steps before it.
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

// Uses two clips in separate scopes, so the first is released before the second is built: a
// two-second clip played once, and a one-second loop for a step across the seam.
void PrintRootMotion(memory::Allocator& allocator)
{
    {
        MotionLine line(2, false, allocator);
        const math::float4 v = line.constant->m_AverageSpeed;
        PrintLine("average speed", {v.x, v.y, v.z, v.w, line.constant->m_AverageAngularSpeed});
        // The average speed is a stored result, so a changed flag takes effect only after it is
        // computed again. The flag is cleared again before the steps below.
        line.constant->m_LoopBlendPositionXZ = true;
        animation::InitClipMuscleAverageSpeed(*line.constant, 20);
        const math::float4 xz = line.constant->m_AverageSpeed;
        PrintLine("average speed xz", {xz.x, xz.y, xz.z, xz.w});
        line.constant->m_LoopBlendPositionXZ = false;
        // The curve is the line t, so distance and elapsed time grow equally and the speed along z
        // is 1 over any interval inside the clip.
        const animation::MotionOutput step = line.Step(0.25f, 0.5f);
        PrintLine("generic velocity", {step.m_Velocity.x, step.m_Velocity.y, step.m_Velocity.z});
        // Repeats the same step with a time scale of -2, to show how sign and size enter the
        // reported delta time.
        PrintLine("delta time", {line.Step(0.25f, 0.5f, -2).m_DeltaTime});
    }
    {
        MotionLine line(1, true, allocator);
        // The step passes the end of the clip, from 0.95 over 1 to 0.05 in the next cycle.
        // Subtracting the raw curve values would give -0.9, while the real travel is 0.05 before
        // the seam plus 0.05 after it, 0.1.
        const animation::MotionOutput step = line.Step(0.95f, 1.05f);
        printf("wrap delta %s velocity %s\n", Fixed(animation::MotionOutputGetDeltaPosition(&step).z).c_str(),
               Fixed(step.m_Velocity.z).c_str());
    }
}

// Blends, layers and integrates motion outputs built by hand. Each is cleared before a few fields
// are set, so the fields left alone have known contents.
void PrintMotionOutput()
{
    const human::HumanPoseMask full = human::FullBodyMask();
    animation::MotionOutput a;
    animation::MotionOutputClear(&a);
    a.m_MotionX.t = float4(2, 0, 0, 0);
    a.m_MotionX.q = float4(0, 0, 0.707106781f, 0.707106781f);
    // The second source is an exact copy of the first. The blend has nothing to average between
    // them, and the line shows only the effect of a total weight of 0.5.
    animation::MotionOutput b = a, blended;
    animation::MotionOutput* sources[2] = {&a, &b};
    float weights[2] = {0.25f, 0.25f};
    animation::MotionOutputBlend(&blended, sources, weights, 2, true, false, full);
    const math::xform& x = blended.m_MotionX;
    PrintLine("motion blend", {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w});

    animation::MotionOutput dst, layer;
    animation::MotionOutputClear(&dst);
    animation::MotionOutputClear(&layer);
    // The pivots 3 and 1 are mixed at half weight, so a plain interpolation would give 2 on x.
    dst.m_Pivot = float4(3, 0, 0, 0);
    layer.m_Pivot = float4(1, 0, 0, 0);
    animation::MotionAddOverrideLayer(&dst, &layer, 0.5f, true, true, full);
    PrintLine("override pivot", {dst.m_Pivot.x, dst.m_Pivot.y, dst.m_Pivot.z});

    animation::MotionOutput moving;
    animation::MotionOutputClear(&moving);
    // A velocity of 2 over half a second covers a distance of 1 along x.
    moving.m_DeltaTime = 0.5f;
    moving.m_Velocity = float4(2, 0, 0, 0);
    const float4 d = animation::MotionOutputGetDeltaPosition(&moving);
    PrintLine("delta position", {d.x, d.y, d.z});
}

// Runs the muscle clip group. The CRC table is filled first and the muscle tables next, both
// before the first lookup by hashed name.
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

// Parameters of the state-machine topic: one layout entry per type given, identifiers 1, 2, ...
struct Parameters
{
    memory::Allocator& allocator;
    ValueArrayConstant* layout;
    ValueArray* values;
    Parameters(memory::Allocator& a, std::initializer_list<UInt32> types)
        : allocator(a)
    {
        std::vector<UInt32> list(types);
        layout = CreateValueArrayConstant(list.data(), (UInt32)list.size(), allocator);
        // Identifiers start at 1, so the entry for an identifier is found at id - 1.
        for (UInt32 i = 0; i < layout->m_Count; ++i)
            layout->m_ValueArray[i].m_ID = i + 1;
        values = CreateValueArray(layout, allocator);
    }
    // The values were created from the layout, so they are released before it.
    ~Parameters()
    {
        DestroyValueArray(values, allocator);
        DestroyValueArrayConstant(layout, allocator);
    }
    // The layout entry gives the slot within the array of the parameter's own type. With types
    // int, float, trigger, trigger, identifier 4 is entry 3 but the second boolean. The id must be
    // between 1 and the number of types, and the accessor must fit its type; neither is checked.
    float& Float(UInt32 id) { return values->m_FloatValues[layout->m_ValueArray[id - 1].m_Index]; }
    SInt32& Int(UInt32 id) { return values->m_IntValues[layout->m_ValueArray[id - 1].m_Index]; }
    bool& Bool(UInt32 id) { return values->m_BoolValues[layout->m_ValueArray[id - 1].m_Index]; }
};

// Clip slots of the given lengths, for the trees' durations.
struct ClipSlots
{
    // The records point at the clips, and the set points at the records. Both vectors get their
    // final size in the constructor and must not grow afterwards, and the object must not be
    // copied, or these pointers would refer to the wrong storage.
    std::vector<animation::ClipMuscleConstant> clips;
    std::vector<animation::AnimationSetClip> records;
    animation::AnimationSet set;
    explicit ClipSlots(std::initializer_list<float> lengths)
        : clips(lengths.size())
        , records(lengths.size())
    {
        size_t i = 0;
        for (float length : lengths)
        {
            clips[i].m_StopTime = length;
            records[i].m_Clip = &clips[i];
            ++i;
        }
        set.m_ClipCount = (UInt32)records.size();
        set.m_ClipConstant = records.data();
    }
};

// Evaluates a blend tree once, in its constructor, and keeps the output readable until it goes out
// of scope. The parameters and the clip set are needed only during construction.
struct TreeRun
{
    animation::BlendTreeOutput* output;
    animation::BlendTreeWorkspace* workspace;
    memory::Allocator& allocator;
    TreeRun(const animation::BlendTreeConstant& tree, const Parameters& parameters,
            const animation::AnimationSet* set, memory::Allocator& a)
        : allocator(a)
    {
        // Room for eight entries; the trees evaluated here have at most two leaves.
        output = animation::CreateBlendTreeOutput(8, allocator);
        workspace = animation::CreateBlendTreeWorkspace(tree.m_NodeCount, allocator);
        animation::BlendTreeInput input;
        input.m_Layout = parameters.layout;
        input.m_Values = parameters.values;
        animation::EvaluateBlendTree(tree, input, *output, *workspace, set, 0);
    }
    // Frees the output and the workspace without touching the tree, so a caller may destroy the
    // tree while the run is still in scope.
    ~TreeRun()
    {
        animation::DestroyBlendTreeOutput(output, allocator);
        animation::DestroyBlendTreeWorkspace(workspace, allocator);
    }
    // Counts entries up to the first one marked with an id of -1, or to the capacity if there is
    // no mark. This relies on used entries standing together at the front.
    UInt32 Entries() const
    {
        UInt32 n = 0;
        while (n < output->m_MaxBlendCount && output->m_OutputBlendArray[n].m_ID != (UInt32)-1)
            ++n;
        return n;
    }
};

// A direct node over two leaves of clips 10 and 11 (duration factor 1), driven by parameters 1, 2.
animation::BlendTreeConstant* DirectTree(bool normalized, memory::Allocator& allocator)
{
    // The children are positions in the node array below, where the direct node is 0; the ids name
    // the parameters that give the two weights.
    const UInt32 children[2] = {1, 2};
    const UInt32 ids[2] = {1, 2};
    animation::BlendTreeNodeConstant* nodes[3] = {
        animation::CreateBlendTreeNodeConstant(2, children, ids, normalized, allocator),
        animation::CreateBlendTreeNodeConstant(10, 1.0f, false, 0.0f, allocator),
        animation::CreateBlendTreeNodeConstant(11, 1.0f, false, 0.0f, allocator)};
    // Callers release just the tree, never the three nodes, so destroying the tree has to release
    // them as well.
    return animation::CreateBlendTreeConstant(nodes, 3, allocator);
}

// Tests the weight functions directly on node data first, then whole trees through TreeRun. The
// two parameters stay alive throughout and are changed between cases.
void PrintBlendTrees(memory::Allocator& allocator)
{
    // Shared by both nodes: the one-dimensional one takes the first three children, the
    // two-dimensional one all four.
    const UInt32 children[4] = {1, 2, 3, 4};
    const float thresholds[3] = {0, 1, 2};
    animation::BlendTreeNodeConstant* line =
        animation::CreateBlendTreeNodeConstant(1, 3, children, thresholds, allocator);
    // The first value lies a quarter of the way from threshold 0 to threshold 1, the second far
    // beyond the last threshold.
    for (float x : {0.25f, 5.0f})
    {
        float w[3];
        animation::GetWeights1d(*line->m_Blend1dData, w, x);
        PrintLine("blend1d", {w[0], w[1], w[2]});
    }
    animation::DestroyBlendTreeNodeConstant(line, allocator);

    // The four clips lie on the axes at unit distance: right, up, left and down.
    const Vector2f positions[4] = {Vector2f(1, 0), Vector2f(0, 1), Vector2f(-1, 0), Vector2f(0, -1)};
    animation::BlendTreeNodeConstant* plane = animation::CreateBlendTreeNodeConstant(
        1, 2, animation::kBlendSimpleDirectional2D, 4, children, positions, allocator);
    // The first point lies midway between right and up, the second on the x axis, a quarter of the
    // way to the right-hand clip.
    for (Vector2f p : {Vector2f(0.5f, 0.5f), Vector2f(0.25f, 0)})
    {
        float w[4];
        animation::GetWeightsSimpleDirectional(*plane->m_Blend2dData, w, nullptr, nullptr, p.x, p.y, false);
        PrintLine("directional", {w[0], w[1], w[2], w[3]});
    }
    animation::DestroyBlendTreeNodeConstant(plane, allocator);

    Parameters parameters(allocator, {kFloatType, kFloatType});
    // The weights sum to 1.4 on purpose. Divided by their sum they become 0.5714 and 0.4286, so
    // normalised and raw output are easy to tell apart.
    parameters.Float(1) = 0.8f;
    parameters.Float(2) = 0.6f;
    ClipSlots slots({1, 1});
    std::vector<float> direct;
    float duration = 0;
    // Collects four weights, the normalised pair first. The duration is overwritten in each pass,
    // so the one printed belongs to the tree without normalisation.
    for (bool normalized : {true, false})
    {
        animation::BlendTreeConstant* tree = DirectTree(normalized, allocator);
        TreeRun run(*tree, parameters, &slots.set, allocator);
        direct.push_back(run.output->m_OutputBlendArray[0].m_Weight);
        direct.push_back(run.output->m_OutputBlendArray[1].m_Weight);
        duration = run.output->m_Duration;
        animation::DestroyBlendTreeConstant(tree, allocator);
    }
    PrintLine("direct", {direct[0], direct[1], direct[2], direct[3]});
    PrintLine("direct duration", {duration});

    {
        // One clip of two seconds with a duration factor of 0.5, to show how length and factor
        // combine in the duration and in the time scale.
        ClipSlots two({2});
        animation::BlendTreeNodeConstant* leaf =
            animation::CreateBlendTreeNodeConstant(7, 0.5f, false, 0, allocator);
        animation::BlendTreeConstant* tree = animation::CreateBlendTreeConstant(&leaf, 1, allocator);
        TreeRun run(*tree, parameters, &two.set, allocator);
        printf("leaf duration %s timescale %s\n", Fixed(run.output->m_Duration).c_str(),
               Fixed(run.output->m_OutputBlendArray[0].m_TimeScale).c_str());
        animation::DestroyBlendTreeConstant(tree, allocator);
    }
    {
        // Both weights are set to zero, so nothing is left to average the duration over; the line
        // records the duration and the number of entries for that case.
        parameters.Float(1) = 0;
        parameters.Float(2) = 0;
        animation::BlendTreeConstant* tree = DirectTree(false, allocator);
        TreeRun run(*tree, parameters, &slots.set, allocator);
        printf("zero weights duration %s entries %u\n", Fixed(run.output->m_Duration).c_str(), run.Entries());
        animation::DestroyBlendTreeConstant(tree, allocator);
    }
}

// One layer playing a state machine of the given trees, one state each; returns the set's capacity.
UInt32 CapacityOf(std::vector<animation::BlendTreeConstant*> trees, memory::Allocator& allocator)
{
    // Builds a complete controller around the trees just to read one number from its animation
    // set. The function takes over the trees and destroys them, so callers pass freshly created
    // ones and must not use them again.
    std::vector<statemachine::StateConstant*> states;
    // The loop variable is a reference so that &tree is the address of the vector's own element,
    // passed as an array of one tree.
    for (animation::BlendTreeConstant*& tree : trees)
        states.push_back(statemachine::CreateStateConstant(nullptr, 0, 1, false, true, false, 0, &tree, 1, 0,
                                                           0, 0, 0, true, allocator));
    statemachine::StateMachineConstant* machine = statemachine::CreateStateMachineConstant(
        states.data(), (UInt32)states.size(), 0, nullptr, 0, nullptr, 0, 1, allocator);
    animation::LayerConstant* layer = animation::CreateLayerConstant(0, 0, allocator);
    animation::ControllerConstant* controller =
        animation::CreateControllerConstant(1, &layer, 1, &machine, nullptr, nullptr, allocator);
    animation::AnimationSet* set = animation::CreateAnimationSet(controller, 0, allocator);
    // Read before the set is destroyed in the next line.
    const UInt32 capacity = set->m_BlendCapacity;
    // Taken down from the outside in: the set, the controller, its layer and machine, and last the
    // states with their trees. Trees and states were pushed in the same order, so one index serves
    // both.
    animation::DestroyAnimationSet(set, allocator);
    animation::DestroyControllerConstant(controller, allocator);
    animation::DestroyLayerConstant(layer, allocator);
    statemachine::DestroyStateMachineConstant(machine, allocator);
    for (size_t i = 0; i < states.size(); ++i)
    {
        statemachine::DestroyStateConstant(states[i], allocator);
        animation::DestroyBlendTreeConstant(trees[i], allocator);
    }
    return capacity;
}

// Compares the capacity of a machine with two trees, each made from a single number, with that of
// a machine holding a three-clip line and a four-clip plane.
void PrintCapacity(memory::Allocator& allocator)
{
    const UInt32 single = CapacityOf(
        {animation::CreateBlendTreeConstant(1, allocator), animation::CreateBlendTreeConstant(2, allocator)},
        allocator);
    const UInt32 children[4] = {1, 2, 3, 4};
    const float thresholds[3] = {0, 1, 2};
    // The blend node goes in first, as node 0, so that the leaves appended below land at 1, 2, 3
    // and 4, the positions named in children.
    std::vector<animation::BlendTreeNodeConstant*> line = {
        animation::CreateBlendTreeNodeConstant(1, 3, children, thresholds, allocator)};
    const Vector2f positions[4] = {Vector2f(1, 0), Vector2f(0, 1), Vector2f(-1, 0), Vector2f(0, -1)};
    std::vector<animation::BlendTreeNodeConstant*> plane = {animation::CreateBlendTreeNodeConstant(
        1, 2, animation::kBlendSimpleDirectional2D, 4, children, positions, allocator)};
    for (UInt32 i = 0; i < 4; ++i)
    {
        // The line has three leaves and the plane four. With the blend node in front that makes 4
        // and 5 nodes, the counts passed on below.
        if (i < 3)
            line.push_back(animation::CreateBlendTreeNodeConstant(10 + i, 1, false, 0, allocator));
        plane.push_back(animation::CreateBlendTreeNodeConstant(20 + i, 1, false, 0, allocator));
    }
    const UInt32 mixed = CapacityOf({animation::CreateBlendTreeConstant(line.data(), 4, allocator),
                                     animation::CreateBlendTreeConstant(plane.data(), 5, allocator)},
                                    allocator);
    printf("capacity %u %u\n", single, mixed);
}

// Covers exit times first, then conditions, then the resetting of triggers. Memory and workspace
// are shared by all the evaluations; the parts that only conditions need are filled in later.
void PrintTransitions(memory::Allocator& allocator)
{
    statemachine::StateMachineWorkspace workspace;
    statemachine::TransitionMemory memory;
    // Evaluates a transition with no conditions and only an exit time: e is the exit time, p and c
    // the times before and after the step. The transition lives just for the call.
    auto exitAt = [&](float e, float p, float c, statemachine::TransitionOutput& out)
    {
        statemachine::TransitionConstant* t = statemachine::CreateTransitionConstant(
            nullptr, 0, 1, 0, 0, e, true, 0, true, false, 0, 0, 0, allocator);
        statemachine::TransitionInput in;
        in.m_PreviousTime = p;
        in.m_CurrentTime = c;
        statemachine::EvaluateTransition(*t, in, out, memory, workspace);
        statemachine::DestroyTransitionConstant(t, allocator);
    };
    statemachine::TransitionOutput out;
    // The step from 0.7 to 0.8 passes 0.75 and ends 0.05 beyond it.
    exitAt(0.75f, 0.7f, 0.8f, out);
    printf("exit fire %s\n", Fixed(out.m_Overshoot).c_str());
    // The exit time lies in the first cycle and the step in later ones: 1.9 to 2.1 passes 1.95,
    // the same point one cycle on, and ends 0.15 beyond it.
    exitAt(0.95f, 1.9f, 2.1f, out);
    printf("exit wrap %s\n", Fixed(out.m_Overshoot).c_str());
    // An exit time above 1 names one particular cycle. The step from 2.4 to 2.6 passes 2.5 itself,
    // while 3.4 to 3.6 passes only the same fraction a cycle later. The second result goes to a
    // separate output so that nothing carries over from the first.
    exitAt(2.5f, 2.4f, 2.6f, out);
    statemachine::TransitionOutput later;
    exitAt(2.5f, 3.4f, 3.6f, later);
    printf("exit once %s %s\n", Fixed(out.m_Overshoot).c_str(), later.m_DoTransition ? "again" : "none");

    Parameters parameters(allocator, {kInt32Type, kFloatType, kTriggerType, kTriggerType});
    // The integer and the float hold the same value, which is also the threshold used below. With
    // the same mode, any difference between the two lines comes from the parameter's type.
    parameters.Int(1) = 3;
    parameters.Float(2) = 3.0f;
    parameters.Bool(3) = true;
    parameters.Bool(4) = true;
    for (UInt32 id : {1u, 2u})
    {
        statemachine::ConditionConstant* c = statemachine::CreateConditionConstant(6, id, 3.0f, allocator);
        printf("condition %s 6 %s\n", id == 1 ? "int" : "float",
               statemachine::EvaluateCondition(*c, parameters.layout, parameters.values) ? "true" : "false");
        statemachine::DestroyConditionConstant(c, allocator);
    }

    // One flag for each of the two triggers, in the order of their boolean slots: parameter 3 is
    // flag 0, parameter 4 is flag 1.
    bool reset[2] = {false, false};
    // The workspace keeps only the address, and conditions are looked up through the layout in
    // memory, so both must be set before the evaluations below.
    workspace.m_TriggerResetArray = reset;
    memory.m_ValuesConstant = parameters.layout;
    statemachine::TransitionInput in;
    in.m_Values = parameters.values;
    // Both transitions see the same step, from 0.1 to 0.2, which ends short of the exit time 0.5.
    in.m_PreviousTime = 0.1f;
    in.m_CurrentTime = 0.2f;
    for (UInt32 id : {3u, 4u})
    {
        statemachine::ConditionConstant* c = statemachine::CreateConditionConstant(1, id, 0, allocator);
        // The second waits for an exit time the step does not reach.
        statemachine::TransitionConstant* t = statemachine::CreateTransitionConstant(
            &c, 1, 1, 0, 0, 0.5f, id == 4, 0, true, false, 0, 0, 0, allocator);
        // Both triggers are set, so the exit time is what separates the two cases; the flags show
        // whether a trigger is used up when its transition has to wait.
        statemachine::EvaluateTransition(*t, in, out, memory, workspace);
        statemachine::DestroyTransitionConstant(t, allocator);
        statemachine::DestroyConditionConstant(c, allocator);
    }
    printf("trigger reset %d %d\n", reset[0] ? 1 : 0, reset[1] ? 1 : 0);
}

// Builds a machine of two states and two selectors by hand, evaluates one step, then queries
// selectors, interruption sources and the state index. The boolean parameter is true from the
// start, so the transition's condition can hold in the first step.
void PrintStateMachine(memory::Allocator& allocator)
{
    Parameters parameters(allocator, {kBoolType});
    parameters.Bool(1) = true;
    statemachine::ConditionConstant* c = statemachine::CreateConditionConstant(1, 1, 0, allocator);
    statemachine::TransitionConstant* t =
        statemachine::CreateTransitionConstant(&c, 1, 1, 0, 0, 0, false, 0, true, false, 0, 0, 0, allocator);
    // The states play nothing: each gets a motion list of one entry that is null.
    animation::BlendTreeConstant* none = nullptr;
    statemachine::StateConstant* states[2] = {
        statemachine::CreateStateConstant(&t, 1, 1, false, true, false, 0, &none, 1, 11, 12, 13, 0, true,
                                          allocator),
        statemachine::CreateStateConstant(nullptr, 0, 1, false, true, false, 0, &none, 1, 21, 22, 11, 0, true,
                                          allocator)};
    statemachine::SelectorStateConstant* selectors[2];
    statemachine::SelectorTransitionConstant* routes[2];
    for (UInt32 i = 0; i < 2; ++i)
    {
        // The target is 1 - i, so selector 0 leads to selector 1 and selector 1 back to 0. Neither
        // route has a condition, which makes an endless loop that the evaluation has to break off.
        routes[i] = statemachine::CreateSelectorTransitionConstant(
            nullptr, 0, statemachine::kSelectorStateEncoding + 1 - i, allocator);
        selectors[i] = statemachine::CreateSelectorStateConstant(&routes[i], 1, 100 + i, true, allocator);
    }
    // A selector with no transitions at all, and so with nowhere to go.
    statemachine::SelectorStateConstant* empty =
        statemachine::CreateSelectorStateConstant(nullptr, 0, 0, true, allocator);
    statemachine::StateMachineConstant* machine =
        statemachine::CreateStateMachineConstant(states, 2, 0, nullptr, 0, selectors, 2, 1, allocator);
    // Both machines are built on the same two states, so the states are destroyed once, after both
    // machines.
    statemachine::StateMachineConstant* emptyMachine =
        statemachine::CreateStateMachineConstant(states, 2, 0, nullptr, 0, &empty, 1, 1, allocator);

    statemachine::StateMachineMemory* memory = statemachine::CreateStateMachineMemory(*machine, allocator);
    statemachine::StateMachineOutput* output = statemachine::CreateStateMachineOutput(*machine, 2, allocator);
    statemachine::StateMachineWorkspace* workspace =
        statemachine::CreateStateMachineWorkspace(*machine, 2, allocator);
    // The transition's condition names its parameter by identifier, so the layout must be in place
    // before the evaluation.
    workspace->m_ValuesConstant = parameters.layout;
    // Left as constructed; the step is to be driven by the transition and not by a request to go
    // to a state.
    statemachine::GotoStateRequest request;
    const float timing = 1;
    statemachine::StateMachineInput input;
    input.m_DeltaTime = 0.1f;
    input.m_Values = parameters.values;
    input.m_GotoStateInfo = &request;
    input.m_MotionSetTimingWeightArray = &timing;
    // One step of 0.1 is enough, since the transition has zero duration: the printed index, blend
    // factor and message show the machine right after it.
    statemachine::EvaluateStateMachine(*machine, input, *output, *memory, *workspace, nullptr);
    printf("transition zero current %u blend %s message %u\n", memory->m_CurrentStateIndex,
           Fixed(output->m_BlendFactor).c_str(), output->m_Left.m_Message);

    printf("selector none %u\n",
           statemachine::EvaluateSelectors(*emptyMachine, parameters.layout, parameters.values,
                                           statemachine::kSelectorStateEncoding, input, *memory, *workspace));
    printf("selector loop %u\n",
           statemachine::EvaluateSelectors(*machine, parameters.layout, parameters.values,
                                           statemachine::kSelectorStateEncoding, input, *memory, *workspace));
    printf("interruption");
    // Queries the sources 0 to 4 in order.
    for (UInt32 source = 0; source < 5; ++source)
        printf(" %u", statemachine::GetTransitionInterruptionSourceCount(source));
    printf("\n");
    // 11 is the first state's name and the second's full path.
    printf("state index %d\n", statemachine::GetStateIndex(machine, 11));

    // The working structures go first, then both machines, and only then the selectors, routes,
    // states, transition and condition they were built from.
    statemachine::DestroyStateMachineWorkspace(workspace, allocator);
    statemachine::DestroyStateMachineOutput(output, allocator);
    statemachine::DestroyStateMachineMemory(memory, allocator);
    statemachine::DestroyStateMachineConstant(emptyMachine, allocator);
    statemachine::DestroyStateMachineConstant(machine, allocator);
    statemachine::DestroySelectorStateConstant(empty, allocator);
    for (UInt32 i = 0; i < 2; ++i)
    {
        statemachine::DestroySelectorStateConstant(selectors[i], allocator);
        statemachine::DestroySelectorTransitionConstant(routes[i], allocator);
        statemachine::DestroyStateConstant(states[i], allocator);
    }
    statemachine::DestroyTransitionConstant(t, allocator);
    statemachine::DestroyConditionConstant(c, allocator);
}

// Feeds curve values through the bindings into a value array, once for vectors and once for
// remapped integers. The clip is left as constructed and serves both cases.
void PrintClipValues(memory::Allocator& allocator)
{
    animation::ClipMuscleConstant clip;
    {
        Parameters layout(allocator, {kPositionType, kScaleType});
        // Six curves, numbered by their value less one. The position is bound to the three from
        // index 0 and the scale to the three from index 3, so they should receive 1, 2, 3 and 4,
        // 5, 6; the fourth component is printed as well.
        float curves[6] = {1, 2, 3, 4, 5, 6};
        animation::ClipOutput output;
        output.m_Values = curves;
        output.m_Count = 6;
        SInt16 position = 0, scale = 3;
        animation::ClipBindings bindings;
        // The bindings hold the addresses of the locals, used as arrays of one element, so these
        // must live until the call is over.
        bindings.m_PositionIndex = &position;
        bindings.m_ScaleIndex = &scale;
        ValueArray* defaults = CreateValueArray(layout.layout, allocator);
        ValueArrayMask* mask = CreateValueArrayMask(layout.layout, allocator);
        animation::ValuesFromClip(*defaults, clip, output, bindings, 4, *layout.values, *mask, false);
        const float4 p = layout.values->m_PositionValues[0], s = layout.values->m_ScaleValues[0];
        printf("values position %s %s %s %s scale %s %s %s %s\n", Fixed(p.x).c_str(), Fixed(p.y).c_str(),
               Fixed(p.z).c_str(), Fixed(p.w).c_str(), Fixed(s.x).c_str(), Fixed(s.y).c_str(),
               Fixed(s.z).c_str(), Fixed(s.w).c_str());
        DestroyValueArrayMask(mask, allocator);
        DestroyValueArray(defaults, allocator);
    }
    Parameters layout(allocator, {kInt32Type, kInt32Type});
    // The curve value is an index into the remap table. Index 2 names the last entry, 30, while 5
    // lies outside the three entries and shows how an index out of range is treated.
    float curves[2] = {2, 5};
    animation::ClipOutput output;
    output.m_Values = curves;
    output.m_Count = 2;
    const SInt32 remap[3] = {10, 20, 30};
    SInt16 ints[2] = {0, 1};
    animation::ClipBindings bindings;
    bindings.m_IntIndex = ints;
    bindings.m_IntegerRemap = remap;
    // The size is given in bytes, not in entries.
    bindings.m_IntegerRemapSize = sizeof(remap);
    ValueArray* defaults = CreateValueArray(layout.layout, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(layout.layout, allocator);
    animation::ValuesFromClip(*defaults, clip, output, bindings, 4, *layout.values, *mask, false);
    printf("values int %d %d\n", layout.values->m_IntValues[0], layout.values->m_IntValues[1]);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArray(defaults, allocator);
}

// Creates the avatar output for an avatar without a human and for one with it, and prints 0 or 1
// for whether motion output exists. Skeleton and human belong to this function and outlive both
// avatars.
void PrintAvatarOutput(memory::Allocator& allocator)
{
    skeleton::Skeleton* skeleton = skeleton::CreateSkeleton(1, 0, allocator);
    human::Human human;
    human.m_Skeleton = skeleton;
    const math::xform identity;
    int motion[2];
    for (int humanoid = 0; humanoid < 2; ++humanoid)
    {
        animation::AvatarConstant* avatar = animation::CreateAvatarConstant(
            skeleton, nullptr, nullptr, humanoid ? &human : nullptr, nullptr, -1, identity, allocator);
        animation::AvatarOutput* output = animation::CreateAvatarOutput(avatar, false, false, allocator);
        motion[humanoid] = output->m_MotionOutput != nullptr ? 1 : 0;
        animation::DestroyAvatarOutput(output, allocator);
        animation::DestroyAvatarConstant(avatar, allocator);
    }
    printf("avatar output motion %d %d\n", motion[0], motion[1]);
    skeleton::DestroySkeleton(skeleton, allocator);
}

// Runs the state-machine group after filling the CRC table. The muscle tables are not set up here.
int StateMachines()
{
    memory::KinetraAllocator allocator(kMemAnimation);
    crc32_table::init_table();
    PrintBlendTrees(allocator);
    PrintCapacity(allocator);
    PrintTransitions(allocator);
    PrintStateMachine(allocator);
    PrintClipValues(allocator);
    PrintAvatarOutput(allocator);
    return 0;
}

// Reads count consecutive floats and fails on the first infinity or NaN. A count of zero gives
// true.
bool Finite(const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Everything a character's step wrote, as bytes (the records' padding left out).
std::vector<UInt8> Snapshot(const test::Character& c)
{
    std::vector<UInt8> bytes;
    // Appends raw bytes, so comparing two snapshots is a bit-exact comparison of the floats.
    auto add = [&](const void* p, size_t n) { bytes.insert(bytes.end(), (const UInt8*)p, (const UInt8*)p + n); };
    add(&c.m_Memory->m_AvatarX, sizeof(math::xform));
    // Either output may be null, depending on the kind of character, and is then skipped;
    // snapshots are therefore comparable only between characters of the same kind.
    if (c.m_Output->m_SkeletonPoseOutput != nullptr)
        add(c.m_Output->m_SkeletonPoseOutput->m_X.Get(), c.m_Output->m_SkeletonPoseOutput->m_Count * sizeof(math::xform));
    if (const human::HumanPose* pose = c.m_Output->m_HumanPoseOutput)
    {
        add(&pose->m_RootX, sizeof(math::xform));
        // Takes only the transform of each goal and leaves out its other fields.
        for (const human::HumanGoal& goal : pose->m_GoalArray)
            add(&goal.m_X, sizeof(math::xform));
        add(pose->m_DoFArray, sizeof(pose->m_DoFArray));
    }
    return bytes;
}

// n characters of the kind at speeds 0.5 to 1.5, stepped steps times by 1/60.
std::vector<std::vector<UInt8>> Play(const test::CharacterKind& kind, int n, int steps, bool jobs)
{
    std::vector<test::Character*> characters;
    for (int i = 0; i < n; ++i)
    {
        characters.push_back(new test::Character(kind, true));
        // With 200 characters the speeds run from 0.5 to 1.495. As no two are equal, results
        // written to the wrong character would show in the comparison.
        characters.back()->m_Speed = 0.5f + (float)i / n;
    }
    test::AnimatorDriver driver;
    driver.m_Jobs = jobs;
    for (int step = 0; step < steps; ++step)
        driver.Step(characters, 1.0f / 60);
    std::vector<std::vector<UInt8>> snapshots;
    // Each character is captured before it is deleted, and in creation order, so snapshots with
    // the same position belong to the same speed in both runs.
    for (test::Character* c : characters)
    {
        snapshots.push_back(Snapshot(*c));
        delete c;
    }
    return snapshots;
}

// Checks the test body's measurements first, then retargeting, foot goals, a walk, a generic
// character and finally threaded stepping. The tables and the job queue are set up before anything
// is built.
int Humanoid()
{
    memory::KinetraAllocator allocator(kMemAnimation);
    crc32_table::init_table();
    animation::InitializeMuscleClipTables();
    CreateJobQueue(8);
    test::TestHumanoid body(allocator, 0.05f);
    const human::Human* human = body.m_Human;
    printf("colliders %u\n", human->m_ColliderCount);
    // Colliders are stored in their own order, so the bone's number is first translated through
    // the index table.
    const math::Collider& hips = human->m_ColliderArray[human->m_ColliderIndex[human::kHips]];
    PrintLine("hips collider", {hips.m_X.s.y, hips.m_X.s.z});
    PrintLine("foot height", {human::HumanGetFootHeight(human, true)});
    PrintLine("scale", {human->m_Scale});

    {
        human::HumanPose pose, out;
        skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(body.m_Skeleton, allocator);
        skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(body.m_Skeleton, allocator);
        // Starts from a pose left as constructed. The global pose is then recomputed from local,
        // because the mass centre and the orientation are both read from it.
        human::RetargetTo(human, &pose, nullptr, math::xform(), &out, local, global);
        skeleton::SkeletonPoseComputeGlobal(body.m_Skeleton, local, global);
        const float4 c = human::HumanComputeMassCenter(human, global);
        const float4 q = human::HumanComputeOrientation(human, global);
        printf("retarget centre %s %s %s rotation %s %s %s %s\n", Fixed(c.x).c_str(), Fixed(c.y).c_str(),
               Fixed(c.z).c_str(), Fixed(q.x).c_str(), Fixed(q.y).c_str(), Fixed(q.z).c_str(), Fixed(q.w).c_str());
        skeleton::DestroySkeletonPose(global, allocator);
        skeleton::DestroySkeletonPose(local, allocator);
    }
    const float4 look = human::GetLookAtDeltaQ(float4(0, 1, 0, 0), float4(0, 1.6f, 0, 0), math::quatIdentity(),
                                               float4(0, 0, 1, 0), float4(1, 2, 3, 0), math::float1(0));
    PrintLine("lookat", {look.x, look.y, look.z, look.w});

    test::MuscleClipFixture walkClip;
    // Motion and root both advance along z at one unit per unit of time; the offset 2 picks z out
    // of x, y, z.
    walkClip.Line(animation::kMotionCurveFirst + 2, 1);
    walkClip.Line(animation::kRootCurveFirst + 2, 1);
    const animation::ClipMuscleConstant& walk =
        walkClip.Build(2, [](animation::ClipMuscleConstant& c) { c.m_LoopTime = true; });
    test::CharacterKind humanoidKind(allocator, walk, body.m_Human, body.m_Skeleton, body.m_Local);
    {
        test::Character c(humanoidKind, false);
        human::HumanPose& full = *c.m_Output->m_HumanPoseOutput;
        // The first two goals, one for each foot, are reset to identity, so the z values printed
        // below come from the two calls that follow.
        for (int g = 0; g < 2; ++g)
            full.m_GoalArray[g].m_X = math::xform();
        animation::SetIKOnFeet(true, humanoidKind.m_Avatar, c.m_Input, c.m_Memory, c.m_Workspace, c.m_Output);
        animation::SetIKOnFeet(false, humanoidKind.m_Avatar, c.m_Input, c.m_Memory, c.m_Workspace, c.m_Output);
        PrintLine("feet spacing", {full.m_GoalArray[0].m_X.t.z, full.m_GoalArray[1].m_X.t.z});
    }
    {
        test::Character c(humanoidKind, true);
        c.m_Input->m_FeetPivotActive = 0;
        std::vector<test::Character*> one = {&c};
        test::AnimatorDriver driver;
        // Sixty steps of a sixtieth make one second of walking.
        for (int step = 0; step < 60; ++step)
            driver.Step(one, 1.0f / 60);
        const skeleton::SkeletonPose& pose = *c.m_Output->m_SkeletonPoseOutput;
        // A transform is checked as 12 floats in a row, starting at the x of its translation, and
        // the pose as a plain array of such transforms. Adding a field to either type means
        // changing these counts.
        const bool finite = Finite(&c.m_Memory->m_AvatarX.t.x, 12) &&
                            Finite(&pose.m_X[0].t.x, pose.m_Count * 12) &&
                            Finite((const float*)c.m_Output->m_HumanPoseOutput, sizeof(human::HumanPose) / 4);
        // The distance is divided by the human's scale, which makes it independent of the body's
        // size. The word "nan" stands for infinities too.
        printf("walk %.3f %s\n", c.m_Memory->m_AvatarX.t.z / human->m_Scale, finite ? "finite" : "nan");
    }
    {
        skeleton::Skeleton* single = skeleton::CreateSkeleton(1, 0, allocator);
        skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(single, allocator);
        {
            // The inner scope ends the life of the character and its kind before the pose and
            // skeleton they were built on are destroyed. There is no human here, so the same walk
            // drives a generic character.
            test::CharacterKind genericKind(allocator, walk, nullptr, single, pose);
            test::Character c(genericKind, false);
            std::vector<test::Character*> one = {&c};
            test::AnimatorDriver driver;
            for (int step = 0; step < 10; ++step)
                driver.Step(one, 1.0f / 60);
            const float4 t = c.m_Memory->m_AvatarX.t;
            PrintLine("generic x", {t.x, t.y, t.z});
        }
        skeleton::DestroySkeletonPose(pose, allocator);
        skeleton::DestroySkeleton(single, allocator);
    }
    {
        // The same 200 characters are stepped without and with jobs. Equality is demanded to the
        // byte, so the order in which jobs run must not influence any result.
        const std::vector<std::vector<UInt8>> alone = Play(humanoidKind, 200, 10, false);
        const std::vector<std::vector<UInt8>> jobs = Play(humanoidKind, 200, 10, true);
        printf("jobs %d %s\n", (int)jobs.size(), alone == jobs ? "identical" : "different");
    }
    // Comes after the last use of jobs.
    DestroyJobQueue();
    return 0;
}

// Connects a command-line name with the function that prints the topic; the function's result
// becomes the exit code.
struct Topic
{
    const char* name;
    int (*run)();
};
// Both the dispatch and the usage text walk this table, so a new topic needs only an entry here to
// be found and listed.
const Topic kTopics[] = {
    {"base", Base}, {"clips", Clips}, {"muscle", Muscle}, {"statemachine", StateMachines}, {"humanoid", Humanoid}};
} // namespace

int main(int argc, char** argv)
{
    // Must come before the topic runs, since each topic starts by creating an allocator.
    MemoryManager::StaticInitialize();
    // Exactly one argument is accepted, and it must match a name in full; anything else falls
    // through to the usage text.
    for (const Topic& topic : kTopics)
        if (argc == 2 && strcmp(argv[1], topic.name) == 0)
            return topic.run();
    fprintf(stderr, "usage: KinetraSelfTest <topic>; topics:");
    for (const Topic& topic : kTopics)
        fprintf(stderr, " %s", topic.name);
    fprintf(stderr, "\n");
    // Differs from the 0 that the topics return, so a misspelt topic is not taken for a completed
    // run.
    return 2;
}
