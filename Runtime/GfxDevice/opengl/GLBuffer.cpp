/*
 * Implements buffer storage, mapping and vertex input binding for the OpenGL device. UpdateBuffer
 * chooses between a buffer object and a system copy, and Map and Unmap work on either. For a draw,
 * BindChannelDataGL reads the layout from a declaration, points the requested inputs at their
 * streams' buffers and passes the resulting mask to ActivateChannelsGL. That function compares the
 * mask with the cache in s_EnabledVertexComps and makes calls just for the differences. Code that
 * changes array enables by other means must call InvalidateChannelStateGL, or needed calls are
 * skipped.
 */
#include "Runtime/GfxDevice/opengl/GLBuffer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GL/glew.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Starts zeroed, which matches a new context, where the arrays are off. There is one cache for the
// process, not one per context, so a context switch can make it stale.
UInt8 s_EnabledVertexComps[ChannelAssigns::kVertexCompCount];

namespace
{
// Component numbers double as bit positions in the masks: 4 to 11 are texture coordinate sets and
// 12 to 27 generic attributes, so attribute 2 is component 14, bit 0x4000.
enum
{
    kCompVertex = 0,
    kCompColor = 1,
    kCompNormal = 2,
    kCompTexCoord = 3, // of no particular unit
    kCompTexCoord0 = 4,
    kCompAttrib0 = 12,
    kMaxTexCoordComps = 8,
    kMaxAttribComps = 16,
};

// Equal to neither 0 nor 1, so an unknown entry differs from both targets and forces a call.
const UInt8 kCacheUnknown = 0xFF;

// The OpenGL type of a channel format; 0 (after the log line) for an unknown one.
GLenum ChannelTypeGL(UInt8 format)
{
    static const GLenum kTypes[4] = {GL_FLOAT, GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE};
    if (format < 4)
        return kTypes[format];
    ErrorString("Unknown channel format!");
    return 0;
}

int ComponentCountGL(UInt8 format, UInt8 dimension)
{
    return dimension;
}

// Client texture coordinate calls act on the selected unit, so this has to come before them. With
// one set at most there is nothing to select.
void SelectClientTexCoordSet(int set)
{
    if (gGraphicsCaps.maxTexCoords > 1)
        glClientActiveTextureARB(GL_TEXTURE0 + set);
}

int MaxTexCoordSets()
{
    return gGraphicsCaps.maxTexCoords < kMaxTexCoordComps ? gGraphicsCaps.maxTexCoords : kMaxTexCoordComps;
}

int MaxAttribs()
{
    return gGraphicsCaps.maxVertexAttribs < kMaxAttribComps ? gGraphicsCaps.maxVertexAttribs
                                                            : kMaxAttribComps;
}

void SetClientState(int component, GLenum array, bool enable)
{
    if (enable)
        glEnableClientState(array);
    else
        glDisableClientState(array);
    s_EnabledVertexComps[component] = enable ? 1 : 0;
}

// The components ActivateChannelsGL manages: the vertex, colour and normal arrays, the texture
// coordinate sets and the attributes this device has.
UInt32 RelevantComponents()
{
    const int setCount = MaxTexCoordSets(), attribCount = MaxAttribs();
    // With 8 sets and 16 attributes the masks are 0xFF and 0xFFFF and the result is 0xFFFFFF7: bit
    // 3, the texture coordinate of no particular unit, is left out.
    const UInt32 sets = setCount > 0 ? (1u << setCount) - 1u : 0u;
    const UInt32 attribs = attribCount > 0 ? (1u << attribCount) - 1u : 0u;
    return 7u | (sets << kCompTexCoord0) | (attribs << kCompAttrib0);
}

// Bit c set where the cache of component c holds value.
UInt32 CachedComponentsEqualTo(UInt8 value)
{
    static_assert(ChannelAssigns::kVertexCompCount == 28, "two overlapping 16-byte halves");
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8((char)value);
    // Two unaligned loads cover bytes 0 to 15 and 12 to 27 without reading past the 28-byte array.
    // Bytes 12 to 15 are compared twice, and the OR merges their equal bits.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_EnabledVertexComps));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_EnabledVertexComps + 12));
    return (UInt32)_mm_movemask_epi8(_mm_cmpeq_epi8(low, wanted)) |
           ((UInt32)_mm_movemask_epi8(_mm_cmpeq_epi8(high, wanted)) << 12);
#else
    UInt32 bits = 0;
    for (int c = 0; c < ChannelAssigns::kVertexCompCount; ++c)
        bits |= (UInt32)(s_EnabledVertexComps[c] == value) << c;
    return bits;
#endif
}

// One pass of ActivateChannelsGL: the components whose requested state is `enable` and whose
// cache differs.
void ApplyChannelStates(UInt32 mask, bool enable)
{
    static const GLenum kArrays[3] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY};
    const UInt8 target = enable ? 1 : 0;
    for (int c = kCompVertex; c <= kCompNormal; ++c)
        if (((mask >> c) & 1) == target && s_EnabledVertexComps[c] != target)
            SetClientState(c, kArrays[c], enable);
    const int setCount = MaxTexCoordSets();
    for (int set = 0; set < setCount; ++set)
    {
        const int c = kCompTexCoord0 + set;
        if (((mask >> c) & 1) == target && s_EnabledVertexComps[c] != target)
        {
            SelectClientTexCoordSet(set);
            SetClientState(c, GL_TEXTURE_COORD_ARRAY, enable);
        }
    }
    const int attribCount = MaxAttribs();
    for (int attrib = 0; attrib < attribCount; ++attrib)
    {
        const int c = kCompAttrib0 + attrib;
        if (((mask >> c) & 1) == target && s_EnabledVertexComps[c] != target)
        {
            if (enable)
                glEnableVertexAttribArrayARB(attrib);
            else
                glDisableVertexAttribArrayARB(attrib);
            s_EnabledVertexComps[c] = target;
        }
    }
}
} // namespace

