#pragma once

// The sound kit the audio subsystem calls: one system object with its outputs, channel groups and
// a pull graph of float DSP units mixed on the kit's own mixer thread in blocks of the DSP buffer
// length. Outputs: the sound devices over SDL2 audio, a no-sound output and a WAV file writer, the
// last two paced by the monotonic clock. Results are numbers (0 is success, ResultString gives the
// text). Graph calls take the system's mix lock, so the main thread may change the graph while the
// mixer runs; DSP read callbacks run on the mixer thread under that lock. Voices, sounds, built-in
// units and reverbs are declared here and filled in by the subsystem's later layers.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace FMOD
{
typedef int Result;

enum : Result
{
    kOK = 0,
    kErrChannelAlloc = 10,
    kErrFileBad = 19,
    kErrFileCouldNotSeek = 20,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,
    kErrInitialized = 27,
    kErrInternal = 33,
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrMemory = 43,
    kErrNetSocketError = 51,
    kErrNotReady = 54,
    kErrOutputInit = 61,
    kErrRecord = 68,
    kErrUninitialized = 79,
    kErrUnsupported = 80,
};

// The text of a result: 96 entries for 0 to 95, "Unknown error." for anything else.
const char* ResultString(Result result);

// Output types chosen by System::setOutput; the writer is chosen by "ORVEX_AUDIO_WAV".
enum OutputType : int
{
    kOutputAutodetect = 0,
    kOutputDevices = 1,
    kOutputNoSound = 2,
    kOutputWavWriter = 3,
    // Mixed only when the caller calls System::MixBlock.
    kOutputStepped = 4,
};

// System::init flags.
enum : unsigned
{
    kInitNormal = 0,
    kInitEnableProfile = 0x20,
};

// Speaker modes keep the numbers stored settings carry: 1 mono, 2 stereo, 3 quad, 4 five speakers,
// 5 six, 6 eight, 7 stereo-encoded surround; 0 raw.
int SpeakerModeChannels(int speakerMode);

// Sample formats; the mixer's own is float. Compressed samples report the coded format.
enum : int
{
    kSoundFormatNone = 0,
    kSoundFormatPCM8 = 1,
    kSoundFormatPCM16 = 2,
    kSoundFormatPCM24 = 3,
    kSoundFormatPCM32 = 4,
    kSoundFormatPCMFloat = 5,
    kSoundFormatMPEG = 10,
    kSoundFormatVorbis = 15,
};

// Sound types, with the numbers clips store.
enum : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeBank = 8,
    kSoundTypeIT = 10,
    kSoundTypeMOD = 12,
    kSoundTypeMPEG = 13,
    kSoundTypeOggVorbis = 14,
    kSoundTypeRaw = 16,
    kSoundTypeS3M = 17,
    kSoundTypeUser = 19,
    kSoundTypeWAV = 20,
    kSoundTypeXM = 21,
};

// Open-mode bits.
enum : unsigned
{
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kModeLoopBidi = 0x4,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeHardware = 0x20,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeOpenOnly = 0x2000,
    kModeAccurateTime = 0x4000,
    kModeMPEGSearch = 0x8000,
    kModeNonBlocking = 0x10000,
    kModeIgnoreTags = 0x2000000,
    kModeOpenMemoryPoint = 0x10000000,
};

// Sound open states.
enum : int
{
    kOpenStateReady = 0,
    kOpenStateLoading = 1,
    kOpenStateError = 2,
};

// Channel delay types on the DSP clock.
enum : int
{
    kDelayTypeEndMS = 0,
    kDelayTypeDSPClockStart = 1,
    kDelayTypeDSPClockEnd = 2,
    kDelayTypeDSPClockPause = 3,
};

// Channel callback types; 0 reports the end of a voice.
enum : int
{
    kChannelCallbackEnd = 0,
};

// Stream buffer units.
enum : unsigned
{
    kTimeUnitMS = 1,
    kTimeUnitPCM = 2,
    kTimeUnitRawBytes = 8,
};

