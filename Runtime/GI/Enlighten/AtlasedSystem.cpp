/*
 * Gives the kit borrowed memory for its solved output and passes on which outputs have changed.
 * AllocateSolutionSpace stores one pointer and pitch per output type, and the getters answer from
 * those slots without asking the runtime manager again. MarkUpdate raises a type's pending flag,
 * which UpdateGpuTexture later turns into a texture update in the manager. Nothing here frees the
 * output memory.
 */
#include "Runtime/GI/Enlighten/AtlasedSystem.h"

#include "Runtime/GI/EnlightenRuntimeManager.h"

namespace
{
bool AtlasedSystemValidType(int type)
{
    // The type indexes the fixed arrays directly, so -1 and kNumOutputTextureTypes itself must
    // both fail.
    return type >= 0 && type < Enlighten::kNumOutputTextureTypes;
}
} // namespace

AtlasedSystem::AtlasedSystem()
{
    for (int i = 0; i < Enlighten::kNumOutputTextureTypes; ++i)
    {
        m_OutputPointers[i] = nullptr;
        m_OutputPitches[i] = 0;
        m_IsUpdatePending[i] = false;
    }
}

AtlasedSystem::~AtlasedSystem()
{
    for (int i = 0; i < Enlighten::kNumOutputTextureTypes; ++i)
    {
        m_OutputPointers[i] = nullptr;
        m_OutputPitches[i] = 0;
        m_IsUpdatePending[i] = false;
    }
}

bool AtlasedSystem::AllocateSolutionSpace(Enlighten::IGpuTextureAllocator*, Enlighten::OutputTextureType type,
                                          Enlighten::TextureFormat)
{
    if (!AtlasedSystemValidType(type))
        return false;
    void* pointer = nullptr;
    int pitch = 0;
    if (EnlightenRuntimeManager::IsAvailable())
    {
        EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
        pointer = runtime.GetSystemTexturePointer(GetId(), type, GetOutputWidth(), GetOutputHeight());
        // A pitch without memory would let the kit step from null.
        pitch = pointer != nullptr ? runtime.GetSystemTexturePitch(GetId(), type) : 0;
    }
    // Stored on failure too: a repeated call that finds no place replaces the earlier pointer with
    // null instead of leaving a stale one.
    m_OutputPointers[type] = pointer;
    m_OutputPitches[type] = pitch;
    return pointer != nullptr;
}

void* AtlasedSystem::GetOutputPointer(Enlighten::OutputTextureType type) const
{
    return AtlasedSystemValidType(type) ? m_OutputPointers[type] : nullptr;
}

int AtlasedSystem::GetOutputPitchInBytes(Enlighten::OutputTextureType type) const
{
    return AtlasedSystemValidType(type) ? m_OutputPitches[type] : 0;
}

void AtlasedSystem::MarkUpdate(int type, bool pending)
{
    if (AtlasedSystemValidType(type))
        m_IsUpdatePending[type] = pending;
    Enlighten::NoteObjectStateChanged();
}

void AtlasedSystem::UpdateGpuTexture()
{
    for (int type = 0; type < Enlighten::kNumOutputTextureTypes; ++type)
    {
        if (!m_IsUpdatePending[type])
            continue;
        // Cleared before the manager is looked for, so a mark made while there is none is dropped,
        // not kept for a later call.
        m_IsUpdatePending[type] = false;
        if (EnlightenRuntimeManager::IsAvailable())
            EnlightenRuntimeManager::Get().MarkSystemTextureUpdate(GetId(), (Enlighten::OutputTextureType)type);
    }
}

bool AtlasedSystem::IsLightingBufferStatic() const
{
    const Enlighten::InputLightingBuffer* buffer = GetInputLightingBuffer();
    return buffer == nullptr || buffer->IsStatic();
}
