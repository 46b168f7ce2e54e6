#pragma once

// Where new particles start and which way they head: spheres, hemispheres, cones, a box, a mesh,
// discs and a line. Runs after the initial module for the particles born in a step: it offsets
// each particle from the emitter origin and turns its velocity, keeping its speed. For mesh
// emission it keeps a compact copy of the mesh's vertices and triangles, rebuilt on the main
// thread whenever the mesh reports a change.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>

class Mesh;
class MeshUserNode;
class MinMaxAABB;
class ParticleSystem;
class ParticleSystemParticles;
class Matrix4x4f;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct Vector2f;

enum ShapeType
{
    kShapeSphereVolume = 0,
    kShapeSphereSurface = 1,
    kShapeHemisphereVolume = 2,
    kShapeHemisphereSurface = 3,
    kShapeConeBase = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeBaseEdge = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeEdge = 9,
    kShapeDisc = 10,
    kShapeDiscEdge = 11,
    kShapeLine = 12,
    kShapeTypeCount = 13
};

enum MeshPlacementMode
{
    kMeshPlacementVertex = 0,
    kMeshPlacementEdge = 1,
    kMeshPlacementTriangle = 2
};

struct ParticleSystemEmitterMeshVertex
{
    Vector3f position;
    Vector3f normal; // zero when the mesh has none
    ColorRGBA32 color; // opaque white when the mesh has none
};
static_assert(sizeof(ParticleSystemEmitterMeshVertex) == 28, "mesh vertices are seven words");

struct MeshTriangleData
{
    float area;
    UInt16 indices[3];
};
static_assert(sizeof(MeshTriangleData) == 12, "mesh triangles are three words");

class ShapeModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(ShapeModule)
    ShapeModule();
    ~ShapeModule() override;
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;

    // Binds the mesh (and its change reports) to the owning system and rebuilds the mesh copy;
    // seeds the stream.
    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& settings);
    void ResetSeed(const ParticleSystemReadOnlyState& settings);
    Rand& GetRandom() { return m_Random; }
    // Places particles fromIndex..last, in order, with the matrix the initial module started them with.
    void Start(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
               ParticleSystemParticles& particles, const Matrix4x4f& matrix, size_t fromIndex, float t);
    // Rebuilds the vertex and triangle copy from the bound mesh. Main thread.
    void DidModifyMeshData();
    void DidDeleteMesh(ParticleSystem* system);
    void MainThreadCleanup();
    // A conservative box of where particles go: the shape's box plus its directions times the
    // distances of speedRange (the slowest and fastest over a lifetime).
    void CalculateProceduralBounds(MinMaxAABB& out, const Vector3f& emitterScale, const Vector2f& speedRange) const;
    void CheckConsistency();

    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float value) { m_Radius = value; }
    float GetAngle() const { return m_Angle; }
    void SetAngle(float value) { m_Angle = value; }
    float GetLength() const { return m_Length; }
    void SetLength(float value) { m_Length = value; }
    Vector3f GetBoxSize() const { return Vector3f(m_BoxX, m_BoxY, m_BoxZ); }
    void SetBoxSize(const Vector3f& size)
    {
        m_BoxX = size.x;
        m_BoxY = size.y;
        m_BoxZ = size.z;
    }
    float GetArc() const { return m_Arc; }
    void SetArc(float value) { m_Arc = value; }
    int GetPlacementMode() const { return m_PlacementMode; }
    void SetPlacementMode(int mode) { m_PlacementMode = mode; }
    bool GetRandomDirection() const { return m_RandomDirection; }
    void SetRandomDirection(bool value) { m_RandomDirection = value; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    // Takes effect with the next wake-up of the owning system.
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    const dynamic_array<ParticleSystemEmitterMeshVertex>& GetMeshVertices() const { return m_Vertices; }
    const dynamic_array<MeshTriangleData>& GetMeshTriangles() const { return m_Triangles; }
    float GetMeshTotalArea() const { return m_TotalArea; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Type, "type");
        transfer.Transfer(m_Radius, "radius");
        transfer.Transfer(m_Angle, "angle");
        transfer.Transfer(m_Length, "length");
        transfer.Transfer(m_BoxX, "boxX");
        transfer.Transfer(m_BoxY, "boxY");
        transfer.Transfer(m_BoxZ, "boxZ");
        transfer.Transfer(m_Arc, "arc");
        transfer.Transfer(m_PlacementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_RandomDirection, "randomDirection");
        transfer.Align();
        // Cone bases of the first version always flew in random directions.
        if (transfer.IsOldVersion(1) && m_Type == kShapeConeBase)
            m_RandomDirection = true;
    }

  private:
    // One particle's shape position and direction (before scale and the matrix); false when
    // nothing is placed (mesh emission without a usable mesh). colorFactor is set by the mesh.
    bool PlaceOne(Vector3f& position, Vector3f& direction, bool& randomDirection, ColorRGBA32& colorFactor,
                  bool& tinted);
    bool PlaceOnMesh(Vector3f& position, Vector3f& direction, ColorRGBA32& colorFactor);
    void ClearMeshData();

    int m_Type;
    float m_Radius;
    float m_Angle;
    float m_Length;
    float m_BoxX;
    float m_BoxY;
    float m_BoxZ;
    float m_Arc;
    int m_PlacementMode;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh;
    dynamic_array<ParticleSystemEmitterMeshVertex> m_Vertices;
    dynamic_array<MeshTriangleData> m_Triangles;
    float m_TotalArea;
    MeshUserNode* m_MeshUserNode; // owned; linked into the cached mesh's users while bound
    ParticleSystem* m_System;
    bool m_RandomDirection;
    Rand m_Random;
};