// System callback types; type 0 tells that the list of output drivers changed.
enum : int
{
    kSystemCallbackDeviceListChanged = 0,
};

// Memory types passed to the memory hooks (low 16 bits); everything else is plain kit memory.
enum : unsigned
{
    kMemoryStreamFile = 1,
    kMemoryStreamDecode = 2,
    kMemorySampleData = 4,
    kMemoryDSPBuffer = 8,
    kMemoryNormal = 0x10,
};

struct Vector
{
    float x, y, z;
};

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;

typedef void* (*MemoryAllocCallback)(unsigned size, unsigned type, const char* source);
typedef void* (*MemoryReallocCallback)(void* block, unsigned size, unsigned type, const char* source);
typedef void (*MemoryFreeCallback)(void* block, unsigned type, const char* source);
// Replaces the kit's own heap; only before the first system object exists.
Result Memory_Initialize(MemoryAllocCallback alloc, MemoryReallocCallback realloc, MemoryFreeCallback free);
// Bytes the kit holds now and at most since start.
Result Memory_GetStats(int* current, int* maximum, bool blocking);
Result Debug_SetLevel(unsigned level);
unsigned Debug_GetLevel();

typedef Result (*FileOpenCallback)(const char* name, int unicode, unsigned* fileSize, void** handle,
                                   void** userData);
typedef Result (*FileCloseCallback)(void* handle, void* userData);
typedef Result (*FileReadCallback)(void* handle, void* buffer, unsigned size, unsigned* bytesRead,
                                   void* userData);
typedef Result (*FileSeekCallback)(void* handle, unsigned position, void* userData);

typedef Result (*SystemCallback)(System* system, int type, void* data1, void* data2);
typedef Result (*SoundPCMReadCallback)(Sound* sound, void* data, unsigned length);
typedef Result (*SoundPCMSetPosCallback)(Sound* sound, int subsound, unsigned position, unsigned unit);
typedef Result (*ChannelCallback)(Channel* channel, int type, void* command1, void* command2);

// Extra creation settings. Offsets and lengths are 64-bit; zero fields take the defaults.
struct CreateSoundExInfo
{
    int cbsize;
    uint64_t length;
    uint64_t fileoffset;
    int numchannels;
    int defaultfrequency;
    int format;
    unsigned decodebuffersize;
    int initialsubsound;
    SoundPCMReadCallback pcmreadcallback;
    SoundPCMSetPosCallback pcmsetposcallback;
    int suggestedsoundtype;
    FileOpenCallback useropen;
    FileCloseCallback userclose;
    FileReadCallback userread;
    FileSeekCallback userseek;
    void* userdata;
};

// A voice's send to the reverb: direct and room levels, flags and the unit it connects to.
struct ReverbChannelProperties
{
    int Direct;
    int Room;
    unsigned Flags;
    DSP* ConnectionPoint;
};
typedef float (*RolloffCallback)(Channel* channel, float distance);

struct DSPState
{
    DSP* instance;
    void* plugindata;
};
// Processes one block: length frames of inChannels interleaved floats in, outChannels out.
typedef Result (*DSPReadCallback)(DSPState* state, float* inBuffer, float* outBuffer, unsigned length,
                                  int inChannels, int outChannels);
typedef Result (*DSPCreateCallback)(DSPState* state);
typedef Result (*DSPReleaseCallback)(DSPState* state);
typedef Result (*DSPResetCallback)(DSPState* state);
typedef Result (*DSPSetPositionCallback)(DSPState* state, unsigned position);
typedef Result (*DSPSetParamCallback)(DSPState* state, int index, float value);
// text, when not null, has room for 16 characters.
typedef Result (*DSPGetParamCallback)(DSPState* state, int index, float* value, char* text);

// One parameter of a described unit.
struct DSPParameterDesc
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

