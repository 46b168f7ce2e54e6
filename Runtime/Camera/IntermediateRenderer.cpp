#include "Runtime/Camera/IntermediateRenderer.h"

IntermediateRenderers::IntermediateRenderers()
    : m_Nodes(kMemRenderer)
    , m_Bounds(kMemRenderer)
{
}

void IntermediateRenderers::Clear()
{
    m_Nodes.clear_dealloc();
    m_Bounds.clear_dealloc();
}
