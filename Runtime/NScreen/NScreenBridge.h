#pragma once

// The player's side of a remote second screen: every frame it copies the picture into the shared
// block, follows the window size the host asks for, and takes the host's mouse and keys into the
// input manager, turning mouse changes into GUI events. Main thread. Nothing of its own is
// stored: its serialized form is the Object base only.

#include "Runtime/BaseClasses/ObjectDefines.h"

class NScreenSharedMem;
struct InputEvent;
struct Touch;
struct Vector2f;

class NScreenBridge : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(NScreenBridge, Object, 280)
    NScreenBridge(MemLabelId label, ObjectCreationMode mode);
    ~NScreenBridge() override;

    void ThreadedCleanup() {}

    // Opens "/OrvexRemoteGameNScreen<n>"; false (after the console line) leaves the bridge without
    // a block, and frames run without a second screen.
    bool InitClient(int n);
    void Update();
    void UpdateClient();
    void Shutdown();

    int GetClientNumber() const { return m_ClientNumber; }
    NScreenSharedMem* GetSharedMem() const { return m_SharedMem; }

  private:
    int m_ClientNumber;             // -1 while not connected
    NScreenSharedMem* m_SharedMem;  // owned; null when none
};

// Records class 280 with the class registry.
void RegisterClass_NScreenBridge();

// Simulated mouse events, also usable without a second screen.
void SendGUIEvents();
void SimulateInputEvents(const bool buttons[3]);
void GenerateAndSendInputDownUpEvent(int button, bool down);
void CaptureEventMousePosition(InputEvent& event);
void RestoreMouseState(const Vector2f& position, const bool buttons[3]);
// Turns touches into the mouse while the input manager simulates it; this platform has no source
// of touches, so the first form has nothing to do.
void SimulateMouseInput();
// The same over a given frame: activeCount touches down, touches[0..count) the frame's touches.
void SimulateMouseInput(int activeCount, const Touch* touches, int count);
// The number of active touches on this platform: none.
int GetActiveTouchCount();
// Tests: forget the last seen buttons and mouse position.
void ResetSimulatedMouseState();
