/*
 * Spawns particles on the vertices or triangles of a mesh. SetupParticles gathers the mesh
 * pointers and the matrices into a Surface once per call, then picks a vertex or triangle for each
 * new particle. SetupVertex and SetupTriangle turn that pick into a point and normal, and both end
 * in Finish, which writes position, velocity and look. Energy is set before Finish: by SetupVertex
 * on the vertex path, by SetupParticles itself on the triangle path. The draws share one generator
 * that is reseeded on level load, so their order matters.
 */
#include "Runtime/ParticlesLegacy/MeshParticleEmitter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <cmath>

// The mesh read in place: positions and normals as strided float triples, the first sub-mesh's
// 16-bit indices, and the per-emission matrices.
struct MeshParticleEmitter::Surface
{
    // Borrowed from the mesh, or from kZeroPosition in the fallback, and not owned. A Surface is
    // therefore only good for the SetupParticles call that filled it.
    const UInt8* positions = nullptr;
    int positionStride = 0;
    // Null means the mesh has no usable normals, and Normal must not be called.
    const UInt8* normals = nullptr;
    int normalStride = 0;
    int vertexCount = 0;
    const UInt16* indices = nullptr;
    int indexCount = 0;
    Matrix4x4f scale;
    Matrix3x3f rotation;
    // Takes normals through scale and rotation; the result is not unit length, so Finish
    // normalizes it.
    Matrix3x3f normalMatrix;
    Vector3f velocityOffset;

    Vector3f Position(int i) const
    {
        return *reinterpret_cast<const Vector3f*>(positions + (size_t)positionStride * (size_t)i);
    }
    Vector3f Normal(int i) const
    {
        return *reinterpret_cast<const Vector3f*>(normals + (size_t)normalStride * (size_t)i);
    }
};

namespace
{
void ResetMeshEmitterRand()
{
    GetMeshEmitterRand().SetSeed(4);
}

// Stands in for a one-vertex mesh. It needs static lifetime because a Surface keeps a raw pointer
// to it.
const Vector3f kZeroPosition(0.0f, 0.0f, 0.0f);

// Accepts only float channels with at least three components, since Surface reads them as Vector3f
// in place. Wider channels work too, because the stride steps over the extra components. The early
// return leaves both outputs untouched.
bool FloatTriples(const VertexData& data, int channel, const UInt8*& out, int& stride)
{
    const ChannelInfo& info = data.GetChannel(channel);
    if (!info.IsValid() || info.format != kChannelFormatFloat || info.dimension < 3)
        return false;
    out = data.GetChannelDataPtr(channel);
    stride = data.GetChannelStride(channel);
    return out != nullptr;
}

int GetEmitterMeshID(Orvex::Component& emitter)
{
    return static_cast<MeshParticleEmitter&>(emitter).GetMesh().GetInstanceID();
}

void SetEmitterMeshID(Orvex::Component& emitter, int meshInstanceID)
{
    static_cast<MeshParticleEmitter&>(emitter).SetMesh(PPtr<Mesh>(meshInstanceID));
}

// Lets code elsewhere read and set the mesh by instance ID. Registration hands over the address of
// this table, so it has to outlive the registration.
const MeshParticleEmitterMeshHooks kMeshHooks = {GetEmitterMeshID, SetEmitterMeshID};
} // namespace

MeshParticleEmitter::MeshParticleEmitter(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_SystematicVertexIndex(0)
{
    // Reset does not touch m_SystematicVertexIndex, which is why the initializer list sets it.
    Reset();
}

MeshParticleEmitter::~MeshParticleEmitter() {}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
    m_Mesh = PPtr<Mesh>();
}

template <class TransferFunction> void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    // Brings the stream back to alignment after the two flags, before the floats. Reading and
    // writing share this function, so the field order is part of the stored format.
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

#define ORVEX_MESH_EMITTER_REDIRECT(TransferType)                                                            \
    void MeshParticleEmitter::VirtualRedirectTransfer(TransferType& transfer)                                \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void MeshParticleEmitter::Transfer<TransferType>(TransferType&);
ORVEX_MESH_EMITTER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MESH_EMITTER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MESH_EMITTER_REDIRECT(RemapPPtrTransfer)
ORVEX_MESH_EMITTER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MESH_EMITTER_REDIRECT(SafeBinaryRead)
ORVEX_MESH_EMITTER_REDIRECT(ProxyTransfer)
#undef ORVEX_MESH_EMITTER_REDIRECT

void MeshParticleEmitter::InitializeClass()
{
    GlobalCallbacks::Get().didLoadLevel.Register(ResetMeshEmitterRand);
    SetMeshParticleEmitterMeshHooks(&kMeshHooks);
}

