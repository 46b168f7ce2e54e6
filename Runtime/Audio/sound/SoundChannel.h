#pragma once

// One voice that plays, or is about to play, one sound. It exists before the kit voice does:
// settings made while there is none wait in a buffer and reach the kit, in one fixed order, when
// the voice is bound. It deletes itself when the kit reports the end of its voice; holders keep a
// SoundChannel, a weak handle that empties then. Main thread.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/sound/SoundManager.h"

class AudioSource;

class SoundChannelInstance
{
  public:
    struct ParameterBuffer
    {
        bool anyPending = false;
        FMOD::Vector position{}, velocity{}, coneOrientation{};
        bool positionPending = false, velocityPending = false, coneOrientationPending = false;
        float insideConeAngle = 0, outsideConeAngle = 0, outsideConeVolume = 0;
        bool coneSettingsPending = false;
        float dopplerLevel = 0;
        bool dopplerLevelPending = false;
        float minDistance = 0, maxDistance = 0;
        bool distancePending = false;
        float panLevel = 0;
        bool panLevelPending = false;
        float spread = 0;
        bool spreadPending = false;
        FMOD::ChannelGroup* channelGroup = nullptr;
        bool channelGroupPending = false;
        UInt32 delayHigh[4] = {}, delayLow[4] = {};
        bool delayHighPending[4] = {}, delayLowPending[4] = {};
        float pan = 0;
        bool panPending = false;
        bool mute = false;
        bool mutePending = false;
        bool loop = false;
        bool loopPending = false;
        UInt32 positionPCM = 0, positionMS = 0;
        bool positionPCMPending = false, positionMSPending = false;
        int priority = 0;
        bool priorityPending = false;
        FMOD::ReverbChannelProperties reverb{};
        bool reverbPending = false;

        // Sends every pending value in the fixed order; the last kit result.
        int Apply(FMOD::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& handle, bool paused);
    virtual ~SoundChannelInstance();

    int set3DAttributes(const FMOD::Vector* position, const FMOD::Vector* velocity);
    int set3DConeOrientation(FMOD::Vector* orientation);
    int set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    int set3DDopplerLevel(float level);
    int set3DMinMaxDistance(float minimum, float maximum);
    int set3DPanLevel(float level);
    int set3DSpread(float angle);
    int setChannelGroup(FMOD::ChannelGroup* group);
    int setDelay(int type, UInt32 high, UInt32 low);
    int setMute(bool mute);
    int setPan(float pan);
    int setPriority(int priority);
    int setReverbProperties(const FMOD::ReverbChannelProperties* properties);
    int SetLoop(bool loop);
    int SetPositionPCM(UInt32 position);
    int SetPositionMS(UInt32 position);
    int getDelay(int type, UInt32* high, UInt32* low);
    int getReverbProperties(FMOD::ReverbChannelProperties* properties);
    int GetPositionPCM(UInt32* position);
    int GetPositionMS(UInt32* position);
    int isPlaying(bool* playing);
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    void SetFMODChannel(FMOD::Channel* channel);
    void ApplyBufferedParameters();
    void Update();

    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    static FMOD::Result FMODChannelCallback(FMOD::Channel* channel, int type, void* command1, void* command2);

    ParameterBuffer m_ParameterBuffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Handle;
    AudioListNode m_ChannelHandles;
    AudioListNode m_SoundNode{this};
    AudioListNode m_PendingNode{this};
    AudioListNode m_ManagerNode{this};
    float m_Volume = 1.0f;
    float m_VolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused;
    bool m_StopRequested = false;
    AudioSource* m_AudioSource = nullptr;
    UInt32 m_Flags = 0; // bit 0: m_VolumeScale takes part in the volume
    bool UseVolumeScale() const { return (m_Flags & 1u) != 0; }
    void SetUseVolumeScale(bool use) { m_Flags = use ? (m_Flags | 1u) : (m_Flags & ~1u); }

  private:
    int SetPosition(UInt32 position, bool pcm);
    // Logs a failing kit call with its text; returns the result.
    int Check(int result, const char* call, int line) const;
};

// The weak handle: empty once the instance is gone.
class SoundChannel
{
  public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel() = default;

    SoundChannelInstance* Get() const { return m_Instance; }
    SoundChannelInstance* operator->() const { return m_Instance; }
    bool IsValid() const { return m_Instance != nullptr; }
    explicit operator bool() const { return m_Instance != nullptr; }

  private:
    friend class SoundChannelInstance;
    void Attach(SoundChannelInstance* instance);
    AudioListNode m_Node{this};
    SoundChannelInstance* m_Instance = nullptr;
};
