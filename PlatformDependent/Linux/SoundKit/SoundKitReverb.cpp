// The kit's 3D reverbs: each drives one "SFX Reverb" unit from its property record, fed by the
// voices' reverb send and weighted by the listener's place between its radii.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "PlatformDependent/Linux/SoundKit/SoundKitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FMOD
{
namespace
{
// The unit's parameters (dry level first) from a property record, within the unit's ranges; the
// unit adds only its wet signal, the voices' dry path stays where it is.
void PushProperties(DSP* unit, const ReverbProperties& p)
{
    // A value's place in this array is the unit's parameter index, so the order has to match the
    // unit's own parameter table.
    const float values[14] = {-10000.0f,       float(p.Room),        float(p.RoomHF),    p.DecayTime,
                              p.DecayHFRatio,  float(p.Reflections), p.ReflectionsDelay, float(p.Reverb),
                              p.ReverbDelay,   p.Diffusion,          p.Density,          p.HFReference,
                              float(p.RoomLF), p.LFReference};
    for (int i = 0; i < 14; ++i)
    {
        float min = 0, max = 0;
        // The range comes from the unit for each parameter, so an out-of-range field of the record
        // is pulled to the nearest limit instead of being passed on.
        unit->getParameterInfo(i, nullptr, nullptr, nullptr, 0, &min, &max);
        unit->setParameter(i, std::clamp(values[i], min, max));
    }
}
} // namespace

Reverb::Reverb(System* system)
    : m_System(system)
{
}

Reverb::~Reverb() {}

// Takes the reverb off the system's list first, so that no later placement pass reaches it, then
// releases its unit and frees the object. Nothing may use the reverb after this returns.
Result Reverb::release()
{
    {
        ScopedMix lock(m_System);
        for (int i = 0; i < m_System->m_ReverbCount; ++i)
            if (m_System->m_Reverbs[i] == this)
            {
                RemoveAt(m_System->m_Reverbs, m_System->m_ReverbCount, i);
                break;
            }
        // The reverb that left may have been the only one heard, so m_ReverbHeard has to be worked
        // out again from those that remain.
        m_System->PlaceReverbsLocked();
    }
    if (m_Unit != nullptr)
        m_Unit->release();
    KitDelete(this);
    return kOK;
}

// A null position keeps the old one, while both radii are replaced. The new values reach the
// unit's gain with the next PlaceLocked, not here.
Result Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    ScopedMix lock(m_System);
    if (position != nullptr)
        m_Position = *position;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kOK;
}

Result Reverb::get3DAttributes(Vector* position, float* minDistance, float* maxDistance)
{
    ScopedMix lock(m_System);
    if (position != nullptr)
        *position = m_Position;
    if (minDistance != nullptr)
        *minDistance = m_MinDistance;
    if (maxDistance != nullptr)
        *maxDistance = m_MaxDistance;
    return kOK;
}

Result Reverb::setProperties(const ReverbProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    // The record is kept as given and only the copy sent to the unit is clamped, so getProperties
    // returns the caller's own numbers.
    m_Properties = *properties;
    if (m_Unit != nullptr)
        PushProperties(m_Unit, m_Properties);
    return kOK;
}

Result Reverb::getProperties(ReverbProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    *properties = m_Properties;
    return kOK;
}

Result Reverb::setActive(bool active)
{
    ScopedMix lock(m_System);
    // Only the flag changes here; the weight, and with it the unit's gain and activity, follows at
    // the next placement.
    m_Active = active;
    return kOK;
}

Result Reverb::getActive(bool* active)
{
    if (active == nullptr)
        return kErrInvalidParam;
    *active = m_Active;
    return kOK;
}

// Turns the listener's distance into a weight: 1 within the inner radius, 0 from the outer one on,
// and a straight line between. With radii 10 and 30, a listener 15 away gets (30 - 15) / 20 =
// 0.75. The division is reached only when the distance lies strictly between the radii, so its
// divisor is above 0. The caller holds the mix lock.
void Reverb::PlaceLocked(const Vector& listener)
{
    const float dx = listener.x - m_Position.x, dy = listener.y - m_Position.y,
                dz = listener.z - m_Position.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    float weight = 0.0f;
    if (m_Active)
    {
        if (distance <= m_MinDistance)
            weight = 1.0f;
        else if (distance < m_MaxDistance)
            weight = (m_MaxDistance - distance) / (m_MaxDistance - m_MinDistance);
    }
    m_Weight.store(weight, std::memory_order_relaxed);
    if (m_Unit != nullptr)
    {
        m_Unit->m_Gain.store(weight, std::memory_order_relaxed);
        // A reverb out of reach neither processes nor adds anything to the mix.
        m_Unit->m_Active.store(weight > 0.0f, std::memory_order_relaxed);
    }
}