void MeshParticleEmitter::CleanupClass()
{
    GlobalCallbacks::Get().didLoadLevel.Unregister(ResetMeshEmitterRand);
    // Withdraws the table that InitializeClass registered, so the two calls belong together.
    SetMeshParticleEmitterMeshHooks(nullptr);
}

void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                         const Matrix3x3f& rotation, int firstIndex)
{
    const float deltaTime = FrameDeltaTime();
    Surface surface;
    surface.velocityOffset = velocityOffset;
    surface.rotation = rotation;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    // An emitter without a game object or Transform gets no extra scale.
    if (transform != nullptr)
        transform->CalculateTransformMatrixScaleDelta(surface.scale);
    else
        surface.scale.SetIdentity();
    // Scale acts first and rotation second, matching how Finish transforms the point.
    Matrix3x3f rotationScale = rotation;
    rotationScale *= Matrix3x3f(surface.scale);
    surface.normalMatrix = rotationScale;
    // The inverse transpose keeps normals perpendicular under uneven scale. Stretching x by 2
    // turns the direction (1, 1, 0) into (0.5, 1, 0), whereas the plain matrix would give (2, 1,
    // 0) and lean the wrong way.
    surface.normalMatrix.InvertTranspose();

    Mesh* mesh = m_Mesh;
    // The sub-mesh count is tested first because the next test reads sub-mesh 0.
    bool usable = mesh != nullptr && mesh->GetSubMeshCount() > 0 && mesh->GetSubMesh(0).indexCount != 0 &&
                  mesh->HasVertexData();
    if (usable)
    {
        const VertexData& data = mesh->GetVertexData();
        // Unusable positions send the whole call to the fallback below, while missing normals only
        // remove the normal push.
        usable = FloatTriples(data, kShaderChannelVertex, surface.positions, surface.positionStride);
        if (!FloatTriples(data, kShaderChannelNormal, surface.normals, surface.normalStride))
            surface.normals = nullptr;
        surface.vertexCount = (int)mesh->GetVertexCount();
        surface.indices = mesh->GetSubMeshBuffer16(0);
        // Without 16-bit indices the count is 0. The vertex modes still work, and the triangle
        // mode then finds nothing to pick.
        surface.indexCount = surface.indices != nullptr ? (int)mesh->GetSubMesh(0).indexCount : 0;
    }
    const size_t first = (size_t)firstIndex;
    if (!usable)
    {
        // At the emitter, without a normal push.
        surface.positions = reinterpret_cast<const UInt8*>(&kZeroPosition);
        // With a stride of 0, any index reads the same zero vector.
        surface.positionStride = 0;
        surface.normals = nullptr;
        surface.vertexCount = 1;
        for (size_t i = first; i < particles.size(); ++i)
        {
            SetupVertex(particles[i], surface, 0, deltaTime);
            m_Info.bounds.Encapsulate(particles[i].position);
        }
        return;
    }
    Rand& rand = GetMeshEmitterRand();
    // Systematic mode wins over triangle interpolation when both flags are set.
    if (m_Systematic || !m_InterpolateTriangles)
    {
        if (surface.vertexCount == 0)
            return;
        // The index survives between calls, and the mesh may since have been replaced by a smaller
        // one. An index of 10 with 8 vertices restarts at 0.
        if (m_Systematic && m_SystematicVertexIndex >= surface.vertexCount)
            m_SystematicVertexIndex = 0;
        for (size_t i = first; i < particles.size(); ++i)
        {
            int vertex;
            if (m_Systematic)
            {
                vertex = m_SystematicVertexIndex;
                // Three vertices are visited as 0, 1, 2, 0, and the next call carries on where
                // this one stopped.
                m_SystematicVertexIndex = (m_SystematicVertexIndex + 1) % surface.vertexCount;
            }
            else
                vertex = (int)(rand.Get() % (UInt32)surface.vertexCount);
            SetupVertex(particles[i], surface, vertex, deltaTime);
            m_Info.bounds.Encapsulate(particles[i].position);
        }
        return;
    }
    const GfxPrimitiveType topology = mesh->GetSubMesh(0).topology;
    if (topology != kPrimitiveTriangles && topology != kPrimitiveTriangleStrip)
        return;
    for (size_t i = first; i < particles.size(); ++i)
    {
        Particle& particle = particles[i];
        // SetupTriangle does not set the energy, unlike SetupVertex. It has to happen before the
        // pick, because a failed pick overwrites it with 0.
        InitParticleEnergy(rand, particle, deltaTime);
        int a = 0, b = 0, c = 0;
        bool found = false;
        if (topology == kPrimitiveTriangles)
        {
            const int triangles = surface.indexCount / 3;
            if (triangles > 0)
            {
                // Twelve indices make 4 triangles, and t = 2 reads indices 6, 7 and 8.
                const int t = (int)(rand.Get() % (UInt32)triangles);
                a = surface.indices[3 * t];
                b = surface.indices[3 * t + 1];
                c = surface.indices[3 * t + 2];
                found = true;
            }
        }
        else if (surface.indexCount >= 3)
        {
            // Degenerate triangles are passed over; a strip that is degenerate everywhere gives up
            // after as many picks as it has triangles.
            const int span = surface.indexCount - 2;
            for (int attempt = 0; attempt <= span && !found; ++attempt)
            {
                // In a strip, each index from the third on closes a triangle with the two before
                // it: 6 indices give a span of 4 and j from 2 to 5. The scan runs forward from a
                // random start to the first triangle with three distinct corners. If it reaches
                // the end, the outer loop draws a new start.
                for (int j = (int)(rand.Get() % (UInt32)span) + 2; j < surface.indexCount; ++j)
                {
                    a = surface.indices[j - 2];
                    b = surface.indices[j - 1];
                    c = surface.indices[j];
                    if (a != b && b != c && a != c)
                    {
                        found = true;
                        break;
                    }
                }
            }
        }
        // Indices past the vertices (from a file) are never read: the particle stays dead.
        if (!found || a >= surface.vertexCount || b >= surface.vertexCount || c >= surface.vertexCount)
        {
            particle.energy = 0.0f;
            // Skips the bounds as well, so a dead particle does not enlarge them.
            continue;
        }
        SetupTriangle(particle, surface, a, b, c, deltaTime);
        m_Info.bounds.Encapsulate(particle.position);
    }
}

