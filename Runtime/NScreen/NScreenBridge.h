#pragma once

// The player's side of a remote second screen: every frame it copies the picture into the shared
// block, follows the window size the host asks for, and takes the host's mouse and keys into the
// input manager, turning mouse changes into GUI events. Main thread.

class NScreenSharedMem;
struct InputEvent;

class NScreenBridge
{
  public:
    NScreenBridge();
    ~NScreenBridge();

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

// Simulated mouse events, also usable without a second screen.
void SendGUIEvents();
void SimulateInputEvents(const bool buttons[3]);
void GenerateAndSendInputDownUpEvent(int button, bool down);
void CaptureEventMousePosition(InputEvent& event);
// Tests: forget the last seen buttons and mouse position.
void ResetSimulatedMouseState();
