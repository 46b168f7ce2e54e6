/*
 * Decides which passes and subshaders the device can run, and which subshader serves each render
 * path. LinkShader drops what is unsupported, then completes the vertex channels and collects the
 * properties that affect state blocks. PostLoad derives path masks, queues and the active
 * subshader from what is left; it reads light modes that the support check stores in each pass, so
 * it belongs after LinkShader. Passes are reference counted because fallback subshaders share them
 * with the shader they came from. Tags are compared as registry identifiers, with -1 for an absent
 * one.
 */
#include "Runtime/Shaders/IntShader.h"

#include "External/MurmurHash/MurmurHash2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Glintwork
{
// The position of a name is its light mode value, so this table and the path table below must keep
// the same order.
const char* const kPassLightModeTypeNames[kPassLightModeCount] = {
    "ALWAYS",      "VERTEX",       "VERTEXLM",     "VERTEXLMRGBM",    "FORWARDBASE", "FORWARDADD",
    "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED"};
// kRenderPathCount marks the modes that belong to no path: always, shadow caster and shadow
// collector.
const int kPassLightModeToRenderPath[kPassLightModeCount] = {kRenderPathCount,
                                                             kRenderPathVertexLit,
                                                             kRenderPathVertexLitLightmapped,
                                                             kRenderPathVertexLitLightmapped,
                                                             kRenderPathForward,
                                                             kRenderPathForward,
                                                             kRenderPathPrePass,
                                                             kRenderPathPrePass,
                                                             kRenderPathCount,
                                                             kRenderPathCount,
                                                             kRenderPathDeferredShading};

namespace
{
enum
{
    kDefaultRenderQueue = 2000,
    kMaxTextureCombiners = 4,
    // Has to cover the four identity bytes and the whole keyword array, since the values are
    // written directly after it.
    kPassHashHeaderBytes = 20, // the pass's identity, then the keyword words
    kStackBufferBytes = 1999,
};

struct QueueName
{
    const char* name;
    int queue;
};
// Names are in upper case because ParseQueueAndOffset converts its text before comparing.
const QueueName kQueues[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};

// Tag words are looked up through the registry (letter case ignored) each time: the registry may
// be emptied at runtime shutdown, which would leave kept identifiers naming other words.
int Tag(const char* text)
{
    return GetShaderTagID(text);
}

// Turns the identifier of a LIGHTMODE value into its table index, or -1 for a word that is no
// light mode. Letter case does not matter, so "ForwardBase" finds FORWARDBASE.
int LightModeOfTagValue(int valueID)
{
    for (int i = 0; i < kPassLightModeCount; ++i)
        if (Tag(kPassLightModeTypeNames[i]) == valueID)
            return i;
    return -1;
}

// "No path" for light modes without one and for values outside the table.
int RenderPathOf(int lightMode)
{
    return lightMode >= 0 && lightMode < kPassLightModeCount ? kPassLightModeToRenderPath[lightMode]
                                                             : (int)kRenderPathCount;
}

const char* ShaderName()
{
    // Points into the global string, so the result is good only until that string changes; the
    // callers here print it at once.
    return g_LastParsedShaderName.c_str();
}

// "WARNING: Shader " and the message make one console line.
void PrintUnsupported(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintUnsupported(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // A longer message is cut to 1023 characters and the terminator.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    printf_console("WARNING: Shader ");
    printf_console("%s\n", text);
}

// Leaves the queue untouched when the tag is absent or its text cannot be parsed, so callers set
// their default first.
void ParseQueueTag(const ShaderTagMap& tags, int& queue)
{
    ShaderTagMap::const_iterator it = tags.find(Tag("QUEUE"));
    if (it == tags.end())
        return;
    const std::string text = GetShaderTagName(it->second);
    if (!ParseQueueAndOffset(text, queue))
        ErrorString("Undefined Queue: '" + text + "'");
}

// An absent tag equals no value.
bool TagEquals(const ShaderTagMap& tags, const char* tag, const char* value)
{
    ShaderTagMap::const_iterator it = tags.find(Tag(tag));
    return it != tags.end() && it->second == Tag(value);
}
} // namespace

// Accepts a queue name alone or followed by a signed decimal offset: "Transparent" gives 3000,
// "Transparent+100" gives 3100 and "Geometry-5" gives 1995. On failure the result is false and the
// queue is not written.
bool ParseQueueAndOffset(const std::string& text, int& queue)
{
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    for (const QueueName& entry : kQueues)
    {
        const size_t length = strlen(entry.name);
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        // strtol reports an out-of-range number through errno and does not clear it on success, so
        // an old ERANGE would make a good offset fail.
        errno = 0;
        const long offset = strtol(rest, &end, 10);
        // No digits after the name, as in "GeometryX", leaves end at rest.
        if (end == rest || errno == ERANGE)
            continue;
        const long long value = (long long)entry.queue + offset;
        if (value < INT_MIN || value > INT_MAX)
            continue;
        queue = (int)value;
        return true;
    }
    return false;
}

// Pass

Pass::Pass(PassType type)
    : m_PassOptions(0)
    , m_Type(type)
    , m_TextureBindingCount(0)
    , m_TextureBindings(kMemShader)
    , m_RefCount(1)
{
}

// The pass owns its combiner object. The unchecked getter may give no device at shutdown, and then
// there is nothing to call.
Pass::~Pass()
{
    if (m_TextureCombiners.IsValid())
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DeleteTextureCombiners(m_TextureCombiners);
}

// The constructor starts the count at one for the creator. The release that reaches zero destroys
// the pass, so it must not be touched afterwards.
void Pass::Release()
{
    if (--m_RefCount == 0)
    {
        Pass* self = this;
        ORVEX_DELETE(self, kMemShader);
    }
}

int Pass::GetTag(int tagID) const
{
    ShaderTagMap::const_iterator it = m_Tags.find(tagID);
    return it != m_Tags.end() ? it->second : -1;
}

// Replaces all earlier bindings; a count of zero or less leaves the list empty.
void Pass::SetTextureBindings(const TextureBinding* bindings, int count)
{
    m_TextureBindings.assign(bindings, bindings + (count > 0 ? count : 0));
    m_TextureBindingCount = (int)m_TextureBindings.size();
}

// Stores the light mode and the option bit that come from the pass's tags. Without a LIGHTMODE tag
// the mode is vertex when lighting is on and always when it is off. The path mask in
// SubShader::PostLoad is built from this stored mode.
void Pass::SetupPassOptions()
{
    const int lightMode = GetTag(Tag("LIGHTMODE"));
    if (lightMode != -1)
    {
        const int mode = LightModeOfTagValue(lightMode);
        if (mode == -1)
            ErrorString(std::string("Invalid lightMode: ") + GetShaderTagName(lightMode));
        // An unknown word is reported but does not fail the pass; it is treated as always.
        m_State.m_LightMode = mode != -1 ? mode : kPassAlways;
    }
    else
        m_State.m_LightMode = m_State.m_Lighting ? kPassVertex : kPassAlways;

    m_PassOptions = 0;
    const int options = GetTag(Tag("REQUIREOPTIONS"));
    if (options != -1)
    {
        std::string upper = GetShaderTagName(options);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = (char)(c - 'a' + 'A');
        // A substring test, so the word may stand among others in the tag's value.
        if (upper.find("SOFTVEGETATION") != std::string::npos)
            m_PassOptions = 1;
    }
}

// More than a query: the last step creates the pass's texture combiners and keeps them. Tests that
// need no device object come first, so a pass that fails them creates none.
bool Pass::IsPassSupported(const PropertySheet* sheet)
{
    if (m_Type == kPassUse)
        return false;
    // A grab texture takes the target's own size, which need not be a power of two, so support for
    // such render textures is required.
    if (m_Type == kPassGrab)
        return RenderTexture::IsEnabled() && gGraphicsCaps.npotRT != 0 && gGraphicsCaps.passSupportFlag;

    const bool hasVertexProgram = m_State.GetProgram(kShaderVertex) != nullptr;
    const bool hasFragmentProgram = m_State.GetProgram(kShaderFragment) != nullptr;
    // Without fixed function, a missing vertex or fragment program cannot be replaced by the
    // device.
    if (!gGraphicsCaps.hasFixedFunction && (!hasVertexProgram || !hasFragmentProgram))
    {
        PrintUnsupported(
            "Unsupported: '%s' - Pass '%s' has no shader programs (Fixed-Function not supported)",
            ShaderName(), m_Name.c_str());
        return false;
    }
    if (!m_State.IsShaderStateSupported())
        return false;
    if (m_TextureBindingCount > kMaxTextureCombiners)
    {
        PrintUnsupported("Unsupported: '%s' - Too many SetTexture combiners used (maximum is %d)",
                         ShaderName(), (int)kMaxTextureCombiners);
        return false;
    }
    // Combiners are made once. A pass shared with a fallback copy may be checked again, and then
    // keeps those from the first check, built with that check's property sheet.
    if (!m_TextureCombiners.IsValid())
    {
        // Any one of lighting, a vertex program, a bound colour channel or a colour material is
        // enough for a primary colour.
        const bool primaryColor = m_State.m_Lighting || hasVertexProgram ||
                                  (m_Channels.GetTargetMap() & (1u << kComponentColor)) != 0 ||
                                  m_State.m_ColorMaterial != 0;
        m_TextureCombiners = GetGfxDevice().CreateTextureCombiners(
            m_TextureBindingCount, m_TextureBindings.data(), sheet, primaryColor, m_State.m_SeparateSpecular);
        if (!m_TextureCombiners.IsValid())
        {
            PrintUnsupported("Unsupported: '%s' - Invalid texture combiner", ShaderName());
            return false;
        }
    }
    return true;
}

// Replaces the whole channel set with what the fixed state uses: position, a normal when lit, a
// colour for a colour material, and one texture coordinate per binding.
void Pass::BuildDefaultChannels(const PropertySheet* sheet)
{
    m_Channels = ChannelAssigns();
    m_Channels.Bind(kShaderChannelVertex, kComponentVertex);
    if (m_State.m_Lighting)
        m_Channels.Bind(kShaderChannelNormal, kComponentNormal);
    if (m_State.m_ColorMaterial != 0)
        m_Channels.Bind(kShaderChannelColor, kComponentColor);
    // Every unit reads the mesh's first coordinate set. The second bound stops before the
    // component table ends, whatever the number of bindings.
    for (int i = 0; i < m_TextureBindingCount && kComponentTexCoord0 + i < ChannelAssigns::kVertexCompCount;
         ++i)
        m_Channels.Bind(kShaderChannelTexCoord0, kComponentTexCoord0 + i);
}

// Three cases: no bindings at all get the defaults; a pass with a vertex program only loses the
// all-coordinates entry; a fixed-function pass has that entry expanded into single units.
void Pass::CollectPassChannels(const PropertySheet* sheet)
{
    if (m_Channels.GetTargetMap() == 0)
    {
        BuildDefaultChannels(sheet);
        return;
    }
    if (m_State.GetProgram(kShaderVertex) != nullptr)
    {
        m_Channels.Unbind(kComponentAllTexCoords);
        return;
    }
    if ((m_Channels.GetTargetMap() & (1u << kComponentAllTexCoords)) != 0)
    {
        const ShaderChannel source = m_Channels.GetSourceForTarget(kComponentAllTexCoords);
        // The entry's source goes only to units whose texture name the sheet holds. With three
        // bindings of which the first and third are known, units 0 and 2 are bound and unit 1
        // stays as it was. A null sheet binds none.
        for (int i = 0;
             i < m_TextureBindingCount && kComponentTexCoord0 + i < ChannelAssigns::kVertexCompCount; ++i)
            if (sheet != nullptr && sheet->GetTexEnvsMap().count(m_TextureBindings[(size_t)i].texName) != 0)
                m_Channels.Bind(source, kComponentTexCoord0 + i);
        // The entry is only a placeholder for the units just bound. With it gone, a second call on
        // a shared pass does not expand it again.
        m_Channels.Unbind(kComponentAllTexCoords);
    }
    m_Channels.Bind(kShaderChannelVertex, kComponentVertex);
}

// Hashes one block made of the pass's identity, the full keyword set and the parameter values of
// the variant chosen for each stage. The first loop chooses the variants and adds up their sizes;
// the second writes their values in the same stage order.
UInt32 Pass::ComputePassValuesHash(const ShaderKeywordSet& keywords, const PropertySheet* sheet,
                                   const ShaderPassContext& context, Shader* shader)
{
    SubProgram* variants[kShaderTypeCount] = {};
    size_t size = kPassHashHeaderBytes;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        Program* program = m_State.GetProgram((ShaderType)stage);
        if (program == nullptr)
            continue;
        ShaderKeywordSet used;
        ShaderSnippetResult result;
        // The chosen variants are kept, so the sizes counted here belong to the same variants that
        // are written below.
        variants[stage] = program->GetMatchingSubProgram(shader, this, keywords, used, result);
        if (variants[stage] != nullptr && variants[stage]->GetParams().GetValuesSize() > 0)
            size += (size_t)variants[stage]->GetParams().GetValuesSize();
    }

    alignas(16) UInt8 stack[kStackBufferBytes];
    UInt8* buffer = stack;
    // Up to 1984 bytes stay on the stack, since 1984 + 15 is 1999; from 1985 the block comes from
    // the temporary allocator.
    if (size + 15 > kStackBufferBytes)
        buffer = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, size, 16));
    // Bytes that no value writes, such as padding, would otherwise hold leftovers and give equal
    // input different hashes.
    memset(buffer, 0, size);
    // The low 32 bits of the address: the header keeps its 20 bytes on 64-bit machines.
    const UInt32 identity = (UInt32)(uintptr_t)this;
    memcpy(buffer, &identity, sizeof(identity));
    memcpy(buffer + 4, keywords.bits, sizeof(keywords.bits));
    UInt8* cursor = buffer + kPassHashHeaderBytes;
    for (SubProgram* variant : variants)
        if (variant != nullptr && variant->GetParams().GetValuesSize() > 0)
            cursor = variant->GetParams().PrepareValues(sheet, context, cursor, buffer);
    // The hash covers the full computed size and is taken before the block is freed.
    const UInt32 hash = MurmurHash2A(buffer, (int)size, kShaderValuesHashSeed);
    if (buffer != stack)
        ORVEX_FREE(kMemTempAlloc, buffer);
    return hash;
}

