#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/BaseClasses/LabelledSTLAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <climits>
#include <cstring>
#include <cstring>
#include <functional>
#include <sparsehash/dense_hash_map>

std::string g_LastParsedShaderName;

namespace Glintwork
{
namespace
{
// SHADOWS_DEPTH, SHADOWS_SCREEN and SHADOWS_CUBE of the built-in keyword numbering.
const int kShadowKeywords[] = {6, 7, 8};

bool IsRendererWithoutGraphics()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererNull;
}

int PopCount(UInt32 word)
{
    return __builtin_popcount(word);
}

bool ContainsSet(const dynamic_array<ShaderKeywordSet>& sets, const ShaderKeywordSet& set)
{
    for (const ShaderKeywordSet& s : sets)
        if (s == set)
            return true;
    return false;
}
} // namespace

// All four words at once, without a branch per word: every probe of the cache compares against
// the empty key and the key looked up.
struct KeywordSetEqual
{
    bool operator()(const ShaderKeywordSet& a, const ShaderKeywordSet& b) const
    {
        UInt64 x[2], y[2];
        memcpy(x, a.bits, sizeof(x));
        memcpy(y, b.bits, sizeof(y));
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }
};

// Keys equal when all four words are; the empty key is words 0-1 all ones, 2-3 zero.
struct Program::VariantCache
{
    typedef google::dense_hash_map<
        ShaderKeywordSet, SubProgram*, ShaderKeywordHashFunctor, KeywordSetEqual,
        labelled_stl_allocator<std::pair<const ShaderKeywordSet, SubProgram*>, kMemSTLId>>
        Map;
    Map map;

    VariantCache() { map.set_empty_key(EmptyKey()); }
    static ShaderKeywordSet EmptyKey()
    {
        ShaderKeywordSet key;
        key.bits[0] = key.bits[1] = 0xFFFFFFFFu;
        return key;
    }
};

SubProgram::SubProgram(const std::string& source, PropertyNamesSet* names)
    : m_GpuProgram(nullptr)
    , m_Source(source)
    , m_ShaderName(g_LastParsedShaderName)
    , m_Names(names)
{
}

SubProgram::~SubProgram()
{
    if (m_GpuProgram == nullptr)
        return;
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        device->DestroyGpuProgram(m_GpuProgram);
    else
        delete m_GpuProgram;
    m_GpuProgram = nullptr;
}

void SubProgram::EnsureCompiled()
{
    if (m_GpuProgram != nullptr)
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    CreateGpuProgramOutput output(m_Names, const_cast<char*>(m_ShaderName.c_str()));
    m_GpuProgram = device->CreateGpuProgram(m_Source, output);
    if (const GpuProgramParameters* params = output.GetParams())
        m_Params = *params;
    if (const ChannelAssigns* channels = output.GetChannelAssigns())
        m_Channels = *channels;
    if (m_GpuProgram != nullptr)
    {
        std::string().swap(m_Source);
        std::string().swap(m_ShaderName);
    }
}

Program::Program(int expectedSubprograms, ShaderType type)
    : ThreadSharedObject(kMemShader)
    , m_SubPrograms(kMemDynamicArray)
    , m_KeywordSets(kMemDynamicArray)
    , m_Cache(ORVEX_NEW(VariantCache, kMemShader)())
    , m_SourceIdentifier(-1)
    , m_ShaderType(type)
    , m_UnsupportedVariants(kMemDynamicArray)
    , m_HasSubPrograms(false)
    , m_SupportsShadows(false)
{
    if (expectedSubprograms > 0)
    {
        m_SubPrograms.reserve((size_t)expectedSubprograms);
        m_KeywordSets.reserve((size_t)expectedSubprograms);
    }
}

Program::~Program()
{
    for (SubProgram* sub : m_SubPrograms)
        DestroySubProgramThroughDevice(sub);
    ORVEX_DELETE(m_Cache, kMemShader);
}

void Program::ResetCache()
{
    // A fresh map rather than clear(): clearing shrinks the table to its minimum.
    VariantCache::Map fresh;
    fresh.set_empty_key(VariantCache::EmptyKey());
    m_Cache->map.swap(fresh);
}

size_t Program::GetCacheBucketCount() const
{
    return m_Cache->map.bucket_count();
}

size_t Program::GetCacheSize() const
{
    return m_Cache->map.size();
}

void Program::AddSubProgram(SubProgram* sub)
{
    m_HasSubPrograms = true;
    GpuProgram* gpu = sub->GetGpuProgram();
    if (gpu != nullptr && !gpu->IsSupported() && !IsRendererWithoutGraphics())
    {
        MarkVariantAsUnsupported(sub->GetKeywords());
        DestroySubProgramThroughDevice(sub);
        return;
    }
    m_SubPrograms.push_back(sub);
    m_KeywordSets.push_back(sub->GetKeywords());
}

