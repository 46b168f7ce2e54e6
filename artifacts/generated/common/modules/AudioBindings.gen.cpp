// The audio script calls of the "OrvexEngine" namespace: the settings, clips, the listener, sources,
// reverb zones, the six filters and the microphone, registered from one table in the managed API's
// order. Properties follow the getter/setter rule unless a row says otherwise; the reverb zone's and
// the filters' values are read and written in their fields, each write pushed to the kit.
#include "artifacts/generated/common/modules/AudioModuleBindings.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Stands for the source file in logged kit errors, next to the line number.
const char kBindingsPath[] = "artifacts/generated/common/modules/AudioBindings.gen";

// Null both when there is no audio manager and when the manager has no kit, so callers need a
// single test before they use the result.
FMOD::System* RunningKit()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}


// ---- AudioSettings ----

int AudioSettings_Get_Custom_PropDriverCapabilities()
{
    // Serves two script members, get_driverCapabilities and get_driverCaps; the table has a row
    // for each with this one function.
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->m_DriverSpeakerMode : 0;
}

// Reads the manager's default mode, a different field from the driver's mode reported above. The
// two can therefore differ, and without a manager both read 0.
int AudioSettings_Get_Custom_PropSpeakerMode()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->m_DefaultSpeakerMode : 0;
}

// Setting stays callable from script but changes nothing: the value is not even named, and the
// caller gets an error in the log instead of an exception.
void AudioSettings_Set_Custom_PropSpeakerMode(int)
{
    ErrorString("Setting the speaker mode from script is no longer supported. The speaker mode has to be set up "
                "in the project settings and serves only as a reference with no guarantee that the target actually "
                "supports this. The actual audio rate used must always be queried via "
                "AudioSettings.GetDSPBufferSize.");
}

// Without a manager the clock reads 0.0, so a script that adds an offset to it still gets a usable
// number.
double AudioSettings_Get_Custom_PropDspTime()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetDSPTime() : 0.0;
}

// 0 while audio is not running.
int AudioSettings_Get_Custom_PropOutputSampleRate()
{
    int rate = 0;
    // Just the first out value is wanted; the others are passed as NULL. Since rate starts at 0,
    // that is also the answer when there is no kit to ask.
    if (FMOD::System* system = RunningKit())
        system->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL);
    return rate;
}

// Logs and ignores the value, like the speaker mode setter. The getter above goes on reporting the
// rate the kit gives.
void AudioSettings_Set_Custom_PropOutputSampleRate(int)
{
    ErrorString("Setting AudioSettings.outputSampleRate from script is no longer supported. The desired output rate "
                "has to be set up in the project settings and serves only as a reference with no guarantee that the "
                "target actually supports this. The actual audio rate used must always be queried via "
                "AudioSettings.outputSampleRate.");
}

// The out values keep what they held when audio is not running or the kit fails.
void AudioSettings_CUSTOM_GetDSPBufferSize(int* bufferLength, int* numBuffers)
{
    // This early return also covers the GetAudioManager() call below: once a kit was found, there
    // is a manager to ask for it again.
    FMOD::System* system = RunningKit();
    if (system == nullptr)
        return;
    // The script's own variables are handed to the kit and written directly. The cast changes just
    // the signedness of the pointed-to int, whose size is the same.
    const FMOD::Result result =
        GetAudioManager().GetFMODSystem()->getDSPBufferSize((unsigned int*)bufferLength, numBuffers);
    // The logged line is computed as __LINE__ - 2 so that it names the line of the
    // getDSPBufferSize call. Adding or removing lines between the two, or reflowing the call,
    // means adjusting that 2. The quoted expression is likewise a hand-written copy of the call
    // and has to be changed with it.
    if (result != FMOD::kOK)
        DebugStringToFile(FormatFMODError(kBindingsPath, __LINE__ - 2,
                                          "GetAudioManager().GetFMODSystem()->getDSPBufferSize((unsigned "
                                          "int*)bufferLength, numBuffers)",
                                          result),
                          0, "", 0, kLogModeError);
}

// Both sizes are ignored and an error is logged, so GetDSPBufferSize returns the same values after
// this call as before it.
void AudioSettings_CUSTOM_SetDSPBufferSize(int, int)
{
    ErrorString("Setting the DSP buffer size from script is no longer supported. The desired buffer size has to be "
                "set up in the project settings and serves only as a reference with no guarantee that the target "
                "actually supports this. The actual audio rate used must always be queried via "
                "AudioSettings.GetDSPBufferSize.");
}

// ---- AudioClip ----

typedef ReadOnlyScriptingObjectOfType<AudioClip> ClipArgument;

// The length is in seconds. The sample count, channel count and frequency that follow are separate
// queries on the clip, so nothing is computed from them here.
float AudioClip_Get_Custom_PropLength(ClipArgument self)
{
    return self->GetLengthSec();
}

int AudioClip_Get_Custom_PropSamples(ClipArgument self)
{
    return self->GetSampleCount();
}

int AudioClip_Get_Custom_PropChannels(ClipArgument self)
{
    return self->GetChannelCount();
}

int AudioClip_Get_Custom_PropFrequency(ClipArgument self)
{
    return self->GetFrequency();
}

// Asks the clip's ReadyToPlay, the same test that decides the load state of script-made clips
// further down.
bool AudioClip_Get_Custom_PropIsReadyToPlay(ClipArgument self)
{
    return self->ReadyToPlay();
}

// The stored field is returned as its plain number, so the numbering in the engine and in the
// script's enum has to agree.
int AudioClip_Get_Custom_PropLoadType(ClipArgument self)
{
    return self->m_LoadType;
}

// The result is the clip's own answer, handed on unchanged; no exception is raised here when
// loading fails.
bool AudioClip_CUSTOM_LoadAudioData(ClipArgument self)
{
    return self->LoadAudioData();
}

bool AudioClip_CUSTOM_UnloadAudioData(ClipArgument self)
{
    return self->UnloadAudioData();
}

bool AudioClip_Get_Custom_PropPreloadAudioData(ClipArgument self)
{
    return self->GetPreloadAudioData();
}

// A script clip is loaded once it can play; any other maps the sound's own state (0 unloaded, 1 and 2
// loading, 3 loaded, 4 failed).
int AudioClip_Get_Custom_PropLoadState(ClipArgument self)
{
    // For a script-made clip the answer comes from ReadyToPlay and not from the sound's state: 2
    // is the script's value for loaded, 0 the one for unloaded. The check on IsLegacy comes first
    // because the legacy data is read only for such clips.
    AudioClip& clip = self.GetReference();
    if (clip.IsLegacy() && clip.GetLegacyData()->m_IsUserSound)
        return clip.ReadyToPlay() ? 2 : 0;
    // Indexed by the sound's state, giving the script's. Both loading states, 1 and 2, become 1;
    // so loaded moves from 3 to 2 and failed from 4 to 3.
    static const int kScriptStates[5] = {0, 1, 1, 2, 3};
    // Being unsigned, a negative state would turn into a large number, so the single test against
    // 5 covers both ends. Anything outside the table reads as 0, unloaded.
    const unsigned state = clip.GetLoadState();
    return state < 5 ? kScriptStates[state] : 0;
}

