#pragma once

// The block of shared memory that a second-screen host (another process) and the player share:
// a 336-byte header the host writes (window size, mouse, keys, a reset request and a
// process-shared lock), then the picture the player writes. The player only opens a block the
// host made; the host owns, sizes and removes it.

#include "Runtime/Utilities/Types.h"

#include <string>

// Header byte offsets (32-bit signed fields in the machine's byte order).
enum NScreenHeaderOffset
{
    kNScreenWidth = 0,
    kNScreenHeight = 4,
    kNScreenResetRequest = 12,
    kNScreenMouseX = 16,
    kNScreenMouseY = 20,
    kNScreenMouseButton = 24,
    kNScreenMouseButtonState = 28,
    kNScreenKeyEventCount = 32,
    kNScreenKeyCodes = 36,
    kNScreenKeyEventTypes = 164,
    kNScreenLock = 292,
    kNScreenHeaderSize = 336,
};
enum
{
    kNScreenMaxKeyEvents = 32,
    kNScreenPicturePixels = 921600,
    kNScreenPictureSize = kNScreenPicturePixels * 4,
};

class NScreenSharedMem
{
  public:
    NScreenSharedMem(int pictureSize, bool owner, const std::string& name);
    ~NScreenSharedMem();

    // Opens and maps the block "/<name>". The player's side never creates it, and accepts it only
    // when it is at least the full length, belongs to this user and is closed to group and others.
    bool Init();
    // The owner's side: the lock as a robust process-shared mutex.
    bool InitializeMutex();
    void ShutdownMutex();
    // Takes the lock, waiting at most timeoutMs; recovers a lock whose holder died. False when
    // not taken (the frame then skips the exchange).
    bool Lock(int timeoutMs);
    void Unlock();

    UInt8* GetHeader() const { return m_Base; }
    UInt8* GetPicture() const { return m_Picture; }
    size_t GetLength() const { return m_Length; }
    SInt32 Read(int offset) const;
    void Write(int offset, SInt32 value);

  private:
    int m_Descriptor;
    size_t m_Length;
    std::string m_Name;
    bool m_Owner;
    bool m_Attempted;
    UInt8* m_Base;
    UInt8* m_Picture;
};
