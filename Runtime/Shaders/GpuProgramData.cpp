#include "Runtime/Shaders/GpuProgramData.h"

#include "Runtime/Shaders/ShaderKeywords.h"

namespace gpuprogramdata
{
void EnableKeyword(ShaderKeywordSet& set, const std::string& name)
{
    set.Enable(keywords::Create(name.c_str()));
}
} // namespace gpuprogramdata
