#include "Runtime/Camera/Shadows.h"

bool ShouldUseShadows(bool usingShadowMaps)
{
    return false;
}

void SetShadowsKeywords(Glintwork::ShaderPassContext& context, int lightType, int shadowType, bool screenSpace,
                        bool softShadows)
{
}

void SetNoShadowsKeywords(Glintwork::ShaderPassContext& context) {}
