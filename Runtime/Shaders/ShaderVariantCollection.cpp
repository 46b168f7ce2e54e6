/*
 * Records which program variants each shader needs and draws a triangle without area for them, so
 * the device meets them before real rendering does. The variants sit in m_Shaders, one list per
 * shader, which the add, remove and contains calls search in the order set by
 * VariantInfo::operator<. WarmupShaders passes those lists through WarmupShadersImpl to
 * ShaderWarmupFuncImpl, while WarmupAllShaders walks the loaded shaders without using a
 * collection. Both fill one vertex chunk first, hand keywords to each draw through
 * Glintwork::g_SharedPassContext, and put the earlier keywords back. Serialization converts the
 * lists to and from separate stored types.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/vector_map.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <set>

namespace
{
const UInt32 kMaxPassType = 10;
const unsigned kWarmupVertexCount = 3;
// The stride and the channel mask describe the same vertex, so they have to change together. The
// parts add up as 12 + 12 + 4 + 2 * 8 + 16 = 60 bytes.
const unsigned kWarmupVertexStride = 60; // vertex, normal, colour, two texture sets, tangent
const UInt32 kWarmupChannelMask = 159;

// Looks the format up on first use and keeps the pointer. A null result is not remembered as
// final: the next call asks the manager again, and DrawWarmupTriangle copes with null by drawing
// without a declaration.
MeshVertexFormat* WarmupVertexFormat()
{
    static MeshVertexFormat* s_Format = nullptr;
    if (s_Format == nullptr)
        s_Format = GetMeshVertexFormatManager().GetDefault(kWarmupChannelMask);
    return s_Format;
}

// Takes a chunk of three zero vertices; false when the buffer gives none.
bool PrepareWarmupChunk(DynamicVBO& buffer)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!buffer.GetChunk(kWarmupVertexStride, kWarmupVertexCount, 0, kPrimitiveTriangleStrip, &vertices,
                         &indices))
        return false;
    // Clears 60 * 3 = 180 bytes, which puts all three vertices at one point. This has to come
    // before ReleaseChunk, which ends the writing and states how much was used: three vertices and
    // no indices.
    memset(vertices, 0, kWarmupVertexStride * kWarmupVertexCount);
    buffer.ReleaseChunk(kWarmupVertexCount, 0);
    return true;
}

// Draws the chunk that PrepareWarmupChunk filled; one filled chunk serves any number of these
// draws. The keywords must already be in g_SharedPassContext, and that pointer must not be null,
// because it is dereferenced here without a check.
void DrawWarmupTriangle(Shader& shader, Glintwork::Pass& pass, DynamicVBO& buffer)
{
    const Glintwork::IntShader* runtime = shader.GetGlintworkShader();
    const ChannelAssigns* channels =
        pass.ApplyPass(0, runtime != nullptr ? runtime->GetDefaultProperties() : nullptr,
                       *Glintwork::g_SharedPassContext, &shader, 0);
    // ApplyPass can give no channels. An empty binding then stands in, so the draw still takes
    // place. The vertex declaration is built from this binding, which is why the pass is applied
    // first.
    const ChannelAssigns binding = channels != nullptr ? *channels : ChannelAssigns();
    MeshVertexFormat* format = WarmupVertexFormat();
    VertexDeclaration* declaration =
        format != nullptr ? format->GetVertexDeclaration(binding.GetSourceMap(), nullptr) : nullptr;
    buffer.DrawChunk(binding, declaration);
}
} // namespace

// A strict ordering that std::lower_bound depends on. Pass type decides first, so any variant of
// pass type 1 sorts before any of pass type 2. For equal pass types the highest differing keyword
// word decides, and two variants are unordered only when operator== also holds.
bool ShaderVariantCollection::VariantInfo::operator<(const VariantInfo& other) const
{
    if (passType != other.passType)
        return passType < other.passType;
    for (int word = ShaderKeywordSet::kWordCount - 1; word >= 0; --word)
        if (keywords.bits[word] != other.keywords.bits[word])
            return keywords.bits[word] < other.keywords.bits[word];
    return false;
}

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_IsWarmedUp(false)
{
}

ShaderVariantCollection::~ShaderVariantCollection() {}

bool ShaderVariantCollection::AddVariant(Shader* shader, UInt32 passType, const ShaderKeywordSet& keywords)
{
    if (passType > kMaxPassType || shader == nullptr)
        return false;
    // The arguments are checked above because operator[] creates an entry for an unknown shader; a
    // refused call therefore leaves no empty entry behind.
    std::vector<VariantInfo>& variants = m_Shaders[PPtr<Shader>(shader)].variants;
    const VariantInfo variant = {keywords, passType};
    // Finds the first variant not less than the new one, which is either its duplicate or its
    // insertion point. With pass types 0 and 4 listed, adding pass type 2 stops at 4 and the list
    // becomes 0, 2, 4.
    std::vector<VariantInfo>::iterator at = std::lower_bound(variants.begin(), variants.end(), variant);
    if (at != variants.end() && *at == variant)
        return false;
    variants.insert(at, variant);
    // Reached only when the list really changed. A duplicate returns earlier and leaves the flag
    // alone, so it causes no second warm-up.
    m_IsWarmedUp = false;
    return true;
}

bool ShaderVariantCollection::RemoveVariant(Shader* shader, UInt32 passType, const ShaderKeywordSet& keywords)
{
    if (passType > kMaxPassType || shader == nullptr)
        return false;
    // Uses find rather than operator[], so asking to remove from an unknown shader does not add it
    // to the map.
    ShaderMap::iterator found = m_Shaders.find(PPtr<Shader>(shader));
    if (found == m_Shaders.end())
        return false;
    std::vector<VariantInfo>& variants = found->second.variants;
    const VariantInfo variant = {keywords, passType};
    std::vector<VariantInfo>::iterator at = std::lower_bound(variants.begin(), variants.end(), variant);
    if (at == variants.end() || !(*at == variant))
        return false;
    // Only the variant goes. A shader whose last variant is erased keeps its entry with an empty
    // list and still counts in GetShaderCount.
    variants.erase(at);
    m_IsWarmedUp = false;
    return true;
}

bool ShaderVariantCollection::ContainsVariant(Shader* shader, UInt32 passType,
                                              const ShaderKeywordSet& keywords) const
{
    if (passType > kMaxPassType || shader == nullptr)
        return false;
    ShaderMap::const_iterator found = m_Shaders.find(PPtr<Shader>(shader));
    if (found == m_Shaders.end())
        return false;
    const std::vector<VariantInfo>& variants = found->second.variants;
    const VariantInfo variant = {keywords, passType};
    std::vector<VariantInfo>::const_iterator at = std::lower_bound(variants.begin(), variants.end(), variant);
    // The search may stop at the next larger variant, so being before the end proves nothing by
    // itself; the equality test settles it.
    return at != variants.end() && *at == variant;
}

void ShaderVariantCollection::ClearVariants()
{
    m_Shaders.clear();
    m_IsWarmedUp = false;
}

bool ShaderVariantCollection::AddVariant(Shader* shader, UInt32 passType, MonoArray* keywordNames)
{
    return AddVariant(shader, passType, ScriptingKeywordNamesToMask(keywordNames));
}

bool ShaderVariantCollection::RemoveVariant(Shader* shader, UInt32 passType, MonoArray* keywordNames)
{
    return RemoveVariant(shader, passType, ScriptingKeywordNamesToMask(keywordNames));
}

// The names are converted before the shader and pass type are checked, and the conversion
// registers them. Even a query, or a call that is then refused, can therefore add keyword names.
bool ShaderVariantCollection::ContainsVariant(Shader* shader, UInt32 passType, MonoArray* keywordNames) const
{
    return ContainsVariant(shader, passType, ScriptingKeywordNamesToMask(keywordNames));
}

// Adds up the lists as they stand, so it also counts variants of shaders that can no longer be
// found, which WarmupShadersImpl skips.
int ShaderVariantCollection::GetVariantCount() const
{
    int count = 0;
    for (const ShaderMap::value_type& entry : m_Shaders)
        count += (int)entry.second.variants.size();
    return count;
}

void ShaderVariantCollection::WarmupShaders()
{
    if (m_IsWarmedUp)
        return;
    // Set before the checks below, so an empty collection also counts as warmed up. AddVariant,
    // RemoveVariant and ClearVariants reset it, after which the next call draws the whole list
    // again, not just the change.
    m_IsWarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Remembers whether the frame is this method's own. Only then is it ended below; a frame
    // opened by the caller stays open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        // The device state is examined only after BeginFrame, and leaving here must still close
        // the frame just begun.
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    DynamicVBO& buffer = device.GetDynamicVBO();
    if (PrepareWarmupChunk(buffer) && Glintwork::g_SharedPassContext != nullptr)
    {
        // Constructed before the projection is replaced and destroyed at the end of this block, so
        // it spans all the draws and is gone before EndFrame.
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        // ShaderWarmupFuncImpl overwrites the shared keywords for each variant. This copy lets
        // later rendering continue with the keywords it had set.
        const ShaderKeywordSet savedKeywords = Glintwork::g_SharedPassContext->m_Keywords;
        WarmupShadersImpl(ShaderWarmupFuncImpl, buffer, nullptr);
        Glintwork::g_SharedPassContext->m_Keywords = savedKeywords;
    }
    if (beganFrame)
        device.EndFrame();
}

// Looks for the first pass whose light mode equals the variant's pass type, going through the
// subshaders in order, and calls the function at most once per variant. The buffer and userData
// are handed on untouched, so the function decides what is done with them.
void ShaderVariantCollection::WarmupShadersImpl(WarmupFunc function, DynamicVBO& buffer, void* userData)
{
    for (const ShaderMap::value_type& entry : m_Shaders)
    {
        // An instance ID of 0 refers to no object, so the entry is dropped before the reference is
        // turned into a pointer. That conversion can still give null, hence the second check.
        if (entry.first.GetInstanceID() == 0)
            continue;
        Shader* shader = entry.first;
        if (shader == nullptr || shader->GetGlintworkShader() == nullptr)
            continue;
        Glintwork::IntShader& runtime = *shader->GetGlintworkShader();
        for (const VariantInfo& variant : entry.second.variants)
        {
            // Variants read by Transfer are not range-checked there. A stored pass type of -1
            // becomes 4294967295 as unsigned and is skipped here.
            if (variant.passType > kMaxPassType)
                continue;
            const int maximumLOD = Shader::GetGlobalMaximumShaderLOD();
            bool found = false;
            for (int s = 0; s < runtime.GetSubShaderCount() && !found; ++s)
            {
                Glintwork::SubShader& subShader = runtime.GetSubShader(s);
                // Subshaders above the global limit are passed over: with a maximum of 200, one
                // with LOD 300 is skipped and one with LOD 200 is used.
                if (subShader.m_LOD > maximumLOD)
                    continue;
                for (int p = 0; p < subShader.m_UsablePassCount && p < subShader.GetPassCount(); ++p)
                {
                    Glintwork::Pass& pass = *subShader.GetPass(p);
                    if ((UInt32)pass.m_State.m_LightMode != variant.passType)
                        continue;
                    // Set before the pass kind is tested, so the first match ends the search in
                    // all subshaders even if it is not a normal pass and nothing is drawn for it.
                    found = true;
                    if (pass.GetPassType() == Glintwork::kPassNormal)
                        function(*shader, s, pass, variant.keywords, buffer, userData);
                    break;
                }
            }
        }
    }
}

void ShaderWarmupFuncImpl(Shader& shader, int subShaderIndex, Glintwork::Pass& pass,
                          const ShaderKeywordSet& keywords, DynamicVBO& buffer, void* userData)
{
    // ApplyPass receives the keywords by way of this context, so they must be in place before the
    // draw. They stay changed on return; WarmupShaders restores them.
    Glintwork::g_SharedPassContext->m_Keywords = keywords;
    DrawWarmupTriangle(shader, pass, buffer);
}

void WarmupAllShaders()
{
    const double start = GetTimeSinceStartup();
    if (!IsGfxDevice() || Glintwork::g_SharedPassContext == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& buffer = device.GetDynamicVBO();
    if (!PrepareWarmupChunk(buffer))
        return;
    DeviceMVPMatricesState savedMatrices(device);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);

    // Both sets hold addresses and span all shaders, so a pass or program reached by several
    // routes is handled only the first time.
    std::set<const Glintwork::Pass*> passesDrawn;
    std::set<const Glintwork::Program*> programsDrawn;
    int shaderCount = 0;
    int combinations = 0;
    std::vector<Object*> shaders;
    Object::FindObjectsOfType(Shader::GetClassIDStatic(), &shaders);
    for (Object* object : shaders)
    {
        Shader& shader = *static_cast<Shader*>(object);
        Glintwork::IntShader* runtime = shader.GetGlintworkShader();
        if (runtime == nullptr)
            continue;
        ++shaderCount;
        const ShaderKeywordSet savedKeywords = Glintwork::g_SharedPassContext->m_Keywords;
        int count = 0;
        // Unlike WarmupShadersImpl, this loop applies no LOD limit, so every subshader has its
        // usable passes considered.
        for (int s = 0; s < runtime->GetSubShaderCount(); ++s)
        {
            Glintwork::SubShader& subShader = runtime->GetSubShader(s);
            for (int p = 0; p < subShader.m_UsablePassCount && p < subShader.GetPassCount(); ++p)
            {
                Glintwork::Pass& pass = *subShader.GetPass(p);
                // The kind is tested first, so only normal passes enter the set; insert reports
                // false for a pass that was already drawn.
                if (pass.GetPassType() != Glintwork::kPassNormal || !passesDrawn.insert(&pass).second)
                    continue;
                Glintwork::Program* vertex = pass.m_State.GetProgram(kShaderVertex);
                Glintwork::Program* fragment = pass.m_State.GetProgram(kShaderFragment);
                // Without either program there are no keyword sets to go through, so one draw
                // covers the pass.
                if (vertex == nullptr && fragment == nullptr)
                {
                    DrawWarmupTriangle(shader, pass, buffer);
                    ++count;
                    continue;
                }
                // Picks the program with more subprograms, and the fragment program on a tie: 9
                // vertex against 8 fragment picks vertex, 8 against 8 picks fragment. Only the
                // chosen program's keyword sets are drawn.
                Glintwork::Program* chosen =
                    vertex == nullptr ? fragment
                    : fragment == nullptr
                        ? vertex
                        : (vertex->GetSubPrograms().size() > fragment->GetSubPrograms().size() ? vertex
                                                                                               : fragment);
                // A later pass whose chosen program was already covered is left out entirely and
                // adds nothing to the count.
                if (!programsDrawn.insert(chosen).second)
                    continue;
                // The keyword sets are copied: drawing may remove variants the device cannot run.
                const dynamic_array<ShaderKeywordSet> sets(chosen->GetKeywordSets());
                for (const ShaderKeywordSet& keywords : sets)
                {
                    Glintwork::g_SharedPassContext->m_Keywords = keywords;
                    DrawWarmupTriangle(shader, pass, buffer);
                }
                count += (int)sets.size();
            }
        }
        Glintwork::g_SharedPassContext->m_Keywords = savedKeywords;
        combinations += count;
    }
    printf_console("Shader warmup: %i shaders %i combinations %.3fs\n", shaderCount, combinations,
                   GetTimeSinceStartup() - start);
}

ShaderKeywordSet KeywordNamesToSet(const std::vector<std::string>& names)
{
    ShaderKeywordSet set;
    for (const std::string& name : names)
    {
        // Only spaces and tabs are trimmed. For " FOO" followed by a tab, first is 1 and last is
        // 3, so substr takes 3 characters. A blank name gives npos and must be skipped, since
        // substr would throw for that position.
        const size_t first = name.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        const size_t last = name.find_last_not_of(" \t");
        set.Enable(keywords::Create(name.substr(first, last - first + 1).c_str()));
    }
    return set;
}

ShaderKeywordSet ScriptingKeywordNamesToMask(MonoArray* names)
{
    const int count = (int)mono_array_length_safe(names);
    std::vector<std::string> texts;
    texts.reserve((size_t)count);
    for (int i = 0; i < count; ++i)
        texts.push_back(scripting_cpp_string_for(*Scripting::GetScriptingArrayStringElementImpl(names, i)));
    return KeywordNamesToSet(texts);
}

ShaderVariantCollection* CreateShaderVariantCollection()
{
    ShaderVariantCollection* collection =
        ORVEX_NEW(ShaderVariantCollection, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(collection);
    collection->Reset();
    collection->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    collection->SetHideFlags(61);
    return collection;
}

// Serialization

namespace
{
// The stored form of one VariantInfo: keywords as text and the pass type as a signed number.
// ShaderVariantCollection::Transfer converts in both directions.
struct StoredVariant
{
    std::string keywords;
    SInt32 passType = 0;
    static const char* GetTypeString() { return "VariantInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(keywords, "keywords");
        transfer.Transfer(passType, "passType");
    }
};
// The variants as stored: a "set", whose readers append, so that the stored order is kept.
struct StoredVariantSet
{
    // These typedefs and the members below give the container shape that TransferSTLStyleMap works
    // with.
    typedef StoredVariant value_type;
    typedef std::vector<StoredVariant>::iterator iterator;
    std::vector<StoredVariant> items;
    void clear() { items.clear(); }
    void insert(const StoredVariant& variant) { items.push_back(variant); }
    size_t size() const { return items.size(); }
    iterator begin() { return items.begin(); }
    iterator end() { return items.end(); }
};
struct StoredShaderInfo
{
    StoredVariantSet variants;
    static const char* GetTypeString() { return "ShaderInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(variants, "variants");
    }
};
} // namespace

template <> struct SerializeTraits<StoredVariantSet>
{
    static const bool kIsBasicType = false;
    // The elements hold only a string and an integer, so there are no object references to look
    // for inside the set.
    static const bool kMightContainPPtr = false;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_set; }
    template <class TransferFunction> static void Transfer(StoredVariantSet& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template <class TransferFunction> void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A vector_map's readers append too: a repeated shader is seen in stored order and its first
    // entry kept.
    vector_map<PPtr<Shader>, StoredShaderInfo> stored;
    if (!transfer.IsReading())
        for (const ShaderMap::value_type& entry : m_Shaders)
        {
            StoredShaderInfo info;
            for (const VariantInfo& variant : entry.second.variants)
            {
                StoredVariant out;
                keywords::KeywordSetToString(variant.keywords, out.keywords);
                out.passType = (SInt32)variant.passType;
                info.variants.insert(out);
            }
            // Needs no sorting, because m_Shaders is walked in key order and holds each shader
            // once.
            stored.push_unsorted(entry.first, info);
        }
    transfer.Transfer(stored, "m_Shaders");
    if (transfer.IsReading())
    {
        // Reading replaces the earlier contents rather than merging with them.
        m_Shaders.clear();
        for (const std::pair<PPtr<Shader>, StoredShaderInfo>& entry : stored)
        {
            if (m_Shaders.count(entry.first) != 0)
                continue;
            ShaderInfo& info = m_Shaders[entry.first];
            for (const StoredVariant& variant : entry.second.variants.items)
            {
                VariantInfo in;
                keywords::StringToKeywordSet(variant.keywords, in.keywords);
                in.passType = (UInt32)variant.passType;
                info.variants.push_back(in);
            }
        }
    }
}

// Defines the virtual entry point for one transfer type and instantiates the Transfer template for
// it. The template's body is in this source file, so a new transfer type needs a line here.
// RemapPPtrTransfer has its own specialization below instead.
#define ORVEX_VARIANTS_REDIRECT(TransferType)                                                                \
    void ShaderVariantCollection::VirtualRedirectTransfer(TransferType& transfer)                            \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ShaderVariantCollection::Transfer<TransferType>(TransferType&);
ORVEX_VARIANTS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_VARIANTS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_VARIANTS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_VARIANTS_REDIRECT(SafeBinaryRead)
ORVEX_VARIANTS_REDIRECT(ProxyTransfer)
#undef ORVEX_VARIANTS_REDIRECT

template <> void ShaderVariantCollection::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    // Keys of a std::map cannot be changed in place, so each one is copied, remapped and inserted
    // into a new map, which also sorts them afresh. If two keys become equal, the later entry
    // replaces the earlier one.
    ShaderMap remapped;
    for (ShaderMap::value_type& entry : m_Shaders)
    {
        PPtr<Shader> key = entry.first;
        transfer.Transfer(key, "first");
        remapped[key] = entry.second;
    }
    m_Shaders.swap(remapped);
}

void ShaderVariantCollection::VirtualRedirectTransfer(RemapPPtrTransfer& transfer){
    ORVEX_TRANSFER_OBJECT(transfer)}

ORVEX_IMPLEMENT_OBJECT_CLASS(ShaderVariantCollection, "ShaderVariantCollection", false)

    void RegisterClass_ShaderVariantCollectionReal()
{
    RegisterInitializeClassCallback(ShaderVariantCollection::GetClassIDStatic(),
                                    ShaderVariantCollection::RegisterClass, nullptr, nullptr, nullptr);
}