bool AudioClip_Get_Custom_PropLoadInBackground(ClipArgument self)
{
    return self->m_LoadInBackground;
}

// False, with the clip's no-data error, for a clip without channels.
bool ClipHasChannels(AudioClip& clip, const char* operation)
{
    // Callers divide the array length by the channel count, so passing this test is also what
    // keeps them from dividing by zero.
    if (clip.GetChannelCount() > 0)
        return true;
    // The buffer bounds the message: snprintf cuts a very long clip name short and still ends the
    // text with a null.
    char message[1024];
    std::snprintf(message, sizeof(message), "AudioClip.%s failed; AudioClip %s contains no data", operation,
                  clip.GetName());
    // The clip goes along as the message's context object, so the log entry is tied to the clip
    // that has no data.
    ErrorStringObject(message, &clip);
    return false;
}

// The array's length in values over the channel count gives the frames. An offset outside the clip
// is refused: the kit would read past its sample data.
bool AudioClip_CUSTOM_GetData(ClipArgument self, MonoArray* data, int offsetSamples)
{
    // The checks run in a fixed order: a clip without channels logs and returns false, then a bad
    // offset raises, and only then is a null array answered with false. A null array with a bad
    // offset therefore raises.
    AudioClip& clip = self.GetReference();
    if (!ClipHasChannels(clip, "GetData"))
        return false;
    // The offset counts frames, not single values: a clip of 100 samples accepts 0 to 99, whatever
    // its channel count. An empty clip accepts no offset at all. There is no return after the
    // raise, so the code below relies on the exception leaving the function.
    if (offsetSamples < 0 || offsetSamples >= clip.GetSampleCount())
        Scripting::RaiseArgumentException("AudioClip.GetData failed; invalid offsetSamples");
    if (data == nullptr)
        return false;
    // 1000 floats for a stereo clip are 500 frames. The division rounds down, so 1001 floats also
    // ask for 500 and the last float is not counted.
    const size_t length = ScriptingArrayLength(data);
    return clip.GetData(ScriptingArrayElements<float>(data), UInt64(length / size_t(clip.GetChannelCount())),
                        UInt64(offsetSamples));
}

bool AudioClip_CUSTOM_SetData(ClipArgument self, MonoArray* data, int offsetSamples)
{
    // Follows GetData's order of checks, with the operation name passed on so that the shared
    // error text says SetData.
    AudioClip& clip = self.GetReference();
    if (!ClipHasChannels(clip, "SetData"))
        return false;
    if (offsetSamples < 0 || offsetSamples >= clip.GetSampleCount())
        Scripting::RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
    const size_t length = ScriptingArrayLength(data);
    // An empty array is an error here, while GetData hands a count of zero frames on to the clip.
    if (length == 0)
        Scripting::RaiseArgumentException("AudioClip.SetData failed; invalid data");
    // As in GetData, the count is in frames: 6 values for a clip with 2 channels write 3 frames,
    // starting at frame offsetSamples.
    return clip.SetData(ScriptingArrayElements<float>(data), UInt64(length / size_t(clip.GetChannelCount())),
                        UInt64(offsetSamples));
}

// No reset and no awake: Init_Internal makes the clip what the script asked for.
MonoObject* AudioClip_CUSTOM_Construct_Internal()
{
    // The clip is created straight from the allocator, not through Object::Produce. It gets its
    // instance ID before the wrapper is made, so the script object stands for a clip that can
    // already be looked up by ID.
    AudioClip* clip = ORVEX_NEW(AudioClip, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(clip);
    return Scripting::ScriptingWrapperFor(clip);
}

// Second half of creating a clip from script: self is the object that Construct_Internal returned,
// and until this call it has no sound. The numbers are only converted to the types CreateUserSound
// takes; they are not checked here.
void AudioClip_CUSTOM_Init_Internal(ClipArgument self, ICallString name, int lengthSamples, int channels,
                                    int frequency, bool stream)
{
    AudioClip& clip = self.GetReference();
    clip.CreateUserSound(name.AsUTF8(), unsigned(lengthSamples), SInt16(channels), unsigned(frequency), stream);
}

// ---- AudioListener ----

typedef ReadOnlyScriptingObjectOfType<AudioListener> ListenerArgument;

// Volume and pause belong to the audio manager and not to one listener, so these four functions
// take no receiver. Without a manager the volume reads 0.
float AudioListener_Get_Custom_PropVolume()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetVolume() : 0.0f;
}

void AudioListener_Set_Custom_PropVolume(float volume)
{
    // Without a manager the new volume is dropped silently; it is not kept for a manager created
    // later.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(volume);
}

// Reads false without a manager, so a script sees sound that is not paused, not an error.
bool AudioListener_Get_Custom_PropPause()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->GetPause();
}

void AudioListener_Set_Custom_PropPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause);
}

// Unlike volume and pause, this value is kept by the single listener, so the call needs a
// receiver.
int AudioListener_Get_Custom_PropVelocityUpdateMode(ListenerArgument self)
{
    return self->GetVelocityUpdateMode();
}

void AudioListener_Set_Custom_PropVelocityUpdateMode(ListenerArgument self, int mode)
{
    self->SetVelocityUpdateMode(mode);
}

// The kit with its master group, or null (the array is then left as it is); a channel outside the
// mixer's output channels raises the caller's message. The master group's output is the kit's, so
// its samples are read from the kit's output record.
FMOD::System* MasterOutputForChannel(int channel, const char* message)
{
    // The kit is looked for before the channel is checked. While audio is not running, even a bad
    // channel number therefore returns quietly and raises nothing.
    FMOD::System* system = RunningKit();
    FMOD::ChannelGroup* group = nullptr;
    if (system == nullptr || system->getMasterChannelGroup(&group) != FMOD::kOK || group == nullptr)
        return nullptr;
    // Starts at 0 so that no channel number is valid until the kit has filled it in.
    int outputChannels = 0;
    // With stereo output, channels 0 and 1 pass, while -1 and 2 raise. A kit that cannot report
    // its format raises the same message, because the tests are joined with "or". The message is
    // passed through "%s", so a percent sign in it would not be read as a format.
    if (system->getSoftwareFormat(NULL, NULL, &outputChannels, NULL, NULL, NULL) != FMOD::kOK || channel < 0 ||
        channel >= outputChannels)
        Scripting::RaiseArgumentException("%s", message);
    return system;
}