// SubShader

SubShader::SubShader()
    : m_Passes(kMemDynamicArray)
    , m_UsablePassCount(0)
    , m_LOD(0)
    , m_PathMask(0)
    , m_HasForwardAddPass(false)
    , m_ForwardAddShadows(false)
    , m_OnlyShadowPassesLeft(false)
    , m_HasPathPasses(false)
    , m_CastsShadows(true)
    , m_ShadowCasterPass(-1)
    , m_RenderQueue(-1)
{
}

// Gives up this subshader's references only; passes shared with another subshader live on.
SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// Makes a subshader that shares the source's passes, taking a reference on each. The path mask,
// path flags and queue are not copied, because PostLoad derives them.
SubShader* SubShader::CreateFromSubShader(const SubShader& source)
{
    SubShader* copy = ORVEX_NEW(SubShader, kMemShader)();
    for (Pass* pass : source.m_Passes)
    {
        pass->Retain();
        copy->m_Passes.push_back(pass);
    }
    // Counts every pass again, whatever the source's count was; the support check on the copy
    // lowers it anew.
    copy->m_UsablePassCount = (int)copy->m_Passes.size();
    copy->m_Tags = source.m_Tags;
    copy->m_LOD = source.m_LOD;
    copy->m_CastsShadows = source.m_CastsShadows;
    copy->m_ShadowCasterPass = source.m_ShadowCasterPass;
    return copy;
}