// A unit's description. The built-in units carry their type and their parameter values; a unit
// the program describes carries its callbacks (any may be null) and its parameter descriptors,
// which must outlive it. userdata becomes the unit's user data and its state's plugin data; create
// runs inside createDSP, and a failing create fails it.
struct DSPDescription
{
    char name[32];
    int channels;
    DSPReadCallback read;
    void* userdata;
    DSPReleaseCallback release;
    int type;
    float* parameters;
    int parameterCount;
    DSPCreateCallback create;
    DSPResetCallback reset;
    DSPSetPositionCallback setposition;
    DSPSetParamCallback setparameter;
    DSPGetParamCallback getparameter;
    int numparameters;
    const DSPParameterDesc* paramdesc;
};

// The reverb property record, in the kit's published order (levels in millibels).
struct ReverbProperties
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned Flags;
};

// Built-in unit types.
enum : int
{
    kDSPTypeUnknown = 0,
    kDSPTypeMixer = 1,
    kDSPTypeLowPass = 3,
    kDSPTypeHighPass = 5,
    kDSPTypeEcho = 6,
    kDSPTypeDistortion = 8,
    kDSPTypeChorus = 12,
    kDSPTypeSFXReverb = 17,
};

// Spectrum windows.
enum : int
{
    kFFTWindowRect = 0,
    kFFTWindowTriangle = 1,
    kFFTWindowHamming = 2,
    kFFTWindowHanning = 3,
    kFFTWindowBlackman = 4,
    kFFTWindowBlackmanHarris = 5,
};

Result System_Create(System** system);

// Test seam for the callers' failure paths: the injector answers for the named System call
// ("init", "setSoftwareFormat", ...) and voice setter ("Channel::setMute", ...; 0 lets the call run) and the clock source replaces the count
// of mixed frames that getDSPClock reads. Null: none.
typedef Result (*CallInjector)(const char* call);
typedef uint64_t (*ClockSource)();
void SetTestHooks(CallInjector injector, ClockSource clock);

// One link of the graph: the input unit feeds the output unit at a volume.
class DSPConnection
{
  public:
    Result getInput(DSP** input);
    Result getOutput(DSP** output);
    Result setMix(float volume);
    Result getMix(float* volume);

  private:
    friend class DSP;
    friend class System;
    friend class ChannelGroup;
    DSP* m_Input = nullptr;
    DSP* m_Output = nullptr;
    std::atomic<float> m_Volume{1.0f};
};

// A unit of the pull graph. Input and output 0 are its chain neighbours.
class DSP
{
  public:
    Result release();
    Result addInput(DSP* target, DSPConnection** connection);
    Result disconnectFrom(DSP* target);
    Result disconnectAll(bool inputs, bool outputs);
    // Takes the unit out of its chain and joins its first input to its outputs.
    Result remove();
    Result getNumInputs(int* count);
    Result getNumOutputs(int* count);
    Result getInput(int index, DSP** input, DSPConnection** connection);
    Result getOutput(int index, DSP** output, DSPConnection** connection);
    Result setActive(bool active);
    Result getActive(bool* active);
    // A bypassed unit passes its summed inputs unchanged.
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result getInfo(char* name, unsigned* version, int* channels, int* configWidth, int* configHeight);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getSystemObject(System** system);
    // Built-in units: their parameters by index, checked against each one's range.
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value, char* text, int textLength);
    Result getNumParameters(int* count);
    // Name, unit label, description (up to descriptionLength characters with the terminator), range.
    Result getParameterInfo(int index, char* name, char* label, char* description, int descriptionLength,
                            float* min, float* max);
    Result reset();
    Result getType(int* type);
    // Share of the last block's time spent in this unit's own processing, in percent.
    Result getCPUUsage(float* usage);

    // Made by System::createDSP, ended by release().
    DSP(System* system, const DSPDescription& description);
    ~DSP();

  private:
    friend class System;
    friend class ChannelGroup;
    friend class DSPConnection;
    friend class Channel;
    friend class Reverb;
    const float* Pull(uint64_t tick, unsigned frames, int channels);
    void DisconnectLocked(DSP* target);
    bool FeedsLocked(const DSP* target) const;

    System* m_System;
    DSPDescription m_Description;
    DSPState m_State;
    // Graph links; changed under the system's mix lock.
    DSPConnection** m_Inputs = nullptr;
    int m_InputCount = 0;
    int m_InputCapacity = 0;
    DSPConnection** m_Outputs = nullptr;
    int m_OutputCount = 0;
    int m_OutputCapacity = 0;
    // Set on the main thread, read by the mixer.
    std::atomic<bool> m_Active{true};
    std::atomic<bool> m_Bypass{false};
    std::atomic<float> m_Gain{1.0f};
    void* m_UserData = nullptr;
    // A group's mix target also sums the voices that play into the group.
    ChannelGroup* m_VoiceGroup = nullptr;
    // Mixer thread only: the block the buffers hold.
    uint64_t m_Tick = 0;
    float* m_InBuffer = nullptr;
    float* m_OutBuffer = nullptr;
    size_t m_BufferFloats = 0;
    std::atomic<float> m_CPUUsage{0.0f};
};