// Buffers.

template <class Base, unsigned Target>
GLBuffer<Base, Target>::GLBuffer()
    : m_Mode(kGfxBufferModeStatic)
    , m_GLName(0)
    , m_SystemCopy(kMemDynamicArray)
    , m_MappedOffset(0)
    , m_MappedSize(0)
    , m_Discardable(false)
{
}

// Ends an open mapping before the buffer object is deleted; the system copy frees itself as a
// member.
template <class Base, unsigned Target> GLBuffer<Base, Target>::~GLBuffer()
{
    if (IsMapped())
        Unmap();
    DeleteBufferObject();
}

template <class Base, unsigned Target> void GLBuffer<Base, Target>::DeleteBufferObject()
{
    if (m_GLName != 0)
    {
        glDeleteBuffers(1, &m_GLName);
        m_GLName = 0;
    }
}

template <class Base, unsigned Target>
void GLBuffer<Base, Target>::UpdateBuffer(GfxBufferMode mode, GfxBufferLabel label, UInt32 size,
                                          const void* data)
{
    if (IsMapped())
        Unmap();
    // Takes the new label but keeps the old size, which the next test still compares with the
    // requested one.
    this->SetLabelAndSize(label, this->GetBufferSize());
    // A system-memory buffer has no GL name, so each update of it comes through here. A static
    // 1024-byte object given 1024 new bytes in the same mode is rewritten in place below; given
    // 2048 it is replaced.
    if (m_GLName == 0 || mode != m_Mode || size != this->GetBufferSize())
    {
        m_Mode = mode;
        this->SetLabelAndSize(label, size);
        if (mode == kGfxBufferModeSystemMemory)
        {
            UpdateSysMemBuffer(size, data);
            return;
        }
        m_SystemCopy.clear_dealloc();
        DeleteBufferObject();
        glGenBuffers(1, &m_GLName);
        glBindBuffer(Target, m_GLName);
        glBufferData(Target, size, data, mode == kGfxBufferModeStatic ? GL_STATIC_DRAW : GL_STREAM_DRAW);
        m_Discardable = data == nullptr && mode != kGfxBufferModeStatic;
        return;
    }
    // With the same mode and size and no data, the contents stay as they are.
    if (data == nullptr)
        return;
    void* write = Map(0, 0);
    if (write != nullptr)
        memcpy(write, data, size);
    Unmap();
}

template <class Base, unsigned Target>
void GLBuffer<Base, Target>::UpdateSysMemBuffer(UInt32 size, const void* data)
{
    DeleteBufferObject();
    m_Discardable = false;
    // Read before the resize so that growth without data zeroes just the new tail: from 64 to 100
    // bytes, bytes 64 to 99 are cleared.
    const size_t oldSize = m_SystemCopy.size();
    m_SystemCopy.resize_uninitialized(size);
    if (data != nullptr)
        memcpy(m_SystemCopy.data(), data, size);
    else if (size > oldSize)
        memset(m_SystemCopy.data() + oldSize, 0, size - oldSize);
}