// Takes a reference of its own, so the caller still has to release the one it holds.
void SubShader::AddPass(Pass* pass)
{
    pass->Retain();
    m_Passes.push_back(pass);
    ++m_UsablePassCount;
}

int SubShader::GetTag(int tagID) const
{
    ShaderTagMap::const_iterator it = m_Tags.find(tagID);
    return it != m_Tags.end() ? it->second : -1;
}

// Recomputes the path, shadow and queue fields from the passes and tags, so it can run again
// whenever the limit changes. Light modes must already have been stored by SetupPassOptions.
void SubShader::PostLoad()
{
    // The only-shadow-passes flag is the support check's verdict, read after building (the shader
    // asset's default pass): a later PostLoad keeps it.
    m_PathMask = 0;
    m_HasForwardAddPass = false;
    m_ForwardAddShadows = false;
    m_HasPathPasses = false;
    m_RenderQueue = -1;

    const UInt32 pathPassBits =
        (1u << kRenderPathVertexLit) | (1u << kRenderPathForward) | (1u << kRenderPathPrePass);
    bool hasAlwaysPass = false;
    for (Pass* pass : m_Passes)
    {
        const int mode = pass->m_State.m_LightMode;
        // ForwardBase and ForwardAdd set the same bit, as do VertexLM and VertexLMRGBM. Always and
        // the two shadow modes set none.
        if ((mode >= kPassVertex && mode <= kPassPrePassFinal) || mode == kPassDeferred)
            m_PathMask |= 1u << kPassLightModeToRenderPath[mode];
        if ((m_PathMask & pathPassBits) != 0)
            m_HasPathPasses = true;
        if (mode == kPassAlways)
            hasAlwaysPass = true;
        if (mode == kPassForwardAdd)
        {
            m_HasForwardAddPass = true;
            m_ForwardAddShadows = m_ForwardAddShadows || pass->m_State.GetSupportsFullForwardShadows() ||
                                  pass->GetTag(Tag("SHADOWSUPPORT")) != -1;
        }
    }
    // A subshader with nothing but mode-less passes, shadow passes aside, can be drawn by either
    // the vertex-lit or the forward path.
    if (m_PathMask == 0 && hasAlwaysPass)
        m_PathMask = (1u << kRenderPathVertexLit) | (1u << kRenderPathForward);

    m_ShadowCasterPass = -1;
    const int lightModeTag = Tag("LIGHTMODE");
    const int shadowCaster = Tag(kPassLightModeTypeNames[kPassShadowCaster]);
    // The first match wins, and only within the usable count, which the support check may have
    // lowered; -1 means no caster.
    for (int i = 0; i < m_UsablePassCount && i < (int)m_Passes.size(); ++i)
        if (m_Passes[(size_t)i]->GetTag(lightModeTag) == shadowCaster)
        {
            m_ShadowCasterPass = i;
            break;
        }

    if (TagEquals(m_Tags, "ForceNoShadowCasting", "true"))
        m_CastsShadows = false;
    // With no valid QUEUE tag the value stays -1, which GetRenderQueue reads as the shader's own
    // queue.
    ParseQueueTag(m_Tags, m_RenderQueue);
}

