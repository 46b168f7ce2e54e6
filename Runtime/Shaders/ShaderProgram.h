#pragma once

// The compiled variants of one stage of a pass: one SubProgram per keyword combination it was
// compiled for. Drawing picks the best variant for the enabled keywords, remembers the answer per
// requested set, and never picks a variant again once the device turned out not to run it. GPU
// programs are made on first use. Main thread; destruction goes through the device, which may
// defer it to the render thread.

#include "Runtime/BaseClasses/LabelledSTLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>
#include <cstring>
#include <sparsehash/dense_hash_map>
#include <string>

class GpuProgram;
class Shader;

// The name of the shader the parser is reading; variants keep it for the device's messages.
extern std::string g_LastParsedShaderName;

namespace Glintwork
{
class Pass;
class ParserProgram;
class ParserSubProgram;

enum ShaderSnippetResult : int
{
    kShaderSnippetNormal = 0,
    kShaderSnippetError = 1,       // callers draw with the error shader instead
    kShaderSnippetUnsupported = 2, // the chosen variant does not run on this device
};

// The variant cache's hash: only words 0 and 1 (word 0 the low half) take part.
struct ShaderKeywordHashFunctor
{
    size_t operator()(const ShaderKeywordSet& set) const
    {
        const UInt64 v = (UInt64)set.bits[0] | ((UInt64)set.bits[1] << 32);
        const UInt64 t = v + (v << 12) + 0x7ed55d16ull;
        const UInt32 low = (UInt32)t;
        const UInt32 h = low ^ (low >> 19) ^ 0xc761c23cu;
        return (UInt32)(h + (h << 5) + 0x165667b1u);
    }
};

// All four words at once, without a branch per word: every probe of the cache compares against
// the empty key and the key looked up.
struct ShaderKeywordSetEqualFunctor
{
    bool operator()(const ShaderKeywordSet& a, const ShaderKeywordSet& b) const
    {
        UInt64 x[2], y[2];
        memcpy(x, a.bits, sizeof(x));
        memcpy(y, b.bits, sizeof(y));
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }
};

// Made with ORVEX_NEW under kMemShader; freed through the device (DestroySubProgramThroughDevice).
class SubProgram
{
  public:
    // Keeps the text until the GPU program exists; names is the pass's set, filled by the device.
    SubProgram(const std::string& source, PropertyNamesSet* names);
    // Has the real device destroy the GPU program.
    ~SubProgram();

    // Keywords, channel bindings and parameters of the parsed variant; not compiled yet.
    static SubProgram* CreateFromParsedSubProgram(const ParserSubProgram& parsed, PropertyNamesSet* names);

    // Makes the GPU program on first call; a failed creation is tried again next time.
    void EnsureCompiled();

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    const GpuProgramParameters& GetParams() const { return m_Params; }
    GpuProgramParameters& GetParams() { return m_Params; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    void SetKeywords(const ShaderKeywordSet& keywords) { m_Keywords = keywords; }
    const std::string& GetSource() const { return m_Source; }
    const std::string& GetShaderName() const { return m_ShaderName; }
    // A variant compiled while building: the GPU program made outside EnsureCompiled.
    void SetGpuProgram(GpuProgram* program) { m_GpuProgram = program; }

  private:
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    GpuProgramParameters m_Params;
    ChannelAssigns m_Channels;
    GpuProgram* m_GpuProgram; // owned; destroyed through the device
    ShaderKeywordSet m_Keywords;
    std::string m_Source;
    std::string m_ShaderName;
    PropertyNamesSet* m_Names; // the pass's; not owned
};

// Made with ORVEX_NEW under kMemShader (the label its last Release frees it with).
class Program : public ThreadSharedObject
{
  public:
    Program(int expectedSubprograms, ShaderType type);
    // The variants this renderer can use; the first is compiled at once.
    static Program* CreateFromParsedProgram(const ParserProgram& parsed, ShaderType type, int gpuProgramID,
                                            PropertyNamesSet* names, Shader* owner);

    // Takes ownership. A first variant the device already judged unsupported is destroyed and
    // its keywords listed unsupported, except on the device without graphics.
    void AddSubProgram(SubProgram* sub);
    bool IsSupported() const { return m_HasSubPrograms && !m_SubPrograms.empty(); }

    // Some variant is compiled for depth, screen or cube shadows.
    bool ComputeSupportsShadows();
    bool GetSupportsShadows() const { return m_SupportsShadows; }

    void MarkVariantAsUnsupported(const ShaderKeywordSet& set);
    // Empties the cache and destroys every variant of each listed keyword set.
    void RemoveVariants(const dynamic_array<ShaderKeywordSet>& list);

