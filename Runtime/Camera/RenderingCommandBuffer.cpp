#include "Runtime/Camera/RenderingCommandBuffer.h"

#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <cstring>

namespace
{
const size_t kFirstAllocation = 256;
const size_t kGrowthStep = 8192;
} // namespace

RenderingCommandBuffer::RenderingCommandBuffer()
    : m_Size(0)
    , m_Name("Unnamed command buffer")
    , m_RefCount(1)
{
    m_Data.reserve(kFirstAllocation);
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    ClearCommands();
}

void RenderingCommandBuffer::Retain()
{
    __atomic_add_fetch(&m_RefCount, 1, __ATOMIC_RELAXED);
}

void RenderingCommandBuffer::Release()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL) == 0)
        delete this;
}

void RenderingCommandBuffer::ClearCommands()
{
    m_Size = 0;
    m_Data.clear();
    m_TempRTNames.clear();
    for (MaterialPropertyBlock* block : m_PropertyBlocks)
        delete block;
    m_PropertyBlocks.clear();
}

void RenderingCommandBuffer::Write(const void* data, size_t size)
{
    if (m_Size + size > m_Data.capacity())
        m_Data.reserve(((m_Size + size + kGrowthStep - 1) / kGrowthStep) * kGrowthStep);
    m_Data.resize(m_Size + size);
    memcpy(m_Data.data() + m_Size, data, size);
    m_Size += size;
}

void RenderingCommandBuffer::AddDrawMesh(const Matrix4x4f& matrix, int meshID, int materialID, int submeshIndex,
                                         int shaderPass, const MaterialPropertyBlock* properties)
{
    SInt32 blockIndex = -1;
    if (properties != nullptr)
    {
        blockIndex = (SInt32)m_PropertyBlocks.size();
        m_PropertyBlocks.push_back(new MaterialPropertyBlock(*properties));
    }
    Write<SInt32>(kDrawMesh);
    Write(matrix);
    Write<SInt32>(meshID);
    Write<SInt32>(materialID);
    Write<SInt32>(submeshIndex);
    Write<SInt32>(shaderPass);
    Write<SInt32>(blockIndex);
}

void RenderingCommandBuffer::AddDrawRenderer(int rendererID, int materialID, int submeshIndex, int shaderPass)
{
    Write<SInt32>(kDrawRenderer);
    Write<SInt32>(rendererID);
    Write<SInt32>(materialID);
    Write<SInt32>(submeshIndex);
    Write<SInt32>(shaderPass);
}

void RenderingCommandBuffer::AddSetRenderTarget(int colorCount, const RenderTextureParam* colors,
                                                const RenderTextureParam& depth)
{
    if (colorCount < 1)
        colorCount = 1;
    if (colorCount > kMaxColorTargets)
        colorCount = kMaxColorTargets;
    Write<SInt32>(kSetRenderTarget);
    Write<SInt32>(colorCount);
    Write(colors, sizeof(RenderTextureParam) * (size_t)colorCount);
    Write(depth);
}

void RenderingCommandBuffer::AddBlitRenderTarget(const RenderTextureParam& source, const RenderTextureParam& dest,
                                                 int materialID, int pass)
{
    Write<SInt32>(kBlit);
    Write(source);
    Write(dest);
    Write<SInt32>(materialID);
    Write<SInt32>(pass);
}

void RenderingCommandBuffer::AddGetTempRT(int nameID, int width, int height, int format, int depthFormat,
                                          int filter, int readWrite, int antiAliasing)
{
    m_TempRTNames.push_back(nameID);
    const SInt32 values[] = {kGetTempRT, nameID, width, height, format, depthFormat, filter, readWrite, antiAliasing};
    Write(values, sizeof(values));
}

void RenderingCommandBuffer::AddReleaseTempRT(int nameID)
{
    Write<SInt32>(kReleaseTempRT);
    Write<SInt32>(nameID);
}

void RenderingCommandBuffer::AddClearRenderTarget(UInt32 flags, const ColorRGBAf& color, float depth, UInt32 stencil)
{
    Write<SInt32>(kClearRenderTarget);
    Write<UInt32>(flags);
    Write(color);
    Write(depth);
    Write<UInt32>(stencil);
}

void RenderingCommandBuffer::AddSetGlobalFloat(int nameID, float value)
{
    Write<SInt32>(kSetGlobalFloat);
    Write<SInt32>(nameID);
    Write(value);
}

void RenderingCommandBuffer::AddSetGlobalVector(int nameID, const Vector4f& value)
{
    Write<SInt32>(kSetGlobalVector);
    Write<SInt32>(nameID);
    Write(value);
}

void RenderingCommandBuffer::AddSetGlobalMatrix(int nameID, const Matrix4x4f& value)
{
    Write<SInt32>(kSetGlobalMatrix);
    Write<SInt32>(nameID);
    Write(value);
}

void RenderingCommandBuffer::AddSetGlobalTexture(int nameID, const RenderTextureParam& texture)
{
    Write<SInt32>(kSetGlobalTexture);
    Write<SInt32>(nameID);
    Write(texture);
}
