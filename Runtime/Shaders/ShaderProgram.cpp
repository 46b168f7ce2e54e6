/*
 * Chooses, compiles and frees the variants of a shader stage. A request that the inline cache test
 * does not answer goes to MatchBeyondFirstSlot, which probes the whole cache, and then to
 * MatchUncached, which scores the variants, compiles the winner and stores the answer. A variant
 * the device cannot run is listed as unsupported, which keeps the scoring from choosing it again.
 * The variants and their keyword sets sit in two parallel arrays that must change together, and
 * the raw table pointer kept beside the cache must be renewed whenever the table may have moved.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/BaseClasses/LabelledSTLAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <climits>
#include <cstring>
#include <functional>
#include <sparsehash/dense_hash_map>

// SubProgram's constructor copies this, so it has to hold the right name before a variant is made.
std::string g_LastParsedShaderName;

namespace Glintwork
{
namespace
{
// SHADOWS_DEPTH, SHADOWS_SCREEN and SHADOWS_CUBE of the built-in keyword numbering.
const int kShadowKeywords[] = {6, 7, 8};

// On the null renderer a missing or unsupported GPU program is not counted against a variant.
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

// Has to agree with IsCacheEmptyKey: the map marks free slots with this key, so a request equal to
// it can never be stored.
ShaderKeywordSet ShaderProgramCacheEmptyKey()
{
    ShaderKeywordSet key;
    key.bits[0] = key.bits[1] = 0xFFFFFFFFu;
    return key;
}
} // namespace

SubProgram::SubProgram(const std::string& source, PropertyNamesSet* names)
    : m_GpuProgram(nullptr)
    , m_Source(source)
    , m_ShaderName(g_LastParsedShaderName)
    , m_Names(names)
{
}

// A variant that was never compiled has nothing to give back. The GPU program is deleted directly
// only when there is no real device.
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

// Without a device this returns with the text intact, so a later call can still compile.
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
    // The texts are needed again if creation failed, so they go only after success. Swapping with
    // an empty string gives the memory back, which clear() need not do.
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
    , m_SourceIdentifier(-1)
    , m_ShaderType(type)
    , m_UnsupportedVariants(kMemDynamicArray)
    , m_HasSubPrograms(false)
    , m_SupportsShadows(false)
{
    // dense_hash_map needs its empty key before any insertion or look-up, and the inline look-up
    // needs the table pointer before the first request.
    m_Cache.set_empty_key(ShaderProgramCacheEmptyKey());
    NoteCacheTable();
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
}

void Program::ResetCache()
{
    // A fresh map rather than clear(): clearing shrinks the table to its minimum.
    VariantCache fresh;
    fresh.set_empty_key(ShaderProgramCacheEmptyKey());
    m_Cache.swap(fresh);
    NoteCacheTable();
}

void Program::NoteCacheTable()
{
    // The map's end iterator points one past the last bucket, so going back bucket_count gives the
    // first. Bucket counts are powers of two: with 32 buckets the mask is 31, and hash 37 starts
    // at slot 5.
    m_CacheSlots = m_Cache.end().end - m_Cache.bucket_count();
    m_CacheMask = m_Cache.bucket_count() - 1;
}

size_t Program::GetCacheBucketCount() const
{
    return m_Cache.bucket_count();
}

size_t Program::GetCacheSize() const
{
    return m_Cache.size();
}

void Program::AddSubProgram(SubProgram* sub)
{
    // Set even if the variant is discarded below, so matching still runs for this program, while
    // IsSupported stays false as long as the array is empty.
    m_HasSubPrograms = true;
    GpuProgram* gpu = sub->GetGpuProgram();
    // A variant without a GPU program has not been judged yet and is kept.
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
    // Cached entries point at the variants, so the cache goes before any of them is destroyed.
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
            // The last entry fills the gap, and i stays put so that the moved entry is tested too:
            // removing A from A, B, C leaves C, B. The order changes, which can alter which of two
            // equal scores wins later.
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
    // Without a shared context or a registered keyword there is nothing to score, and the first
    // variant not listed as unsupported is returned. The cap keeps the word index inside bits.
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
        // With A and B wanted, a variant with A alone scores 1, one without keywords 0, and one
        // with A, B and C 2 - 16 = -14. A negative score can still win, since the search starts
        // from INT_MIN.
        const int score = matched - 16 * extra;
        if (score > bestScore && !IsVariantUnsupported(set))
        {
            bestScore = score;
            best = m_SubPrograms[i];
        }
    }
    return best;
}

SubProgram* Program::MatchBeyondFirstSlot(const ShaderKeywordSet& wanted, ShaderKeywordSet& used,
                                          ShaderSnippetResult& result)
{
    const bool cacheable = !IsCacheEmptyKey(wanted);
    if (cacheable)
    {
        // A stored null is a valid answer, meaning that no variant was found, and saves scoring
        // again; used then repeats the request.
        VariantCache::const_iterator cached = m_Cache.find(wanted);
        if (cached != m_Cache.end())
        {
            used = cached->second != nullptr ? cached->second->GetKeywords() : wanted;
            return cached->second;
        }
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
        // A null program, from a failed creation or a missing device, counts as unsupported too.
        // Returning before the insertion keeps the variant out of the cache, which would hand it
        // out again with a normal result.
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
    {
        // An insertion may grow the table and move it, which would leave the inline look-up
        // reading the old one.
        m_Cache[wanted] = found;
        NoteCacheTable();
    }
    return found;
}

// Accepts null, as do the three helpers below.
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
