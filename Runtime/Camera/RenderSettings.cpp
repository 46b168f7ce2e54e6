#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/Graphics/GeneratedTextures.h"

void RenderSettings::PostInitializeClass()
{
    builtintex::GenerateBuiltinTextures();
}
