/*
 * Keeps time-stamped copies of an animator's memory and finds the one to show for a given time.
 * Init chooses between a ring and a growing list and must come before recording. RecordFrame
 * writes just after the cursor, and PlayFrame moves that same cursor. The start and stop indices
 * mark the oldest and newest frames, with a start of -1 meaning nothing recorded.
 */
#include "Runtime/Animation/AvatarPlayback.h"

#include "Runtime/Animation/AvatarMemoryBlob.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"

#include <algorithm>

AvatarPlayback::AvatarPlayback(MemLabelId label)
    : m_Frames(label)
    , m_FrameCount(-1)
    , m_StartIndex(-1)
    , m_StopIndex(-1)
    , m_CursorIndex(-1)
    , m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    // Has to happen in the body: the blocks go back to m_Allocator, which is destroyed with the
    // other members afterwards.
    Clear();
}

void AvatarPlayback::Clear()
{
    for (AvatarFrame& frame : m_Frames)
        if (frame.memory != nullptr)
            kinetra::animation::DestroyAvatarMemory(frame.memory, m_Allocator);
    m_Frames.clear();
}

void AvatarPlayback::Init(int frameCount)
{
    Clear();
    if (frameCount <= 0)
        m_FrameCount = 0;
    else
    {
        if (frameCount > kMaxFrames)
            WarningString("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.");
        const AvatarFrame empty = {nullptr, 0.0f};
        m_Frames.resize_initialized((size_t)std::min(frameCount, kMaxFrames), empty);
        m_FrameCount = (int)m_Frames.size();
    }
    m_StartIndex = m_StopIndex = m_CursorIndex = -1;
}

void AvatarPlayback::RecordFrame(float deltaTime, kinetra::animation::AvatarMemory& memory)
{
    if (m_FrameCount == -1)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    AvatarFrame frame;
    frame.time = m_StartIndex == -1 ? 0.0f : CursorTime() + deltaTime;
    size_t size = 0;
    // A failed copy keeps its slot with no block: playing it back restores nothing.
    frame.memory = CopyBlob(memory, m_Allocator, size);
    int index = m_CursorIndex + 1;
    if (m_FrameCount > 0)
        index %= m_FrameCount;
    m_CursorIndex = index;
    // The first frame moves the start from -1 to 0. Later, a write that lands on the oldest frame
    // pushes the start on: with 3 slots the fourth frame takes slot 0 and the start becomes 1.
    if (index == m_StartIndex || m_StartIndex == -1)
    {
        m_StartIndex = m_StartIndex + 1;
        if (m_FrameCount > 0)
            m_StartIndex %= m_FrameCount;
    }
    m_StopIndex = index;
    if (m_FrameCount > 0)
    {
        AvatarFrame& slot = m_Frames[(size_t)index];
        if (slot.memory != nullptr)
            kinetra::animation::DestroyAvatarMemory(slot.memory, m_Allocator);
        slot = frame;
    }
    else
        m_Frames.push_back(frame);
}

kinetra::animation::AvatarMemory* AvatarPlayback::PlayFrame(float time, float& frameTime)
{
    if (m_StartIndex == -1)
        return nullptr;
    int chosen = m_StopIndex;
    int previous = m_StartIndex;
    // With frames at 0, 0.1 and 0.2 s, a time of 0.15 stops at 0.2 and gives 0.1. A time before
    // the first frame gives the first, because previous begins there.
    for (int i = m_StartIndex;; i = NextIndex(i))
    {
        if (m_Frames[(size_t)i].time > time)
        {
            chosen = previous;
            break;
        }
        if (i == m_StopIndex)
            break;
        previous = i;
    }
    frameTime = m_Frames[(size_t)chosen].time;
    m_CursorIndex = chosen;
    return m_Frames[(size_t)chosen].memory;
}