// A group: a head unit fed by a chain whose lowest unit sums the children's heads and the voices.
class ChannelGroup
{
  public:
    Result release();
    // Re-parents: a group has one parent.
    Result addGroup(ChannelGroup* group);
    // Puts the unit at the output end of the chain, below the head: units process in the order added.
    Result addDSP(DSP* dsp, DSPConnection** connection);
    Result getDSPHead(DSP** dsp);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result getName(char* name, int length);
    Result getParentGroup(ChannelGroup** group);
    Result getNumGroups(int* count);
    Result getGroup(int index, ChannelGroup** group);
    // A muted group's head outputs silence; the voices and groups below keep running.
    Result setMute(bool mute);
    Result getMute(bool* mute);
    // Kept for voice management: the kit never steals voices, so neither changes the mix.
    Result setAudibilityFactor(float factor);
    Result setPitch(float pitch);
    Result getPitch(float* pitch);
    // The voices playing directly in this group, in start order.
    Result getNumChannels(int* count);
    Result getChannel(int index, Channel** channel);

    // Made by the system, ended by release().
    ChannelGroup(System* system, const char* name);
    ~ChannelGroup();

  private:
    friend class System;
    friend class Channel;
    friend class DSP;
    void DetachLocked();

    System* m_System;
    char m_Name[64];
    DSP* m_Head;
    // Where children and voices connect: the lowest unit of the chain.
    DSP* m_MixTarget;
    ChannelGroup* m_Parent = nullptr;
    ChannelGroup** m_Children = nullptr;
    int m_ChildCount = 0;
    int m_ChildCapacity = 0;
    float m_Volume = 1.0f;
    bool m_Paused = false;
    bool m_Mute = false;
    float m_Pitch = 1.0f;
    float m_Audibility = 1.0f;
    void ApplyGain();
};

