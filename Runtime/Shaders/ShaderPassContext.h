#pragma once

// What a pass is drawn with besides its material: the enabled keywords and the global shader
// values. One shared context, g_SharedPassContext, lives from runtime start to runtime end (and
// is made again after a device reset); render loops pass it or copies of it to the draw code.

#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

namespace Glintwork
{
class ShaderPassContext
{
  public:
    ShaderPassContext()
        : m_KeywordWordCount(0)
        , m_Properties(kMemShader)
    {
    }

    // Words of a keyword set that hold a registered keyword (1..4); kept by the keyword registry,
    // read by variant matching.
    int m_KeywordWordCount;
    ShaderKeywordSet m_Keywords;
    // The global sheet: values and textures set for all shaders.
    PropertySheet m_Properties;
};

// Null outside the runtime's life. The keyword registry writes its word count here.
extern ShaderPassContext* g_SharedPassContext;
} // namespace Glintwork
