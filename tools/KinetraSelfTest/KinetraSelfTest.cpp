// The animation runtime's self-test: each topic prints what the runtime computes for a few fixed
// cases, one line each, for ctest to compare with the topic's golden text.
//
//   KinetraSelfTest <topic>     topics: base

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/kinetra/animation/Damp.h"
#include "Runtime/kinetra/generic/Keywords.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/generic/bitset.h"
#include "Runtime/kinetra/memory/BlobSize.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <cstdio>
#include <cstring>
#include <string>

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

struct Topic
{
    const char* name;
    int (*run)();
};
const Topic kTopics[] = {{"base", Base}};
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
