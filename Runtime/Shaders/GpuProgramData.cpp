/*
 * Instantiates the block reader for the parser's own subprogram and supplies the reader's keyword
 * step, which registers each name before setting its bit.
 */
#include "Runtime/Shaders/GpuProgramData.h"

#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace gpuprogramdata
{
void EnableKeyword(ShaderKeywordSet& set, const std::string& name)
{
    set.Enable(keywords::Create(name.c_str()));
}
} // namespace gpuprogramdata

Glintwork::ParserSubProgram* LoadGpuProgramFromData(const UInt8* begin, const UInt8* end)
{
    return LoadGpuProgramFromData<Glintwork::ParserSubProgram>(begin, end);
}