// The length of the script's array decides how many samples are asked for, and the kit writes
// straight into the array's elements. The array is not touched when the helper returns null.
void AudioListener_CUSTOM_GetOutputDataHelper(MonoArray* samples, int channel)
{
    if (FMOD::System* output =
            MasterOutputForChannel(channel, "AudioListener.GetOutputDataHelper failed; invalid channel"))
        output->getWaveData(ScriptingArrayElements<float>(samples), int(ScriptingArrayLength(samples)), channel);
}

// Takes the same path as the output data. The window number is handed on as the script gave it, so
// the script's values have to match the kit's.
void AudioListener_CUSTOM_GetSpectrumDataHelper(MonoArray* samples, int channel, int window)
{
    if (FMOD::System* output =
            MasterOutputForChannel(channel, "AudioListener.GetSpectrumDataHelper failed; invalid channel"))
        output->getSpectrum(ScriptingArrayElements<float>(samples), int(ScriptingArrayLength(samples)), channel,
                            window);
}

// ---- AudioSource ----

typedef ReadOnlyScriptingObjectOfType<AudioSource> SourceArgument;

// get_<prop> and set_<prop> over the source's Get<Engine> and Set<Engine>.
#define ORVEX_SOURCE_PROPERTY(Type, Prop, Engine)                                                            \
    Type AudioSource_Get_Custom_Prop##Prop(SourceArgument self)                                              \
    {                                                                                                        \
        return self->Get##Engine();                                                                          \
    }                                                                                                        \
    void AudioSource_Set_Custom_Prop##Prop(SourceArgument self, Type value)                                  \
    {                                                                                                        \
        self->Set##Engine(value);                                                                            \
    }
// The three arguments are the value type, the script's name and the engine's name. (float, Time,
// SecPosition) gives AudioSource_Get_Custom_PropTime, which calls GetSecPosition, and the setter
// to match. PanStereo and Pan share the engine's Pan, and SpatialBlend and PanLevel share its
// PanLevel, so a write through one name is read back through the other. The generated names are
// the ones the table below refers to.
ORVEX_SOURCE_PROPERTY(float, Volume, Volume)
ORVEX_SOURCE_PROPERTY(float, Time, SecPosition)
ORVEX_SOURCE_PROPERTY(bool, Loop, Loop)
ORVEX_SOURCE_PROPERTY(bool, IgnoreListenerVolume, IgnoreListenerVolume)
ORVEX_SOURCE_PROPERTY(bool, PlayOnAwake, PlayOnAwake)
ORVEX_SOURCE_PROPERTY(bool, IgnoreListenerPause, IgnoreListenerPause)
ORVEX_SOURCE_PROPERTY(int, VelocityUpdateMode, VelocityUpdateMode)
ORVEX_SOURCE_PROPERTY(float, PanStereo, Pan)
ORVEX_SOURCE_PROPERTY(float, SpatialBlend, PanLevel)
ORVEX_SOURCE_PROPERTY(float, ReverbZoneMix, ReverbZoneMix)
ORVEX_SOURCE_PROPERTY(float, PanLevel, PanLevel)
ORVEX_SOURCE_PROPERTY(float, Pan, Pan)
ORVEX_SOURCE_PROPERTY(bool, BypassEffects, BypassEffects)
ORVEX_SOURCE_PROPERTY(bool, BypassListenerEffects, BypassListenerEffects)
ORVEX_SOURCE_PROPERTY(bool, BypassReverbZones, BypassReverbZones)
ORVEX_SOURCE_PROPERTY(float, DopplerLevel, DopplerLevel)
ORVEX_SOURCE_PROPERTY(float, Spread, Spread)
ORVEX_SOURCE_PROPERTY(int, Priority, Priority)
ORVEX_SOURCE_PROPERTY(bool, Mute, Mute)
ORVEX_SOURCE_PROPERTY(float, MinDistance, MinDistance)
ORVEX_SOURCE_PROPERTY(float, MaxDistance, MaxDistance)
ORVEX_SOURCE_PROPERTY(int, RolloffMode, RolloffMode)
#undef ORVEX_SOURCE_PROPERTY

float AudioSource_Get_Custom_PropPitch(SourceArgument self)
{
    // Pitch is written out by hand because its setter screens the value, which the macro above
    // does not do.
    return self->GetPitch();
}

// A value that is not finite is refused before the receiver is looked at.
void AudioSource_Set_Custom_PropPitch(SourceArgument self, float pitch)
{
    // Catches both infinities. The source keeps its earlier pitch and the script carries on, with
    // just a warning in the log. NaN needs its own test below, since it is not infinite.
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!", self.GetPtr());
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!", self.GetPtr());
        return;
    }
    self->SetPitch(pitch);
}

int AudioSource_Get_Custom_PropTimeSamples(SourceArgument self)
{
    // The engine counts samples in an unsigned type and the script in a signed int, so both
    // accessors convert at this boundary.
    return int(self->GetSamplePosition());
}

void AudioSource_Set_Custom_PropTimeSamples(SourceArgument self, int sample)
{
    self->SetSamplePosition(UInt32(sample));
}

MonoObject* AudioSource_Get_Custom_PropClip(SourceArgument self)
{
    AudioSource& source = self.GetReference();
    // A source without a clip gives the script null; a wrapper is asked for only when there is a
    // clip to wrap.
    AudioClip* clip = source.GetAudioClip();
    return clip != nullptr ? Scripting::ScriptingWrapperFor(clip) : nullptr;
}

void AudioSource_Set_Custom_PropClip(SourceArgument self, ReadOnlyScriptingObjectOfType<AudioClip> clip)
{
    // The clip is passed as a pointer and not through GetReference, so a script can assign null to
    // take the clip away.
    self->SetAudioClip(clip.GetPtr());
}

MonoObject* AudioSource_Get_Custom_PropOutputAudioMixerGroup(SourceArgument self)
{
    // The source holds a reference to the group, which is resolved from its instance ID at this
    // point. ID 0, no group, comes back as null.
    return ResolvedAudioReference(self->GetOutputAudioMixerGroup().GetInstanceID());
}

void AudioSource_Set_Custom_PropOutputAudioMixerGroup(SourceArgument self, MonoObject* group)
{
    // The group arrives as a bare script object and only its instance ID is stored, so the group
    // is not loaded by the assignment. Its class is not checked here either.
    self->SetOutputAudioMixerGroup(PPtr<Object>(Scripting::GetInstanceIDFromScriptingWrapper(group)));
}

// The optional delay is counted in samples at 44100 Hz, whatever the output rate.
void AudioSource_CUSTOM_Play(SourceArgument self, UInt64 delay)
{
    // Play takes one number with two meanings: a negative one is a delay in seconds from now, a
    // positive one a time on the audio clock, and zero means at once. The script calls below use
    // the same convention.
    AudioSource& source = self.GetReference();
    if (delay != 0)
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed "
                            "instead!",
                            &source);
    // A delay of 22050 becomes -0.5, half a second from now. A delay of 0 gives negative zero,
    // which compares equal to 0 and so starts at once.
    source.Play(-(double(delay) / 44100.0));
}

