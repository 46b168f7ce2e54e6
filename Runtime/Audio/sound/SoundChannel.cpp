/*
 * Relays playback settings to an FMOD channel and bridges the time before that channel exists. A
 * setter stores its value first, then either flags it as pending or passes it straight to FMOD,
 * depending on whether m_FMODChannel is null. SetFMODChannel binds the channel, registers the end
 * callback and replays the flagged values, followed by volume, pitch and pause. Update later
 * retries a seek that FMOD was not ready for. The end callback deletes the instance, and the
 * destructor then empties the SoundChannel handles linked to it, so callers should hold handles
 * and not raw pointers.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
const char kChannelSourcePath[] = "Runtime/Audio/sound/SoundChannel";

// A free function and not a member, because the static callback uses it and Stop needs it at a
// point where the instance may already be deleted.
void LogChannelKitError(int result, const char* call, int line)
{
    DebugStringToFile(FormatFMODError(kChannelSourcePath, line, call, result), 0, "", 0, kLogModeError);
}

// Logs a failing flush call and goes on.
int Flushed(int result, const char* call, int line)
{
    if (result != FMOD::kOK)
        LogChannelKitError(result, call, line);
    return result;
}
// Expects a local int named last in the calling function. As a macro it lets __LINE__ name the
// line of the failing call and not that of a helper.
#define ORVEX_FLUSH(call, text) last = Flushed((call), text, __LINE__)
} // namespace

// ---- the buffer ----

int SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    // Spares the walk over the single flags when nothing was set before the voice was bound.
    if (!anyPending)
        return FMOD::kOK;
    anyPending = false;
    // Holds the latest result only: if setMute fails and a later setPan succeeds, the method
    // returns kOK and the mute failure shows only in the log. Flags drop whether or not FMOD
    // accepted the value, so a refused setting is not sent again by the next Apply.
    int last = FMOD::kOK;
    if (mutePending)
    {
        ORVEX_FLUSH(channel->setMute(mute), "channel->setMute(mute)");
        mutePending = false;
    }
    if (loopPending)
    {
        channel->setMode(loop ? FMOD::kModeLoopNormal : FMOD::kModeLoopOff);
        loopPending = false;
    }
    // At most one of the two position flags is up here, since SetPosition lowers the other kind
    // whenever it stores a value.
    if (positionPCMPending)
    {
        ORVEX_FLUSH(channel->setPosition(positionPCM, FMOD::kTimeUnitPCM),
                    "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
        positionPCMPending = false;
    }
    if (positionMSPending)
    {
        ORVEX_FLUSH(channel->setPosition(positionMS, FMOD::kTimeUnitMS),
                    "channel->setPosition(position_ms, FMOD_TIMEUNIT_MS)");
        positionMSPending = false;
    }
    if (channelGroupPending)
    {
        ORVEX_FLUSH(channel->setChannelGroup(channelGroup), "channel->setChannelGroup(group)");
        channelGroupPending = false;
    }
    if (priorityPending)
    {
        ORVEX_FLUSH(channel->setPriority(priority), "channel->setPriority(priority)");
        priorityPending = false;
    }
    if (reverbPending)
    {
        ORVEX_FLUSH(channel->setReverbProperties(&reverb), "channel->setReverbProperties(&reverbproperties)");
        reverbPending = false;
    }
    // Indexed by delay type. Slot 0 has no text because the loop below starts at the clock start
    // type.
    static const char* const kDelayTexts[4] = {
        nullptr,
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])",
    };
    // Type 0 is kept but never sent.
    for (int type = FMOD::kDelayTypeDSPClockStart; type <= FMOD::kDelayTypeDSPClockPause; ++type)
        if (delayHighPending[type])
        {
            // Testing the high flag is enough: setDelay raises and lowers the high and low flags
            // together, and both halves travel in one call.
            ORVEX_FLUSH(channel->setDelay(type, delayHigh[type], delayLow[type]), kDelayTexts[type]);
            delayHighPending[type] = delayLowPending[type] = false;
        }
    if (panPending)
    {
        ORVEX_FLUSH(channel->setPan(pan), "channel->setPan(pan)");
        panPending = false;
    }
    // A velocity set on its own is covered too, because set3DAttributes raises positionPending
    // along with velocityPending.
    if (positionPending)
    {
        ORVEX_FLUSH(channel->set3DAttributes(&position, &velocity), "channel->set3DAttributes(&pos, &vel)");
        positionPending = velocityPending = false;
    }
    if (coneOrientationPending)
    {
        ORVEX_FLUSH(channel->set3DConeOrientation(&coneOrientation), "channel->set3DConeOrientation(&orientation)");
        coneOrientationPending = false;
    }
    if (coneSettingsPending)
    {
        ORVEX_FLUSH(channel->set3DConeSettings(insideConeAngle, outsideConeAngle, outsideConeVolume),
                    "channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume)");
        coneSettingsPending = false;
    }
    if (dopplerLevelPending)
    {
        ORVEX_FLUSH(channel->set3DDopplerLevel(dopplerLevel), "channel->set3DDopplerLevel(dopplerlevel)");
        dopplerLevelPending = false;
    }
    if (distancePending)
    {
        ORVEX_FLUSH(channel->set3DMinMaxDistance(minDistance, maxDistance),
                    "channel->set3DMinMaxDistance(minDist, maxDist)");
        distancePending = false;
    }
    if (panLevelPending)
    {
        // The stored level goes as it is.
        ORVEX_FLUSH(channel->set3DPanLevel(panLevel), "channel->set3DPanLevel(panlevel)");
        panLevelPending = false;
    }
    if (spreadPending)
    {
        ORVEX_FLUSH(channel->set3DSpread(spread), "channel->set3DSpread(spread)");
        spreadPending = false;
    }
    return last;
}

// ---- the instance ----

SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused)
    : m_UserData{ChannelInstanceUserDataTag(), this, kChannelInstanceUserDataString}
    , m_Handle(handle)
    , m_Paused(paused)
{
    // Without a manager the node stays unlinked and the instance works on its own.
    if (SoundManager* manager = GetSoundManager())
        m_ManagerNode.InsertBefore(manager->m_ChannelInstances);
}

// Runs from the end callback or from a direct delete. It does not stop the voice; it only cuts the
// links that lead to this object.
SoundChannelInstance::~SoundChannelInstance()
{
    // The source is told first, while the instance is still whole and its handles still resolve.
    if (m_AudioSource != nullptr)
        m_AudioSource->UnbindFromChannelInstance(this);
    SoundManagerWatchDog dog;
    // Each pass unlinks the first handle, which is what moves the loop forward. Clearing
    // m_Instance makes the holder's IsValid false instead of leaving it a dangling pointer.
    while (m_ChannelHandles.IsLinked())
    {
        ORVEX_SOUND_WATCHDOG(dog);
        SoundChannel* handle = m_ChannelHandles.next->Owner<SoundChannel>();
        handle->m_Node.Unlink();
        handle->m_Instance = nullptr;
    }
    // These nodes are embedded in the object, so they have to leave their lists before its memory
    // goes.
    m_SoundNode.Unlink();
    m_PendingNode.Unlink();
    m_ManagerNode.Unlink();
    m_Handle.Release();
}

int SoundChannelInstance::Check(int result, const char* call, int line) const
{
    if (result != FMOD::kOK)
        LogChannelKitError(result, call, line);
    return result;
}

// Stores the value, flags it while there is no voice, and calls the kit when there is one.
#define ORVEX_BUFFERED(store, flag, call, text)                                                             \
    store;                                                                                                   \
    const bool pending = m_FMODChannel == nullptr;                                                           \
    m_ParameterBuffer.flag = pending;                                                                        \
    m_ParameterBuffer.anyPending = m_ParameterBuffer.anyPending || pending;                                 \
    if (pending)                                                                                             \
        return FMOD::kOK;                                                                                    \
    return Check((call), text, __LINE__);

// Either pointer may be null, which leaves the stored vector and its flag as they were. With a
// voice bound, the pointers go to FMOD unchanged, null included.
int SoundChannelInstance::set3DAttributes(const FMOD::Vector* position, const FMOD::Vector* velocity)
{
    const bool pending = m_FMODChannel == nullptr;
    if (position != nullptr)
    {
        m_ParameterBuffer.position = *position;
        m_ParameterBuffer.positionPending = pending;
    }
    if (velocity != nullptr)
    {
        // Example: with no voice, a call with only a velocity raises both flags, and the flush
        // sends that velocity with the stored position, which is zero if none was ever set.
        m_ParameterBuffer.velocity = *velocity;
        m_ParameterBuffer.velocityPending = pending;
        // The flush sends both vectors when the position is pending.
        m_ParameterBuffer.positionPending = m_ParameterBuffer.positionPending || pending;
    }
    m_ParameterBuffer.anyPending = m_ParameterBuffer.anyPending || pending;
    if (pending)
        return FMOD::kOK;
    return Check(m_FMODChannel->set3DAttributes(position, velocity), "m_FMODChannel->set3DAttributes(pos, vel)",
                 __LINE__);
}

int SoundChannelInstance::set3DConeOrientation(FMOD::Vector* orientation)
{
    // A null pointer leaves the buffer untouched. It counts as success while there is no voice and
    // as an invalid parameter once there is one.
    if (orientation == nullptr)
        return m_FMODChannel == nullptr ? FMOD::kOK : FMOD::kErrInvalidParam;
    // The macro ends in a return, so nothing can follow it in a method. With a voice bound it
    // still stores the value but lowers the flag, so a later flush does not resend it.
    ORVEX_BUFFERED(m_ParameterBuffer.coneOrientation = *orientation, coneOrientationPending,
                   m_FMODChannel->set3DConeOrientation(orientation), "m_FMODChannel->set3DConeOrientation(orientation)")
}

int SoundChannelInstance::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    // The extra parentheses turn the three assignments into one macro argument; bare commas would
    // split them. All three values share one flag because FMOD takes them in one call.
    ORVEX_BUFFERED((m_ParameterBuffer.insideConeAngle = insideAngle, m_ParameterBuffer.outsideConeAngle = outsideAngle,
                    m_ParameterBuffer.outsideConeVolume = outsideVolume),
                   coneSettingsPending, m_FMODChannel->set3DConeSettings(insideAngle, outsideAngle, outsideVolume),
                   "m_FMODChannel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume)")
}

int SoundChannelInstance::set3DDopplerLevel(float level)
{
    ORVEX_BUFFERED(m_ParameterBuffer.dopplerLevel = level, dopplerLevelPending, m_FMODChannel->set3DDopplerLevel(level),
                   "m_FMODChannel->set3DDopplerLevel(dopplerlevel)")
}

int SoundChannelInstance::set3DMinMaxDistance(float minimum, float maximum)
{
    ORVEX_BUFFERED((m_ParameterBuffer.minDistance = minimum, m_ParameterBuffer.maxDistance = maximum),
                   distancePending, m_FMODChannel->set3DMinMaxDistance(minimum, maximum),
                   "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)")
}

int SoundChannelInstance::set3DPanLevel(float level)
{
    // With a voice bound, FMOD gets the level limited to 0..1, so 1.5 is sent as 1.0, while the
    // buffer keeps 1.5.
    ORVEX_BUFFERED(m_ParameterBuffer.panLevel = level, panLevelPending,
                   m_FMODChannel->set3DPanLevel(std::clamp(level, 0.0f, 1.0f)),
                   "m_FMODChannel->set3DPanLevel(clamp(panlevel, 0.0f, 1.0f))")
}

int SoundChannelInstance::set3DSpread(float angle)
{
    ORVEX_BUFFERED(m_ParameterBuffer.spread = angle, spreadPending, m_FMODChannel->set3DSpread(angle),
                   "m_FMODChannel->set3DSpread(spread)")
}

int SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    // Only the pointer is stored. A group set before the voice exists must stay alive until the
    // flush hands it over.
    ORVEX_BUFFERED(m_ParameterBuffer.channelGroup = group, channelGroupPending, m_FMODChannel->setChannelGroup(group),
                   "m_FMODChannel->setChannelGroup(group)")
}

int SoundChannelInstance::setDelay(int type, UInt32 high, UInt32 low)
{
    // Guards the four-element arrays, so it has to come before the first store.
    if (type < 0 || type > 3)
        return FMOD::kErrInvalidParam;
    m_ParameterBuffer.delayHigh[type] = high;
    m_ParameterBuffer.delayLow[type] = low;
    const bool pending = m_FMODChannel == nullptr;
    m_ParameterBuffer.delayHighPending[type] = m_ParameterBuffer.delayLowPending[type] = pending;
    m_ParameterBuffer.anyPending = m_ParameterBuffer.anyPending || pending;
    if (pending)
        return FMOD::kOK;
    return Check(m_FMODChannel->setDelay(type, high, low), "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)",
                 __LINE__);
}

int SoundChannelInstance::setMute(bool mute)
{
    ORVEX_BUFFERED(m_ParameterBuffer.mute = mute, mutePending, m_FMODChannel->setMute(mute),
                   "m_FMODChannel->setMute(mute)")
}

int SoundChannelInstance::setPan(float pan)
{
    ORVEX_BUFFERED(m_ParameterBuffer.pan = pan, panPending, m_FMODChannel->setPan(pan), "m_FMODChannel->setPan(pan)")
}

int SoundChannelInstance::setPriority(int priority)
{
    ORVEX_BUFFERED(m_ParameterBuffer.priority = priority, priorityPending, m_FMODChannel->setPriority(priority),
                   "m_FMODChannel->setPriority(priority)")
}

int SoundChannelInstance::setReverbProperties(const FMOD::ReverbChannelProperties* properties)
{
    // Same rule for null as in set3DConeOrientation. Otherwise the struct is copied, so the
    // caller's one need not outlive the call.
    if (properties == nullptr)
        return m_FMODChannel == nullptr ? FMOD::kOK : FMOD::kErrInvalidParam;
    ORVEX_BUFFERED(m_ParameterBuffer.reverb = *properties, reverbPending,
                   m_FMODChannel->setReverbProperties(properties),
                   "m_FMODChannel->setReverbProperties(reverbproperties)")
}

int SoundChannelInstance::SetLoop(bool loop)
{
    ORVEX_BUFFERED(m_ParameterBuffer.loop = loop, loopPending,
                   m_FMODChannel->setMode(loop ? FMOD::kModeLoopNormal : FMOD::kModeLoopOff),
                   "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)")
}
#undef ORVEX_BUFFERED

// Only the kind set last is flushed; a kit not ready for it (54) keeps it for Update, silently.
int SoundChannelInstance::SetPosition(UInt32 position, bool pcm)
{
    ParameterBuffer& buffer = m_ParameterBuffer;
    (pcm ? buffer.positionMSPending : buffer.positionPCMPending) = false;
    (pcm ? buffer.positionPCM : buffer.positionMS) = position;
    // Example: SetPositionMS(500) followed by SetPositionPCM(44100) before binding leaves only the
    // PCM flag up, so the flush seeks once, to sample 44100.
    bool& flag = pcm ? buffer.positionPCMPending : buffer.positionMSPending;
    const bool pending = m_FMODChannel == nullptr;
    // With a voice bound this lowers the flag, which also cancels an older seek of the same kind
    // still waiting for Update.
    flag = pending;
    buffer.anyPending = buffer.anyPending || pending;
    if (pending)
        return FMOD::kOK;
    const int result = m_FMODChannel->setPosition(position, pcm ? FMOD::kTimeUnitPCM : FMOD::kTimeUnitMS);
    if (result == FMOD::kErrNotReady)
    {
        // The voice exists but cannot seek yet. The raised flag is what makes Update try again
        // with the stored position.
        flag = buffer.anyPending = true;
        return FMOD::kOK;
    }
    // Other failures are logged and not retried, and the caller still gets kOK, so the return
    // value says nothing about whether the seek worked.
    Check(result, "result", __LINE__);
    return FMOD::kOK;
}

int SoundChannelInstance::SetPositionPCM(UInt32 position)
{
    return SetPosition(position, true);
}

int SoundChannelInstance::SetPositionMS(UInt32 position)
{
    return SetPosition(position, false);
}

// Answers from the buffer even when a voice is bound, which works because setDelay stores its
// values in both cases. Either output pointer may be null.
int SoundChannelInstance::getDelay(int type, UInt32* high, UInt32* low)
{
    if (type < 0 || type > 3)
        return FMOD::kErrInvalidParam;
    if (high != nullptr)
        *high = m_ParameterBuffer.delayHigh[type];
    if (low != nullptr)
        *low = m_ParameterBuffer.delayLow[type];
    return FMOD::kOK;
}

int SoundChannelInstance::getReverbProperties(FMOD::ReverbChannelProperties* properties)
{
    // A null pointer is accepted as a request for nothing. Otherwise the stored values are written
    // first, and with a voice bound FMOD is then handed that prefilled struct.
    if (properties == nullptr)
        return FMOD::kOK;
    *properties = m_ParameterBuffer.reverb;
    if (m_FMODChannel == nullptr)
        return FMOD::kOK;
    return Check(m_FMODChannel->getReverbProperties(properties), "m_FMODChannel->getReverbProperties(reverbproperties)",
                 __LINE__);
}

int SoundChannelInstance::GetPositionPCM(UInt32* position)
{
    // Without a voice the answer is the last PCM value stored. The units are kept apart and not
    // converted, so a position set in milliseconds does not show up here.
    if (m_FMODChannel == nullptr)
    {
        *position = m_ParameterBuffer.positionPCM;
        return FMOD::kOK;
    }
    // Starts at zero so that the caller gets a defined position even if FMOD fails without writing
    // one.
    unsigned value = 0;
    const int result = Check(m_FMODChannel->getPosition(&value, FMOD::kTimeUnitPCM),
                             "m_FMODChannel->getPosition(position_pcm, FMOD_TIMEUNIT_PCM)", __LINE__);
    *position = value;
    return result;
}

int SoundChannelInstance::GetPositionMS(UInt32* position)
{
    if (m_FMODChannel == nullptr)
    {
        *position = m_ParameterBuffer.positionMS;
        return FMOD::kOK;
    }
    unsigned value = 0;
    const int result = Check(m_FMODChannel->getPosition(&value, FMOD::kTimeUnitMS),
                             "m_FMODChannel->getPosition(position_ms, FMOD_TIMEUNIT_MS)", __LINE__);
    *position = value;
    return result;
}

int SoundChannelInstance::isPlaying(bool* playing)
{
    // An instance still waiting for its voice reports false, so false does not by itself mean that
    // the sound has ended.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return FMOD::kOK;
    }
    return Check(m_FMODChannel->isPlaying(playing), "m_FMODChannel->isPlaying(playing)", __LINE__);
}

void SoundChannelInstance::UpdateVolume()
{
    if (m_FMODChannel == nullptr)
        return;
    // Example: volume 0.8 and scale 0.5 give 0.4 when bit 0 of m_Flags is set, and 0.8 when it is
    // not.
    const float mixVolume = m_Volume * (UseVolumeScale() ? m_VolumeScale : 1.0f);
    Check(m_FMODChannel->setVolume(mixVolume), "m_FMODChannel->setVolume(mixVolume)", __LINE__);
}

void SoundChannelInstance::UpdatePitch()
{
    if (m_FMODChannel == nullptr)
        return;
    // m_Pitch is a factor on the frequency read at binding: 1.5 on a 44100 Hz sound sets 66150 Hz.
    Check(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency),
          "m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency)", __LINE__);
}

void SoundChannelInstance::UpdatePauseState()
{
    if (m_FMODChannel == nullptr)
        return;
    Check(m_FMODChannel->setPaused(m_Paused), "m_FMODChannel->setPaused(paused)", __LINE__);
}

void SoundChannelInstance::Stop()
{
    // Records the request even when there is no voice to stop. With neither a pending link nor a
    // voice, Stop does nothing.
    if (m_PendingNode.IsLinked())
        m_StopRequested = true;
    if (m_FMODChannel == nullptr)
        return;
    // The end report inside stop deletes this instance: nothing of it is touched afterwards.
    FMOD::Channel* channel = m_FMODChannel;
    // Check is a member function, so the result goes to the free logger through the local channel
    // pointer.
    const int result = channel->stop();
    if (result != FMOD::kOK)
        LogChannelKitError(result, "m_FMODChannel->stop()", __LINE__);
}

void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    m_FMODChannel = channel;
    // Passing null only detaches: setters go back to buffering, and the old channel's callback and
    // user data are not changed.
    if (channel == nullptr)
        return;
    // The user data goes in before the callback, since the callback finds its instance through it.
    // The frequency must be read before the parameters are applied, because UpdatePitch multiplies
    // by it.
    Check(channel->setUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)", __LINE__);
    Check(channel->setCallback(FMODChannelCallback), "fmodchannel->setCallback(FMODChannelCallback)", __LINE__);
    Check(channel->getFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)", __LINE__);
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (m_FMODChannel == nullptr)
        return;
    // Volume, pitch and pause have no pending flags; they are sent from the members on every call.
    // Pause goes last, so a voice bound while paused has its settings before it is released.
    m_ParameterBuffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::Update()
{
    if (m_FMODChannel == nullptr)
        return;
    // A flag drops only when FMOD accepts the seek, so a refused one is tried again on the next
    // Update. Failures are not logged here, as they may repeat on every call.
    if (m_ParameterBuffer.positionPCMPending &&
        m_FMODChannel->setPosition(m_ParameterBuffer.positionPCM, FMOD::kTimeUnitPCM) == FMOD::kOK)
        m_ParameterBuffer.positionPCMPending = false;
    if (m_ParameterBuffer.positionMSPending &&
        m_FMODChannel->setPosition(m_ParameterBuffer.positionMS, FMOD::kTimeUnitMS) == FMOD::kOK)
        m_ParameterBuffer.positionMSPending = false;
}

FMOD::Result SoundChannelInstance::FMODChannelCallback(FMOD::Channel* channel, int type, void*, void*)
{
    void* userData = nullptr;
    const int result = channel->getUserData(&userData);
    if (result != FMOD::kOK)
    {
        LogChannelKitError(result, "fmodchannel->getUserData ((void**)&userData)", __LINE__);
        return FMOD::kOK;
    }
    SoundChannelInstance* owner =
        static_cast<SoundChannelInstance*>(SoundUserDataOwner(userData, ChannelInstanceUserDataTag()));
    // Channels whose user data does not resolve to an instance, and events other than the end, are
    // ignored.
    if (owner == nullptr || type != FMOD::kChannelCallbackEnd)
        return FMOD::kOK;
    // Cleared before the delete so that the channel no longer carries a pointer into freed memory.
    const int cleared = channel->setUserData(nullptr);
    if (cleared != FMOD::kOK)
        LogChannelKitError(cleared, "fmodchannel->setUserData(NULL)", __LINE__);
    // From here the instance counts as having no voice, so code reached from its destructor cannot
    // call into the ended channel.
    owner->m_FMODChannel = nullptr;
    // An instance bound to a voice must be a heap object from the matching audio allocation, and
    // must not be deleted again by its creator after the end event.
    ORVEX_DELETE(owner, kMemAudio);
    return FMOD::kOK;
}

// ---- the weak handle ----

SoundChannel::SoundChannel(SoundChannelInstance* instance)
{
    Attach(instance);
}

SoundChannel::SoundChannel(const SoundChannel& other)
{
    // Only the target is copied. The new handle links its own node, so the instance can empty each
    // copy separately.
    Attach(other.m_Instance);
}

SoundChannel& SoundChannel::operator=(const SoundChannel& other)
{
    if (this != &other)
        Attach(other.m_Instance);
    return *this;
}

void SoundChannel::Attach(SoundChannelInstance* instance)
{
    // A node sits in one list at a time, so it leaves the old instance's list before joining the
    // new one. Attaching null leaves an unlinked, empty handle.
    m_Node.Unlink();
    m_Instance = instance;
    if (instance != nullptr)
        m_Node.InsertBefore(instance->m_ChannelHandles);
}