    // The best-scoring supported variant for wanted, or null: each shared keyword scores 1, each
    // keyword the variant has but wanted lacks costs 16; the first of equal scores wins.
    SubProgram* FindBestMatchingSubProgram(const ShaderKeywordSet& wanted) const;
    // The variant to draw with (cached per wanted set), compiling it on first use; result 2 when
    // the device cannot run it, and then both sets are listed unsupported and nothing is cached.
    // Inline below: a pass asks once per stage for every draw, and nearly always hits the cache.
    inline SubProgram* GetMatchingSubProgram(Shader* shader, Pass* pass, const ShaderKeywordSet& wanted,
                                             ShaderKeywordSet& used, ShaderSnippetResult& result);

    int GetSourceIdentifier() const { return m_SourceIdentifier; }
    void SetSourceIdentifier(int identifier) { m_SourceIdentifier = identifier; }
    ShaderType GetShaderType() const { return m_ShaderType; }
    const dynamic_array<SubProgram*>& GetSubPrograms() const { return m_SubPrograms; }
    const dynamic_array<ShaderKeywordSet>& GetKeywordSets() const { return m_KeywordSets; }
    const dynamic_array<ShaderKeywordSet>& GetUnsupportedVariants() const { return m_UnsupportedVariants; }
    bool IsVariantUnsupported(const ShaderKeywordSet& set) const;
    // Buckets of the variant cache and the sets it holds (tests and diagnostics).
    size_t GetCacheBucketCount() const;
    size_t GetCacheSize() const;

  protected:
    // Has the device destroy every variant.
    ~Program() override;

  private:
    // Keys equal when all four words are; the empty key is words 0-1 all ones, 2-3 zero.
    typedef google::dense_hash_map<
        ShaderKeywordSet, SubProgram*, ShaderKeywordHashFunctor, ShaderKeywordSetEqualFunctor,
        labelled_stl_allocator<std::pair<const ShaderKeywordSet, SubProgram*>, kMemSTLId>>
        VariantCache;
    static bool IsCacheEmptyKey(const ShaderKeywordSet& set)
    {
        return (~set.bits[0] | ~set.bits[1] | set.bits[2] | set.bits[3]) == 0;
    }
    void ResetCache();
    // Follows the map's table after every insertion and reset (no entry is ever erased, so a
    // slot holding a requested key is that key's entry).
    void NoteCacheTable();
    // The full cache look-up, then MatchUncached.
    __attribute__((noinline)) SubProgram* MatchBeyondFirstSlot(const ShaderKeywordSet& wanted,
                                                               ShaderKeywordSet& used, ShaderSnippetResult& result);
    // The scoring, compilation and caching of a request the cache did not answer; kept out of
    // line so that the inline cached answer stays small at every caller.
    __attribute__((noinline)) SubProgram* MatchUncached(const ShaderKeywordSet& wanted, bool cacheable,
                                                        ShaderKeywordSet& used, ShaderSnippetResult& result);

    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordSet> m_KeywordSets; // parallel to m_SubPrograms
    VariantCache m_Cache;
    const VariantCache::value_type* m_CacheSlots; // the map's table
    size_t m_CacheMask;                           // its bucket count - 1
    int m_SourceIdentifier;                        // -1: none
    ShaderType m_ShaderType;
    dynamic_array<ShaderKeywordSet> m_UnsupportedVariants;
    bool m_HasSubPrograms;
    bool m_SupportsShadows;
};

inline SubProgram* Program::GetMatchingSubProgram(Shader*, Pass*, const ShaderKeywordSet& wanted,
                                                  ShaderKeywordSet& used, ShaderSnippetResult& result)
{
    result = kShaderSnippetNormal;
    if (!m_HasSubPrograms && m_SourceIdentifier == -1)
    {
        used = wanted;
        return nullptr;
    }
    // The slot where the map's probe starts holds the entry of nearly every cached request; any
    // other is found by the full look-up. The map's reserved key (keywords 0-63 all on, nothing
    // else) is answered without the cache.
    if (!IsCacheEmptyKey(wanted))
    {
        const VariantCache::value_type& slot = m_CacheSlots[ShaderKeywordHashFunctor()(wanted) & m_CacheMask];
        if (ShaderKeywordSetEqualFunctor()(slot.first, wanted))
        {
            used = slot.second != nullptr ? slot.second->GetKeywords() : wanted;
            return slot.second;
        }
    }
    return MatchBeyondFirstSlot(wanted, used, result);
}

// Has the device destroy the variant (which frees it through the device's slot); without a
// device it is freed at once.
void DestroySubProgramThroughDevice(SubProgram* sub);

// The device's SubProgram slots (GfxDeviceServiceHooks): its GPU program, parameters and freeing.
GpuProgram* GetSubProgramGpuProgram(SubProgram* sub);
const GpuProgramParameters* GetSubProgramParams(SubProgram* sub);
void DeleteSubProgram(SubProgram* sub);
} // namespace Glintwork