void AudioSource_CUSTOM_PlayDelayed(SourceArgument self, float delay)
{
    // 1.5 is passed on as -1.5. Negative delays must become 0 first: without that, -2 would turn
    // into +2 and be taken for a scheduled time.
    self->Play(delay < 0.0f ? 0.0 : -double(delay));
}

void AudioSource_CUSTOM_PlayScheduled(SourceArgument self, double time)
{
    // The mirror image of PlayDelayed: a scheduled time is passed with its own sign, and a
    // negative one is replaced by 0, since -3 would otherwise be taken for a delay of three
    // seconds.
    self->Play(time < 0.0 ? 0.0 : time);
}

// The start and end times are handed on without the clamping that PlayScheduled does, because they
// do not pass through Play and its use of the sign.
void AudioSource_CUSTOM_SetScheduledStartTime(SourceArgument self, double time)
{
    self->SetScheduledStartTime(time);
}

void AudioSource_CUSTOM_SetScheduledEndTime(SourceArgument self, double time)
{
    self->SetScheduledEndTime(time);
}

void AudioSource_CUSTOM_Stop(SourceArgument self)
{
    self->Stop(true);
}

// The unusual name follows the managed member, INTERNAL_CALL_Pause, under which the table
// registers this function. Changing it on one side only would leave the script call without its
// native function.
void AudioSource_CUSTOM_INTERNAL_CALL_Pause(SourceArgument self)
{
    self->Pause();
}

bool AudioSource_Get_Custom_PropIsPlaying(SourceArgument self)
{
    return self->IsPlayingScripting();
}

// A missing clip returns before the receiver is looked at.
void AudioSource_CUSTOM_PlayOneShot(SourceArgument self, ReadOnlyScriptingObjectOfType<AudioClip> clip,
                                    float volumeScale)
{
    // This test must stay ahead of the call below, which dereferences the clip's pointer to pass
    // it by reference. A missing clip is no error: nothing plays and nothing is logged here.
    if (clip.IsNull())
        return;
    self->PlayOneShot(*clip.GetPtr(), volumeScale);
}

// Works on this source's own output, not on the master output as the listener's version does. The
// channel is not checked here but handed on to the source.
void AudioSource_CUSTOM_GetOutputDataHelper(SourceArgument self, MonoArray* samples, int channel)
{
    self->GetOutputData(ScriptingArrayElements<float>(samples), int(ScriptingArrayLength(samples)), channel);
}

// The array's length sets how many values are asked for, as with the listener's spectrum, and the
// results go directly into the script's array.
void AudioSource_CUSTOM_GetSpectrumDataHelper(SourceArgument self, MonoArray* samples, int channel, int window)
{
    self->GetSpectrumData(ScriptingArrayElements<float>(samples), int(ScriptingArrayLength(samples)), channel,
                          window);
}

// The retired members log and ignore the receiver and the value.
#define ORVEX_RETIRED_SOURCE_PROPERTY(Prop, Text)                                                            \
    float AudioSource_Get_Custom_Prop##Prop(MonoObject*)                                                     \
    {                                                                                                        \
        ErrorString(Text " is not supported anymore. Use min-, maxDistance and rolloffMode instead.");       \
        return 0.0f;                                                                                         \
    }                                                                                                        \
    void AudioSource_Set_Custom_Prop##Prop(MonoObject*, float)                                               \
    {                                                                                                        \
        ErrorString(Text " is not supported anymore. Use min-, maxDistance and rolloffMode instead.");       \
    }
// The second argument has to be a string literal, because the macro joins it to the rest of the
// message at compile time. Each line yields a getter that reads 0 and a setter that stores
// nothing, so scripts using these members still find a native function. Only the log tells them
// that the property has no effect.
ORVEX_RETIRED_SOURCE_PROPERTY(MinVolume, "minVolume")
ORVEX_RETIRED_SOURCE_PROPERTY(MaxVolume, "maxVolume")
ORVEX_RETIRED_SOURCE_PROPERTY(RolloffFactor, "rolloffFactor")
#undef ORVEX_RETIRED_SOURCE_PROPERTY

// ---- AudioReverbZone ----

typedef ReadOnlyScriptingObjectOfType<AudioReverbZone> ZoneArgument;

// The two distances and the preset go through the zone's own accessors, unlike the fields further
// down, which are written directly and then verified.
float AudioReverbZone_Get_Custom_PropMinDistance(ZoneArgument self)
{
    return self->GetMinDistance();
}
void AudioReverbZone_Set_Custom_PropMinDistance(ZoneArgument self, float distance)
{
    self->SetMinDistance(distance);
}
float AudioReverbZone_Get_Custom_PropMaxDistance(ZoneArgument self)
{
    return self->GetMaxDistance();
}
void AudioReverbZone_Set_Custom_PropMaxDistance(ZoneArgument self, float distance)
{
    self->SetMaxDistance(distance);
}
int AudioReverbZone_Get_Custom_PropReverbPreset(ZoneArgument self)
{
    return self->GetReverbPreset();
}
// Setting a preset goes through SetReverbPreset instead of storing a number, so what else changes
// along with the preset is decided by the zone.
void AudioReverbZone_Set_Custom_PropReverbPreset(ZoneArgument self, int preset)
{
    self->SetReverbPreset(preset);
}

// Each write is clamped with the others and pushed to the zone's reverb, so a read gives the clamped
// value.
#define ORVEX_ZONE_FIELD(Type, Prop, Field)                                                                  \
    Type AudioReverbZone_Get_Custom_Prop##Prop(ZoneArgument self)                                            \
    {                                                                                                        \
        return self->Field;                                                                                  \
    }                                                                                                        \
    void AudioReverbZone_Set_Custom_Prop##Prop(ZoneArgument self, Type value)                                \
    {                                                                                                        \
        AudioReverbZone& zone = self.GetReference();                                                         \
        zone.Field = value;                                                                                  \
        zone.VerifyValues();                                                                                 \
        zone.SetFMODValues();                                                                                \
    }