// Needs a valid index. The following passes move down by one, so a loop that removes must look at
// the same index again.
void SubShader::RemovePass(int index)
{
    m_Passes[(size_t)index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
    if (m_UsablePassCount > 0)
        --m_UsablePassCount;
}

// Checks each pass and removes unsupported ones where the rest can do without them; false means
// the caller should drop the whole subshader. The shadow flag is passed in and out because it
// carries over from one subshader to the next.
bool SubShader::IsSubShaderSupported(const PropertySheet* sheet, bool& shadowPassSeen)
{
    const int lightModeTag = Tag("LIGHTMODE");
    const int shadowCaster = Tag("ShadowCaster");
    const int shadowCollector = Tag("ShadowCollector");
    // The additional slot is for light modes without a path, which RenderPathOf maps to
    // kRenderPathCount.
    bool removedPaths[kRenderPathCount + 1] = {};
    bool removedUnsupported = false;

    for (int i = 0; i < (int)m_Passes.size();)
    {
        Pass* pass = m_Passes[(size_t)i];
        // Must come before any removal below, which looks up the path through the light mode
        // stored here.
        pass->SetupPassOptions();
        const int lightMode = pass->GetTag(lightModeTag);
        const bool shadowPass =
            lightMode != -1 && (lightMode == shadowCaster || lightMode == shadowCollector);
        if (pass->IsPassSupported(sheet))
        {
            if (shadowPass)
                shadowPassSeen = true;
            ++i;
            continue;
        }
        // The first shadow pass met may be unsupported: it stays in the list while the usable
        // count drops by one. Once any shadow pass has been seen, supported or not, a failing one
        // rejects the subshader.
        if (shadowPass)
        {
            if (shadowPassSeen)
                return false;
            shadowPassSeen = true;
            if (m_UsablePassCount > 0)
                --m_UsablePassCount;
            ++i;
            continue;
        }
        // Removed without marking its path, because VertexLM shares that path and would be swept
        // out with it.
        if (lightMode != -1 && lightMode == Tag("VertexLMRGBM"))
        {
            RemovePass(i);
            continue;
        }
        // Other tagged passes cost their whole path: if ForwardAdd fails, a supported ForwardBase
        // is removed by the second loop too.
        if (lightMode != -1 && lightMode != Tag("Vertex") && lightMode != Tag("VertexLM"))
        {
            removedPaths[RenderPathOf(pass->m_State.m_LightMode)] = true;
            RemovePass(i);
            continue;
        }
        // What arrives here has no light mode tag, or is Vertex or VertexLM. With fixed function
        // such a failure rejects the subshader; without it the pass is removed and the remainder
        // judged at the end.
        if (gGraphicsCaps.hasFixedFunction)
            return false;
        PrintUnsupported("Unsupported: '%s' - Pass '%s' removed.", ShaderName(), pass->m_Name.c_str());
        RemovePass(i);
        removedUnsupported = true;
    }

    // A separate sweep is needed because passes of a lost path may have been accepted before the
    // failing one was reached.
    for (int i = 0; i < (int)m_Passes.size();)
    {
        if (removedPaths[RenderPathOf(m_Passes[(size_t)i]->m_State.m_LightMode)])
            RemovePass(i);
        else
            ++i;
    }

    if (m_Passes.empty())
    {
        PrintUnsupported("Unsupported: '%s' - All passes removed", ShaderName());
        return false;
    }
    if (!removedUnsupported)
        return true;
    // After losing a plain pass, the subshader is kept only if everything left is a shadow pass.
    for (Pass* pass : m_Passes)
    {
        const int lightMode = pass->GetTag(lightModeTag);
        if (lightMode == -1 || (lightMode != shadowCaster && lightMode != shadowCollector))
        {
            PrintUnsupported("Unsupported: '%s' - Has unsupported passes", ShaderName());
            return false;
        }
    }
    m_OnlyShadowPassesLeft = true;
    return true;
}

// Appends every pass of that name without clearing the list. Each comes with a reference that the
// receiver has to release.
void SubShader::FindNamedPasses(const std::string& name, dynamic_array<Pass*>& out) const
{
    for (Pass* pass : m_Passes)
        if (pass->m_Name == name)
        {
            pass->Retain();
            out.push_back(pass);
        }
}

// Moves every pass up by one index, so the stored shadow caster index is valid again only after
// PostLoad.
void SubShader::InsertDefaultPass(Pass* pass)
{
    pass->Retain();
    m_Passes.insert(m_Passes.begin(), pass);
    ++m_UsablePassCount;
}

void SubShader::CollectChannels(const PropertySheet* sheet)
{
    for (Pass* pass : m_Passes)
        pass->CollectPassChannels(sheet);
}

// IntShader

IntShader::IntShader()
    : m_SubShaders(kMemShader)
    , m_ActiveSubShader(0)
    , m_RenderQueue(kDefaultRenderQueue)
    , m_MaximumShaderLOD(-1)
    , m_IgnoreProjector(false)
    , m_DisableBatching(0)
    , m_HasPathPasses(false)
    , m_PropsAffectingStateBlocks(kMemDynamicArray)
    , m_DefaultProperties(nullptr)
{
    // -1 means that no subshader serves the path.
    for (int& index : m_RenderPathSubShaders)
        index = -1;
}

IntShader::~IntShader()
{
    SetDefaultProperties(nullptr);
    for (SubShader* subShader : m_SubShaders)
        ORVEX_DELETE(subShader, kMemShader);
}

// The new sheet is retained before the old one is released, so setting the current sheet again
// cannot destroy it. Null just drops the reference.
void IntShader::SetDefaultProperties(PropertySheet* sheet)
{
    if (sheet != nullptr)
        sheet->AddRef();
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

// Chooses the active subshader and one subshader per render path, then reads the shader-wide tags
// from the active one. It deletes nothing, so it can be repeated with another limit.
void IntShader::PostLoad()
{
    m_HasPathPasses = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->PostLoad();
        m_HasPathPasses = m_HasPathPasses || subShader->m_HasPathPasses;
    }
    // A limit of -1 on the shader means the global limit applies.
    const int limit = m_MaximumShaderLOD == -1 ? g_GlobalMaximumShaderLOD : m_MaximumShaderLOD;

    for (int& index : m_RenderPathSubShaders)
        index = -1;
    // If no subshader is usable within the limit, index 0 stays active while every path remains
    // unserved.
    m_ActiveSubShader = 0;
    bool activeFound = false;
    for (int s = 0; s < (int)m_SubShaders.size(); ++s)
    {
        const SubShader& subShader = *m_SubShaders[(size_t)s];
        if (subShader.m_UsablePassCount <= 0 || subShader.m_LOD > limit)
            continue;
        if (!activeFound)
        {
            m_ActiveSubShader = s;
            activeFound = true;
        }
        // List order is priority: the first usable subshader whose mask has the path's bit takes
        // it. With masks for paths 0 and then 0 and 1, path 0 goes to subshader 0 and path 1 to
        // subshader 1.
        for (int path = 0; path < kRenderPathCount; ++path)
            if (m_RenderPathSubShaders[path] == -1 && (subShader.m_PathMask & (1u << path)) != 0)
                m_RenderPathSubShaders[path] = s;
    }

    // A later (costlier) path is used only when no earlier path is served by an earlier subshader;
    // the lightmapped vertex-lit path is exempt. Judged on the indices chosen above.
    int chosen[kRenderPathCount];
    memcpy(chosen, m_RenderPathSubShaders, sizeof(chosen));
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        if (path == kRenderPathVertexLitLightmapped || chosen[path] == -1)
            continue;
        // If an earlier path chose subshader 0 and this one chose subshader 1, this path is
        // cleared; if both chose the same subshader, both stay.
        for (int earlier = 0; earlier < path; ++earlier)
            if (chosen[earlier] != -1 && chosen[earlier] < chosen[path])
            {
                m_RenderPathSubShaders[path] = -1;
                break;
            }
    }

    m_RenderQueue = kDefaultRenderQueue;
    m_IgnoreProjector = false;
    m_DisableBatching = 0;
    // Every subshader removed as unsupported: no tags to read, the defaults stand.
    if (m_SubShaders.empty())
    {
        m_HasPathPasses = false;
        return;
    }
    const ShaderTagMap& tags = m_SubShaders[(size_t)m_ActiveSubShader]->m_Tags;
    ParseQueueTag(tags, m_RenderQueue);
    m_IgnoreProjector = TagEquals(tags, "IGNOREPROJECTOR", "true");
    if (TagEquals(tags, "DisableBatching", "true"))
        m_DisableBatching = 1;
    else if (TagEquals(tags, "DisableBatching", "LodFading"))
        m_DisableBatching = 2;
}

