#pragma once

// The kit's outputs: each pulls blocks of the buffer length from its system on a thread of its
// own (SDL's callback thread for devices) and hands them to a sink.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"

#include <string>

namespace FMOD
{
class SoundOutput
{
  public:
    virtual ~SoundOutput() {}
    virtual int GetType() const = 0;
    virtual int GetNumDrivers() = 0;
    virtual std::string GetDriverName(int driver) = 0;
    // The speaker mode the driver is set up for.
    virtual int GetDriverSpeakerMode(int driver) = 0;
    // Starts pulling from the system at its rate, channels and buffer length.
    virtual Result Start(System& system, int driver) = 0;
    virtual void Stop() = 0;
    // Main thread: true when the driver list changed since the last call.
    virtual bool PollDriverListChanged() { return false; }
};

SoundOutput* CreateDeviceOutput();
SoundOutput* CreateNoSoundOutput();
SoundOutput* CreateSteppedOutput();
// Writes 16-bit PCM to the file at path.
SoundOutput* CreateWavWriterOutput(const char* path);
} // namespace FMOD
