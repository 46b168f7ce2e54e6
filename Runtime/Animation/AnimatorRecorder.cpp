// The Animator's recorder: its avatar memory as one block, copied into the recording each update
// and copied back from it in playback.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AvatarMemoryBlob.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"

namespace ka = kinetra::animation;

void Animator::PrepareForPlayback()
{
    KinetraDataSet& set = m_EvaluationDataSet;
    if (set.m_AvatarMemory == nullptr || set.m_AvatarMemorySize != 0)
        return;
    size_t size = 0;
    ka::AvatarMemory* blob = CopyBlob(*set.m_AvatarMemory, m_Allocator, size);
    if (blob == nullptr)
        return;
    if (!set.m_AvatarMemory->m_ControllerMemory.IsNull())
        ka::DestroyControllerMemory(set.m_AvatarMemory->m_ControllerMemory.Get(), m_Allocator);
    ka::DestroyAvatarMemory(set.m_AvatarMemory, m_Allocator);
    set.m_AvatarMemory = blob;
    set.m_AvatarMemorySize = (UInt32)size;
    set.NoteControllerMemory();
}

void Animator::StartRecording(int frameCount)
{
    // An avatar part without its controller memory has nothing to play back.
    if (!IsInitialize())
        return;
    PrepareForPlayback();
    if (m_RecorderMode == kRecorderPlayback)
        return;
    m_AvatarPlayback.Init(frameCount);
    m_RecorderMode = kRecorderRecord;
}

void Animator::StartPlayback()
{
    if (m_RecorderMode != kRecorderRecord)
        m_RecorderMode = kRecorderPlayback;
}

void Animator::SetPlaybackTime(float time)
{
    if (m_RecorderMode == kRecorderPlayback)
        SetPlaybackTimeInternal(time);
}

void Animator::Record(float deltaTime)
{
    if (m_RecorderMode == kRecorderRecord && m_Speed >= 0.0f && m_EvaluationDataSet.m_AvatarMemory != nullptr)
        m_AvatarPlayback.RecordFrame(m_Speed * deltaTime, *m_EvaluationDataSet.m_AvatarMemory);
}

void Animator::SetPlaybackTimeInternal(float time)
{
    float frameTime = 0.0f;
    ka::AvatarMemory* recorded = m_AvatarPlayback.PlayFrame(time, frameTime);
    if (recorded == nullptr)
    {
        m_PlaybackDeltaTime = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    PrepareForPlayback();
    m_PlaybackTime = time;
    KinetraDataSet& set = m_EvaluationDataSet;
    size_t needed = 0;
    {
        // Over the current block when it is one (an empty one only measures the recorded frame).
        const bool isBlock = set.m_AvatarMemory != nullptr && set.m_AvatarMemorySize != 0;
        kinetra::memory::InPlaceAllocator inPlace(isBlock ? set.m_AvatarMemory : nullptr,
                                                  isBlock ? set.m_AvatarMemorySize : 0);
        if (ka::AvatarMemory* copy = CopyBlob(*recorded, inPlace, needed))
        {
            set.m_AvatarMemory = copy;
            set.NoteControllerMemory();
            m_PlaybackDeltaTime = time - frameTime;
            return;
        }
    }
    // A larger recorded block: the new block is filled before the old one goes, which stays on failure.
    void* block = needed != 0 ? m_Allocator.Allocate(needed, 16) : nullptr;
    kinetra::memory::InPlaceAllocator inPlace(block, block != nullptr ? needed : 0);
    ka::AvatarMemory* copy = block != nullptr ? CopyBlob(*recorded, inPlace, needed) : nullptr;
    if (copy == nullptr)
    {
        if (block != nullptr)
            m_Allocator.Deallocate(block);
        m_PlaybackDeltaTime = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    if (set.m_AvatarMemory != nullptr)
    {
        if (set.m_AvatarMemorySize == 0 && !set.m_AvatarMemory->m_ControllerMemory.IsNull())
            ka::DestroyControllerMemory(set.m_AvatarMemory->m_ControllerMemory.Get(), m_Allocator);
        ka::DestroyAvatarMemory(set.m_AvatarMemory, m_Allocator);
    }
    set.m_AvatarMemory = copy;
    set.m_AvatarMemorySize = (UInt32)needed;
    set.NoteControllerMemory();
    m_PlaybackDeltaTime = time - frameTime;
}
