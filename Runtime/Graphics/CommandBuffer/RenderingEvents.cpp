/*
 * Fills, empties and replays one list of command buffers per event, and keeps their reference
 * counts in step with the lists. Adding retains once per entry, and each way of removing releases
 * once per entry taken out, so a buffer attached twice holds two references. The destructor runs
 * the same removal for every event.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"

#include "Runtime/Camera/RenderingCommandBuffer.h"

#include <algorithm>

RenderEventsContext::~RenderEventsContext()
{
    RemoveAllCommandBuffers();
}

void RenderEventsContext::AddCommandBuffer(RenderEventType type, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    buffer->Retain();
    m_Buffers[type].push_back(buffer);
}

void RenderEventsContext::RemoveCommandBuffer(RenderEventType type, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    CommandBufferList& list = m_Buffers[type];
    const size_t before = list.size();
    list.erase(std::remove(list.begin(), list.end(), buffer), list.end());
    // The list let go of the pointers first: the last release may delete the buffer.
    for (size_t i = list.size(); i < before; ++i)
        buffer->Release();
}

void RenderEventsContext::RemoveCommandBuffers(RenderEventType type)
{
    CommandBufferList list;
    // The event's list is empty before the first release, so code that a deletion runs never meets
    // a released pointer there.
    list.swap(m_Buffers[type]);
    for (RenderingCommandBuffer* buffer : list)
        buffer->Release();
}

void RenderEventsContext::RemoveAllCommandBuffers()
{
    for (int type = 0; type < kRenderEventCount; ++type)
        RemoveCommandBuffers((RenderEventType)type);
}

int RenderEventsContext::GetCommandBufferCount() const
{
    size_t count = 0;
    for (const CommandBufferList& list : m_Buffers)
        count += list.size();
    return (int)count;
}

void RenderEventsContext::ExecuteCommandBuffers(RenderEventType type,
                                                Glintwork::ShaderPassContext& passContext) const
{
    const CommandBufferList& list = m_Buffers[type];
    // Indexed with the size read anew, so a list that grows while a buffer runs invalidates
    // nothing here.
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->ExecuteCommandBuffer(passContext);
}

void RenderEventsContext::ReleaseTempRTs()
{
    for (CommandBufferList& list : m_Buffers)
        for (RenderingCommandBuffer* buffer : list)
            buffer->ReleaseTempRTs();
}
