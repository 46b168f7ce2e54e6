#pragma once

// Particles turned into vertices for one draw: billboards (render modes 0 to 3) as four
// camera-space corners per particle, and the per-draw constants they are built from.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

class ParticleSystemParticles;
struct ParticleSystemParticlesTempData;

// One billboard corner: the single-stream layout of the channels of gParticleVertexFormat in the
// default channel formats.
struct ParticleSystemVertex
{
    Vector3f position; // camera space
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;      // this texture-sheet frame
    Vector4f tangent; // the next frame's uv, the blend between the two, 0
};
static_assert(sizeof(ParticleSystemVertex) == 52, "billboard vertices are 52 bytes");

// Vertex, normal, colour, texcoord 0 and tangent.
extern const UInt32 gParticleVertexFormat;
// Four vertices each within the dynamic buffer's 16-bit reach.
constexpr size_t kMaxParticlesPerChunk = 5333;

struct ParticleSystemGeomConstInputData
{
    Matrix4x4f m_ViewMatrix;
    Vector3f m_CameraVelocityView;
    const ParticleSystemRenderer* m_OwnerRenderer;
    const UInt16* m_MeshIndices[ParticleSystemRenderer::kMaxNumParticleMeshes];
    int m_MeshIndexCounts[ParticleSystemRenderer::kMaxNumParticleMeshes];
    int m_TilesX;
    int m_TilesY;
    float m_DepthSizeLimitScale;
    float m_FixedSizeLimit;
    float m_TileCount;
    float m_TileWidth;
    float m_TileHeight;
    Vector3f m_SideAxis;
    Vector3f m_UpAxis;
    bool m_HasSheetIndex;
    float m_CornerNormalWeight;
    Vector3f m_FlatNormal;
};

// Four vertices for each particle begin..end-1 of the mode's kind.
template <ParticleSystemRenderMode mode>
void GenerateParticleGeometry(ParticleSystemVertex* out, const ParticleSystemGeomConstInputData& input,
                              const ParticleSystemRendererData& settings, const ParticleSystemParticles& particles,
                              const ParticleSystemParticlesTempData& temp, size_t begin, size_t end,
                              const Matrix4x4f& toView, const Matrix4x4f& viewToWorld);
// The mode's geometry for count particles from first; nothing for modes other than 0 to 3.
void DrawParticlesInternal(const ParticleSystemGeomConstInputData& input, const ParticleSystemRendererData& settings,
                           const Matrix4x4f& toView, const Matrix4x4f& viewToWorld,
                           const ParticleSystemParticles& particles, const ParticleSystemParticlesTempData& temp,
                           ParticleSystemVertex* out, size_t first, size_t count, int renderMode);
