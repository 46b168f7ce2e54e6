// A state update of 1,000 moving transforms: each tick the delta packer writes every transform
// against its last sent state, beside a plain loop writing the same 10 floats per transform with
// the bit stream's typed writes. The transforms alternate between two poses from tick to tick
// (two sets, packed in turn against one state per object), so that what changes is the same in
// every tick and setting the transforms costs neither side.
#include "RakNet/Sources/BitStream.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/PackStateSpecialized.h"
#include "Runtime/Utilities/CommonString.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
const int kTransformCount = 1000;

Transform* NewTransform(const Vector3f& position, const Quaternionf& rotation)
{
    Orvex::GameObject* gameObject = static_cast<Orvex::GameObject*>(
        Object::Produce(Orvex::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    gameObject->Reset();
    Transform* transform = static_cast<Transform*>(
        Object::Produce(Transform::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    transform->SetLocalTRS(position, rotation, Vector3f(1.0f, 1.0f, 1.0f));
    return transform;
}

// Two poses of each object: moved along x and turned a little about y between them; the scale
// stays.
struct MovingTransforms
{
    std::vector<Transform*> poses[2];

    MovingTransforms()
    {
        BaseObjectManager::StaticInitialize();
        CommonStringTable::StaticInitialize();
        ComponentRequirements::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        Object::InitializeAllClasses();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Object::CallPostInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        for (int i = 0; i < kTransformCount; ++i)
            for (int pose = 0; pose < 2; ++pose)
            {
                const float angle = 0.01f * (float)(i % 50) + 0.02f * (float)pose;
                poses[pose].push_back(
                    NewTransform(Vector3f(0.5f * (float)i + 0.1f * (float)pose, 1.0f, -2.0f),
                                 Quaternionf(0.0f, std::sin(angle), 0.0f, std::cos(angle))));
            }
    }
};

const MovingTransforms& Transforms()
{
    static const MovingTransforms transforms;
    return transforms;
}

void BM_PackTransformsDelta(benchmark::State& state)
{
    const MovingTransforms& transforms = Transforms();
    std::vector<BitstreamPacker::State> sent(kTransformCount), next(kTransformCount);
    RakNet::BitStream stream;
    int tick = 0;
    size_t bits = 0;
    for (auto _ : state)
    {
        stream.Reset();
        const std::vector<Transform*>& pose = transforms.poses[tick++ & 1];
        for (int i = 0; i < kTransformCount; ++i)
        {
            next[i].resize_uninitialized(0);
            BitstreamPacker packer(stream, &next[i], sent[i].data(), (int)sent[i].size(), false);
            PackTransform(*pose[i], packer);
            std::swap(sent[i], next[i]);
        }
        bits = stream.GetNumberOfBitsUsed();
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.counters["bits_per_tick"] = (double)bits;
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_PackTransformsDelta)->Name("PackTransforms1000/Orvex")->Unit(benchmark::kMicrosecond);

void BM_PackTransformsPlainWrite(benchmark::State& state)
{
    const MovingTransforms& transforms = Transforms();
    RakNet::BitStream stream;
    int tick = 0;
    size_t bits = 0;
    for (auto _ : state)
    {
        stream.Reset();
        const std::vector<Transform*>& pose = transforms.poses[tick++ & 1];
        for (int i = 0; i < kTransformCount; ++i)
        {
            const Transform& transform = *pose[i];
            const Vector3f& position = transform.GetLocalPosition();
            const Quaternionf& rotation = transform.GetLocalRotation();
            const Vector3f& scale = transform.GetLocalScale();
            stream.Write(position.x);
            stream.Write(position.y);
            stream.Write(position.z);
            stream.Write(rotation.x);
            stream.Write(rotation.y);
            stream.Write(rotation.z);
            stream.Write(rotation.w);
            stream.Write(scale.x);
            stream.Write(scale.y);
            stream.Write(scale.z);
        }
        bits = stream.GetNumberOfBitsUsed();
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.counters["bits_per_tick"] = (double)bits;
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_PackTransformsPlainWrite)->Name("PackTransforms1000/PlainWrite")->Unit(benchmark::kMicrosecond);
} // namespace
