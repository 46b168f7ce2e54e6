/*
 * Sets up and tears down the shader runtime's process-wide state and refreshes the built-in time
 * and colour-space vectors. The shared pass context is created and destroyed by its own registered
 * pair of functions, apart from InitGlintwork and CleanupGlintwork. The remaining functions read
 * or write the keywords and global textures held in that context, and each copes with its absence.
 * UpdateGlobalShaderProperties does not use the context: it writes straight into the built-in
 * vector table.
 */
#include "Runtime/Shaders/GlintworkRuntime.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceRecreate.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderParser.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Glintwork
{
int g_GlobalMaximumShaderLOD = INT_MAX;

namespace
{
bool s_GlintworkInitialized = false;
GlobalShaderTimeQuery s_TimeQuery = nullptr; // main thread

// Built-in vector numbers of the values written each frame.
enum
{
    kVecTime = 69,
    kVecSinTime = 70,
    kVecCosTime = 71,
    kVecPiTime = 72,
    kVecDeltaTime = 73,
    kVecColorSpaceGrey = 83,
    kVecColorSpaceDouble = 84,
    kVecColorSpaceDielectricSpec = 94,
};

// Hands both functions to the registrar during static initialisation, which is why nothing else
// here calls them.
RegisterRuntimeInitializeAndCleanup s_ShaderPassContextRegistration(ShaderPassContextStaticInitialize,
                                                                    ShaderPassContextStaticDestroy);
} // namespace

void InitGlintwork()
{
    if (s_GlintworkInitialized)
        return;
    s_GlintworkInitialized = true;
    g_GlobalMaximumShaderLOD = INT_MAX;
    // The bound is inclusive: kTexDimAny has a default texture environment of its own.
    for (int i = 0; i <= (int)kTexDimAny; ++i)
        GetDefaultTexEnv((TextureDimension)i).ResetAsDefault((TextureDimension)i);
}

void CleanupGlintwork()
{
    for (int i = 0; i <= (int)kTexDimAny; ++i)
        GetDefaultTexEnv((TextureDimension)i).ResetAsDefault((TextureDimension)i);
    CleanupFastPropertyNames();
    CleanupShaderTags();
    keywords::Cleanup();
    // Swapping with a temporary releases the string's storage, which clear() may keep.
    std::string().swap(g_LastParsedShaderName);
    ReleaseParseState();
}

// A second call leaves the existing context alone. The global pointer is set last, after the word
// count is filled in.
void ShaderPassContextStaticInitialize()
{
    if (g_SharedPassContext != nullptr)
        return;
    ShaderPassContext* context = ORVEX_NEW(ShaderPassContext, kMemShader)();
    // Creation after a device reset would otherwise leave no word count until the next new keyword.
    context->m_KeywordWordCount = keywords::GetKeywordWordCount();
    g_SharedPassContext = context;
}

void ShaderPassContextStaticDestroy()
{
    if (g_SharedPassContext == nullptr)
        return;
    // The properties are cleared while the global pointer still leads to the context. The pointer
    // is then nulled before the delete, so code that tests it never finds a freed context.
    g_SharedPassContext->m_Properties.Clear();
    ShaderPassContext* context = g_SharedPassContext;
    g_SharedPassContext = nullptr;
    ORVEX_DELETE(context, kMemShader);
}

void SetGlobalShaderTimeQuery(GlobalShaderTimeQuery query)
{
    s_TimeQuery = query;
}

// A negative or NaN t means "use the time since level load". Without a time query that time is 0
// and both deltas end up at their lower bound.
void UpdateGlobalShaderProperties(float t)
{
    const GlobalShaderTime time = s_TimeQuery != nullptr ? s_TimeQuery() : GlobalShaderTime{0.0, 0.0f, 0.0f};
    // NaN needs its own test because the comparison with zero is false for it.
    if (t < 0.0f || std::isnan(t))
        t = (float)time.timeSinceLevelLoad;
    // The bounds keep the reciprocals below finite, between 5 and 200: a delta of 0 becomes 0.005,
    // with reciprocal 200.
    const float dt = std::min(std::max(time.deltaTime, 0.005f), 0.2f);
    const float sdt = std::min(std::max(time.smoothDeltaTime, 0.005f), 0.2f);
    const float pi = 3.1415927f;

    // For t = 10 this gives (0.5, 10, 20, 30).
    GetBuiltinVector(kVecTime) = Vector4f(t / 20.0f, t, t * 2.0f, t * 3.0f);
    GetBuiltinVector(kVecSinTime) = Vector4f(sinf(t / 8.0f), sinf(t / 4.0f), sinf(t / 2.0f), sinf(t));
    GetBuiltinVector(kVecCosTime) = Vector4f(cosf(t / 8.0f), cosf(t / 4.0f), cosf(t / 2.0f), cosf(t));
    // Each multiple of t is wrapped separately: t = 2 gives about (2, 0.858, 2.858, 1.717).
    GetBuiltinVector(kVecPiTime) =
        Vector4f(fmodf(t, pi), fmodf(t * 2.0f, pi), fmodf(t * 3.0f, pi), fmodf(t * 4.0f, pi));
    GetBuiltinVector(kVecDeltaTime) = Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt);

    // Checked on each call, so a change of colour space reaches the vectors at the next update.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        // The powers come to about 0.214, 5.28 and 0.04. The fourth components are not raised:
        // they stay 0.5 and 2, and the last vector takes one minus its colour, about 0.96.
        const float grey = powf(0.52606636f, 2.4f);
        const float twice = powf(2.0f, 2.4f);
        const float dielectric = powf(0.2615377f, 2.4f);
        GetBuiltinVector(kVecColorSpaceGrey) = Vector4f(grey, grey, grey, 0.5f);
        GetBuiltinVector(kVecColorSpaceDouble) = Vector4f(twice, twice, twice, 2.0f);
        GetBuiltinVector(kVecColorSpaceDielectricSpec) =
            Vector4f(dielectric, dielectric, dielectric, 1.0f - dielectric);
    }
    else
    {
        const float dielectric = 0.22092226f;
        GetBuiltinVector(kVecColorSpaceGrey) = Vector4f(0.5f, 0.5f, 0.5f, 0.5f);
        GetBuiltinVector(kVecColorSpaceDouble) = Vector4f(2.0f, 2.0f, 2.0f, 2.0f);
        GetBuiltinVector(kVecColorSpaceDielectricSpec) =
            Vector4f(dielectric, dielectric, dielectric, 1.0f - dielectric);
    }
}