// A sound: decoded PCM in memory (a sample, or a stream decoded when it opens), a container of
// sub-sounds (a bank), or a user sound fed by its read callback while it plays. Byte regions for
// lock are of the stored format; a compressed sample reports its coded format and refuses lock.
class Sound
{
  public:
    Result release();
    // 0 ready, 2 failed, others still opening.
    Result getOpenState(int* state, unsigned* percentBuffered, bool* starving);
    Result getNumSubSounds(int* count);
    Result getSubSound(int index, Sound** sound);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result setMode(unsigned mode);
    Result getMode(unsigned* mode);
    Result getFormat(int* type, int* format, int* channels, int* bits);
    // In unit 1 (ms), 2 (PCM frames) or 8 (bytes of the stored data).
    Result getLength(unsigned* length, unsigned unit);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result getMemoryUsed(unsigned* bytes);
    // Bytes [offset, offset + length) of the stored data; past the end the second region starts
    // at the beginning.
    Result lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2);
    Result unlock(void* ptr1, void* ptr2, unsigned len1, unsigned len2);
    // Tracker music: the module's channel count; 0 for other sounds.
    Result getMusicNumChannels(int* count);
    Result getSystemObject(System** system);

    // Made by System::createSound, ended by release().
    explicit Sound(System* system);
    ~Sound();

    System* m_System;
    unsigned m_Mode = 0;
    int m_Type = kSoundTypeUnknown;
    // The stored samples' format and the one reported (the coded one for compressed samples).
    int m_Format = kSoundFormatNone;
    int m_ReportedFormat = kSoundFormatNone;
    int m_Channels = 0;
    int m_Rate = 0;
    uint64_t m_Frames = 0;
    unsigned char* m_Data = nullptr;
    size_t m_Bytes = 0;
    int m_MusicChannels = 0;
    Sound** m_SubSounds = nullptr;
    int m_SubSoundCount = 0;
    Sound* m_Parent = nullptr;
    void* m_UserData = nullptr;
    // A user stream reads its data through this while it plays.
    SoundPCMReadCallback m_PCMRead = nullptr;
    SoundPCMSetPosCallback m_PCMSetPos = nullptr;
    bool m_UserStream = false;
    std::atomic<int> m_OpenState{kOpenStateReady};
    Result m_OpenResult = kOK;
    // What a non-blocking open hands the loading thread.
    char* m_PendingName = nullptr;
    CreateSoundExInfo m_PendingInfo{};
    bool m_HasPendingInfo = false;
};

// A voice: plays one sound (linear resampling) into its channel group from the block its start
// delay falls in, until it is stopped, its end delay is reached or a sound without loop ends. The
// end callback runs once, inside stop or System::update, and the voice is gone after it.
class Channel
{
  public:
    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result getPan(float* pan);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPriority(int priority);
    Result getPriority(int* priority);
    Result setPosition(unsigned position, unsigned unit);
    Result getPosition(unsigned* position, unsigned unit);
    Result setDelay(int type, unsigned high, unsigned low);
    Result getDelay(int type, unsigned* high, unsigned* low);
    Result setMode(unsigned mode);
    Result getMode(unsigned* mode);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result setCallback(ChannelCallback callback);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result isPlaying(bool* playing);
    Result getCurrentSound(Sound** sound);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result get3DAttributes(Vector* position, Vector* velocity);
    Result set3DConeOrientation(Vector* orientation);
    Result set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    Result set3DDopplerLevel(float level);
    Result set3DMinMaxDistance(float minimum, float maximum);
    Result set3DPanLevel(float level);
    Result get3DPanLevel(float* level);
    Result get3DMinMaxDistance(float* minimum, float* maximum);
    // The voice's volume through its groups' volumes; 0 while muted.
    Result getAudibility(float* audibility);
    // The kit mixes every voice: never virtual.
    Result isVirtual(bool* isVirtual);
    Result set3DSpread(float angle);
    Result setReverbProperties(const ReverbChannelProperties* properties);
    Result getReverbProperties(ReverbChannelProperties* properties);
    Result getSystemObject(System** system);
    // The voice's own last count mixed samples of one output channel, and their spectrum (as the
    // system's). A voice keeps them from the first call on: that call reads silence.
    Result getWaveData(float* data, int count, int channelOffset);
    Result getSpectrum(float* data, int count, int channelOffset, int window);

    Channel(System* system, Sound* sound, ChannelGroup* group);
    // A voice that plays a unit's output (System::playDSP).
    Channel(System* system, DSP* dsp, ChannelGroup* group);
    ~Channel();

    // Mixer thread, under the mix lock: adds the voice's frames of the block that starts at clock.
    void MixLocked(float* out, unsigned frames, int channels, uint64_t clock);

