/*
 * Draws one terrain patch per node renderer, fetching the patch's vertex and index buffers from
 * the terrain renderer only when they are missing or marked dirty. The buffers and draw range are
 * kept in the quadtree node, so later draws reuse them until a flag is set. Node renderers
 * themselves come from one shared memory pool, which lives from runtime initialisation, or first
 * use, to clean-up.
 */
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
static_assert(QuadTreeNodeRenderer::s_PoolSize >= (int)sizeof(QuadTreeNodeRenderer),
              "a pool bubble holds at least one node renderer");

MemoryPool* s_Pool = nullptr;

// Made on first use where the runtime initialisation has not run (tests, benchmarks).
MemoryPool& Pool()
{
    if (s_Pool == nullptr)
        s_Pool = ORVEX_NEW(MemoryPool, kMemPoolAlloc)(true, "QuadTreeNodeRenderer", (int)sizeof(QuadTreeNodeRenderer),
                                                      QuadTreeNodeRenderer::s_PoolSize, kMemTerrain, 16);
    return *s_Pool;
}

RegisterRuntimeInitializeAndCleanup s_QuadTreeNodeRendererPool(QuadTreeNodeRenderer::StaticInitialize,
                                                               QuadTreeNodeRenderer::StaticDestroy);
} // namespace

void QuadTreeNodeRenderer::StaticInitialize()
{
    Pool();
}

// Node renderers must be deleted before this, since their memory belongs to the pool. Clearing the
// pointer lets a later use make a new pool.
void QuadTreeNodeRenderer::StaticDestroy()
{
    if (s_Pool != nullptr)
        ORVEX_DELETE(s_Pool, kMemPoolAlloc);
    s_Pool = nullptr;
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor. The size is ignored: blocks fit exactly this class, so a larger derived class must
// not be allocated here.
void* QuadTreeNodeRenderer::operator new(size_t) noexcept
{
    return Pool().Allocate();
}

void QuadTreeNodeRenderer::operator delete(void* block)
{
    Pool().Deallocate(block);
}

void QuadTreeNodeRenderer::Render(int, const ChannelAssigns& channels)
{
    // A shader reading vertex colours gets opaque white from a second stream.
    if (channels.GetSourceMap() & (1u << kShaderChannelColor))
    {
        // One white entry for each of the patch's 17 × 17 = 289 vertices.
        const VertexStreamSource white = GetGfxDevice().GetAllWhiteVertexStream(17 * 17);
        RenderWithSecondaryStream(channels, &white);
    }
    else
        RenderWithSecondaryStream(channels, nullptr);
}

void QuadTreeNodeRenderer::RenderWithSecondaryStream(const ChannelAssigns& channels, const VertexStreamSource* second)
{
    if (m_TerrainRenderer == nullptr || m_Node == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    if (m_CustomProperties != nullptr)
        device.SetMaterialProperties(*m_CustomProperties);
    QuadTreeNode& node = *m_Node;
    if (node.vertexStream.buffer == nullptr || (node.flags & QuadTreeNode::kVerticesDirty))
    {
        // The old buffer is handed back before a new one is requested, so that it can be used
        // again.
        if (node.vertexStream.buffer != nullptr)
            m_TerrainRenderer->ReclaimPatchVertexBuffer(node.vertexStream.buffer);
        unsigned vertexCount = 0;
        node.vertexStream = m_TerrainRenderer->GetPatchVertexStream(node.x, node.z, node.level, &vertexCount);
        node.drawRange.vertexCount = vertexCount;
        node.drawRange.firstVertex = 0;
        // Cleared even if no buffer came back; the null pointer alone makes the next draw ask
        // again.
        node.flags &= ~QuadTreeNode::kVerticesDirty;
    }
    if (node.indexBuffer == nullptr || (node.flags & QuadTreeNode::kIndicesDirty))
    {
        unsigned indexCount = 0;
        // The edge mask alone selects the indices, so code that changes the mask must also set
        // kIndicesDirty, or the patch keeps drawing with the old ones. Unlike the vertex buffer,
        // the previous index buffer is not handed back.
        node.indexBuffer = m_TerrainRenderer->GetPatchIndexBuffer(node.edgeMask, &indexCount);
        node.drawRange.indexCount = indexCount;
        node.drawRange.topology = kPrimitiveTriangles;
        node.drawRange.firstIndexByte = 0;
        node.flags &= ~QuadTreeNode::kIndicesDirty;
    }
    // A device that gave no buffer draws nothing; the next unload and draw try again.
    if (node.vertexStream.buffer == nullptr || node.indexBuffer == nullptr || node.drawRange.indexCount == 0)
        return;
    // Built from the same source map that made Render add the white stream, so the declaration and
    // the streams agree on vertex colour.
    VertexDeclaration* declaration =
        m_TerrainRenderer->GetPatchMeshVertexFormat()->GetVertexDeclaration(channels.GetSourceMap());
    // Without a second stream the empty entry only fills the array; the count of 1 keeps the
    // device from reading it.
    VertexStreamSource streams[2] = {node.vertexStream, second != nullptr ? *second : VertexStreamSource{nullptr, 0}};
    device.DrawBuffers(node.indexBuffer, streams, second != nullptr ? 2 : 1, &node.drawRange, 1, declaration, channels);
}
