#pragma once

// Lists, per shader, the program variants (a pass type and a keyword set) to draw once ahead of
// time, so that the device compiles them before they are needed; and the warm-up of every pass
// and variant of every loaded shader. Main thread.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

#include <map>
#include <string>
#include <vector>

class DynamicVBO;
class Shader;
namespace Glintwork
{
class Pass;
}

class ShaderVariantCollection : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject, 200)
    ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode);
    ~ShaderVariantCollection() override;

    struct VariantInfo
    {
        ShaderKeywordSet keywords;
        UInt32 passType;
        // By pass type, then the keyword words unsigned from the last word down.
        bool operator<(const VariantInfo& other) const;
        bool operator==(const VariantInfo& other) const
        {
            return passType == other.passType && keywords == other.keywords;
        }
    };
    struct ShaderInfo
    {
        std::vector<VariantInfo> variants; // sorted, without duplicates
    };
    typedef std::map<PPtr<Shader>, ShaderInfo> ShaderMap;

    void AwakeFromLoad(AwakeFromLoadMode) override {}
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    // After the named part: "m_Shaders", each variant's keywords as their canonical string.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    // Pass types above 10 (unsigned) and null shaders are refused.
    bool AddVariant(Shader* shader, UInt32 passType, const ShaderKeywordSet& keywords);
    bool RemoveVariant(Shader* shader, UInt32 passType, const ShaderKeywordSet& keywords);
    bool ContainsVariant(Shader* shader, UInt32 passType, const ShaderKeywordSet& keywords) const;
    void ClearVariants();
    int GetVariantCount() const;
    int GetShaderCount() const { return (int)m_Shaders.size(); }
    bool IsWarmedUp() const { return m_IsWarmedUp; }
    const ShaderMap& GetShaders() const { return m_Shaders; }

    typedef void (*WarmupFunc)(Shader& shader, int subShaderIndex, Glintwork::Pass& pass,
                               const ShaderKeywordSet& keywords, DynamicVBO& buffer, void* userData);
    // Once per change of the set: draws each listed variant with an invisible triangle.
    void WarmupShaders();
    void WarmupShadersImpl(WarmupFunc function, DynamicVBO& buffer, void* userData);

  private:
    ShaderMap m_Shaders;
    bool m_IsWarmedUp;
};

// Draws the warm-up triangle once with the pass and keywords.
void ShaderWarmupFuncImpl(Shader& shader, int subShaderIndex, Glintwork::Pass& pass,
                          const ShaderKeywordSet& keywords, DynamicVBO& buffer, void* userData);
// Draws every normal pass and every variant of its larger program, each once, of every loaded
// shader, and logs "Shader warmup: ..." (the caller is inside a frame).
void WarmupAllShaders();
// Trimmed, non-empty names registered and set.
ShaderKeywordSet KeywordNamesToSet(const std::vector<std::string>& names);

void RegisterClass_ShaderVariantCollectionReal();
