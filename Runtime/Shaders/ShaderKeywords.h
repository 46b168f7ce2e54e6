#pragma once

// The process-wide keyword registry: every keyword name maps once to an index 0..127, handed out
// in order of first registration. Registration is serialised with the property-name registry's
// mutex (materials and variant collections register on the loading thread too).

#include "Runtime/Shaders/ShaderKeywordSet.h"

#include <string>
#include <vector>

namespace keywords
{
// The built-ins, fixed indices that lights, shadows and render loops use directly.
enum BuiltinKeyword
{
    kSpot = 0,
    kDirectional = 1,
    kDirectionalCookie = 2,
    kPoint = 3,
    kPointCookie = 4,
    kShadowsOff = 5,
    kShadowsDepth = 6,
    kShadowsScreen = 7,
    kShadowsCube = 8,
    kShadowsSoft = 9,
    kShadowsSplitSpheres = 10,
    kShadowsNative = 11,
    kShadowsSingleCascade = 12,
    kLightmapOff = 13,
    kLightmapOn = 14,
    kDirLightmapOff = 15,
    kDirLightmapCombined = 16,
    kDirLightmapSeparate = 17,
    kDynamicLightmapOff = 18,
    kDynamicLightmapOn = 19,
    kFogLinear = 20,
    kFogExp = 21,
    kFogExp2 = 22,
    kVertexLightOn = 23,
    kSoftParticlesOn = 24,
    kHDROn = 25,
    kLODFadePercentage = 26,
    kLODFadeCrossfade = 27,
    kBuiltinKeywordCount = 28,
};

// A fresh registry holding the built-ins; the first operation that finds none runs it.
void Initialize();
// The index of name, registering it when new. Past 128 names it logs the overflow once and
// answers 127 without registering, so callers never index outside a keyword set.
int Create(const char* name);
// Frees the registry; the next use re-creates it with the built-ins only.
void Cleanup();
// The name of index, or "" when none has it.
const char* GetKeywordName(int index);
// Words of a keyword set that can hold a registered keyword: highest index / 32 + 1.
int GetKeywordWordCount();

// Clears set, then sets the bit of every blank-separated (0x20 only) name of text.
void StringToKeywordSet(const std::string& text, ShaderKeywordSet& set);
// The names of the set bits, sorted byte-wise.
void KeywordSetToKeywordNames(const ShaderKeywordSet& set, std::vector<std::string>& names);
// The canonical keyword string: names sorted byte-wise, one blank apart.
void KeywordSetToString(const ShaderKeywordSet& set, std::string& text);
void KeywordNamesToString(const std::vector<std::string>& names, std::string& text);
} // namespace keywords