// The arguments are the value type, the script's name and the zone's field. The order inside the
// setter matters: the value is stored, VerifyValues brings it into range, and SetFMODValues then
// pushes the zone's values. Pushing before verifying would hand the kit the raw number, and the
// reverb would differ from what a read returns. The type has to match the managed property, so the
// int and float rows are not interchangeable.
ORVEX_ZONE_FIELD(int, Room, m_Room)
ORVEX_ZONE_FIELD(int, RoomHF, m_RoomHF)
ORVEX_ZONE_FIELD(int, RoomLF, m_RoomLF)
ORVEX_ZONE_FIELD(float, DecayTime, m_DecayTime)
ORVEX_ZONE_FIELD(float, DecayHFRatio, m_DecayHFRatio)
ORVEX_ZONE_FIELD(int, Reflections, m_Reflections)
ORVEX_ZONE_FIELD(float, ReflectionsDelay, m_ReflectionsDelay)
ORVEX_ZONE_FIELD(int, Reverb, m_Reverb)
ORVEX_ZONE_FIELD(float, ReverbDelay, m_ReverbDelay)
ORVEX_ZONE_FIELD(float, HFReference, m_HFReference)
ORVEX_ZONE_FIELD(float, LFReference, m_LFReference)
ORVEX_ZONE_FIELD(float, RoomRolloffFactor, m_RoomRolloffFactor)
ORVEX_ZONE_FIELD(float, Diffusion, m_Diffusion)
ORVEX_ZONE_FIELD(float, Density, m_Density)
#undef ORVEX_ZONE_FIELD

// ---- the filters ----

// Each write stores the value, then the filter applies its fields to its unit.
#define ORVEX_FILTER_FIELD(Class, Prop, Field)                                                               \
    float Class##_Get_Custom_Prop##Prop(ReadOnlyScriptingObjectOfType<Class> self)                           \
    {                                                                                                        \
        return self->Field;                                                                                  \
    }                                                                                                        \
    void Class##_Set_Custom_Prop##Prop(ReadOnlyScriptingObjectOfType<Class> self, float value)               \
    {                                                                                                        \
        Class& filter = self.GetReference();                                                                 \
        filter.Field = value;                                                                                \
        filter.Update();                                                                                     \
    }
ORVEX_FILTER_FIELD(AudioLowPassFilter, CutoffFrequency, m_CutoffFrequency)
ORVEX_FILTER_FIELD(AudioLowPassFilter, LowpassResonanceQ, m_LowpassResonanceQ)
ORVEX_FILTER_FIELD(AudioHighPassFilter, CutoffFrequency, m_CutoffFrequency)
ORVEX_FILTER_FIELD(AudioHighPassFilter, HighpassResonanceQ, m_HighpassResonanceQ)
ORVEX_FILTER_FIELD(AudioDistortionFilter, DistortionLevel, m_DistortionLevel)
ORVEX_FILTER_FIELD(AudioEchoFilter, DecayRatio, m_DecayRatio)
ORVEX_FILTER_FIELD(AudioEchoFilter, DryMix, m_DryMix)
ORVEX_FILTER_FIELD(AudioEchoFilter, WetMix, m_WetMix)
ORVEX_FILTER_FIELD(AudioChorusFilter, DryMix, m_DryMix)
ORVEX_FILTER_FIELD(AudioChorusFilter, WetMix1, m_WetMix1)
ORVEX_FILTER_FIELD(AudioChorusFilter, WetMix2, m_WetMix2)
ORVEX_FILTER_FIELD(AudioChorusFilter, WetMix3, m_WetMix3)
ORVEX_FILTER_FIELD(AudioChorusFilter, Delay, m_Delay)
ORVEX_FILTER_FIELD(AudioChorusFilter, Rate, m_Rate)
ORVEX_FILTER_FIELD(AudioChorusFilter, Depth, m_Depth)
ORVEX_FILTER_FIELD(AudioReverbFilter, DryLevel, m_DryLevel)
ORVEX_FILTER_FIELD(AudioReverbFilter, Room, m_Room)
ORVEX_FILTER_FIELD(AudioReverbFilter, RoomHF, m_RoomHF)
ORVEX_FILTER_FIELD(AudioReverbFilter, RoomRolloff, m_RoomRolloff)
ORVEX_FILTER_FIELD(AudioReverbFilter, DecayTime, m_DecayTime)
ORVEX_FILTER_FIELD(AudioReverbFilter, DecayHFRatio, m_DecayHFRatio)
ORVEX_FILTER_FIELD(AudioReverbFilter, ReflectionsLevel, m_ReflectionsLevel)
ORVEX_FILTER_FIELD(AudioReverbFilter, ReflectionsDelay, m_ReflectionsDelay)
ORVEX_FILTER_FIELD(AudioReverbFilter, ReverbLevel, m_ReverbLevel)
ORVEX_FILTER_FIELD(AudioReverbFilter, ReverbDelay, m_ReverbDelay)
ORVEX_FILTER_FIELD(AudioReverbFilter, Diffusion, m_Diffusion)
ORVEX_FILTER_FIELD(AudioReverbFilter, Density, m_Density)
ORVEX_FILTER_FIELD(AudioReverbFilter, HfReference, m_HFReference)
ORVEX_FILTER_FIELD(AudioReverbFilter, RoomLF, m_RoomLF)
ORVEX_FILTER_FIELD(AudioReverbFilter, LfReference, m_LFReference)
#undef ORVEX_FILTER_FIELD

// The echo's delay is whole milliseconds: a write truncates toward zero (negative and NaN values are
// 0, values past the 32-bit range its largest).
float AudioEchoFilter_Get_Custom_PropDelay(ReadOnlyScriptingObjectOfType<AudioEchoFilter> self)
{
    // The script's property is a float although the field holds whole milliseconds, so a value
    // written as 12.9 reads back as 12. This mismatch is why the delay does not use the filter
    // macro above.
    return float(self->m_Delay);
}

void AudioEchoFilter_Set_Custom_PropDelay(ReadOnlyScriptingObjectOfType<AudioEchoFilter> self, float delay)
{
    AudioEchoFilter& filter = self.GetReference();
    // Written as !(delay > 0) and not delay <= 0, because each comparison with NaN is false and
    // NaN must end up as 0 too. 4294967295.0f is rounded to 4294967296 as a float, so a value
    // below it fits 32 bits and converts without overflow. Without the two tests the conversion
    // would be undefined for negative and too large values. Examples: -5 gives 0, 12.9 gives 12,
    // 1e10 gives 0xFFFFFFFF.
    filter.m_Delay = !(delay > 0.0f) ? 0u : delay >= 4294967295.0f ? 0xFFFFFFFFu : UInt32(delay);
    // Storing alone changes nothing audible; as with the other filter values, Update is what
    // applies the fields to the unit.
    filter.Update();
}

// The chorus has no feedback: nothing is read, stored or tested.
float AudioChorusFilter_Get_Custom_PropFeedback(MonoObject*)
{
    // Taking the receiver as a bare object keeps this call from looking at the filter, so it
    // answers 0 for a null or destroyed one as well.
    return 0.0f;
}

// The empty body is intended: the managed property has a setter, so the table needs a function for
// it, and a written value is dropped without a message.
void AudioChorusFilter_Set_Custom_PropFeedback(MonoObject*, float)
{
}

// The preset is a whole number, so it stands apart from the macro's float properties and is read
// directly from its field.
int AudioReverbFilter_Get_Custom_PropReverbPreset(ReadOnlyScriptingObjectOfType<AudioReverbFilter> self)
{
    return self->m_ReverbPreset;
}