bool Program::ComputeSupportsShadows()
{
    m_SupportsShadows = false;
    for (const ShaderKeywordSet& set : m_KeywordSets)
        for (int keyword : kShadowKeywords)
            if (set.IsEnabled(keyword))
                m_SupportsShadows = true;
    return m_SupportsShadows;
}

bool Program::IsVariantUnsupported(const ShaderKeywordSet& set) const
{
    return ContainsSet(m_UnsupportedVariants, set);
}

void Program::MarkVariantAsUnsupported(const ShaderKeywordSet& set)
{
    if (!ContainsSet(m_UnsupportedVariants, set))
        m_UnsupportedVariants.push_back(set);
}

void Program::RemoveVariants(const dynamic_array<ShaderKeywordSet>& list)
{
    ResetCache();
    for (const ShaderKeywordSet& set : list)
    {
        for (size_t i = 0; i < m_SubPrograms.size();)
        {
            if (m_KeywordSets[i] != set)
            {
                ++i;
                continue;
            }
            DestroySubProgramThroughDevice(m_SubPrograms[i]);
            m_SubPrograms[i] = m_SubPrograms.back();
            m_KeywordSets[i] = m_KeywordSets.back();
            m_SubPrograms.pop_back();
            m_KeywordSets.pop_back();
        }
    }
}

SubProgram* Program::FindBestMatchingSubProgram(const ShaderKeywordSet& wanted) const
{
    if (m_SubPrograms.empty())
        return nullptr;
    int words = g_SharedPassContext != nullptr ? g_SharedPassContext->m_KeywordWordCount : 0;
    if (words > ShaderKeywordSet::kWordCount)
        words = ShaderKeywordSet::kWordCount;
    if (words <= 0)
    {
        for (size_t i = 0; i < m_SubPrograms.size(); ++i)
            if (!IsVariantUnsupported(m_KeywordSets[i]))
                return m_SubPrograms[i];
        return nullptr;
    }
    SubProgram* best = nullptr;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        const ShaderKeywordSet& set = m_KeywordSets[i];
        int matched = 0, extra = 0;
        for (int w = 0; w < words; ++w)
        {
            matched += PopCount(set.bits[w] & wanted.bits[w]);
            extra += PopCount(set.bits[w] & ~wanted.bits[w]);
        }
        const int score = matched - 16 * extra;
        if (score > bestScore && !IsVariantUnsupported(set))
        {
            bestScore = score;
            best = m_SubPrograms[i];
        }
    }
    return best;
}

SubProgram* Program::GetMatchingSubProgram(Shader* shader, Pass* pass, const ShaderKeywordSet& wanted,
                                           ShaderKeywordSet& used, ShaderSnippetResult& result)
{
    result = kShaderSnippetNormal;
    if (!m_HasSubPrograms && m_SourceIdentifier == -1)
    {
        used = wanted;
        return nullptr;
    }

    // The map's reserved key (keywords 0-63 all on, nothing else) is answered without the cache.
    const VariantCache::Map& map = m_Cache->map;
    const bool cacheable = !KeywordSetEqual()(wanted, VariantCache::EmptyKey());
    VariantCache::Map::const_iterator cached = cacheable ? map.find(wanted) : map.end();
    if (cached != map.end())
    {
        used = cached->second != nullptr ? cached->second->GetKeywords() : wanted;
        return cached->second;
    }

    return MatchUncached(wanted, cacheable, used, result);
}

SubProgram* Program::MatchUncached(const ShaderKeywordSet& wanted, bool cacheable, ShaderKeywordSet& used,
                                   ShaderSnippetResult& result)
{
    used = wanted;
    SubProgram* found = FindBestMatchingSubProgram(wanted);
    if (found != nullptr)
    {
        used = found->GetKeywords();
        found->EnsureCompiled();
        GpuProgram* gpu = found->GetGpuProgram();
        if ((gpu == nullptr || !gpu->IsSupported()) && !IsRendererWithoutGraphics())
        {
            MarkVariantAsUnsupported(wanted);
            MarkVariantAsUnsupported(used);
            result = kShaderSnippetUnsupported;
            m_HasSubPrograms = true;
            return found;
        }
    }
    if (cacheable)
        m_Cache->map[wanted] = found;
    return found;
}

void DestroySubProgramThroughDevice(SubProgram* sub)
{
    if (sub == nullptr)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DestroySubProgram(sub);
    else
        DeleteSubProgram(sub);
}

GpuProgram* GetSubProgramGpuProgram(SubProgram* sub)
{
    return sub != nullptr ? sub->GetGpuProgram() : nullptr;
}

const GpuProgramParameters* GetSubProgramParams(SubProgram* sub)
{
    return sub != nullptr ? &sub->GetParams() : nullptr;
}

void DeleteSubProgram(SubProgram* sub)
{
    if (sub != nullptr)
        ORVEX_DELETE(sub, kMemShader);
}
} // namespace Glintwork
