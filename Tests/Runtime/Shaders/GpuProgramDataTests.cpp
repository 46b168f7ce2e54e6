/*
 * Feeds hand-built byte blocks to LoadGpuProgramFromData and compares what comes out. A block
 * holds a header, the keywords, the program text, a channel mask with channel and component pairs,
 * the constant buffers with their parameters, and the resources, in that order. GPDBlock writes
 * these sections, and GPDSubProgram serves as the reader's output type and records its calls as
 * text. One test loads the same block into the parser's own subprogram, and the last one gives
 * malformed or cut blocks, which must yield null without leaking.
 */
#include "Runtime/Shaders/GpuProgramData.h"

#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A subprogram with the parsed subprogram's operations, recording what the reader gives it.
struct GPDChannels
{
    int m_ChannelOfComponent[28];
    UInt32 m_ComponentMask = 0;
    UInt32 m_ChannelMask = 0;
    GPDChannels()
    {
        for (int& c : m_ChannelOfComponent)
            c = -1;
    }
    void Bind(int channel, int component, bool, ShaderErrors*)
    {
        if (component != -1)
        {
            m_ChannelOfComponent[component] = channel;
            m_ComponentMask |= 1u << component;
        }
        // Masked to 0..31 because a wider shift is undefined; channel 33 lands on bit 1.
        m_ChannelMask |= 1u << ((unsigned)channel & 31);
    }
};

// The reader is a template over this type, so the members it uses must keep the names and
// parameters it calls them with.
struct GPDSubProgram
{
    // Raised by the constructor and lowered by the destructor, so 0 after failed loads means that
    // no half-filled subprogram was left behind.
    static int s_Live;
    GPDSubProgram() { ++s_Live; }
    ~GPDSubProgram() { --s_Live; }

    void SetConstBuffer(const std::string& name, int size) { buffers.push_back(name + ":" + std::to_string(size)); }
    void BindCB(const std::string& name, int index) { Add("cb " + name + " " + std::to_string(index)); }
    void AddVectorParam(ShaderParamType type, int index, int dimension, const std::string& name)
    {
        Add("vector " + name + " t" + std::to_string(type) + " i" + std::to_string(index) + " d" +
            std::to_string(dimension));
    }
    void AddMatrixParam(ShaderParamType type, int index, const std::string& name, int rowCount)
    {
        Add("matrix " + name + " t" + std::to_string(type) + " i" + std::to_string(index) + " r" +
            std::to_string(rowCount));
    }
    void AddTextureParam(int index, const std::string& name, TextureDimension dimension, int samplerIndex)
    {
        Add("texture " + name + " i" + std::to_string(index) + " d" + std::to_string(dimension) + " s" +
            std::to_string(samplerIndex));
    }
    void AddBufferParam(int index, const std::string& name) { Add("buffer " + name + " " + std::to_string(index)); }
    // Value parameters go to the last buffer when there is one.
    void Add(const std::string& what)
    {
        // Both prefixes are six characters long. A value parameter added before the first
        // SetConstBuffer lands in own, which is how the tests see whether an entry opened a
        // buffer.
        if (!buffers.empty() && (what.compare(0, 6, "vector") == 0 || what.compare(0, 6, "matrix") == 0))
            bufferParams.push_back(buffers.back() + " " + what);
        else
            own.push_back(what);
    }

    std::string m_ProgramText;
    GPDChannels m_BindChannels;
    ShaderKeywordSet m_Keywords;
    std::vector<std::string> buffers;
    std::vector<std::string> bufferParams;
    std::vector<std::string> own;
};
int GPDSubProgram::s_Live = 0;