// Runs from last to first, so erasing leaves the indices still to visit unchanged. The shadow flag
// travels the same way: a shadow pass in an appended fallback is seen before those of the shader's
// own subshaders.
void IntShader::RemoveUnsupportedSubShaders()
{
    bool shadowPassSeen = false;
    for (int s = (int)m_SubShaders.size() - 1; s >= 0; --s)
    {
        SubShader* subShader = m_SubShaders[(size_t)s];
        if (subShader->IsSubShaderSupported(m_DefaultProperties, shadowPassSeen))
            continue;
        ORVEX_DELETE(subShader, kMemShader);
        m_SubShaders.erase(m_SubShaders.begin() + s);
    }
}

// Appends the fallback's subshaders after the shader's own, which therefore keep priority in
// PostLoad. A missing or unbuilt fallback is only reported on the console, and the shader goes on
// without it.
void IntShader::ResolveFallback(const ParserShader* parsed, Shader* owner, std::vector<PPtr<Shader>>& shaders,
                                bool dependenciesOnly, ShaderErrors& errors)
{
    if (m_FallbackName.empty())
        return;
    Shader* fallback = FindGlintworkShader(m_FallbackName, shaders, dependenciesOnly);
    if (fallback == nullptr)
    {
        printf_console("Shader '%s': fallback shader '%s' not found\n", ShaderName(), m_FallbackName.c_str());
        return;
    }
    IntShader* runtime = fallback->GetGlintworkShader();
    if (runtime == nullptr)
    {
        printf_console("Shader '%s': failed to set fallback shader '%s'\n", ShaderName(),
                       m_FallbackName.c_str());
        return;
    }
    const int count = runtime->GetSubShaderCount(); // this shader may be its own fallback
    // Adding to the same list would raise a count read on each turn, and a shader falling back to
    // itself would never finish.
    for (int s = 0; s < count; ++s)
        AddSubShader(SubShader::CreateFromSubShader(runtime->GetSubShader(s)));
}