template <class Base, unsigned Target> void* GLBuffer<Base, Target>::Map(UInt32 offset, UInt32 size)
{
    if (IsMissing())
    {
        printf_console("GL: attempt to use null buffer\n");
        return nullptr;
    }
    // There is one mapping at a time: a new one ends the last, whose pointer must no longer be
    // used.
    if (IsMapped())
        Unmap();
    const UInt32 bufferSize = this->GetBufferSize();
    // Size 0 means the rest from offset on: in a 1024-byte buffer, offset 256 gives 768.
    if (size == 0)
        size = offset < bufferSize ? bufferSize - offset : 0;
    // A range outside the buffer would be written past its end.
    AssertMsg(offset <= bufferSize && size <= bufferSize - offset, "buffer mapped outside its size");
    // Comparing with bufferSize - offset avoids the 32-bit wrap that offset + size could have, and
    // testing offset first keeps the subtraction from going below zero. Size 0 is refused because
    // m_MappedSize 0 means not mapped.
    if (size == 0 || offset > bufferSize || size > bufferSize - offset)
        return nullptr;
    m_MappedOffset = offset;
    m_MappedSize = size;
    if (m_GLName == 0)
        return m_SystemCopy.data() + offset;

    glBindBuffer(Target, m_GLName);
    const bool whole = offset == 0 && size == bufferSize;
    if (gGraphicsCaps.hasInvalidateSubdata && m_Discardable)
    {
        if (whole)
            glInvalidateBufferData(m_GLName);
        else
            glInvalidateBufferSubData(m_GLName, offset, size);
    }
    if (!gGraphicsCaps.hasMapBufferRange)
    {
        // glMapBuffer takes no range and maps the whole object, so the offset is added by hand.
        UInt8* mapped = static_cast<UInt8*>(glMapBuffer(Target, GL_WRITE_ONLY));
        return mapped != nullptr ? mapped + offset : nullptr;
    }
    // A discardable buffer needs an explicit flush, which Unmap does. For the others the old bytes
    // in the range become undefined, so the caller must write all of it: Map(256, 128) on a
    // 1024-byte static buffer gives up bytes 256 to 383.
    const GLbitfield access = m_Discardable ? (GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT)
                              : whole       ? (GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT)
                                            : (GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    return glMapBufferRange(Target, offset, size, access);
}

template <class Base, unsigned Target> void GLBuffer<Base, Target>::Unmap()
{
    if (IsMissing())
    {
        printf_console("OPENGL: attempt to use null buffer\n");
        return;
    }
    if (!IsMapped())
        return;
    if (m_GLName != 0)
    {
        // Another buffer may have been bound since Map, and the calls below act on the current
        // binding.
        glBindBuffer(Target, m_GLName);
        // The flush range counts from the start of the mapped range.
        if (m_Discardable && gGraphicsCaps.hasMapBufferRange)
            glFlushMappedBufferRange(Target, 0, m_MappedSize);
        glUnmapBuffer(Target);
    }
    m_MappedOffset = 0;
    m_MappedSize = 0;
}

template class GLBuffer<VertexBuffer, kGLArrayBufferTarget>;
template class GLBuffer<IndexBuffer, kGLElementArrayBufferTarget>;

// Vertex declarations.

VertexDeclaration* VertexDeclarationCacheGL::CreateVertexDeclaration(const VertexChannelsInfo& info)
{
    return ORVEX_NEW_ALIGNED(VertexDeclarationGL, kMemGfxDevice, 16)(info);
}

void VertexDeclarationCacheGL::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The cast restores the type that was allocated, and the memory label matches the one used to
    // create it.
    VertexDeclarationGL* gl = static_cast<VertexDeclarationGL*>(declaration);
    ORVEX_DELETE(gl, kMemGfxDevice);
}

// Channels.

void SetVertexComponentData(int component, int dimension, unsigned glType, int stride, const void* pointer)
{
    // OpenGL ties the pointer to the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
    // the caller binds first. Component 6 becomes texture coordinate set 2, and component 14
    // attribute 2. Attributes are normalised: an unsigned byte of 255 arrives as 1.0.
    if (component == kCompVertex)
        glVertexPointer(dimension, glType, stride, pointer);
    else if (component == kCompColor)
        glColorPointer(dimension, glType, stride, pointer);
    else if (component == kCompNormal)
        glNormalPointer(glType, stride, pointer);
    else if (component == kCompTexCoord)
        printf_console("Warning: unspecified texcoord bound\n");
    else if (component < kCompAttrib0)
    {
        SelectClientTexCoordSet(component - kCompTexCoord0);
        glTexCoordPointer(dimension, glType, stride, pointer);
    }
    else if (component < ChannelAssigns::kVertexCompCount)
        glVertexAttribPointerARB(component - kCompAttrib0, dimension, glType, GL_TRUE, stride, pointer);
}

