#pragma once

// The Animator's recorder: a ring (or an unbounded list) of time-stamped copies of its avatar
// memory, each one position-independent block, and the lookup that plays one back.

#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/kinetra/memory/Allocator.h"

namespace kinetra
{
namespace animation
{
struct AvatarMemory;
}
} // namespace kinetra

struct AvatarFrame
{
    kinetra::animation::AvatarMemory* memory; // owned block, null for an unused slot
    float time;
};
static_assert(sizeof(AvatarFrame) == 16, "a recorded frame is a block pointer and a time, padded to 16 bytes");

class AvatarPlayback
{
  public:
    static constexpr int kMaxFrames = 10000;

    explicit AvatarPlayback(MemLabelId label);
    virtual ~AvatarPlayback();

    // Frees every frame's block; the frame count and indices stay.
    void Clear();
    // frameCount <= 0: unbounded; otherwise a ring of at most kMaxFrames slots.
    void Init(int frameCount);
    void RecordFrame(float deltaTime, kinetra::animation::AvatarMemory& memory);
    // The frame before the first one later than time (the newest when none is later), null when
    // nothing was recorded; the cursor moves to it.
    kinetra::animation::AvatarMemory* PlayFrame(float time, float& frameTime);
    int NextIndex(int index) const { return m_FrameCount <= 0 ? index + 1 : (index + 1) % m_FrameCount; }
    float CursorTime() const { return TimeAt(m_CursorIndex); }
    float StartTime() const { return m_CursorIndex == -1 ? -1.0f : TimeAt(m_StartIndex); }
    float StopTime() const { return m_CursorIndex == -1 ? -1.0f : TimeAt(m_StopIndex); }
    int GetFrameCount() const { return m_FrameCount; }
    size_t GetRecordedSlots() const { return m_Frames.size(); }

  private:
    float TimeAt(int index) const
    {
        return index < 0 || (size_t)index >= m_Frames.size() ? -1.0f : m_Frames[(size_t)index].time;
    }

    dynamic_array<AvatarFrame> m_Frames;
    int m_FrameCount;
    int m_StartIndex;
    int m_StopIndex;
    int m_CursorIndex;
    kinetra::memory::KinetraAllocator m_Allocator;
};
