/*
 * Maps the names of built-in shader parameters to table indices and back. The position of a name
 * in its static table is its index, and the synonym tables give further names to some of those
 * indices. InitializeBuiltinShaderParamNames gathers names and synonyms into one list per kind,
 * which the Is...Param functions search through Lookup and Find. The Get...ParamName functions and
 * IsBuiltinArrayName read the static tables directly and work without those lists. Nothing here
 * locks, so the build must be complete before other threads look names up, and those must be done
 * before the cleanup.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// The order must match BuiltinShaderInstanceMatrixParam, since BuiltinShaderParamIndices uses the
// index found here to pick its entry: _Object2World is 2, which is kShaderInstanceMatM.
const char* const kInstanceMatrixNames[] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0",           "_Object2World",
    "_World2Object",      "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
};
// Positions are the values of BuiltinShaderMatrixParam, so _Projector has to stay at 9. The four
// shadow matrices take 5 to 8, and kMatrixSynonyms refers to them by number.
const char* const kMatrixNames[] = {
    "orvex_MatrixV",          "glstate_matrix_projection",
    "orvex_MatrixVP",         "_WorldToCamera",
    "_CameraToWorld",         "_World2Shadow",
    "_World2Shadow1",         "_World2Shadow2",
    "_World2Shadow3",         "_Projector",
    "_ProjectorDistance",     "_ProjectorClip",
    "_GUIClipTextureMatrix",  "_LightMatrix0",
    "orvex_CameraProjection", "orvex_CameraInvProjection",
};
// Positions are the values of BuiltinShaderVectorParam. The first 32 are four groups of eight
// lights, so a light's entry is the group's start plus its number: the attenuation of light 3 is
// 24 + 3 = 27. Inserting a name shifts all later indices, and the enum and kVectorSynonyms must
// then follow.
const char* const kVectorNames[] = {
    "orvex_LightColor0",
    "orvex_LightColor1",
    "orvex_LightColor2",
    "orvex_LightColor3",
    "orvex_LightColor4",
    "orvex_LightColor5",
    "orvex_LightColor6",
    "orvex_LightColor7",
    "orvex_LightPosition0",
    "orvex_LightPosition1",
    "orvex_LightPosition2",
    "orvex_LightPosition3",
    "orvex_LightPosition4",
    "orvex_LightPosition5",
    "orvex_LightPosition6",
    "orvex_LightPosition7",
    "orvex_SpotDirection0",
    "orvex_SpotDirection1",
    "orvex_SpotDirection2",
    "orvex_SpotDirection3",
    "orvex_SpotDirection4",
    "orvex_SpotDirection5",
    "orvex_SpotDirection6",
    "orvex_SpotDirection7",
    "orvex_LightAtten0",
    "orvex_LightAtten1",
    "orvex_LightAtten2",
    "orvex_LightAtten3",
    "orvex_LightAtten4",
    "orvex_LightAtten5",
    "orvex_LightAtten6",
    "orvex_LightAtten7",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "orvex_OrthoParams",
    "_LightPositionRange",
    "orvex_Ambient",
    "orvex_LightmapFade",
    "orvex_LightmapIndScale",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "orvex_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "orvex_ShadowSplitSpheres0",
    "orvex_ShadowSplitSpheres1",
    "orvex_ShadowSplitSpheres2",
    "orvex_ShadowSplitSpheres3",
    "orvex_ShadowSplitSqRadii",
    "orvex_ShadowCascadeScales",
    "orvex_ShadowFadeCenterAndType",
    "orvex_LODFade",
    "orvex_LightmapST",
    "orvex_DynamicLightmapST",
    "orvex_SHAr",
    "orvex_SHAg",
    "orvex_SHAb",
    "orvex_SHBr",
    "orvex_SHBg",
    "orvex_SHBb",
    "orvex_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "orvex_DeltaTime",
    "orvex_4LightPosX0",
    "orvex_4LightPosY0",
    "orvex_4LightPosZ0",
    "orvex_4LightAtten0",
    "orvex_FogStart",
    "orvex_FogEnd",
    "orvex_FogDensity",
    "orvex_FogColor",
    "orvex_FogParams",
    "orvex_ColorSpaceGrey",
    "orvex_ColorSpaceDouble",
    "orvex_NPOTScale",
    "orvex_CameraWorldClipPlanes0",
    "orvex_CameraWorldClipPlanes1",
    "orvex_CameraWorldClipPlanes2",
    "orvex_CameraWorldClipPlanes3",
    "orvex_CameraWorldClipPlanes4",
    "orvex_CameraWorldClipPlanes5",
    "orvex_AmbientSky",
    "orvex_AmbientGround",
    "orvex_ColorSpaceDielectricSpec",
    "_PlanarReflection0",
    "_PlanarReflection1",
    "_PlanarReflection2",
    "_PlanarReflectionTangent0",
    "_PlanarReflectionTangent1",
    "_PlanarReflectionTangent2",
    "_PlanarReflectionBiTangent0",
    "_PlanarReflectionBiTangent1",
    "_PlanarReflectionBiTangent2",
    "white_TexelSize",
    "black_TexelSize",
    "red_TexelSize",
    "gray_TexelSize",
    "grey_TexelSize",
    "grayscaleRamp_TexelSize",
    "greyscaleRamp_TexelSize",
    "bump_TexelSize",
    "blackCube_TexelSize",
    "lightmap_TexelSize",
    "orvex_Lightmap_TexelSize",
    "orvex_LightmapInd_TexelSize",
    "orvex_DynamicLightmap_TexelSize",
    "orvex_DynamicLightmapDirectionality_TexelSize",
    "_LightTextureB0_TexelSize",
    "_GUIClipTexture_TexelSize",
    "_DitherMaskLOD_TexelSize",
    "_DitherMaskLOD2D_TexelSize",
    "orvex_RandomRotation16_TexelSize",
    "orvex_NHxRoughness_TexelSize",
    "orvex_SpecCube_TexelSize",
    "white_HDR",
    "black_HDR",
    "red_HDR",
    "gray_HDR",
    "grey_HDR",
    "grayscaleRamp_HDR",
    "greyscaleRamp_HDR",
    "bump_HDR",
    "blackCube_HDR",
    "lightmap_HDR",
    "orvex_Lightmap_HDR",
    "orvex_LightmapInd_HDR",
    "orvex_DynamicLightmap_HDR",
    "orvex_DynamicLightmapDirectionality_HDR",
    "_LightTextureB0_HDR",
    "_GUIClipTexture_HDR",
    "_DitherMaskLOD_HDR",
    "_DitherMaskLOD2D_HDR",
    "orvex_RandomRotation16_HDR",
    "orvex_NHxRoughness_HDR",
    "orvex_SpecCube_HDR",
    "orvex_SpecCube_BoxMax",
    "orvex_SpecCube_BoxMin",
    "orvex_SpecCube_ProbePosition",
    "orvex_SpecCube_HDR1",
    "orvex_SpecCube_BoxMax1",
    "orvex_SpecCube_BoxMin1",
    "orvex_SpecCube_ProbePosition1",
};
// This numbering is separate from the vectors' one: white is 0 here, while white_TexelSize is
// vector 104 and white_HDR vector 125. The two spellings gray and grey are entries of their own, 3
// and 4, and not synonyms sharing one index.
const char* const kTexEnvNames[] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "orvex_Lightmap",
    "orvex_LightmapInd",
    "orvex_DynamicLightmap",
    "orvex_DynamicDirectionality",
    "orvex_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "orvex_RandomRotation16",
    "orvex_NHxRoughness",
    "orvex_SpecCube",
    "orvex_SpecCube1",
    "_PlanarReflectionTex0",
    "_PlanarReflectionTex1",
    "_PlanarReflectionTex2",
};

// One searchable name with its index, used for table names and synonyms alike. It holds only the
// pointer, so the text must outlive the list; the string literals used here do.
struct NameSynonym
{
    const char* name;
    int index;
};

// Other names for table entries 5 to 8. The name without a number and the one ending in 0 both
// mean the first shadow matrix.
const NameSynonym kMatrixSynonyms[] = {
    {"orvex_World2Shadow", 5},  {"orvex_World2Shadow0", 5}, {"orvex_World2Shadow1", 6},
    {"orvex_World2Shadow2", 7}, {"orvex_World2Shadow3", 8},
};

// Covers lights 0 to 3 only. The numbers are the group starts 0, 8, 24 and 16 plus the light, so
// glstate_light2_position gives 8 + 2 = 10, the index of orvex_LightPosition2.
const NameSynonym kVectorSynonyms[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2},        {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24},   {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
};

// Names without an element number. They are matched whole, so orvex_LightColor is found here and
// orvex_LightColor0 is not.
const char* const kArrayNames[] = {
    "orvex_LightColor",
    "orvex_LightPosition",
    "orvex_LightAtten",
    "orvex_World2Shadow",
    "orvex_ShadowSplitSpheres",
    "_ShadowOffsets",
    "orvex_CameraWorldClipPlanes",
};

// The arrays take their size from their initializers, so a name added or dropped without changing
// the count stops the build. Two swapped names pass these checks, so the order has to be kept by
// hand.
static_assert(sizeof(kInstanceMatrixNames) / sizeof(kInstanceMatrixNames[0]) == kShaderInstanceMatNameCount,
              "six per-instance matrices");
static_assert(sizeof(kMatrixNames) / sizeof(kMatrixNames[0]) == kShaderMatNameCount, "16 matrices");
static_assert(sizeof(kVectorNames) / sizeof(kVectorNames[0]) == kShaderVecNameCount, "153 vectors");
static_assert(sizeof(kTexEnvNames) / sizeof(kTexEnvNames[0]) == kShaderTexEnvNameCount, "24 textures");

typedef std::vector<NameSynonym> NameList;

struct BuiltinNameLookup
{
    NameList instanceMatrices;
    NameList vectors;
    NameList matrices;
    NameList texEnvs;
};

BuiltinNameLookup* s_Lookup = nullptr; // built on the main thread, read-only afterwards

// N is deduced from the array, so the loop covers the whole table and each name gets its position
// as its index.
template <size_t N> void AddNames(NameList& list, const char* const (&names)[N])
{
    for (size_t i = 0; i < N; ++i)
        list.push_back(NameSynonym{names[i], (int)i});
}

template <size_t N> void AddSynonyms(NameList& list, const NameSynonym (&synonyms)[N])
{
    list.insert(list.end(), synonyms, synonyms + N);
}

void SortByName(NameList& list)
{
    // Being stable, the sort keeps entries with equal names in the order they were added, table
    // names before synonyms, and Find returns the first of them.
    std::stable_sort(list.begin(), list.end(),
                     [](const NameSynonym& a, const NameSynonym& b) { return strcmp(a.name, b.name) < 0; });
}

// Compares whole names with case, so _lightcolor0 does not match _LightColor0. On a miss outIndex
// is left as it was, so callers should set it beforehand or test the result. The name must not be
// null, as strcmp reads it.
bool Find(const NameList& list, const char* name, int* outIndex)
{
    for (const NameSynonym& entry : list)
        if (strcmp(entry.name, name) == 0)
        {
            if (outIndex != nullptr)
                *outIndex = entry.index;
            return true;
        }
    return false;
}

// Takes a pointer to member so that the four kinds share one check for the look-up. The returned
// reference is valid until CleanupBuiltinShaderParamNames deletes the lists.
const NameList& Lookup(NameList BuiltinNameLookup::*list)
{
    AssertMsg(s_Lookup != nullptr, "built-in shader parameter names used before they were initialized");
    if (s_Lookup == nullptr)
        InitializeBuiltinShaderParamNames();
    return s_Lookup->*list;
}

template <size_t N> const char* NameAt(const char* const (&names)[N], int index)
{
    Assert(index >= 0 && index < (int)N);
    // The range is tested again after the assert, so the table is not read out of bounds even if
    // execution goes on past it.
    return index >= 0 && index < (int)N ? names[index] : "";
}
} // namespace

void InitializeBuiltinShaderParamNames()
{
    // A repeated call keeps the existing lists; without this test it would leak them and replace
    // lists in use.
    if (s_Lookup != nullptr)
        return;
    s_Lookup = new BuiltinNameLookup();
    AddNames(s_Lookup->instanceMatrices, kInstanceMatrixNames);
    AddNames(s_Lookup->vectors, kVectorNames);
    AddSynonyms(s_Lookup->vectors, kVectorSynonyms);
    AddNames(s_Lookup->matrices, kMatrixNames);
    AddSynonyms(s_Lookup->matrices, kMatrixSynonyms);
    AddNames(s_Lookup->texEnvs, kTexEnvNames);
    SortByName(s_Lookup->instanceMatrices);
    SortByName(s_Lookup->vectors);
    SortByName(s_Lookup->matrices);
    SortByName(s_Lookup->texEnvs);
}

// Resetting the pointer lets a later initialization build the lists again, and a second cleanup
// then deletes null, which does nothing. Names handed out earlier stay valid because they are
// literals.
void CleanupBuiltinShaderParamNames()
{
    delete s_Lookup;
    s_Lookup = nullptr;
}

bool AreBuiltinShaderParamNamesInitialized()
{
    return s_Lookup != nullptr;
}

bool IsShaderInstanceMatrixParam(const char* name, int* outIndex)
{
    return Find(Lookup(&BuiltinNameLookup::instanceMatrices), name, outIndex);
}

bool IsVectorBuiltinParam(const char* name, int* outIndex)
{
    return Find(Lookup(&BuiltinNameLookup::vectors), name, outIndex);
}

// Synonyms give the index of the table name: orvex_World2Shadow1 and _World2Shadow1 both give 6.
// The index carries no tag bits; with kBuiltinPropertyNameMatrix added it would be 0x80000006.
bool IsMatrixBuiltinParam(const char* name, int* outIndex)
{
    return Find(Lookup(&BuiltinNameLookup::matrices), name, outIndex);
}

bool IsTexEnvBuiltinParam(const char* name, int* outIndex)
{
    return Find(Lookup(&BuiltinNameLookup::texEnvs), name, outIndex);
}

bool IsBuiltinArrayName(const char* name)
{
    for (const char* arrayName : kArrayNames)
        if (strcmp(arrayName, name) == 0)
            return true;
    return false;
}

const char* GetShaderInstanceMatrixParamName(int index)
{
    return NameAt(kInstanceMatrixNames, index);
}

// Returns the table's own name, never a synonym, so looking up orvex_World2Shadow and asking for
// the name of its index 5 gives _World2Shadow.
const char* GetBuiltinMatrixParamName(int index)
{
    return NameAt(kMatrixNames, index);
}

const char* GetBuiltinVectorParamName(int index)
{
    return NameAt(kVectorNames, index);
}

const char* GetBuiltinTexEnvParamName(int index)
{
    return NameAt(kTexEnvNames, index);
}
