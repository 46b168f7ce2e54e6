/*
 * Sorts program texts by their leading characters and turns the ones the running device takes into
 * programs. CheckGpuProgramUsable only classifies a text, while CreateGpuProgram runs its own
 * prefix tests and hands GLSL to a factory that must have been registered before. Vertex channel
 * names are mapped to their numbers here too.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// While this is null, CreateGpuProgram returns null for GLSL text.
GlslGpuProgramFactory s_GlslFactory = nullptr;

// Program texts of the other platforms' devices.
const char* const kOtherPlatformPrefixes[] = {
    "!!GLES3",        "!!GLES",      "vs_2_0",      "vs_3_0",     "ps_2_0",     "ps_3_0", "vs_4_0_level_9",
    "ps_4_0_level_9", "vs_dx11",     "vs_4_0",      "vs_5_0",     "ps_dx11",    "ps_4_0", "ps_5_0",
    "gs_4_0",         "gs_5_0",      "hs_5_0",      "ds_5_0",     "vs_360",     "ps_360", "sce_vp_rsx",
    "sce_fp_rsx",     "sce_vp_psp2", "sce_fp_psp2", "sce_vp_psm", "sce_fp_psm", "sce_vs", "sce_ps",
    "sce_hs",         "sce_ds",      "sce_gs",      "metal_vs",   "metal_fs",
};
const char* const kOldProgramPrefixes[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0"};

bool StartsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix is simply no match, as the comparison stops at its
    // terminator.
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

template <size_t N> bool StartsWithAny(const char* text, const char* const (&prefixes)[N])
{
    for (const char* prefix : prefixes)
        if (StartsWith(text, prefix))
            return true;
    return false;
}

int RendererOf(GfxDevice* device)
{
    return device != nullptr ? (int)device->GetRenderer() : -1;
}

enum
{
    kRendererNone = 4, // a device that takes no program text
};
} // namespace

void SetGlslGpuProgramFactory(GlslGpuProgramFactory factory)
{
    s_GlslFactory = factory;
}

int CheckGpuProgramUsable(const char* source)
{
    const int renderer = RendererOf(GetUncheckedGfxDevice());
    // Decided before the text is looked at, so even another platform's program counts as usable on
    // such a device.
    if (renderer == kRendererNone)
        return kGpuProgramUsable;
    if (StartsWith(source, "!!GLSL"))
        return renderer == kGfxRendererOpenGL ? kGpuProgramUsable : kGpuProgramOtherPlatform;
    if (StartsWithAny(source, kOtherPlatformPrefixes))
        return kGpuProgramOtherPlatform;
    if (StartsWithAny(source, kOldProgramPrefixes))
        return renderer == kGfxRendererOpenGL ? kGpuProgramOutdated : kGpuProgramOtherPlatform;
    // Unknown and empty texts count as usable too; CreateGpuProgram then warns about them and
    // returns null.
    return kGpuProgramUsable;
}

GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    const char* text = source.c_str();
    if (StartsWith(text, "!!GLSL"))
    {
        if (RendererOf(GetUncheckedRealGfxDevice()) != kGfxRendererOpenGL || s_GlslFactory == nullptr)
            return nullptr;
        // Drops the six characters of "!!GLSL", since the factory expects only what follows.
        return s_GlslFactory(source.substr(6), output);
    }
    // These give null without a warning. The agal prefixes are not in the shared table, so
    // CheckGpuProgramUsable reports them as usable and they are dropped only here.
    if (StartsWithAny(text, kOtherPlatformPrefixes) || StartsWith(text, "agal_vs") ||
        StartsWith(text, "agal_ps"))
        return nullptr;
    if (source == "!!error")
    {
        printf_console("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    if (source.empty())
    {
        WarningString("GpuProgram creation error: empty shader string");
        return nullptr;
    }
    // A text shorter than ten characters is quoted whole, as substr stops at its end.
    WarningString("Failed to create a shader variant (starts with '" + source.substr(0, 10) +
                  "'). You probably have precompiled shader asset from an old Orvex version.");
    return nullptr;
}

int GetShaderChannelFromName(const std::string& name)
{
    // The position in this table is the returned channel number, so the order matters: "texcoord1"
    // is raised to "TEXCOORD1" and gives 4. Whole names are compared, so "TEXCOORD" does not catch
    // it first.
    static const char* const kChannelNames[kShaderChannelCount] = {
        "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (upper == kChannelNames[i])
            return i;
    return -1;
}
