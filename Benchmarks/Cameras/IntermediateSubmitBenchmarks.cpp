// One frame's submissions from code: 10,000 meshes queued with AddMeshIntermediateRenderer in the
// scene's list and the list cleared, the pools warm; beside the same renderer objects made with
// new and delete and kept in a std::vector.

#include "Benchmarks/Cameras/CameraBenchmarkEngine.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const int kSubmissions = 10000;

// The pool's renderer made with the global allocator instead.
class HeapMeshRenderer : public MeshIntermediateRenderer
{
  public:
    // These hide the operators inherited from the base class. They have to stay a pair: a block
    // from the global allocator must go back to it.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* block) { ::operator delete(block); }
};

// Built on the first call, before any timing, and shared by both benchmarks. The engine comes up
// first, because the Mesh class must be registered before one can be produced.
Mesh& SubmittedMesh()
{
    static Mesh* mesh = nullptr;
    if (mesh == nullptr)
    {
        InitializeCameraBenchmarkEngine();
        mesh = static_cast<Mesh*>(
            Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
        mesh->SetVertices(positions, 3);
        const UInt32 indices[3] = {0, 1, 2};
        mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles);
        mesh->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    return *mesh;
}

// A grid 100 wide: i = 1234 lands at (34, 12, 0).
Matrix4x4f Placement(int i)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f((float)(i % 100), (float)(i / 100), 0.0f));
    return matrix;
}

void BM_IntermediateSubmitOrvex(benchmark::State& state)
{
    Mesh& mesh = SubmittedMesh();
    // The scene's own list, which the submissions below end up in.
    IntermediateRenderers& list = GetScene().GetIntermediateRenderers();
    for (auto _ : state)
    {
        for (int i = 0; i < kSubmissions; ++i)
            AddMeshIntermediateRenderer(Placement(i), &mesh, PPtr<Orvex::Material>(), 0, 1, true, 0, nullptr);
        benchmark::DoNotOptimize(list.GetSceneNodes());
        // Without this the list would grow by 10,000 renderers with every iteration; its cost
        // belongs to the measured frame.
        list.Clear(0);
    }
    state.SetItemsProcessed(state.iterations() * kSubmissions);
}
BENCHMARK(BM_IntermediateSubmitOrvex)->Name("IntermediateSubmit/Orvex")->Unit(benchmark::kMicrosecond);

void BM_IntermediateSubmitNewDelete(benchmark::State& state)
{
    Mesh& mesh = SubmittedMesh();
    // Read once outside the loop, since Initialize takes the bounds as an argument.
    const AABB bounds = mesh.GetBounds();
    std::vector<HeapMeshRenderer*> renderers;
    for (auto _ : state)
    {
        for (int i = 0; i < kSubmissions; ++i)
        {
            HeapMeshRenderer* renderer = new HeapMeshRenderer();
            // The same placement, mesh, empty material and flags as the submission it is compared
            // with.
            renderer->Initialize(Placement(i), &mesh, bounds, PPtr<Orvex::Material>(), 0, 1, true, 0);
            renderers.push_back(renderer);
        }
        benchmark::DoNotOptimize(renderers.data());
        for (HeapMeshRenderer* renderer : renderers)
            delete renderer;
        // A fresh vector drops the storage too, so each iteration pays for growth again; clear()
        // would keep the capacity.
        renderers = std::vector<HeapMeshRenderer*>();
    }
    state.SetItemsProcessed(state.iterations() * kSubmissions);
}
BENCHMARK(BM_IntermediateSubmitNewDelete)
    ->Name("IntermediateSubmit/NewDelete")
    ->Unit(benchmark::kMicrosecond);
} // namespace
