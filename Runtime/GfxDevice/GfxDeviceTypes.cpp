/*
 * Keeps a table of which shader channel feeds each vertex component, with one bit mask over the
 * components and one over the channels used.
 */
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
    if (target >= 0 && target < kVertexCompCount)
    {
        m_TargetMap |= 1u << target;
        m_Channels[target] = (SInt8)source;
    }
    if (source >= 0)
        m_SourceMap |= 1u << source;
}

void ChannelAssigns::Unbind(int target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    m_TargetMap &= ~(1u << target);
    m_Channels[target] = -1;
}

// On a shared target the other's channel wins; channels it marks used without a target are not
// carried over.
void ChannelAssigns::MergeWith(const ChannelAssigns& other)
{
    for (int target = 0; target < kVertexCompCount; ++target)
        if (other.m_TargetMap & (1u << target))
            Bind(other.GetSourceForTarget(target), target);
}

bool ChannelAssigns::operator==(const ChannelAssigns& other) const
{
    // Used channels count too, so binding a channel and then unbinding its target does not restore
    // equality with a fresh record.
    return m_TargetMap == other.m_TargetMap && m_SourceMap == other.m_SourceMap &&
           memcmp(m_Channels, other.m_Channels, sizeof(m_Channels)) == 0;
}
