#include "Runtime/Misc/PlayerPluginStandIns.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

std::string GetApplicationNativeLibsPath()
{
    return AppendPathName(GetApplicationPath(), "Contents/Frameworks/MonoEmbedRuntime/osx");
}