// Missing dependencies are reported but do not stop the link. The support check runs first, so
// channels and property names are worked out only for subshaders that remain.
void IntShader::LinkShader(std::vector<PPtr<Shader>>& shaders, bool dependenciesOnly, ShaderErrors& errors)
{
    for (const std::pair<std::string, std::string>& dependency : m_Dependencies)
        if (FindGlintworkShader(dependency.second, shaders, dependenciesOnly) == nullptr)
            printf_console("Shader '%s': dependency '%s' shader '%s' not found\n", ShaderName(),
                           dependency.first.c_str(), dependency.second.c_str());

    RemoveUnsupportedSubShaders();

    // Stands in for absent defaults where a reference is required; CollectChannels gets the
    // pointer itself and accepts null.
    PropertySheet noDefaults(kMemShader);
    const PropertySheet& defaults = m_DefaultProperties != nullptr ? *m_DefaultProperties : noDefaults;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->CollectChannels(m_DefaultProperties);
        for (int p = 0; p < subShader->m_UsablePassCount && p < subShader->GetPassCount(); ++p)
            subShader->GetPass(p)->m_State.FindPropsAffectingStateBlocks(defaults,
                                                                         m_PropsAffectingStateBlocks);
    }
}

// With activeOnly, only the active subshader is asked; otherwise the first subshader in list order
// that has the tag answers. -1 means no such tag.
int IntShader::GetTag(int tagID, bool activeOnly) const
{
    if (m_SubShaders.empty())
        return -1;
    if (activeOnly)
        return m_SubShaders[(size_t)m_ActiveSubShader]->GetTag(tagID);
    for (SubShader* subShader : m_SubShaders)
    {
        const int value = subShader->GetTag(tagID);
        if (value != -1)
            return value;
    }
    return -1;
}

