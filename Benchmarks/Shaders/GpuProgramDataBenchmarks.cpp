// LoadGpuProgramFromData over 10^4 blocks per iteration, each with 8 keywords, 16 parameters (two
// constant-buffer entries of 8) and 8 resources, into a subprogram shaped like the parsed one. The
// peer reads the same layout into the same subprogram without a single bounds or value check, so
// the checks are the only difference.
// Goal: at most 1.3 times the peer.
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const int kBlocksPerIteration = 10000;

// One record shape serves every list, so the fields change meaning with the list: size holds a
// vector's dimension, a matrix's row count or a texture's dimension, and a texture keeps its
// sampler index in type. Buffer parameters and bindings leave type and size at 0.
struct BenchParam
{
    std::string name;
    int type, index, size;
};
struct BenchChannels
{
    int m_ChannelOfComponent[28];
    UInt32 m_ComponentMask = 0;
    UInt32 m_ChannelMask = 0;
    // Filling the bytes with 0xFF makes each int -1, the mark of a component that no channel is
    // bound to.
    BenchChannels() { memset(m_ChannelOfComponent, 0xFF, sizeof(m_ChannelOfComponent)); }
    // A component of -1 marks the channel as used without binding it; any other value must lie in
    // 0-27, the bounds of the array.
    void Bind(int channel, int component, bool, ShaderErrors*)
    {
        if (component != -1)
        {
            m_ChannelOfComponent[component] = channel;
            m_ComponentMask |= 1u << component;
        }
        m_ChannelMask |= 1u << ((unsigned)channel & 31);
    }
};
struct BenchBuffer
{
    std::string name;
    int size;
    std::vector<BenchParam> params;
};
struct BenchSubProgram
{
    // Reserving here gives both loaders the same starting capacity, so list growth costs them
    // alike.
    BenchSubProgram()
    {
        m_VectorParams.reserve(8);
        m_MatrixParams.reserve(4);
        m_TextureParams.reserve(4);
    }
    // Parameters go to the buffer opened last, or to the subprogram's own list while none is open,
    // so SetConstBuffer has to run before the parameters of its buffer are added.
    std::vector<BenchParam>& Values() { return m_Buffers.empty() ? m_VectorParams : m_Buffers.back().params; }
    void SetConstBuffer(const std::string& name, int size) { m_Buffers.push_back({name, size, {}}); }
    void BindCB(const std::string& name, int index) { m_Bindings.push_back({name, 0, index, 0}); }
    void AddVectorParam(ShaderParamType type, int index, int dimension, const std::string& name)
    {
        Values().push_back({name, (int)type, index, dimension});
    }
    void AddMatrixParam(ShaderParamType type, int index, const std::string& name, int rowCount)
    {
        (m_Buffers.empty() ? m_MatrixParams : m_Buffers.back().params).push_back({name, (int)type, index, rowCount});
    }
    void AddTextureParam(int index, const std::string& name, TextureDimension dimension, int samplerIndex)
    {
        m_TextureParams.push_back({name, samplerIndex, index, (int)dimension});
    }
    void AddBufferParam(int index, const std::string& name) { m_BufferParams.push_back({name, 0, index, 0}); }

    std::string m_ProgramText;
    BenchChannels m_BindChannels;
    ShaderKeywordSet m_Keywords;
    std::vector<BenchParam> m_VectorParams, m_MatrixParams, m_TextureParams, m_BufferParams, m_Bindings;
    std::vector<BenchBuffer> m_Buffers;
};

// Low byte first, the order UncheckedReader::Int reads back: 0x00FFFF02 is stored as 02 FF FF 00.
void PutInt(std::vector<UInt8>& out, UInt32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((UInt8)(v >> (8 * i)));
}
void PutString(std::vector<UInt8>& out, const std::string& s)
{
    PutInt(out, (UInt32)s.size());
    out.insert(out.end(), s.begin(), s.end());
}

// The seed changes just the length of the program text, 256 to 319 characters: seed 70 gives 256 +
// 6 = 262. The fields after the text therefore sit at different offsets from block to block.
std::vector<UInt8> MakeBlock(int seed)
{
    std::vector<UInt8> out;
    // This word and the four zeros after it are the 20 bytes LoadUnchecked steps over.
    PutInt(out, 0x0C013AFE);
    for (int i = 0; i < 4; ++i)
        PutInt(out, 0);
    PutInt(out, 8);
    for (int k = 0; k < 8; ++k)
        PutString(out, "BENCH_KEYWORD_" + std::to_string(k));
    PutString(out, std::string(256 + seed % 64, 'p'));
    PutInt(out, 0x7);
    PutInt(out, 3);
    // Channels 0, 1 and 2 go to components 0, 2 and 4, which makes the component mask 0x15. Their
    // channel bits add up to the 0x7 written above.
    for (int b = 0; b < 3; ++b)
    {
        PutInt(out, (UInt32)b);
        PutInt(out, (UInt32)(b * 2));
    }
    PutInt(out, 2);
    for (int cb = 0; cb < 2; ++cb)
    {
        PutString(out, cb == 0 ? "$Globals" : "PerDraw");
        PutInt(out, 256);
        PutInt(out, 8);
        for (int p = 0; p < 8; ++p)
        {
            PutString(out, "_BenchParam" + std::to_string(cb * 8 + p));
            // In reading order: type, rows, dimension, matrix flag, a word LoadUnchecked drops,
            // and index. The first parameter of each buffer is a matrix at index 0, the other
            // seven are vectors at 16 to 112.
            const UInt32 record[6] = {0, 4, 4, (UInt32)(p == 0), 0, (UInt32)(p * 16)};
            for (UInt32 v : record)
                PutInt(out, v);
        }
    }
    PutInt(out, 8);
    for (int r = 0; r < 8; ++r)
    {
        PutString(out, "_BenchResource" + std::to_string(r));
        // The kinds cycle through 0, 1, 2, so the 8 resources are three textures, three
        // constant-buffer bindings and two buffers.
        PutInt(out, (UInt32)(r % 3));
        PutInt(out, (UInt32)r);
        PutInt(out, 0x00FFFF02);
    }
    return out;
}

