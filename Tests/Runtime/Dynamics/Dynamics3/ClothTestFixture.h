#pragma once

// The physics fixture with meshes, skinned renderers, sphere and capsule colliders and cloths
// registered; cloths are stepped as the frame does it: LateUpdate, the skinned buffers in, the
// cloth scene stepped and read back.

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitCloth.h"
#include "Runtime/Dynamics/Dynamics3/Cloth.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <cfloat>
#include <vector>

void RegisterClass_Cloth();
void RegisterClass_Renderer();
void RegisterClass_SkinnedMeshRenderer();

class ClothTest : public PhysicsTest
{
  protected:
    typedef Orvex::Cloth::ClothConstrainCoefficients Coefficients;

    void BeforeStartUp() override
    {
        RegisterInitializeClassCallback(Mesh::GetClassIDStatic(), Mesh::RegisterClass, nullptr, nullptr, nullptr);
        InstallRendererClasses();
        InstallPhysicsClasses();
        RegisterClass_Renderer();
        RegisterClass_SkinnedMeshRenderer();
        RegisterClass_Cloth();
        gClothRand = Rand(1);
    }

    static Mesh& NewMesh(const std::vector<Vector3f>& positions, const std::vector<UInt16>& indices)
    {
        Mesh& mesh = *static_cast<Mesh*>(Produce(Mesh::GetClassIDStatic()));
        mesh.SetVertices(positions.data(), positions.size());
        mesh.SetSubMeshCount(1);
        mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        mesh.RecalculateBounds();
        return mesh;
    }
    // n × n vertices over size × size metres in the x-z plane at y = 0; row r is at z = r × size / (n - 1).
    static Mesh& NewGrid(int n, float size)
    {
        std::vector<Vector3f> positions;
        std::vector<UInt16> indices;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                positions.push_back(Vector3f(c * size / (n - 1), 0, r * size / (n - 1)));
        for (int r = 0; r + 1 < n; ++r)
            for (int c = 0; c + 1 < n; ++c)
            {
                const UInt16 a = (UInt16)(r * n + c), b = (UInt16)(a + 1), d = (UInt16)(a + n), e = (UInt16)(d + 1);
                for (UInt16 i : {a, d, b, b, d, e})
                    indices.push_back(i);
            }
        return NewMesh(positions, indices);
    }

    // A game object at position with a skinned renderer over mesh and a cloth added at run time.
    static Orvex::Cloth& NewCloth(Mesh& mesh, const Vector3f& position = Vector3f::zero)
    {
        Orvex::GameObject& gameObject = NewGameObject("Cloth", position);
        SkinnedMeshRenderer* renderer =
            static_cast<SkinnedMeshRenderer*>(Produce(SkinnedMeshRenderer::GetClassIDStatic()));
        renderer->Reset();
        gameObject.AddComponentInternal(renderer);
        renderer->SetMesh(&mesh);
        return AddComponent<Orvex::Cloth>(gameObject);
    }
    static SkinnedMeshRenderer& RendererOf(Orvex::Cloth& cloth)
    {
        return *static_cast<SkinnedMeshRenderer*>(
            cloth.GetGameObject().QueryComponentExactTypeImplementation(SkinnedMeshRenderer::GetClassIDStatic()));
    }
    // Coefficients from a rule of the particle's rest position; the cloth is built again so the
    // pins take effect.
    template <class Rule> static void Pin(Orvex::Cloth& cloth, Rule rule)
    {
        std::vector<Coefficients> coefficients(cloth.GetNumParticles());
        for (unsigned i = 0; i < cloth.GetNumParticles(); ++i)
            coefficients[i].maxDistance = rule(cloth.GetVertices()[i]) ? 0.0f : FLT_MAX;
        cloth.SetCoefficients(coefficients.data());
        cloth.Create();
    }

    // The renderer's skinned output for the cloth's mesh at rest: position and normal per vertex.
    struct SkinnedBuffer
    {
        std::vector<float> data;
        static const unsigned long kStride = 24;
        void* Vertices() { return data.data(); }
        void* Normals() { return data.data() + 3; }
        Vector3f Position(size_t i) const { return Vector3f(data[6 * i], data[6 * i + 1], data[6 * i + 2]); }
        Vector3f Normal(size_t i) const { return Vector3f(data[6 * i + 3], data[6 * i + 4], data[6 * i + 5]); }
    };
    static SkinnedBuffer RestBuffer(Mesh& mesh, float scale = 1)
    {
        std::vector<Vector3f> positions(mesh.GetVertexCount());
        mesh.ExtractVertexArray(positions.data());
        SkinnedBuffer buffer;
        for (const Vector3f& p : positions)
            for (float v : {p.x * scale, p.y * scale, p.z * scale, 0.0f, 1.0f, 0.0f})
                buffer.data.push_back(v);
        return buffer;
    }

    // One frame of dt: the late update, the skinned buffers in, the cloth scene stepped and read back.
    void Frame(Orvex::Cloth& cloth, SkinnedBuffer& buffer, float dt, bool normals = true)
    {
        cloth.LateUpdateStep(dt);
        cloth.SetUpSkinnedBuffers(buffer.Vertices(), normals ? buffer.Normals() : nullptr, nullptr,
                                  SkinnedBuffer::kStride);
        m_Manager->SimulateClothingSceneStep(m_Manager->GetClothingScene(), dt);
    }
};