void MeshParticleEmitter::SetupVertex(Particle& particle, const Surface& surface, int vertex, float deltaTime)
{
    Rand& rand = GetMeshEmitterRand();
    InitParticleEnergy(rand, particle, deltaTime);
    const bool hasNormal = surface.normals != nullptr;
    Finish(particle, surface, surface.Position(vertex), hasNormal ? surface.Normal(vertex) : Vector3f::zero, hasNormal,
           deltaTime);
}

void MeshParticleEmitter::SetupTriangle(Particle& particle, const Surface& surface, int a, int b, int c,
                                        float deltaTime)
{
    Rand& rand = GetMeshEmitterRand();
    float u1 = rand.GetFloat();
    float u2 = rand.GetFloat();
    // Two draws cover a square, and the half beyond the diagonal is folded back onto the triangle.
    // Draws of 0.8 and 0.6 become 0.2 and 0.4, leaving u3 = 0.4; unfolded, u3 would be -0.4 and
    // the point would lie outside.
    if (u1 + u2 > 1.0f)
    {
        u1 = 1.0f - u1;
        u2 = 1.0f - u2;
    }
    const float u3 = 1.0f - u1 - u2;
    const Vector3f point = surface.Position(a) * u1 + surface.Position(b) * u2 + surface.Position(c) * u3;
    const bool hasNormal = surface.normals != nullptr;
    // A blend of unit normals is usually shorter than 1, which Finish corrects by normalizing.
    const Vector3f normal =
        hasNormal ? surface.Normal(a) * u1 + surface.Normal(b) * u2 + surface.Normal(c) * u3 : Vector3f::zero;
    Finish(particle, surface, point, normal, hasNormal, deltaTime);
}

void MeshParticleEmitter::Finish(Particle& particle, const Surface& surface, const Vector3f& point,
                                 const Vector3f& normal, bool hasNormal, float deltaTime)
{
    Rand& rand = GetMeshEmitterRand();
    Vector3f n = Vector3f::zero;
    if (hasNormal)
    {
        n = surface.normalMatrix.MultiplyVector3(normal);
        const float length = Magnitude(n);
        // Opposing normals can cancel to zero; such a particle gets no push rather than a division
        // by zero.
        n = length > 0.0f ? n / length : Vector3f::zero;
    }
    particle.position = SpawnBase(rand, surface.velocityOffset, deltaTime);
    // The point is scaled in mesh space first, then rotated, and added to the base that the line
    // above assigned.
    particle.position += surface.rotation.MultiplyVector3(surface.scale.MultiplyPoint3(point));
    const float speed = LegacyRandomBetween(rand, m_MinNormalVelocity, m_MaxNormalVelocity);
    // With a zero n only the velocity offset remains, whatever speed was drawn. This assignment
    // replaces any earlier velocity, so it comes before SetupRandomMotion.
    particle.velocity = surface.velocityOffset + n * speed;
    SetupRandomMotion(rand, particle, surface.rotation);
    SetupLook(rand, particle);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(MeshParticleEmitter, "MeshParticleEmitter", false)