    System* m_System;
    Sound* m_Sound;
    ChannelGroup* m_Group;
    std::atomic<bool> m_Paused{true};
    std::atomic<bool> m_Mute{false};
    std::atomic<float> m_Volume{1.0f};
    std::atomic<float> m_Frequency{0.0f};
    std::atomic<float> m_Pan{0.0f};
    unsigned m_Mode = 0;
    int m_Priority = 128;
    // Source frames in 32.32 fixed point.
    uint64_t m_Position = 0;
    uint64_t m_Delay[4] = {};
    bool m_DelaySet[4] = {};
    bool m_Ended = false;
    ChannelCallback m_Callback = nullptr;
    void* m_UserData = nullptr;
    Vector m_Position3D{}, m_Velocity3D{}, m_ConeOrientation{0, 0, 1};
    float m_ConeInside = 360, m_ConeOutside = 360, m_ConeOutsideVolume = 1;
    float m_DopplerLevel = 1, m_MinDistance = 1, m_MaxDistance = 10000, m_PanLevel = 1, m_Spread = 0;
    ReverbChannelProperties m_Reverb{0, 0, 0, nullptr};
    // 3D voices (mode 0x10): the gains and the Doppler factor System::update worked out last; a
    // 3D voice mixes only once an update has placed it.
    float m_3DLeft = 0, m_3DRight = 0, m_Doppler = 1;
    bool m_3DReady = false;
    void Place3DLocked();
    // The unit played as the voice; null for a sound's voice.
    DSP* m_PlayDSP = nullptr;
    // The voice's own output once asked for: a ring of kTapFrames frames of up to kTapMaxChannels
    // channels, and the block the voice mixes into first.
    static const int kTapMaxChannels = 8;
    float* m_Tap = nullptr;
    float* m_TapScratch = nullptr;
    size_t m_TapAt = 0;
    int m_TapChannels = 0;
    // The mix itself, into out.
    void MixOwnLocked(float* out, unsigned frames, int channels, uint64_t clock);
};

// A 3D reverb: an "SFX Reverb" unit fed by every voice's reverb send and weighted by where the
// listener stands between its two radii (1 inside the inner one, 0 outside the outer one, linear
// between), worked out at each System::update. Active and weight above 0: it plays into the unit
// above the master group, from where the program may route it.
class Reverb
{
  public:
    Result release();
    Result set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    Result get3DAttributes(Vector* position, float* minDistance, float* maxDistance);
    Result setProperties(const ReverbProperties* properties);
    Result getProperties(ReverbProperties* properties);
    Result setActive(bool active);
    Result getActive(bool* active);

    // Made by System::createReverb, ended by release().
    explicit Reverb(System* system);
    ~Reverb();

    // Main thread, under the mix lock: the weight for the listener at position.
    void PlaceLocked(const Vector& listener);
    // Mixer thread: the weight the last update gave.
    float GetWeight() const { return m_Weight.load(std::memory_order_relaxed); }
    DSP* GetUnit() const { return m_Unit; }

  private:
    friend class System;
    System* m_System;
    DSP* m_Unit = nullptr;
    Vector m_Position{};
    float m_MinDistance = 0, m_MaxDistance = 0;
    ReverbProperties m_Properties{};
    bool m_Active = false;
    std::atomic<float> m_Weight{0.0f};
};

class SoundOutput;

