#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/dynamic_bitset.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Math/Vector2.h"

#include <string>
#include <vector>

// Key codes: 1-322 keyboard keys, 323 + n mouse button n (0-6), 330 + b button b of any
// joystick, 330 + 20 * j + b button b of joystick j (1-11). 0 is no key.
enum
{
    kKeyCodeCount = 570,
    kMouseButtonCode = 323,
    kJoystickButtonCode = 330,
    kJoystickRowCount = 12, // row 0 is any joystick
    kJoystickAxisCount = 20,
};

// All input state of the player: the named axes, key, mouse-button and joystick-button state by
// frame, the mouse, the joystick axes, the text typed this frame, text-input and input-method
// state, and the one quit request. Class 13 in manager slot 1. Main thread only.
class InputManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, 13)
    typedef std::vector<InputAxis> Axes;

    InputManager(MemLabelId label, ObjectCreationMode mode);
    ~InputManager() override;

    static void InitializeClass();
    static void CleanupClass();

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // Version 2: "Base", then "m_Axes"; version 1 and older data gets the GUI axes appended.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Forgets all input.
    void CheckConsistency() override;
    // The default axes again; the composition text is dropped.
    void Reset() override;

    // Strongest value among the axes called name (case-sensitive); 0 when none.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    // Any of the four buttons of any axis called name is held or went down this frame.
    bool GetButton(const std::string& name) const;
    // As GetButton, for key axes only, from this frame's down / up sets.
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;
    bool HasAxisOrButton(const std::string& name) const;
    bool GetAnyKey() const;
    bool GetAnyKeyThisFrame() const;

    // 0 and ignored outside rows 0-11 and axes 0-19.
    float GetJoystickPosition(int joystick, int axis) const;
    void SetJoystickPosition(int joystick, int axis, float value);

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }
    bool GetEnableIMEComposition() const;
    bool GetEatKeyPressOnTextFieldFocus() const;

    // The only way the back ends change key state. Codes outside 1-569 are ignored: later back
    // ends pass outside codes, and 0 is "no key", which must never read as pressed.
    void SetKeyState(int code, bool down);
    // Held now or pressed this frame; false outside 1-569.
    bool IsKeyPressedOrDown(int code) const;
    bool GetKey(int code) const { return IsKeyPressedOrDown(code); }
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;

    // Once per frame before scripts: the any-joystick row, then every axis in list order.
    void ProcessInput();
    // Clears this frame's down and up sets, the mouse delta and the typed text.
    void InputEndFrame();
    void ResetInputAxes();
    // The lowest code pressed this frame among 0-329, else among 350-569, for a binding dialog.
    bool ConfigureButton(int& code) const;

    const float* GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(int component, float value) { m_MouseDelta[component] = value; }
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }

    Axes& GetAxes() { return m_Axes; }
    const dynamic_bitset& GetKeysHeld() const { return m_KeysHeld; }
    const dynamic_bitset& GetKeysDownThisFrame() const { return m_KeysDownThisFrame; }
    const dynamic_bitset& GetKeysUpThisFrame() const { return m_KeysUpThisFrame; }

    // Plain properties the bindings, the event code and the GUI read and write.
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_EatKeyPressOnTextFieldFocus;
    int m_IMECompositionMode; // 0 automatic, 1 on, 2 off
    bool m_IMEIsSelected;
    bool m_ShouldQuit; // the one quit request of the player
    bool m_SimulateMouseWithTouches;

  private:
    void MakeDefaultAxes();
    bool AnyKeyAxisButtonSet(const std::string& name, const dynamic_bitset& bits) const;

    Axes m_Axes;
    dynamic_bitset m_KeysHeld;
    dynamic_bitset m_KeysDownThisFrame;
    dynamic_bitset m_KeysUpThisFrame;
    float m_MouseDelta[4];    // x, y, horizontal scroll, vertical scroll
    Vector2f m_MousePosition; // window pixels, origin bottom left
    float m_JoystickPositions[kJoystickRowCount][kJoystickAxisCount];
    bool m_TextFieldInput;
};

InputManager& GetInputManager();
InputManager* GetInputManagerPtr();

// Whether the immediate-mode GUI, which sits above the input manager, shows a modal window; it
// fills the slot when it starts. Null: none.
inline bool (*g_GUIHasModalWindow)() = nullptr;

// The key-name table: exact look-ups, 0 / empty for unknown names and codes.
int StringToKey(const std::string& name);
std::string KeyToString(int code);
// Fills the table once per process; a second call does nothing.
void SetupKeyNameMapping();
// 3 and 13 become 10, 8 and 127 become 8; every other unit stays.
char16_t NormalizeInputCharacter(char16_t unit);
// Appends "Submit", "Submit" and "Cancel".
void AddGUIAxes(InputManager::Axes& axes);

// The script quit calls: set and clear the quit request.
void Application_CUSTOM_Quit();
void Application_CUSTOM_CancelQuit();

void RegisterClass_InputManager();
