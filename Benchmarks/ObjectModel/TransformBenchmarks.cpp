// World-space queries and change notification over a 10,000-node transform tree, beside the
// same world matrices computed with glm: rebuilt top down from each node's TRS, and naively
// (every node multiplies its chain from the root).
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Utilities/CommonString.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace
{
const int kNodeCount = 10000;
const int kFanOut = 8; // children per node, breadth first: depth 5 for 10,000 nodes

using Orvex::GameObject;

// The object model as engine start leaves it, with the classes a tree needs.
void StartObjectModel()
{
    BaseObjectManager::StaticInitialize();
    CommonStringTable::StaticInitialize();
    ComponentRequirements::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    Object::InitializeAllClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    GameObject::InitializeMessageHandlers();
}

Quaternionf NodeRotation(int i)
{
    return AxisAngleToQuaternionSafe(Vector3f(0.3f, 1.0f, 0.2f * (float)(i % 5)), 0.01f * (float)(i % 97));
}

Vector3f NodePosition(int i)
{
    return Vector3f(0.1f * (float)(i % 13), 0.05f * (float)(i % 7), -0.02f * (float)(i % 11));
}

Vector3f NodeScale(int i)
{
    return i % 3 == 0 ? Vector3f(1.0f, 1.0f, 1.0f) : Vector3f(1.01f, 0.99f, 1.0f);
}

// Parent of node i (breadth first); -1 for the root.
int ParentIndex(int i)
{
    return i == 0 ? -1 : (i - 1) / kFanOut;
}

struct Tree
{
    std::vector<Transform*> nodes;

    Tree()
    {
        nodes.reserve(kNodeCount);
        for (int i = 0; i < kNodeCount; ++i)
        {
            GameObject* gameObject = static_cast<GameObject*>(
                Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
            gameObject->Reset();
            Transform* transform = static_cast<Transform*>(
                Object::Produce(Transform::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
            transform->Reset();
            gameObject->AddComponentInternal(transform);
            if (i != 0)
                transform->SetParent(nodes[(size_t)ParentIndex(i)], kParentKeepLocalValues);
            transform->SetLocalTRS(NodePosition(i), NodeRotation(i), NodeScale(i));
            gameObject->Activate();
            nodes.push_back(transform);
        }
    }
};

Tree& GetTree()
{
    static Tree tree;
    return tree;
}

void BM_SetRootPositionReadWorldPositions(benchmark::State& state)
{
    Tree& tree = GetTree();
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.001f;
        tree.nodes[0]->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        Vector3f sum = Vector3f::zero;
        for (Transform* node : tree.nodes)
            sum += node->GetPosition();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_SetRootPositionReadWorldPositions)->Name("TransformWorldPositions/Orvex")->Unit(benchmark::kMicrosecond);

// The same through the matrix cache: each chain is filled top down once.
void BM_SetRootPositionReadWorldMatrices(benchmark::State& state)
{
    Tree& tree = GetTree();
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.001f;
        tree.nodes[0]->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        Vector3f sum = Vector3f::zero;
        Matrix4x4f matrix;
        for (Transform* node : tree.nodes)
        {
            node->CalculateTransformMatrix(matrix);
            sum += matrix.GetPosition();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_SetRootPositionReadWorldMatrices)->Name("TransformWorldMatrices/Orvex")->Unit(benchmark::kMicrosecond);

void BM_SendTransformChanged(benchmark::State& state)
{
    Tree& tree = GetTree();
    for (auto _ : state)
        tree.nodes[0]->SendTransformChanged(kChangedPosition);
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_SendTransformChanged)->Name("TransformChanged/Orvex")->Unit(benchmark::kMicrosecond);

// The comparison: the same tree as plain glm values, every world matrix recomputed from the root
// down its own chain with T * R * S products.
struct GlmTree
{
    std::vector<int> parent;
    std::vector<glm::mat4> local;

    GlmTree()
    {
        for (int i = 0; i < kNodeCount; ++i)
        {
            parent.push_back(ParentIndex(i));
            local.push_back(LocalMatrix(i, NodePosition(i)));
        }
    }

    static glm::mat4 LocalMatrix(int i, const Vector3f& position)
    {
        // T * R * S written out: the rotation's columns scaled, the translation as the last column.
        const Quaternionf q = NodeRotation(i);
        const Vector3f s = NodeScale(i);
        glm::mat4 m = glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
        m[0] *= s.x;
        m[1] *= s.y;
        m[2] *= s.z;
        m[3] = glm::vec4(position.x, position.y, position.z, 1.0f);
        return m;
    }

    glm::mat4 World(int i) const
    {
        glm::mat4 m = local[(size_t)i];
        for (int p = parent[(size_t)i]; p >= 0; p = parent[(size_t)p])
            m = local[(size_t)p] * m;
        return m;
    }
};

void BM_GlmNaiveWorldMatrices(benchmark::State& state)
{
    GlmTree tree;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.001f;
        tree.local[0] = GlmTree::LocalMatrix(0, Vector3f(x, 0.0f, 0.0f));
        glm::vec3 sum(0.0f);
        for (int i = 0; i < kNodeCount; ++i)
            sum += glm::vec3(tree.World(i)[3]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_GlmNaiveWorldMatrices)->Name("TransformWorldMatrices/GlmNaive")->Unit(benchmark::kMicrosecond);

// Every node's world matrix as its parent's world matrix times its local matrix rebuilt from
// position, rotation and scale, parents first (breadth-first order has every parent before its
// children).
void BM_GlmTopDownWorldMatrices(benchmark::State& state)
{
    std::vector<int> parent;
    std::vector<Vector3f> positions;
    for (int i = 0; i < kNodeCount; ++i)
    {
        parent.push_back(ParentIndex(i));
        positions.push_back(NodePosition(i));
    }
    std::vector<glm::mat4> world((size_t)kNodeCount);
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.001f;
        positions[0] = Vector3f(x, 0.0f, 0.0f);
        glm::vec3 sum(0.0f);
        for (int i = 0; i < kNodeCount; ++i)
        {
            const glm::mat4 local = GlmTree::LocalMatrix(i, positions[(size_t)i]);
            world[(size_t)i] = parent[(size_t)i] < 0 ? local : world[(size_t)parent[(size_t)i]] * local;
            sum += glm::vec3(world[(size_t)i][3]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_GlmTopDownWorldMatrices)->Name("TransformWorldMatrices/GlmTopDown")->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    StartObjectModel();
    return benchsupport::RunBenchmarks(argc, argv);
}