// The first entry of that name wins. The pointer leads into the shader's own list, so it lasts
// only while that list is unchanged; null means no entry.
const std::string* IntShader::GetDependency(const std::string& name) const
{
    for (const std::pair<std::string, std::string>& dependency : m_Dependencies)
        if (dependency.first == name)
            return &dependency.second;
    return nullptr;
}

// The shader's queue answers both for an index outside the list and for a subshader without a
// queue of its own.
int IntShader::GetRenderQueue(int subShaderIndex) const
{
    if (subShaderIndex < 0 || subShaderIndex >= (int)m_SubShaders.size())
        return m_RenderQueue;
    const int queue = m_SubShaders[(size_t)subShaderIndex]->m_RenderQueue;
    return queue != -1 ? queue : m_RenderQueue;
}

PropertySheet* IntShader::MakeProperties() const
{
    // The copy keeps the defaults' label (kMemShader), which its last release frees it with.
    if (m_DefaultProperties != nullptr)
        return ORVEX_NEW(PropertySheet, m_DefaultProperties->GetMemoryLabel())(*m_DefaultProperties);
    return ORVEX_NEW(PropertySheet, kMemShader)(kMemShader);
}

// The choice of subshaders depends on the limit, so a change repeats PostLoad. Passing -1 goes
// back to the global limit.
void IntShader::SetMaximumShaderLOD(int lod)
{
    if (lod == m_MaximumShaderLOD)
        return;
    m_MaximumShaderLOD = lod;
    PostLoad();
}

// Covers the usable passes of all subshaders, not just the active one, so a later change of limit
// finds their blocks built for this key too.
void IntShader::CreateStateBlocksForKey(UInt32 key, const PropertySheet* sheet,
                                        const ShaderPassContext& context)
{
    for (SubShader* subShader : m_SubShaders)
        for (int p = 0; p < subShader->m_UsablePassCount && p < subShader->GetPassCount(); ++p)
            subShader->GetPass(p)->m_State.BuildDeviceStates(key, sheet, context);
}

} // namespace Glintwork