void AudioReverbFilter_Set_Custom_PropReverbPreset(ReadOnlyScriptingObjectOfType<AudioReverbFilter> self, int preset)
{
    // Goes through the filter's own setter. Storing m_ReverbPreset and calling Update, as is done
    // for the float fields, would bypass whatever SetReverbPreset does with the other values.
    self->SetReverbPreset(preset);
}

// ---- Microphone ----

// Device 0 for an empty or unknown name; -1 without audio.
int MicrophoneDevice(AudioManager* manager, ICallString name)
{
    // The device number is looked up from the name on each call and not remembered in this unit,
    // so a script identifies a recording by device name throughout.
    return manager != nullptr ? manager->GetMicrophoneDeviceIDFromName(name.AsUTF8()) : -1;
}

MonoObject* Microphone_CUSTOM_Start(ICallString deviceName, bool loop, int lengthSec, int frequency)
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without audio there is nothing to record with, and the script gets null, the same answer as
    // when StartRecord gives no clip.
    if (manager == nullptr)
        return nullptr;
    // The clip belongs to the recording that the manager starts; the script receives a wrapper for
    // that same clip, not a copy of its samples.
    AudioClip* clip = manager->StartRecord(MicrophoneDevice(manager, deviceName), loop, lengthSec, frequency);
    return clip != nullptr ? Scripting::ScriptingWrapperFor(clip) : nullptr;
}

void Microphone_CUSTOM_End(ICallString deviceName)
{
    // Ending is a silent no-op without a manager, so scripts may call it whether or not recording
    // ever began.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->EndRecord(MicrophoneDevice(manager, deviceName));
}

bool Microphone_CUSTOM_IsRecording(ICallString deviceName)
{
    AudioManager* manager = GetAudioManagerPtr();
    // The manager is tested first, and && then skips the lookup, so without audio the answer is
    // simply false.
    return manager != nullptr && manager->IsRecording(MicrophoneDevice(manager, deviceName));
}

int Microphone_CUSTOM_GetPosition(ICallString deviceName)
{
    AudioManager* manager = GetAudioManagerPtr();
    // A result of 0 has two readings, a recording that is still at its start and no audio at all;
    // IsRecording tells them apart.
    return manager != nullptr ? int(manager->GetRecordPosition(MicrophoneDevice(manager, deviceName))) : 0;
}

void Microphone_CUSTOM_GetDeviceCaps(ICallString deviceName, int* minFrequency, int* maxFrequency)
{
    // Without a manager the two out values are left as the caller set them; they are not zeroed
    // here.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetDeviceCaps(MicrophoneDevice(manager, deviceName), minFrequency, maxFrequency);
}

MonoArray* Microphone_Get_Custom_PropDevices()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without audio the list is empty, so the script gets an array of length 0 and not null, and
    // can loop over it without a check.
    const std::vector<std::string> names = manager != nullptr ? manager->GetRecordDevices() : std::vector<std::string>();
    MonoArray* array =
        scripting_array_new(GetScriptingManager().GetCommonClasses().string, sizeof(MonoString*), names.size());
    // The null test on the array covers an allocation that failed: the loop is then skipped and
    // null is returned. Names are copied with their explicit length, so a name is not measured
    // again by searching for its end.
    for (size_t i = 0; i < names.size() && array != nullptr; ++i)
        *Scripting::GetScriptingArrayStringElementImpl(array, int(i)) =
            MonoStringNewLength(names[i].c_str(), int(names[i].size()));
    return array;
}

// ---- the table ----

