#pragma once

// Compiled program blocks (magic 0x0C013AFE) read into a parsed subprogram: keywords, program
// bytes, channel bindings, value parameters with their constant buffers, and texture, buffer and
// constant-buffer bindings. Little-endian 32-bit integers; a string is a length and that many
// bytes. Every read is checked against the end: the first that fails destroys the partly filled
// subprogram and the result is null.
//
// The reader fills any subprogram type with the parsed subprogram's operations (SetConstBuffer,
// AddVectorParam, AddMatrixParam, AddTextureParam, BindCB, AddBufferParam, m_BindChannels.Bind)
// and fields (m_Keywords, m_ProgramText).

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Utilities/Types.h"

#include <string>

class ShaderErrors;

namespace gpuprogramdata
{
enum
{
    kMagic = 0x0C013AFE,
    kHeaderSize = 24,
    kKeywordCountOffset = 20,
    kVertexComponentCount = 28,
    kResourceTexture = 0,
    kResourceConstantBuffer = 1,
    kResourceBuffer = 2,
    kNoSampler = 0xFFFF,
};

// Reads integers and strings in place between a cursor and the end.
class BlockReader
{
  public:
    BlockReader(const UInt8* begin, const UInt8* end)
        : m_Cursor(begin)
        , m_End(end)
    {
    }
    size_t Left() const { return (size_t)(m_End - m_Cursor); }
    bool Int(UInt32& value)
    {
        if (Left() < 4)
            return false;
        value = (UInt32)m_Cursor[0] | (UInt32)m_Cursor[1] << 8 | (UInt32)m_Cursor[2] << 16 |
                (UInt32)m_Cursor[3] << 24;
        m_Cursor += 4;
        return true;
    }
    bool Int(int& value)
    {
        UInt32 word = 0;
        if (!Int(word))
            return false;
        value = (int)word;
        return true;
    }
    bool String(std::string& text)
    {
        UInt32 length = 0;
        if (!Int(length) || length > Left())
            return false;
        text.assign((const char*)m_Cursor, length);
        m_Cursor += length;
        return true;
    }
    // A count whose records, each at least minBytes long, fit in what is left.
    bool Count(UInt32& count, size_t minBytes)
    {
        return Int(count) && (UInt64)count * minBytes <= Left();
    }
    void Skip(size_t bytes) { m_Cursor += bytes; }

  private:
    const UInt8* m_Cursor;
    const UInt8* m_End;
};

// Registers the keyword and sets its bit.
void EnableKeyword(ShaderKeywordSet& set, const std::string& name);

// Calls the channel binding's Bind with the component as its own type, unchecked (the reader has
// checked it).
template <class Channels, class Component>
void Bind(Channels& channels, void (Channels::*bind)(int, Component, bool, ShaderErrors*), int channel,
          int component)
{
    (channels.*bind)(channel, (Component)component, false, nullptr);
}

template <class SubProgram> bool Read(SubProgram& sub, const UInt8* begin, const UInt8* end)
{
    if (begin == nullptr || end < begin || (size_t)(end - begin) < kHeaderSize)
        return false;
    BlockReader block(begin, end);
    UInt32 magic = 0;
    block.Int(magic);
    if (magic != kMagic)
        return false;
    block.Skip(kKeywordCountOffset - 4);
    std::string text;

    UInt32 keywordCount = 0;
    if (!block.Count(keywordCount, 4))
        return false;
    sub.m_Keywords.Reset();
    for (UInt32 i = 0; i < keywordCount; ++i)
    {
        if (!block.String(text))
            return false;
        EnableKeyword(sub.m_Keywords, text);
    }

    if (!block.String(sub.m_ProgramText))
        return false;

    UInt32 channelMask = 0, bindingCount = 0;
    if (!block.Int(channelMask) || !block.Count(bindingCount, 8))
        return false;
    for (UInt32 i = 0; i < bindingCount; ++i)
    {
        int channel = 0, component = 0;
        if (!block.Int(channel) || !block.Int(component))
            return false;
        // The component indexes the binding's table: anything else than -1 and 0 to 27 is bad data.
        if (component < -1 || component >= kVertexComponentCount)
            return false;
        Bind(sub.m_BindChannels, &decltype(sub.m_BindChannels)::Bind, channel, component);
    }
    sub.m_BindChannels.m_ChannelMask |= channelMask;

    UInt32 bufferCount = 0;
    if (!block.Count(bufferCount, 12))
        return false;
    for (UInt32 b = 0; b < bufferCount; ++b)
    {
        int size = 0;
        UInt32 paramCount = 0;
        if (!block.String(text) || !block.Int(size) || !block.Count(paramCount, 28))
            return false;
        // The first entry's parameters belong to no buffer.
        if (b != 0)
            sub.SetConstBuffer(text, size);
        for (UInt32 p = 0; p < paramCount; ++p)
        {
            int type = 0, rowCount = 0, dimension = 0, isMatrix = 0, unused = 0, index = 0;
            if (!block.String(text) || !block.Int(type) || !block.Int(rowCount) || !block.Int(dimension) ||
                !block.Int(isMatrix) || !block.Int(unused) || !block.Int(index))
                return false;
            if (isMatrix != 0)
                sub.AddMatrixParam((ShaderParamType)type, index, text, rowCount);
            else
                sub.AddVectorParam((ShaderParamType)type, index, dimension, text);
        }
    }

    UInt32 resourceCount = 0;
    if (!block.Count(resourceCount, 16))
        return false;
    for (UInt32 r = 0; r < resourceCount; ++r)
    {
        int kind = 0, index = 0;
        UInt32 extra = 0;
        if (!block.String(text) || !block.Int(kind) || !block.Int(index) || !block.Int(extra))
            return false;
        if (kind == kResourceBuffer)
            sub.AddBufferParam(index, text);
        else if (kind == kResourceConstantBuffer)
            sub.BindCB(text, index);
        else if (kind == kResourceTexture)
        {
            const UInt32 sampler = (extra >> 8) & 0xFFFF;
            sub.AddTextureParam(index, text, (TextureDimension)(extra & 0xFF),
                                sampler == kNoSampler ? -1 : (int)sampler);
        }
    }
    return true;
}
} // namespace gpuprogramdata

// A new subprogram read from [begin, end), or null when the block is not a well-formed one. The
// caller owns the result.
template <class SubProgram> SubProgram* LoadGpuProgramFromData(const UInt8* begin, const UInt8* end)
{
    SubProgram* sub = new SubProgram();
    if (!gpuprogramdata::Read(*sub, begin, end))
    {
        delete sub;
        return nullptr;
    }
    return sub;
}

namespace Glintwork
{
class ParserSubProgram;
}
// The parser's own subprogram read from a block: what the shader builders turn into a runtime one.
Glintwork::ParserSubProgram* LoadGpuProgramFromData(const UInt8* begin, const UInt8* end);
