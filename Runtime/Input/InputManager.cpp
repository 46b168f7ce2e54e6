/*
 * Keeps the state of keys, mouse and joysticks and answers queries by key code or by axis name.
 * SetKeyState records held keys and the presses and releases of the current frame. ProcessInput
 * merges the joysticks and updates the axes, and InputEndFrame clears whatever is valid for one
 * frame only, so queries belong between those two. Axes refer to keys by code but are stored by
 * key name, so the two name tables must exist before axes are built or transferred.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
// The meta flag of the buttons, the sensitivity, the type and the axis list in the stored form.
const int kInputFieldMetaFlags = 0x800;

typedef std::map<int, std::string> KeyToNameMap;
typedef std::map<std::string, int> NameToKeyMap;
// Both tables are built and deleted together, so a null here means that neither exists.
KeyToNameMap* s_KeyToName = nullptr;
NameToKeyMap* s_NameToKey = nullptr;

const char* const kNamedKeys300[] = {"numlock",    "caps lock",    "scroll lock", "right shift", "left shift",
                                     "right ctrl", "left ctrl",    "right alt",   "left alt",    "right cmd",
                                     "left cmd",   "left super",   "right super", "alt gr",      "compose",
                                     "help",       "print screen", "sys req",     "break",       "menu",
                                     "power",      "euro",         "undo"};
const char* const kNamedKeys271[] = {"enter",  "equals", "up",  "down",    "right",    "left",
                                     "insert", "home",   "end", "page up", "page down"};

// A button goes by its key name; the checked reader converts only a field the data holds.
template <class TransferFunction> void TransferButton(TransferFunction& transfer, int& code, const char* name)
{
    std::string keyName;
    // When reading, the name starts empty. A field the data lacks leaves the code as it was,
    // whereas an empty or unknown name that was read sets it to 0, no button.
    if (transfer.IsWriting())
        keyName = KeyToString(code);
    transfer.Transfer(keyName, name, kInputFieldMetaFlags);
    if (transfer.IsReading() && transfer.DidReadLastProperty())
        code = StringToKey(keyName);
}

bool AnySet(const dynamic_bitset& bits)
{
    // Tests whole blocks instead of single codes, since the callers need only know whether some
    // key is set.
    for (size_t i = 0; i < bits.num_blocks(); ++i)
        if (bits.data()[i] != 0)
            return true;
    return false;
}

void ClearBits(dynamic_bitset& bits)
{
    // Zeroes the blocks in place, so the set keeps its size and stays valid for all key codes.
    memset(bits.data(), 0, bits.num_blocks() * sizeof(dynamic_bitset::block_type));
}

bool ValidKeyCode(int code)
{
    // Code 0 stands for no button, and an axis without an alternative key holds it. The upper
    // bound matches the size of the three key sets, so a code that passes can be tested in them
    // without a further check.
    return code > 0 && code < kKeyCodeCount;
}

InputAxis MakeButtonAxis(const char* name, const char* positive, const char* altPositive)
{
    InputAxis axis(name);
    axis.MakeButton(StringToKey(positive), altPositive ? StringToKey(altPositive) : 0);
    return axis;
}
} // namespace

template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the order of the fields in the stored form. The value and
    // the raw value are left out because they exist at run time only.
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferButton(transfer, negativeButton, "negativeButton");
    TransferButton(transfer, positiveButton, "positiveButton");
    TransferButton(transfer, altNegativeButton, "altNegativeButton");
    TransferButton(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", kInputFieldMetaFlags);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    // The two flags above are single bytes, so padding is needed before the next int.
    transfer.Align();
    transfer.Transfer(type, "type", kInputFieldMetaFlags);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

ORVEX_IMPLEMENT_OBJECT_CLASS(InputManager, "InputManager", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(InputManager, kInputManager)

void RegisterClass_InputManager()
{
    RegisterInitializeClassCallback(InputManager::GetClassIDStatic(), InputManager::RegisterClass,
                                    InputManager::InitializeClass, nullptr, InputManager::CleanupClass);
}

void SetupKeyNameMapping()
{
    // Both the class initialisation and the constructor call this, and only the first call builds
    // the tables.
    if (s_KeyToName != nullptr)
        return;
    s_KeyToName = new KeyToNameMap;
    s_NameToKey = new NameToKeyMap;
    KeyToNameMap& names = *s_KeyToName;
    const struct
    {
        int code;
        const char* name;
    } fixed[] = {{8, "backspace"}, {9, "tab"},     {12, "clear"}, {13, "return"},
                 {19, "pause"},    {27, "escape"}, {32, "space"}};
    for (const auto& key : fixed)
        names[key.code] = key.name;
    // Printable characters are named by themselves. The capitals 65 to 90 are left out because
    // letter keys use the lower-case codes, so "a" gives 97 while "A" is unknown and gives 0. Code
    // 37 gets no name either.
    for (int code = 33; code <= 122; ++code)
        if (code != 37 && (code < 65 || code > 90))
            names[code] = std::string(1, (char)code);
    names[127] = "delete";
    char buffer[100];
    for (int code = 160; code <= 255; ++code)
    {
        // Code 160 becomes "world 0" and 255 becomes "world 95".
        snprintf(buffer, sizeof(buffer), "world %d", code - 160);
        names[code] = buffer;
    }
    // The brackets keep keypad digits apart from the digit row: "5" is code 53 and "[5]" is 261.
    for (int digit = 0; digit <= 9; ++digit)
    {
        snprintf(buffer, sizeof(buffer), "[%d]", digit);
        names[256 + digit] = buffer;
    }
    const char* const keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]"};
    for (int i = 0; i < 5; ++i)
        names[266 + i] = keypad[i];
    for (int i = 0; i < 11; ++i)
        names[271 + i] = kNamedKeys271[i];
    // Counting from 1 puts "f1" at 282, right after "page down" at 281, and "f15" at 296.
    for (int i = 1; i <= 15; ++i)
    {
        snprintf(buffer, sizeof(buffer), "f%d", i);
        names[281 + i] = buffer;
    }
    for (int i = 0; i < 23; ++i)
        names[300 + i] = kNamedKeys300[i];
    for (int button = 0; button <= 6; ++button)
    {
        snprintf(buffer, sizeof(buffer), "mouse %d", button);
        names[kMouseButtonCode + button] = buffer;
    }
    // Each joystick has a block of 20 codes. Row 0 stands for any joystick and its names carry no
    // joystick number, while "joystick 2 button 3" is 43 past the first joystick code.
    for (int joystick = 0; joystick < kJoystickRowCount; ++joystick)
        for (int button = 0; button < 20; ++button)
        {
            if (joystick == 0)
                snprintf(buffer, sizeof(buffer), "joystick button %d", button);
            else
                snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
            names[kJoystickButtonCode + 20 * joystick + button] = buffer;
        }
    // The reverse table is derived from the finished one, so a new key needs adding only above
    // this loop.
    for (KeyToNameMap::const_iterator it = names.begin(); it != names.end(); ++it)
        (*s_NameToKey)[it->second] = it->first;
}

int StringToKey(const std::string& name)
{
    // Missing tables and unknown names both give 0, which ValidKeyCode rejects, so such a button
    // just never counts as pressed.
    if (s_NameToKey == nullptr)
        return 0;
    NameToKeyMap::const_iterator it = s_NameToKey->find(name);
    return it == s_NameToKey->end() ? 0 : it->second;
}

std::string KeyToString(int code)
{
    if (s_KeyToName == nullptr)
        return std::string();
    KeyToNameMap::const_iterator it = s_KeyToName->find(code);
    return it == s_KeyToName->end() ? std::string() : it->second;
}

char16_t NormalizeInputCharacter(char16_t unit)
{
    // Units 3 and 13 both become a line feed and 127 becomes a backspace, so users of the result
    // have one code to test for each.
    if (unit == 3 || unit == 13)
        return 10;
    if (unit == 127)
        return 8;
    return unit;
}

void AddGUIAxes(InputManager::Axes& axes)
{
    // One axis has room for two positive keys. A second axis with the same name adds two more,
    // because lookups by name go through the whole list.
    axes.push_back(MakeButtonAxis("Submit", "return", "joystick button 0"));
    axes.push_back(MakeButtonAxis("Submit", "enter", "space"));
    axes.push_back(MakeButtonAxis("Cancel", "escape", "joystick button 1"));
}

void InputManager::InitializeClass()
{
    SetupKeyNameMapping();
}

void InputManager::CleanupClass()
{
    delete s_KeyToName;
    delete s_NameToKey;
    // Null pointers make the lookups return their empty results and let SetupKeyNameMapping build
    // the tables again.
    s_KeyToName = nullptr;
    s_NameToKey = nullptr;
}

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_EatKeyPressOnTextFieldFocus(true)
    , m_IMECompositionMode(0)
    , m_IMEIsSelected(false)
    , m_ShouldQuit(false)
    , m_SimulateMouseWithTouches(true)
    , m_KeysHeld(kMemInput)
    , m_KeysDownThisFrame(kMemInput)
    , m_KeysUpThisFrame(kMemInput)
    , m_TextFieldInput(false)
{
    memset(m_MouseDelta, 0, sizeof(m_MouseDelta));
    memset(m_JoystickPositions, 0, sizeof(m_JoystickPositions));
    // The defaults look their buttons up by name.
    SetupKeyNameMapping();
    // The size must be kKeyCodeCount in all three sets, since ValidKeyCode checks codes against
    // that constant and not against the sets.
    m_KeysHeld.resize(kKeyCodeCount);
    m_KeysDownThisFrame.resize(kKeyCodeCount);
    m_KeysUpThisFrame.resize(kKeyCodeCount);
    MakeDefaultAxes();
}

InputManager::~InputManager() {}

void InputManager::MakeDefaultAxes()
{
    // Axes are appended to whatever the list holds, so a caller that wants only the defaults has
    // to clear it first. "Horizontal", "Vertical", "Jump" and the "Fire" axes occur twice, once
    // for keyboard or mouse and once for the joystick.
    InputAxis horizontal("Horizontal");
    horizontal.MakeAnalogKey(StringToKey("right"), StringToKey("left"), StringToKey("d"), StringToKey("a"));
    m_Axes.push_back(horizontal);
    InputAxis vertical("Vertical");
    vertical.MakeAnalogKey(StringToKey("up"), StringToKey("down"), StringToKey("w"), StringToKey("s"));
    m_Axes.push_back(vertical);
    m_Axes.push_back(MakeButtonAxis("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(MakeButtonAxis("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(MakeButtonAxis("Fire3", "left cmd", "mouse 2"));
    m_Axes.push_back(MakeButtonAxis("Jump", "space", nullptr));
    const char* const mouseAxes[] = {"Mouse X", "Mouse Y", "Mouse ScrollWheel"};
    for (int i = 0; i < 3; ++i)
    {
        InputAxis mouse(mouseAxes[i]);
        mouse.MakeMouse(i);
        m_Axes.push_back(mouse);
    }
    InputAxis joystickHorizontal("Horizontal");
    joystickHorizontal.MakeJoystick(0);
    m_Axes.push_back(joystickHorizontal);
    InputAxis joystickVertical("Vertical");
    joystickVertical.MakeJoystick(1);
    // Must follow MakeJoystick, which sets invert to false.
    joystickVertical.invert = true;
    m_Axes.push_back(joystickVertical);
    m_Axes.push_back(MakeButtonAxis("Fire1", "joystick button 0", nullptr));
    m_Axes.push_back(MakeButtonAxis("Fire2", "joystick button 1", nullptr));
    m_Axes.push_back(MakeButtonAxis("Fire3", "joystick button 2", nullptr));
    m_Axes.push_back(MakeButtonAxis("Jump", "joystick button 3", nullptr));
    AddGUIAxes(m_Axes);
}

template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    // The global-game-manager part has no fields.
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes", kInputFieldMetaFlags);
    // Version 1 data gets the "Submit" and "Cancel" axes added. This has to come after the list is
    // read, so that they are appended to the stored axes.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
        AddGUIAxes(m_Axes);
}

#define ORVEX_INPUTMANAGER_REDIRECT(TransferType)                                                            \
    void InputManager::VirtualRedirectTransfer(TransferType& transfer)                                       \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
// Each line defines the virtual entry point for one transfer type and so instantiates the Transfer
// templates for it. They are defined in this source file, so another type needs its own line here.
ORVEX_INPUTMANAGER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_INPUTMANAGER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_INPUTMANAGER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_INPUTMANAGER_REDIRECT(SafeBinaryRead)
ORVEX_INPUTMANAGER_REDIRECT(ProxyTransfer)
#undef ORVEX_INPUTMANAGER_REDIRECT

void InputManager::CheckConsistency()
{
    // The transferred fields do not include run-time values, so the axes and the input state start
    // again from 0.
    ResetInputAxes();
}

void InputManager::Reset()
{
    Super::Reset();
    // Without clearing, MakeDefaultAxes would add a second set of defaults behind the current
    // axes.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

float InputManager::GetAxis(const std::string& name) const
{
    float best = 0.0f;
    // Of all axes with this name the one furthest from 0 wins and keeps its sign: 0.4 from the
    // keys and -0.7 from the stick give -0.7. On a tie the earlier axis stays, and an unknown name
    // gives 0.
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && std::fabs(axis.GetValue()) > std::fabs(best))
            best = axis.GetValue();
    return best;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && std::fabs(axis.GetValueRaw()) > std::fabs(best))
            best = axis.GetValueRaw();
    return best;
}

bool InputManager::GetButton(const std::string& name) const
{
    // Looks at the keys and not at the axis value, so smoothing does not delay the answer. The
    // axis type is not considered here, unlike in GetButtonDown and GetButtonUp.
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name &&
            (IsKeyPressedOrDown(axis.positiveButton) || IsKeyPressedOrDown(axis.negativeButton) ||
             IsKeyPressedOrDown(axis.altPositiveButton) || IsKeyPressedOrDown(axis.altNegativeButton)))
            return true;
    return false;
}

// A key axis called name has one of its four buttons set in bits.
bool InputManager::AnyKeyAxisButtonSet(const std::string& name, const dynamic_bitset& bits) const
{
    for (const InputAxis& axis : m_Axes)
    {
        // The mouse and joystick presets leave the button fields as they were, so the type must be
        // checked before those codes are used.
        if (axis.m_Name != name || axis.type != InputAxis::kAxisButton)
            continue;
        for (int code :
             {axis.positiveButton, axis.negativeButton, axis.altPositiveButton, axis.altNegativeButton})
            if (ValidKeyCode(code) && bits.test((size_t)code))
                return true;
    }
    return false;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    return AnyKeyAxisButtonSet(name, m_KeysDownThisFrame);
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    return AnyKeyAxisButtonSet(name, m_KeysUpThisFrame);
}

bool InputManager::HasAxisOrButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name)
            return true;
    return false;
}

bool InputManager::GetAnyKey() const
{
    // The second set adds keys that were pressed and released within this frame, which are no
    // longer held.
    return AnySet(m_KeysHeld) || AnySet(m_KeysDownThisFrame);
}

bool InputManager::GetAnyKeyThisFrame() const
{
    return AnySet(m_KeysDownThisFrame);
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    // Indices outside the table read as a centred stick, so an axis with an unsuitable joystick or
    // axis number stays at 0.
    if (joystick < 0 || joystick >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickPositions[joystick][axis];
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    // A value written to row 0 lasts only until the next ProcessInput, which recomputes that row
    // from the others.
    if (joystick < 0 || joystick >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickPositions[joystick][axis] = value;
}

bool InputManager::GetEnableIMEComposition() const
{
    // Mode 0 follows the text field state, 1 turns composition on, and any other value turns it
    // off.
    if (m_IMECompositionMode == 0)
        return m_TextFieldInput;
    return m_IMECompositionMode == 1;
}

bool InputManager::GetEatKeyPressOnTextFieldFocus() const
{
    if (m_EatKeyPressOnTextFieldFocus)
        return true;
    // With the setting off, a modal GUI window still causes the key press to be eaten. The hook
    // may be null, which counts as no such window.
    return g_GUIHasModalWindow != nullptr && g_GUIHasModalWindow();
}

void InputManager::SetKeyState(int code, bool down)
{
    if (!ValidKeyCode(code))
        return;
    if (down)
    {
        // The held bit is tested before it is set, so a repeated key down does not count as a new
        // press. Down, down, up within one frame leaves one press and one release recorded and the
        // key not held.
        if (!m_KeysHeld.test((size_t)code))
            m_KeysDownThisFrame.set((size_t)code);
        m_KeysHeld.set((size_t)code);
    }
    else
    {
        // A release counts only if the key was held, so a stray key up is not reported.
        if (m_KeysHeld.test((size_t)code))
            m_KeysUpThisFrame.set((size_t)code);
        m_KeysHeld.reset((size_t)code);
    }
}

bool InputManager::IsKeyPressedOrDown(int code) const
{
    // The press set keeps a key that went down and up within one frame visible to axes and buttons
    // until InputEndFrame.
    return ValidKeyCode(code) && (m_KeysHeld.test((size_t)code) || m_KeysDownThisFrame.test((size_t)code));
}

bool InputManager::GetKeyDown(int code) const
{
    return ValidKeyCode(code) && m_KeysDownThisFrame.test((size_t)code);
}

bool InputManager::GetKeyUp(int code) const
{
    return ValidKeyCode(code) && m_KeysUpThisFrame.test((size_t)code);
}

void InputManager::ProcessInput()
{
    float* any = m_JoystickPositions[0];
    // Row 0 is rebuilt from nothing each time, otherwise an old extreme would stay after the stick
    // returns. Each of its axes takes the reading furthest from 0 among the other rows: 0.3 and
    // -0.8 give -0.8.
    memset(any, 0, sizeof(m_JoystickPositions[0]));
    for (int row = 1; row < kJoystickRowCount; ++row)
        for (int i = 0; i < kJoystickAxisCount; ++i)
            if (std::fabs(m_JoystickPositions[row][i]) > std::fabs(any[i]))
                any[i] = m_JoystickPositions[row][i];
    // Comes after the merge because axes with joyNum 0 read row 0.
    for (InputAxis& axis : m_Axes)
        axis.Update();
}

void InputManager::InputEndFrame()
{
    // Held keys and joystick positions stay, as they describe a lasting state. Presses, releases,
    // mouse movement and typed text belong to one frame and would otherwise be seen again in the
    // next.
    ClearBits(m_KeysDownThisFrame);
    ClearBits(m_KeysUpThisFrame);
    memset(m_MouseDelta, 0, sizeof(m_MouseDelta));
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.Reset();
    // Held keys are dropped without recording a release. If a key is still down physically, its
    // next key down counts as a new press, and a key up that arrives first is ignored.
    ClearBits(m_KeysHeld);
    ClearBits(m_KeysDownThisFrame);
    ClearBits(m_KeysUpThisFrame);
    memset(m_JoystickPositions, 0, sizeof(m_JoystickPositions));
    memset(m_MouseDelta, 0, sizeof(m_MouseDelta));
}

bool InputManager::ConfigureButton(int& code) const
{
    // The lowest code pressed this frame wins, so keyboard and mouse come before the joysticks.
    // With no match, code is left unchanged.
    for (int c = 0; c < kJoystickButtonCode; ++c)
        if (m_KeysDownThisFrame.test((size_t)c))
        {
            code = c;
            return true;
        }
    // The 20 codes for any joystick are skipped, so a joystick press is reported under the code of
    // a particular joystick.
    for (int c = kJoystickButtonCode + 20; c < kKeyCodeCount; ++c)
        if (m_KeysDownThisFrame.test((size_t)c))
        {
            code = c;
            return true;
        }
    return false;
}

void Application_CUSTOM_Quit()
{
    // Only a request is recorded here, and Application_CUSTOM_CancelQuit can withdraw it by
    // clearing the same flag.
    GetInputManager().m_ShouldQuit = true;
}

void Application_CUSTOM_CancelQuit()
{
    GetInputManager().m_ShouldQuit = false;
}