// One row: class, member, native function.
#define ORVEX_PAIR(X, Class, prop, Prop)                                                                     \
    X(Class, get_##prop, Class##_Get_Custom_Prop##Prop) X(Class, set_##prop, Class##_Set_Custom_Prop##Prop)
// A single list feeds both arrays below: X is replaced once by the macro that makes names and once
// by the one that makes functions, so a name and its function share the same index. ORVEX_PAIR
// stands for two rows: (AudioSource, time, Time) gives get_time and set_time. Several names may
// share one function, as lfReference and lFReference do. To add a call, write its function above,
// add a row at its place in the managed order and raise the count checked below.
#define ORVEX_AUDIO_BINDINGS(X)                                                                              \
    X(AudioSettings, get_driverCapabilities, AudioSettings_Get_Custom_PropDriverCapabilities)                \
    X(AudioSettings, get_driverCaps, AudioSettings_Get_Custom_PropDriverCapabilities)                        \
    ORVEX_PAIR(X, AudioSettings, speakerMode, SpeakerMode)                                                   \
    X(AudioSettings, get_dspTime, AudioSettings_Get_Custom_PropDspTime)                                      \
    ORVEX_PAIR(X, AudioSettings, outputSampleRate, OutputSampleRate)                                         \
    X(AudioSettings, GetDSPBufferSize, AudioSettings_CUSTOM_GetDSPBufferSize)                                \
    X(AudioSettings, SetDSPBufferSize, AudioSettings_CUSTOM_SetDSPBufferSize)                                \
    X(AudioClip, get_length, AudioClip_Get_Custom_PropLength)                                                \
    X(AudioClip, get_samples, AudioClip_Get_Custom_PropSamples)                                              \
    X(AudioClip, get_channels, AudioClip_Get_Custom_PropChannels)                                            \
    X(AudioClip, get_frequency, AudioClip_Get_Custom_PropFrequency)                                          \
    X(AudioClip, get_isReadyToPlay, AudioClip_Get_Custom_PropIsReadyToPlay)                                  \
    X(AudioClip, get_loadType, AudioClip_Get_Custom_PropLoadType)                                            \
    X(AudioClip, LoadAudioData, AudioClip_CUSTOM_LoadAudioData)                                              \
    X(AudioClip, UnloadAudioData, AudioClip_CUSTOM_UnloadAudioData)                                          \
    X(AudioClip, get_preloadAudioData, AudioClip_Get_Custom_PropPreloadAudioData)                            \
    X(AudioClip, get_loadState, AudioClip_Get_Custom_PropLoadState)                                          \
    X(AudioClip, get_loadInBackground, AudioClip_Get_Custom_PropLoadInBackground)                            \
    X(AudioClip, GetData, AudioClip_CUSTOM_GetData)                                                          \
    X(AudioClip, SetData, AudioClip_CUSTOM_SetData)                                                          \
    X(AudioClip, Construct_Internal, AudioClip_CUSTOM_Construct_Internal)                                    \
    X(AudioClip, Init_Internal, AudioClip_CUSTOM_Init_Internal)                                              \
    ORVEX_PAIR(X, AudioListener, volume, Volume)                                                             \
    ORVEX_PAIR(X, AudioListener, pause, Pause)                                                               \
    ORVEX_PAIR(X, AudioListener, velocityUpdateMode, VelocityUpdateMode)                                     \
    X(AudioListener, GetOutputDataHelper, AudioListener_CUSTOM_GetOutputDataHelper)                          \
    X(AudioListener, GetSpectrumDataHelper, AudioListener_CUSTOM_GetSpectrumDataHelper)                      \
    ORVEX_PAIR(X, AudioSource, volume, Volume)                                                               \
    ORVEX_PAIR(X, AudioSource, pitch, Pitch)                                                                 \
    ORVEX_PAIR(X, AudioSource, time, Time)                                                                   \
    ORVEX_PAIR(X, AudioSource, timeSamples, TimeSamples)                                                     \
    ORVEX_PAIR(X, AudioSource, clip, Clip)                                                                   \
    ORVEX_PAIR(X, AudioSource, outputAudioMixerGroup, OutputAudioMixerGroup)                                 \
    X(AudioSource, Play, AudioSource_CUSTOM_Play)                                                            \
    X(AudioSource, PlayDelayed, AudioSource_CUSTOM_PlayDelayed)                                              \
    X(AudioSource, PlayScheduled, AudioSource_CUSTOM_PlayScheduled)                                          \
    X(AudioSource, SetScheduledStartTime, AudioSource_CUSTOM_SetScheduledStartTime)                          \
    X(AudioSource, SetScheduledEndTime, AudioSource_CUSTOM_SetScheduledEndTime)                              \
    X(AudioSource, Stop, AudioSource_CUSTOM_Stop)                                                            \
    X(AudioSource, INTERNAL_CALL_Pause, AudioSource_CUSTOM_INTERNAL_CALL_Pause)                              \
    X(AudioSource, get_isPlaying, AudioSource_Get_Custom_PropIsPlaying)                                      \
    X(AudioSource, PlayOneShot, AudioSource_CUSTOM_PlayOneShot)                                              \
    ORVEX_PAIR(X, AudioSource, loop, Loop)                                                                   \
    ORVEX_PAIR(X, AudioSource, ignoreListenerVolume, IgnoreListenerVolume)                                   \
    ORVEX_PAIR(X, AudioSource, playOnAwake, PlayOnAwake)                                                     \
    ORVEX_PAIR(X, AudioSource, ignoreListenerPause, IgnoreListenerPause)                                     \
    ORVEX_PAIR(X, AudioSource, velocityUpdateMode, VelocityUpdateMode)                                       \
    ORVEX_PAIR(X, AudioSource, panStereo, PanStereo)                                                         \
    ORVEX_PAIR(X, AudioSource, spatialBlend, SpatialBlend)                                                   \
    ORVEX_PAIR(X, AudioSource, reverbZoneMix, ReverbZoneMix)                                                 \
    ORVEX_PAIR(X, AudioSource, panLevel, PanLevel)                                                           \
    ORVEX_PAIR(X, AudioSource, pan, Pan)                                                                     \
    ORVEX_PAIR(X, AudioSource, bypassEffects, BypassEffects)                                                 \
    ORVEX_PAIR(X, AudioSource, bypassListenerEffects, BypassListenerEffects)                                 \
    ORVEX_PAIR(X, AudioSource, bypassReverbZones, BypassReverbZones)                                         \
    ORVEX_PAIR(X, AudioSource, dopplerLevel, DopplerLevel)                                                   \
    ORVEX_PAIR(X, AudioSource, spread, Spread)                                                               \
    ORVEX_PAIR(X, AudioSource, priority, Priority)                                                           \
    ORVEX_PAIR(X, AudioSource, mute, Mute)                                                                   \
    ORVEX_PAIR(X, AudioSource, minDistance, MinDistance)                                                     \
    ORVEX_PAIR(X, AudioSource, maxDistance, MaxDistance)                                                     \
    ORVEX_PAIR(X, AudioSource, rolloffMode, RolloffMode)                                                     \
    X(AudioSource, GetOutputDataHelper, AudioSource_CUSTOM_GetOutputDataHelper)                              \
    X(AudioSource, GetSpectrumDataHelper, AudioSource_CUSTOM_GetSpectrumDataHelper)                          \
    ORVEX_PAIR(X, AudioSource, minVolume, MinVolume)                                                         \
    ORVEX_PAIR(X, AudioSource, maxVolume, MaxVolume)                                                         \
    ORVEX_PAIR(X, AudioSource, rolloffFactor, RolloffFactor)                                                 \
    ORVEX_PAIR(X, AudioReverbZone, minDistance, MinDistance)                                                 \
    ORVEX_PAIR(X, AudioReverbZone, maxDistance, MaxDistance)                                                 \
    ORVEX_PAIR(X, AudioReverbZone, reverbPreset, ReverbPreset)                                               \
    ORVEX_PAIR(X, AudioReverbZone, room, Room)                                                               \
    ORVEX_PAIR(X, AudioReverbZone, roomHF, RoomHF)                                                           \
    ORVEX_PAIR(X, AudioReverbZone, roomLF, RoomLF)                                                           \
    ORVEX_PAIR(X, AudioReverbZone, decayTime, DecayTime)                                                     \
    ORVEX_PAIR(X, AudioReverbZone, decayHFRatio, DecayHFRatio)                                               \
    ORVEX_PAIR(X, AudioReverbZone, reflections, Reflections)                                                 \
    ORVEX_PAIR(X, AudioReverbZone, reflectionsDelay, ReflectionsDelay)                                       \
    ORVEX_PAIR(X, AudioReverbZone, reverb, Reverb)                                                           \
    ORVEX_PAIR(X, AudioReverbZone, reverbDelay, ReverbDelay)                                                 \
    ORVEX_PAIR(X, AudioReverbZone, HFReference, HFReference)                                                 \
    ORVEX_PAIR(X, AudioReverbZone, LFReference, LFReference)                                                 \
    ORVEX_PAIR(X, AudioReverbZone, roomRolloffFactor, RoomRolloffFactor)                                     \
    ORVEX_PAIR(X, AudioReverbZone, diffusion, Diffusion)                                                     \
    ORVEX_PAIR(X, AudioReverbZone, density, Density)                                                         \
    ORVEX_PAIR(X, AudioLowPassFilter, cutoffFrequency, CutoffFrequency)                                      \
    ORVEX_PAIR(X, AudioLowPassFilter, lowpassResonanceQ, LowpassResonanceQ)                                  \
    ORVEX_PAIR(X, AudioLowPassFilter, lowpassResonaceQ, LowpassResonanceQ)                                   \
    ORVEX_PAIR(X, AudioHighPassFilter, cutoffFrequency, CutoffFrequency)                                     \
    ORVEX_PAIR(X, AudioHighPassFilter, highpassResonanceQ, HighpassResonanceQ)                               \
    ORVEX_PAIR(X, AudioHighPassFilter, highpassResonaceQ, HighpassResonanceQ)                                \
    ORVEX_PAIR(X, AudioDistortionFilter, distortionLevel, DistortionLevel)                                   \
    ORVEX_PAIR(X, AudioEchoFilter, delay, Delay)                                                             \
    ORVEX_PAIR(X, AudioEchoFilter, decayRatio, DecayRatio)                                                   \
    ORVEX_PAIR(X, AudioEchoFilter, dryMix, DryMix)                                                           \
    ORVEX_PAIR(X, AudioEchoFilter, wetMix, WetMix)                                                           \
    ORVEX_PAIR(X, AudioChorusFilter, dryMix, DryMix)                                                         \
    ORVEX_PAIR(X, AudioChorusFilter, wetMix1, WetMix1)                                                       \
    ORVEX_PAIR(X, AudioChorusFilter, wetMix2, WetMix2)                                                       \
    ORVEX_PAIR(X, AudioChorusFilter, wetMix3, WetMix3)                                                       \
    ORVEX_PAIR(X, AudioChorusFilter, delay, Delay)                                                           \
    ORVEX_PAIR(X, AudioChorusFilter, rate, Rate)                                                             \
    ORVEX_PAIR(X, AudioChorusFilter, depth, Depth)                                                           \
    ORVEX_PAIR(X, AudioChorusFilter, feedback, Feedback)                                                     \
    ORVEX_PAIR(X, AudioReverbFilter, reverbPreset, ReverbPreset)                                             \
    ORVEX_PAIR(X, AudioReverbFilter, dryLevel, DryLevel)                                                     \
    ORVEX_PAIR(X, AudioReverbFilter, room, Room)                                                             \
    ORVEX_PAIR(X, AudioReverbFilter, roomHF, RoomHF)                                                         \
    ORVEX_PAIR(X, AudioReverbFilter, roomRolloff, RoomRolloff)                                               \
    ORVEX_PAIR(X, AudioReverbFilter, decayTime, DecayTime)                                                   \
    ORVEX_PAIR(X, AudioReverbFilter, decayHFRatio, DecayHFRatio)                                             \
    ORVEX_PAIR(X, AudioReverbFilter, reflectionsLevel, ReflectionsLevel)                                     \
    ORVEX_PAIR(X, AudioReverbFilter, reflectionsDelay, ReflectionsDelay)                                     \
    ORVEX_PAIR(X, AudioReverbFilter, reverbLevel, ReverbLevel)                                               \
    ORVEX_PAIR(X, AudioReverbFilter, reverbDelay, ReverbDelay)                                               \
    ORVEX_PAIR(X, AudioReverbFilter, diffusion, Diffusion)                                                   \
    ORVEX_PAIR(X, AudioReverbFilter, density, Density)                                                       \
    ORVEX_PAIR(X, AudioReverbFilter, hfReference, HfReference)                                               \
    ORVEX_PAIR(X, AudioReverbFilter, roomLF, RoomLF)                                                         \
    ORVEX_PAIR(X, AudioReverbFilter, lfReference, LfReference)                                               \
    ORVEX_PAIR(X, AudioReverbFilter, lFReference, LfReference)                                               \
    X(Microphone, Start, Microphone_CUSTOM_Start)                                                            \
    X(Microphone, End, Microphone_CUSTOM_End)                                                                \
    X(Microphone, get_devices, Microphone_Get_Custom_PropDevices)                                            \
    X(Microphone, IsRecording, Microphone_CUSTOM_IsRecording)                                                \
    X(Microphone, GetPosition, Microphone_CUSTOM_GetPosition)                                                \
    X(Microphone, GetDeviceCaps, Microphone_CUSTOM_GetDeviceCaps)
// Makes the full name under which the managed side looks the call up: (AudioClip, GetData, ...)
// becomes "OrvexEngine.AudioClip::GetData". The comma at the end belongs to the macro because the
// rows carry no separators.
#define ORVEX_AUDIO_NAME(Class, member, function) "OrvexEngine." #Class "::" #member,
// The cast removes the function's type, so the compiler cannot compare a signature with its
// managed declaration. Whoever changes parameters or a return type above has to change the managed
// side as well, or arguments will be misread at run time.
#define ORVEX_AUDIO_FUNC(Class, member, function) (const void*)&function,

// The closing nullptr follows the comma left by the last row and marks the end of the list; it is
// not counted as a binding.
const char* const s_AudioBindings_IcallNames[] = {ORVEX_AUDIO_BINDINGS(ORVEX_AUDIO_NAME) nullptr};
// Built from the same rows in the same order, so entry i here implements entry i of the names,
// with the same null entry at the end.
const void* const s_AudioBindings_IcallFuncs[] = {ORVEX_AUDIO_BINDINGS(ORVEX_AUDIO_FUNC) nullptr};
#undef ORVEX_AUDIO_FUNC
#undef ORVEX_AUDIO_NAME
#undef ORVEX_AUDIO_BINDINGS
#undef ORVEX_PAIR
// The array's size in bytes over that of one pointer gives 214 entries; taking off the closing
// nullptr leaves 213.
constexpr int kAudioBindingCount = int(sizeof(s_AudioBindings_IcallNames) / sizeof(s_AudioBindings_IcallNames[0])) - 1;
// Stops the build when a row is added or lost by accident, so a deliberate change to the list has
// to update this number too.
static_assert(kAudioBindingCount == 213, "the audio unit has 213 script calls");
// Both arrays hold object pointers of one size, so equal byte sizes mean equal numbers of entries.
// This compares the count alone; the matching order comes from the shared list.
static_assert(sizeof(s_AudioBindings_IcallFuncs) == sizeof(s_AudioBindings_IcallNames), "one function per name");
} // namespace

// Stands outside the unnamed namespace, so other binding units can use it as well. ID 0 means no
// reference and gives null at once; for another ID, converting the PPtr to a pointer looks the
// object up, and the script gets its wrapper.
MonoObject* ResolvedAudioReference(int instanceID)
{
    return instanceID != 0 ? Scripting::ScriptingWrapperFor((Object*)PPtr<Object>(instanceID)) : nullptr;
}

// Passes the two parallel arrays with the count, which leaves out the closing null entries. The
// arrays are static, so the pointers stay valid after this call.
void ExportAudioBindings()
{
    RegisterInternalCalls(s_AudioBindings_IcallNames, s_AudioBindings_IcallFuncs, kAudioBindingCount);
}

void InstallAudioModuleBindings()
{
    // Hands over the function without calling it: the script calls are registered when the audio
    // module runs its registrar, not during this installation.
    SetAudioBindingsRegistrar(ExportAudioBindings);
    // The mixer and video calls are kept in units of their own and are installed from here, so one
    // call to this function sets up all three groups.
    InstallAudioMixerBindings();
    InstallVideoBindings();
    // Comes last, after the registrar and the two other groups are in place, so the module is not
    // installed ahead of the bindings it goes with.
    InstallAudioModule();
}