// The same layout, trusted: no bounds, no value checks.
struct UncheckedReader
{
    const UInt8* p;
    UInt32 Int()
    {
        // Built byte by byte because the strings have no padding and leave later integers
        // unaligned.
        const UInt32 v = (UInt32)p[0] | (UInt32)p[1] << 8 | (UInt32)p[2] << 16 | (UInt32)p[3] << 24;
        p += 4;
        return v;
    }
    void String(std::string& text)
    {
        const UInt32 n = Int();
        text.assign((const char*)p, n);
        p += n;
    }
};

// The caller owns the result. Reads must follow the order in which MakeBlock writes: the cursor is
// the only position kept, so one read too many or too few shifts all later fields.
BenchSubProgram* LoadUnchecked(const UInt8* begin)
{
    BenchSubProgram* sub = new BenchSubProgram();
    UncheckedReader in{begin + 20};
    std::string text;
    const UInt32 keywords = in.Int();
    sub->m_Keywords.Reset();
    for (UInt32 i = 0; i < keywords; ++i)
    {
        in.String(text);
        gpuprogramdata::EnableKeyword(sub->m_Keywords, text);
    }
    in.String(sub->m_ProgramText);
    const UInt32 mask = in.Int();
    const UInt32 bindings = in.Int();
    for (UInt32 i = 0; i < bindings; ++i)
    {
        // The channel gets its own statement because C++ does not fix the order in which the
        // arguments of a call are evaluated; two reads inside the call could swap.
        const int channel = (int)in.Int();
        sub->m_BindChannels.Bind(channel, (int)in.Int(), false, nullptr);
    }
    sub->m_BindChannels.m_ChannelMask |= mask;
    const UInt32 buffers = in.Int();
    for (UInt32 b = 0; b < buffers; ++b)
    {
        in.String(text);
        const int size = (int)in.Int();
        // The first entry opens no buffer, so its parameters land in the subprogram's own lists;
        // its size is still read to move the cursor.
        if (b != 0)
            sub->SetConstBuffer(text, size);
        const UInt32 params = in.Int();
        for (UInt32 i = 0; i < params; ++i)
        {
            in.String(text);
            const int type = (int)in.Int(), rows = (int)in.Int(), dim = (int)in.Int(), matrix = (int)in.Int();
            in.Int();
            const int index = (int)in.Int();
            if (matrix)
                sub->AddMatrixParam((ShaderParamType)type, index, text, rows);
            else
                sub->AddVectorParam((ShaderParamType)type, index, dim, text);
        }
    }
    const UInt32 resources = in.Int();
    for (UInt32 r = 0; r < resources; ++r)
    {
        in.String(text);
        const int kind = (int)in.Int(), index = (int)in.Int();
        // Read for every kind, even those that ignore it, to keep the cursor on the next resource.
        const UInt32 extra = in.Int();
        if (kind == 2)
            sub->AddBufferParam(index, text);
        else if (kind == 1)
            sub->BindCB(text, index);
        else if (kind == 0)
        {
            // The low byte is the dimension and the next 16 bits the sampler, with 0xFFFF for
            // none: 0x00FFFF02 gives dimension 2 and sampler -1.
            const UInt32 sampler = (extra >> 8) & 0xFFFF;
            sub->AddTextureParam(index, text, (TextureDimension)(extra & 0xFF), sampler == 0xFFFF ? -1 : (int)sampler);
        }
    }
    return sub;
}

const std::vector<std::vector<UInt8>>& Blocks()
{
    static std::vector<std::vector<UInt8>> s_Blocks;
    // Built on the first call, which both benchmarks make before their timed loop.
    if (s_Blocks.empty())
    {
        for (int i = 0; i < kBlocksPerIteration; ++i)
            s_Blocks.push_back(MakeBlock(i));
    }
    return s_Blocks;
}

void BM_LoadGpuProgramFromData(benchmark::State& state)
{
    const std::vector<std::vector<UInt8>>& blocks = Blocks();
    for (auto _ : state)
    {
        for (const std::vector<UInt8>& block : blocks)
        {
            BenchSubProgram* sub = LoadGpuProgramFromData<BenchSubProgram>(block.data(), block.data() + block.size());
            benchmark::DoNotOptimize(sub);
            // Freeing the subprogram is timed here and in the peer alike.
            delete sub;
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kBlocksPerIteration);
}
BENCHMARK(BM_LoadGpuProgramFromData)->Name("LoadGpuProgramFromData10k/Orvex");

void BM_UncheckedGpuProgramReader(benchmark::State& state)
{
    const std::vector<std::vector<UInt8>>& blocks = Blocks();
    for (auto _ : state)
    {
        for (const std::vector<UInt8>& block : blocks)
        {
            BenchSubProgram* sub = LoadUnchecked(block.data());
            benchmark::DoNotOptimize(sub);
            delete sub;
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kBlocksPerIteration);
}
BENCHMARK(BM_UncheckedGpuProgramReader)->Name("LoadGpuProgramFromData10k/Unchecked");
} // namespace
