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

// Sample formats; the mixer's own is float.
enum : int
{
    kSoundFormatNone = 0,
    kSoundFormatPCM8 = 1,
    kSoundFormatPCM16 = 2,
    kSoundFormatPCMFloat = 5,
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
typedef float (*RolloffCallback)(Channel* channel, float distance);

struct DSPState
{
    DSP* instance;
    void* plugindata;
};
// Processes one block: length frames of inChannels interleaved floats in, outChannels out.
typedef Result (*DSPReadCallback)(DSPState* state, float* inBuffer, float* outBuffer, unsigned length,
                                  int inChannels, int outChannels);
struct DSPDescription
{
    char name[32];
    int channels;
    DSPReadCallback read;
    void* userdata;
};

Result System_Create(System** system);

// Test seam for the callers' failure paths: the injector answers for the named System call
// ("init", "setSoftwareFormat", ...; 0 lets the call run) and the clock source replaces the count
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

    // Made by System::createDSP, ended by release().
    DSP(System* system, const DSPDescription& description);
    ~DSP();

  private:
    friend class System;
    friend class ChannelGroup;
    friend class DSPConnection;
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
    // Mixer thread only: the block the buffers hold.
    uint64_t m_Tick = 0;
    float* m_InBuffer = nullptr;
    float* m_OutBuffer = nullptr;
    size_t m_BufferFloats = 0;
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

    // Made by the system, ended by release().
    ChannelGroup(System* system, const char* name);
    ~ChannelGroup();

  private:
    friend class System;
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
    Result init(int maxChannels, unsigned flags, void* extraDriverData);
    // Stops the output and the mixer; the object is kept for the next init.
    Result close();
    // Main thread, once a frame: delivers the callbacks.
    Result update();
    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    // Frames mixed since init, as high and low words of one 64-bit count.
    Result getDSPClock(unsigned* high, unsigned* low);
    Result getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total);
    Result setUserData(void* userData);
    Result getUserData(void** userData);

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

    // Made by System_Create, ended by release().
    System();
    ~System();

  private:
    friend class DSP;
    friend class ChannelGroup;
    SoundOutput* MakeOutput(int type);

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
    // Mixer thread: the block counter the units compare against.
    uint64_t m_MixTick = 0;
    // Written by the mixer thread, read anywhere: frames mixed since init.
    std::atomic<uint64_t> m_DSPClock{0};
    // Mixer thread's share of real time, for getCPUUsage.
    std::atomic<float> m_CPUUsage{0.0f};
};
} // namespace FMOD