Result System::createReverb(Reverb** reverb)
{
    ORVEX_KIT_INJECT("createReverb")
    if (reverb == nullptr)
        return kErrInvalidParam;
    *reverb = nullptr;
    if (!m_Initialized)
        return kErrUninitialized;
    Reverb* made = KitNew<Reverb>(this);
    if (made == nullptr)
        return kErrMemory;
    // The first reverb also creates the send unit, which later reverbs share: the send feeds each
    // reverb's unit, and each unit feeds m_Top.
    Result result = createDSPByType(kDSPTypeSFXReverb, &made->m_Unit);
    if (result == kOK && m_ReverbSend == nullptr)
    {
        DSPDescription send{};
        std::strncpy(send.name, "Reverb send", sizeof(send.name) - 1);
        send.read = ReverbSendRead;
        // ReverbSendRead casts its state's plugindata back to a System, so this has to be the
        // pointer that arrives there.
        send.userdata = this;
        result = createDSP(&send, &m_ReverbSend);
    }
    ScopedMix lock(this);
    if (result == kOK)
        result = made->m_Unit->addInput(m_ReverbSend, nullptr);
    if (result == kOK)
        result = m_Top->addInput(made->m_Unit, nullptr);
    const size_t floats = size_t(m_BufferLength) * size_t(m_OutputChannels);
    if (result == kOK && m_SendFloats < floats)
    {
        KitFree(m_SendBuffer);
        // One block holds two buffers of a mix block each: the send first, then the voices'
        // scratch. With 1024 frames and 2 channels each half is 2048 floats. Only the first
        // pointer owns memory, so m_VoiceScratch must not be freed by itself.
        m_SendBuffer = static_cast<float*>(KitAlloc(sizeof(float) * floats * 2, kMemoryDSPBuffer));
        m_VoiceScratch = m_SendBuffer != nullptr ? m_SendBuffer + floats : nullptr;
        m_SendFloats = m_SendBuffer != nullptr ? floats : 0;
        if (m_SendBuffer == nullptr)
            result = kErrMemory;
        else
            std::fill(m_SendBuffer, m_SendBuffer + floats, 0.0f);
    }
    // Joining the list is the last step that can fail, so the failure path below has no list entry
    // to take back.
    if (result == kOK && !Append(m_Reverbs, m_ReverbCount, m_ReverbCapacity, made))
        result = kErrMemory;
    if (result != kOK)
    {
        if (made->m_Unit != nullptr)
            made->m_Unit->release();
        KitDelete(made);
        return result;
    }
    // The new reverb stays silent until a placement pass has worked out its weight.
    made->m_Unit->setActive(false);
    made->m_Unit->m_Gain.store(0.0f, std::memory_order_relaxed);
    *reverb = made;
    return kOK;
}

// Places each reverb for the current listener and notes whether one of them is heard. Callers hold
// the mix lock.
void System::PlaceReverbsLocked()
{
    bool heard = false;
    for (int i = 0; i < m_ReverbCount; ++i)
    {
        m_Reverbs[i]->PlaceLocked(m_ListenerPosition);
        heard = heard || m_Reverbs[i]->GetWeight() > 0.0f;
    }
    // When reverbs become audible again, the send may still hold what was gathered before they
    // fell silent. It is cleared on that change only, as clearing it on each pass would drop sound
    // still waiting to be read.
    if (heard && !m_ReverbHeard && m_SendBuffer != nullptr)
        std::fill(m_SendBuffer, m_SendBuffer + m_SendFloats, 0.0f);
    m_ReverbHeard = heard && m_ReverbSend != nullptr;
}

void System::AddReverbSendLocked(const float* block, unsigned frames, int channels, float gain)
{
    // Capped by the buffer's size, which is 0 while there is no buffer, so the loop then does
    // nothing.
    const size_t floats = std::min(size_t(frames) * size_t(channels), m_SendFloats);
    for (size_t k = 0; k < floats; ++k)
        m_SendBuffer[k] += block[k] * gain;
}

// The send gathered so far goes to the reverbs and starts again; voices mixed after the reverbs'
// pull in a block reach them with the next.
Result System::ReverbSendRead(DSPState* state, float*, float* out, unsigned length, int, int outChannels)
{
    System* system = static_cast<System*>(state->plugindata);
    const size_t floats = size_t(length) * size_t(outChannels);
    // The whole output is cleared first, so the part of a block that the send buffer does not
    // cover stays silent.
    std::fill(out, out + floats, 0.0f);
    if (system->m_SendBuffer == nullptr)
        return kOK;
    const size_t kept = std::min(floats, system->m_SendFloats);
    std::copy(system->m_SendBuffer, system->m_SendBuffer + kept, out);
    std::fill(system->m_SendBuffer, system->m_SendBuffer + kept, 0.0f);
    return kOK;
}
} // namespace FMOD