void SetChannelDataGL(UInt8 format, UInt8 dimension, int stride, int offset, int component, const void* base)
{
    SetVertexComponentData(component, ComponentCountGL(format, dimension), ChannelTypeGL(format), stride,
                           BufferPointerGL(static_cast<const UInt8*>(base), offset));
}

void BindChannelDataGL(const ChannelAssigns& channels, const VertexDeclaration* declaration,
                       const VertexStreamSource* streams, unsigned long streamCount)
{
    // Collects the inputs that were given a pointer. Without a declaration it stays 0, and
    // ActivateChannelsGL then turns off the arrays it manages.
    UInt32 enabled = 0;
    if (declaration != nullptr)
    {
        const VertexChannelsInfo& info = static_cast<const VertexDeclarationGL*>(declaration)->GetInfo();
        const VertexBuffer* bound = nullptr;
        bool anyBound = false;
        const UInt32 targets = channels.GetTargetMap() & ((1u << ChannelAssigns::kVertexCompCount) - 1u);
        // Each step clears the lowest set bit: 0x11 yields component 0, then 4.
        for (UInt32 remaining = targets; remaining != 0; remaining &= remaining - 1)
        {
            const int c = __builtin_ctz(remaining);
            const int channel = channels.GetSourceForTarget(c);
            if (channel < 0 || channel >= kShaderChannelCount)
                continue;
            const ChannelInfo& source = info.channels[channel];
            if (source.dimension == 0)
            {
                // With the colour array left off, OpenGL uses the current colour, so that is what
                // gets set.
                if (c == kCompColor)
                    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                continue;
            }
            const GLenum type = ChannelTypeGL(source.format);
            if (source.stream >= streamCount)
                continue;
            const VertexBufferGL* buffer = static_cast<const VertexBufferGL*>(streams[source.stream].buffer);
            if (buffer == nullptr || buffer->IsMissing())
                continue;
            if (!anyBound || buffer != bound)
            {
                glBindBuffer(GL_ARRAY_BUFFER, buffer->GetGLName());
                bound = buffer;
                anyBound = true;
            }
            // For system memory the bind above was of object 0, which makes OpenGL read the
            // pointer as an address.
            const UInt8* base = buffer->GetGLName() == 0 ? buffer->GetSystemData() : nullptr;
            SetVertexComponentData(c, ComponentCountGL(source.format, source.dimension), type,
                                   (int)streams[source.stream].stride, BufferPointerGL(base, source.offset));
            enabled |= 1u << c;
        }
    }
    ActivateChannelsGL(enabled);
}

void ActivateChannelsGL(UInt32 componentMask)
{
    // Most draws ask for the arrays the draw before them enabled: one pass over the cache finds
    // that and makes no calls.
    const UInt32 relevant = RelevantComponents();
    // An unknown relevant entry is in neither set, so it fails one of the two tests and the early
    // return is not taken.
    const UInt32 enabled = CachedComponentsEqualTo(1), disabled = CachedComponentsEqualTo(0);
    if ((componentMask & relevant & ~enabled) == 0 && (~componentMask & relevant & ~disabled) == 0)
        return;
    ApplyChannelStates(componentMask, false);
    ApplyChannelStates(componentMask, true);
}

// Use it after a context switch or direct GL calls on the arrays: the next ActivateChannelsGL then
// sets every relevant component again.
void InvalidateChannelStateGL()
{
    memset(s_EnabledVertexComps, kCacheUnknown, sizeof(s_EnabledVertexComps));
}

// With object 0 bound, array pointers set afterwards are client memory addresses. The enable
// states are not touched.
void UnbindVertexBuffersGL()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

const void* BufferPointerGL(const UInt8* base, size_t offset)
{
    // With a null base, an offset of 24 becomes the pointer value 24, which OpenGL counts in bytes
    // from the start of the bound object.
    return base != nullptr ? static_cast<const void*>(base + offset) : reinterpret_cast<const void*>(offset);
}