// The state word is always 0, and SetSharedPassState ignores the one it is given; only the
// keywords make the round trip. With no context the caller gets a default keyword set.
void GetSharedPassState(UInt32& stateWord, ShaderKeywordSet& keywords)
{
    stateWord = 0;
    keywords = g_SharedPassContext != nullptr ? g_SharedPassContext->m_Keywords : ShaderKeywordSet();
}

void SetSharedPassState(UInt32, const ShaderKeywordSet& keywords)
{
    if (g_SharedPassContext != nullptr)
        g_SharedPassContext->m_Keywords = keywords;
}

// Appends to out without clearing it. Each record keeps an instance ID instead of a pointer, and
// entries with no texture are left out.
void CollectGlobalTextures(dynamic_array<SavedGlobalTexture>& out)
{
    if (g_SharedPassContext == nullptr)
        return;
    const PropertySheet::TexEnvs& textures = g_SharedPassContext->m_Properties.GetTexEnvsMap();
    for (PropertySheet::TexEnvs::const_iterator it = textures.begin(); it != textures.end(); ++it)
        if (Texture* texture = it->second.texEnv->GetTexture())
        {
            SavedGlobalTexture saved;
            saved.name = it->first;
            saved.textureInstanceID = texture->GetInstanceID();
            out.push_back(saved);
        }
}

void SetGlobalTexture(FastPropertyName name, Object* object)
{
    if (g_SharedPassContext == nullptr)
        return;
    // The cast yields null for a null object or one that is not a Texture, and that null is passed
    // on as the texture for the name.
    g_SharedPassContext->m_Properties.SetTexture(name, dynamic_cast<Texture*>(object));
}
} // namespace Glintwork
