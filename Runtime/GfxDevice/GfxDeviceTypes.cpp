#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstring>

ChannelAssigns::ChannelAssigns()
    : m_TargetMap(0)
    , m_SourceMap(0)
{
    memset(m_Channels, -1, sizeof(m_Channels));
}

void ChannelAssigns::Bind(ShaderChannel source, int target)
{
    m_TargetMap |= 1u << target;
    m_SourceMap |= 1u << source;
    m_Channels[target] = (SInt8)source;
}