class System
{
  public:
    Result release();
    // Output selection; before init. Drivers are those of the selected output.
    Result setOutput(int output);
    Result getOutput(int* output);
    Result getNumDrivers(int* count);
    Result getDriverInfo(int id, char* name, int nameLength, void* guid);
    // Capability bits and the speaker mode the device is set up for.
    Result getDriverCaps(int id, unsigned* caps, int* controlPanelOutputRate, int* speakerMode);
    Result getDriver(int* driver);
    // After init, reopens the output on the driver.
    Result setDriver(int driver);
    Result setSpeakerMode(int speakerMode);
    Result getSpeakerMode(int* speakerMode);
    Result setDSPBufferSize(unsigned bufferLength, int numBuffers);
    Result getDSPBufferSize(unsigned* bufferLength, int* numBuffers);
    Result setSoftwareFormat(int sampleRate, int format, int numOutputChannels, int maxInputChannels,
                             int resampleMethod);
    Result getSoftwareFormat(int* sampleRate, int* format, int* numOutputChannels, int* maxInputChannels,
                             int* resampleMethod, int* bits);
    Result setSoftwareChannels(int count);
    Result getSoftwareChannels(int* count);
    Result setStreamBufferSize(unsigned size, unsigned unit);
    Result getStreamBufferSize(unsigned* size, unsigned* unit);
    Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                         FileSeekCallback seek, int blockAlign);
    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                   const Vector* forward, const Vector* up);
    Result get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up);
    Result init(int maxChannels, unsigned flags, void* extraDriverData);
    // Stops the output and the mixer; the object is kept for the next init.
    Result close();
    // Main thread, once a frame: delivers the callbacks.
    Result update();
    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    // A built-in unit (80 for a type the kit has not).
    Result createDSPByType(int type, DSP** dsp);
    // A 3D reverb, inactive until setActive(true).
    Result createReverb(Reverb** reverb);
    // The last count mixed samples of an output channel, and their spectrum over a transform of
    // twice count samples (count a power of two from 64 to 8192); a full-scale sine reads 1.
    Result getWaveData(float* data, int count, int channelOffset);
    Result getSpectrum(float* data, int count, int channelOffset, int window);
    // Opens a sound from a file (through the file hooks, or the record's own), from memory
    // (mode 0x800: the name is the data, the record's length its size) or as a user sound (0x400).
    // Non-blocking opens (0x10000) load on the kit's loading thread.
    Result createSound(const char* name, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createStream(const char* name, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound);
    // Channel index -1: a free voice, in the master group, started paused or not.
    Result playSound(int channelIndex, Sound* sound, bool paused, Channel** channel);
    // A free voice (index -1) of the unit's output, in the master group; the unit should be out of
    // any chain (DSP::remove), so that only the voice pulls it.
    Result playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel);
    template <class Source> Result StartVoice(Source* source, bool paused, Channel** channel);
    Result getChannelsPlaying(int* count);
    // Frames mixed since init, as high and low words of one 64-bit count.
    Result getDSPClock(unsigned* high, unsigned* low);
    Result getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    // Recording, over SDL's capture devices: the kit records mono into a user-created sound.
    Result getRecordNumDrivers(int* count);
    Result getRecordDriverInfo(int id, char* name, int nameLength, void* guid);
    // Capability bits of the formats the driver records and its frequency range in Hz.
    Result getRecordDriverCaps(int id, unsigned* caps, int* minFrequency, int* maxFrequency);
    Result recordStart(int id, Sound* sound, bool loop);
    Result recordStop(int id);
    Result isRecording(int id, bool* recording);
    // Samples written into the sound so far (wrapped when looping).
    Result getRecordPosition(int id, unsigned* position);

    // The file hooks installed by setFileSystem, for the kit's readers.
    FileOpenCallback GetFileOpen() const { return m_FileOpen; }
    FileCloseCallback GetFileClose() const { return m_FileClose; }
    FileReadCallback GetFileRead() const { return m_FileRead; }
    FileSeekCallback GetFileSeek() const { return m_FileSeek; }

    // Mixes one block of the buffer length into out (frames × output channels floats) and advances
    // the clock; the outputs call it on the mixer thread.
    void MixBlock(float* out);
    int GetOutputChannels() const { return m_OutputChannels; }
    int GetOutputRate() const { return m_SampleRate; }
    unsigned GetBufferLength() const { return m_BufferLength; }
    // The graph lock, for the kit's own layers that change the graph.
    void LockMix();
    void UnlockMix();
    // The kit's loading thread: opens the sound, then marks it ready or failed.
    void QueueLoad(Sound* sound);
    // Voices: the mixer walks them; ended ones wait for update.
    void StopVoicesOfSound(Sound* sound);
    // Main thread: the voices playing into the group, under the mix lock.
    int CountVoicesOfGroup(const ChannelGroup* group);
    Channel* VoiceOfGroup(const ChannelGroup* group, int index);
    void RemoveVoiceLocked(Channel* voice, bool ended);
    // Main thread: the end callbacks of the voices the mixer saw end, then frees them.
    void DeliverEndedVoices();
    void StopLoader();
    void KeepOutputLocked(const float* block, unsigned frames);
    // Main thread: every 3D voice placed against the listener, together, under the mix lock.
    void Place3DVoices();
    // Mixer thread: adds a voice's block to the reverbs' send at gain.
    void AddReverbSendLocked(const float* block, unsigned frames, int channels, float gain);
    // Mixer thread: true while some reverb is heard, so voices feed the send.
    bool ReverbSendWanted() const { return m_ReverbHeard; }
    static const size_t kTapFrames = 16384;

    // Made by System_Create, ended by release().
    System();
    ~System();

  private:
    friend class DSP;
    friend class ChannelGroup;
    friend class Channel;
    friend class Sound;
    friend class Reverb;
    SoundOutput* MakeOutput(int type);
    void PlaceReverbsLocked();
    static Result ReverbSendRead(DSPState* state, float* in, float* out, unsigned length, int inChannels,
                                 int outChannels);

    // Guards the graph against the mixer thread (recursive: read callbacks may call the kit).
    void* m_MixLock;
    SoundOutput* m_Output = nullptr;
    int m_OutputType = kOutputAutodetect;
    bool m_Initialized = false;
    int m_Driver = 0;
    int m_SpeakerMode = 2;
    int m_OutputChannels = 2;
    unsigned m_BufferLength = 1024;
    int m_NumBuffers = 4;
    int m_SampleRate = 48000;
    int m_Format = kSoundFormatPCMFloat;
    int m_MaxInputChannels = 6;
    int m_Resampler = 1;
    int m_SoftwareChannels = 64;
    int m_MaxChannels = 0;
    unsigned m_StreamBufferSize = 16384;
    unsigned m_StreamBufferUnit = kTimeUnitRawBytes;
    float m_DopplerScale = 1.0f, m_DistanceFactor = 1.0f, m_RolloffScale = 1.0f;
    Vector m_ListenerPosition{}, m_ListenerVelocity{}, m_ListenerForward{0, 0, 1}, m_ListenerUp{0, 1, 0};
    FileOpenCallback m_FileOpen = nullptr;
    FileCloseCallback m_FileClose = nullptr;
    FileReadCallback m_FileRead = nullptr;
    FileSeekCallback m_FileSeek = nullptr;
    SystemCallback m_Callback = nullptr;
    RolloffCallback m_RolloffCallback = nullptr;
    void* m_UserData = nullptr;
    ChannelGroup* m_MasterGroup = nullptr;
    // The unit the master group plays into; the output pulls it.
    DSP* m_Top = nullptr;
    // Live voices and the ones the mixer saw end (under the mix lock).
    Channel** m_Voices = nullptr;
    int m_VoiceCount = 0;
    int m_VoiceCapacity = 0;
    Channel** m_EndedVoices = nullptr;
    int m_EndedCount = 0;
    int m_EndedCapacity = 0;
    void* m_Loader = nullptr;
    // The last mixed frames, for the output taps (under the mix lock).
    float* m_Tap = nullptr;
    size_t m_TapAt = 0;
    int m_TapChannels = 0;
    // Mixer thread: the block counter the units compare against.
    uint64_t m_MixTick = 0;
    // Written by the mixer thread, read anywhere: frames mixed since init.
    std::atomic<uint64_t> m_DSPClock{0};
    // The reverbs, and the unit all of them read their send from (made with the first one).
    Reverb** m_Reverbs = nullptr;
    int m_ReverbCount = 0;
    int m_ReverbCapacity = 0;
    DSP* m_ReverbSend = nullptr;
    // Mixer thread: the voices' send of the block being mixed, and a scratch block per voice.
    float* m_SendBuffer = nullptr;
    float* m_VoiceScratch = nullptr;
    size_t m_SendFloats = 0;
    bool m_ReverbHeard = false;
    // Mixer thread's share of real time, for getCPUUsage.
    std::atomic<float> m_CPUUsage{0.0f};
};
} // namespace FMOD
