#pragma once

// Lists, per shader, the program variants (a pass type and a keyword set) to draw once ahead of
// time, so that the device compiles them before they are needed; and the warm-up of every pass
// and variant of every loaded shader. Main thread.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"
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
    // After the named part: "m_Shaders" as a "map" of shader to its "variants", a "set" whose
    // entries hold their keywords as the canonical string; read back in stored order.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    // Pass types above 10 (unsigned) and null shaders are refused.
    bool AddVariant(Shader* shader, UInt32 passType, const ShaderKeywordSet& keywords);
    bool RemoveVariant(Shader* shader, UInt32 passType, const ShaderKeywordSet& keywords);
    bool ContainsVariant(Shader* shader, UInt32 passType, const ShaderKeywordSet& keywords) const;
    // The scripting forms: a managed array of keyword names, converted first.
    bool AddVariant(Shader* shader, UInt32 passType, MonoArray* keywordNames);
    bool RemoveVariant(Shader* shader, UInt32 passType, MonoArray* keywordNames);
    bool ContainsVariant(Shader* shader, UInt32 passType, MonoArray* keywordNames) const;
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
// The same for a managed array of strings; null or empty gives the empty set.
ShaderKeywordSet ScriptingKeywordNamesToMask(MonoArray* names);
// An empty collection made from code: an instance ID, reset, woken as created from code and hidden.
ShaderVariantCollection* CreateShaderVariantCollection();

void RegisterClass_ShaderVariantCollectionReal();