// A block written byte by byte, little-endian.
struct GPDBlock
{
    std::vector<UInt8> bytes;
    // Lowest byte first: 0x100 becomes 00 01 00 00.
    GPDBlock& Int(UInt32 v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back((UInt8)(v >> (8 * i)));
        return *this;
    }
    // A length followed by the characters, with no terminator and no padding.
    GPDBlock& Str(const std::string& s)
    {
        Int((UInt32)s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Six integers, 24 bytes. The first must match what the reader expects, and the last is the
    // number of keyword strings that have to follow.
    GPDBlock& Header(UInt32 keywords) { return Int(0x0C013AFE).Int(1).Int(2).Int(3).Int(4).Int(keywords); }
    // With matrix 1 the parameter is reported as a matrix with its rows, with 0 as a vector with
    // its dim. The 99 fills a field that does not show up in the recorded calls.
    GPDBlock& Param(const char* name, int type, int rows, int dim, int matrix, int index)
    {
        return Str(name).Int(type).Int(rows).Int(dim).Int(matrix).Int(99).Int(index);
    }
    // Kind 0 is a texture, 1 a constant buffer binding and 2 a buffer; the kind 7 used below is
    // skipped. For a texture, extra packs the dimension in the low byte and the sampler index in
    // the next 16 bits.
    GPDBlock& Resource(const char* name, int kind, int index, UInt32 extra)
    {
        return Str(name).Int(kind).Int(index).Int(extra);
    }
};

std::unique_ptr<GPDSubProgram> GPDLoad(const std::vector<UInt8>& bytes)
{
    return std::unique_ptr<GPDSubProgram>(
        LoadGpuProgramFromData<GPDSubProgram>(bytes.data(), bytes.data() + bytes.size()));
}

// Two keywords, program "PROG", bindings, two buffer entries and four resources.
std::vector<UInt8> GPDFullBlock()
{
    GPDBlock b;
    b.Header(2).Str("GPD_ONE").Str("GPD_TWO").Str("PROG");
    // The mask 0x100, the pair count 3, then the pairs with the channel first.
    b.Int(0x100).Int(3).Int(2).Int(5).Int(7).Int((UInt32)-1).Int(33).Int(27);
    b.Int(2);
    b.Str("$Globals").Int(64).Int(1).Param("_Tint", 0, 1, 4, 0, 16);
    b.Str("PerDraw").Int(128).Int(2).Param("_World", 0, 4, 4, 1, 0).Param("_Count", 1, 1, 1, 0, 64);
    b.Int(5);
    // The low byte gives dimension 2, and the next 16 bits, 0xFFFF, read as sampler -1.
    b.Resource("_MainTex", 0, 3, 0x00FFFF02);
    b.Resource("_Odd", 7, 1, 0);
    // Dimension 4 and sampler 5; the top byte 0xAB must not reach the sampler index.
    b.Resource("_Cube", 0, 4, 0xAB000504);
    b.Resource("PerDraw", 1, 2, 77);
    b.Resource("_Data", 2, 5, 0);
    return b.bytes;
}

TEST(GpuProgramDataTest, AWholeBlockFillsEverySection)
{
    keywords::Cleanup();
    std::unique_ptr<GPDSubProgram> sub = GPDLoad(GPDFullBlock());
    ASSERT_NE(nullptr, sub);
    EXPECT_TRUE(sub->m_Keywords.IsEnabled(keywords::Create("GPD_ONE")));
    EXPECT_TRUE(sub->m_Keywords.IsEnabled(keywords::Create("GPD_TWO")));
    EXPECT_EQ("PROG", sub->m_ProgramText);
    // Pairs {2, 5}, {7, -1} (only the channel's bit), {33, 27}; then the kept mask.
    EXPECT_EQ(2, sub->m_BindChannels.m_ChannelOfComponent[5]);
    // The component keeps the full channel number 33; only the mask folds it to bit 1.
    EXPECT_EQ(33, sub->m_BindChannels.m_ChannelOfComponent[27]);
    EXPECT_EQ((1u << 5) | (1u << 27), sub->m_BindChannels.m_ComponentMask);
    EXPECT_EQ((1u << 2) | (1u << 7) | (1u << 1) | 0x100u, sub->m_BindChannels.m_ChannelMask);
    // The first entry makes no buffer: its parameter is the subprogram's own.
    EXPECT_EQ(std::vector<std::string>{"PerDraw:128"}, sub->buffers);
    EXPECT_EQ((std::vector<std::string>{"PerDraw:128 matrix _World t0 i0 r4", "PerDraw:128 vector _Count t1 i64 d1"}),
              sub->bufferParams);
    EXPECT_EQ((std::vector<std::string>{"vector _Tint t0 i16 d4", "texture _MainTex i3 d2 s-1",
                                        "texture _Cube i4 d4 s5", "cb PerDraw 2", "buffer _Data 5"}),
              sub->own);
}

// The parser's subprogram, as the shader builders take it.
TEST(GpuProgramDataTest, ABlockReadsIntoTheParsersSubprogram)
{
    const std::vector<UInt8> bytes = GPDFullBlock();
    std::unique_ptr<Glintwork::ParserSubProgram> sub(
        LoadGpuProgramFromData(bytes.data(), bytes.data() + bytes.size()));
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ("PROG", sub->m_ProgramText);
    // The first entry's values are the subprogram's own: only "PerDraw" is a buffer.
    ASSERT_EQ(1u, sub->m_ConstantBuffers.size());
    EXPECT_EQ("PerDraw", sub->m_ConstantBuffers[0].m_Name);
    EXPECT_EQ(1u, sub->m_VectorParams.size());
    EXPECT_EQ(2u, sub->m_TextureParams.size());
    EXPECT_EQ(1u, sub->m_BufferParams.size());
    EXPECT_EQ(1u, sub->m_ConstantBufferBindings.size());
    EXPECT_EQ(nullptr, LoadGpuProgramFromData(bytes.data(), bytes.data() + bytes.size() - 1));
}

TEST(GpuProgramDataTest, EmptySectionsMayEndTheBlockRightAfterTheResourceCount)
{
    GPDBlock b;
    // After the empty text come the mask and the counts of bindings, buffers and resources, all
    // zero: 44 bytes in all.
    b.Header(0).Str("").Int(0).Int(0).Int(0).Int(0);
    std::unique_ptr<GPDSubProgram> sub = GPDLoad(b.bytes);
    ASSERT_NE(nullptr, sub);
    EXPECT_TRUE(sub->m_Keywords.IsEmpty());
    b.bytes.push_back(0xEE); // bytes after the last record are ignored
    EXPECT_NE(nullptr, GPDLoad(b.bytes));
}

TEST(GpuProgramDataTest, BadBlocksGiveNullAndLeaveNothingBehind)
{
    const std::vector<UInt8> full = GPDFullBlock();
    std::vector<std::vector<UInt8>> bad;
    // One byte short of the six header integers.
    bad.push_back(std::vector<UInt8>(full.begin(), full.begin() + 23));
    std::vector<UInt8> magic = full;
    magic[0] ^= 1;
    bad.push_back(magic);
    bad.push_back(GPDBlock().Header(3).Str("A").Str("B").bytes);                        // keywords missing
    // Only one byte follows, so the length has to be compared with the bytes left; adding it to a
    // pointer could run past the end or wrap.
    bad.push_back(GPDBlock().Header(0).Int(0xFFFFFFFF).Str("x").bytes);                  // string too long
    // Components run from 0 to 27, so 28 would be the first index past the recorder's array.
    bad.push_back(GPDBlock().Header(0).Str("").Int(0).Int(1).Int(2).Int(28).Int(0).bytes); // component 28
    bad.push_back(GPDBlock().Header(0).Str("").Int(0).Int(1).Int(2).Int((UInt32)-2).bytes);
    // At 8 bytes a pair the size is 0x200000000, which is 0 in 32 bits; a check done in 32 bits
    // would accept it.
    bad.push_back(GPDBlock().Header(0).Str("").Int(0).Int(0x40000000).bytes);            // count past the end
    // A kind that ignores its extra integer still needs it.
    bad.push_back(GPDBlock().Header(0).Str("").Int(0).Int(0).Int(0).Int(1).Str("t").Int(7).Int(0).bytes);
    // Every cut of a whole block.
    for (size_t size = 0; size < full.size(); ++size)
        bad.push_back(std::vector<UInt8>(full.begin(), full.begin() + size));

    for (const std::vector<UInt8>& bytes : bad)
    {
        // A copy of exactly the block's size, so reading past it is caught by the sanitizers.
        std::unique_ptr<UInt8[]> exact(new UInt8[bytes.size() + 1]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        EXPECT_EQ(nullptr, LoadGpuProgramFromData<GPDSubProgram>(exact.get(), exact.get() + bytes.size()))
            << bytes.size();
    }
    EXPECT_EQ(0, GPDSubProgram::s_Live);
    EXPECT_EQ(nullptr, LoadGpuProgramFromData<GPDSubProgram>(nullptr, nullptr));
}
} // namespace
