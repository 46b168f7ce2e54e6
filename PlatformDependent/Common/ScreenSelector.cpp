#include "PlatformDependent/Common/ScreenSelector.h"

#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Common/PlayerPrefs.h"
#include "PlatformDependent/Common/ScreenManagerOSX.h"
#include "PlatformDependent/Linux/CoreGraphics/DisplayServices.h"
#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <syslog.h>

namespace
{
ScreenSelectorSettings s_Settings;
ScreenSelectorExitFunction s_Exit = nullptr;

const char* const kWidthKey = "Screenmanager Resolution Width";
const char* const kHeightKey = "Screenmanager Resolution Height";
const char* const kFullscreenKey = "Screenmanager Is Fullscreen mode";
const char* const kQualityKey = "OrvexGraphicsQuality";
const char* const kPressAltKey = "Screenmanager Press alt to display";
const char* const kJoystickNumberPrefix = "__Input Joystick Number ";
const char* const kJoystickAxisPrefix = "__Input Joystick Axis ";
const char* const kKeyPrefixes[4] = {"__Input Key Pos", "__Input Key Neg", "__Input Key Alt Pos",
                                     "__Input Key Alt Neg"};

void EndProcess(int code)
{
    if (s_Exit)
        s_Exit(code);
    else
        exit(code);
}

int DefaultsInt(const char* key, int fallback)
{
    UserDefaultsValue value;
    if (!UserDefaults::Standard().ObjectForKey(key, value))
        return fallback;
    return value.type == 'i' ? value.intValue : value.type == 'f' ? (int)value.floatValue : fallback;
}

bool IsBindable(const InputAxis& axis)
{
    return axis.type == InputAxis::kAxisButton || axis.type == InputAxis::kAxisJoystick;
}

int* KeyField(InputAxis& axis, int which)
{
    int* fields[4] = {&axis.positiveButton, &axis.negativeButton, &axis.altPositiveButton,
                      &axis.altNegativeButton};
    return fields[which];
}
} // namespace

void SetScreenSelectorSettings(const ScreenSelectorSettings& settings)
{
    s_Settings = settings;
}

ScreenSelectorSettings& GetScreenSelectorSettings()
{
    return s_Settings;
}

void SetScreenSelectorExitFunction(ScreenSelectorExitFunction function)
{
    s_Exit = function;
}

InputAxis* GetRowAxis(int row, bool* negative)
{
    InputManager::Axes& axes = GetInputManager().GetAxes();
    int current = 0;
    for (InputAxis& axis : axes)
    {
        if (!IsBindable(axis))
            continue;
        if (current++ == row)
        {
            *negative = false;
            return &axis;
        }
        if (axis.negativeButton != 0 && current++ == row)
        {
            *negative = true;
            return &axis;
        }
    }
    return nullptr;
}

void LoadUserConfiguredInput()
{
    for (InputAxis& axis : GetInputManager().GetAxes())
    {
        const std::string& name = axis.GetName();
        if (axis.type == InputAxis::kAxisJoystick)
        {
            const std::string number = PlayerPrefs::GetString(kJoystickNumberPrefix + name);
            if (IsStringNumber(number))
                axis.joyNum = atoi(number.c_str());
            const std::string index = PlayerPrefs::GetString(kJoystickAxisPrefix + name);
            if (IsStringNumber(index))
                axis.axis = atoi(index.c_str());
        }
        else if (axis.type == InputAxis::kAxisButton)
        {
            for (int which = 0; which < 4; ++which)
            {
                const int key = StringToKey(PlayerPrefs::GetString(kKeyPrefixes[which] + name));
                if (key != 0)
                    *KeyField(axis, which) = key;
            }
        }
    }
}

void KeyConfig::setControlName(const std::string& name, bool isJoystick)
{
    char label[512];
    if (isJoystick)
        snprintf(label, sizeof(label), "Move the Joystick Axis for \"%s\" or press escape.", name.c_str());
    else
        snprintf(label, sizeof(label), "Press the button or key for \"%s\"", name.c_str());
    m_KeyLabel = label;
}

namespace
{
// No frames run inside the dialog: input is read directly.
void PollInput()
{
    GetInputManager().InputEndFrame();
    InputReadMouseState();
    InputReadMousePosition();
    InputReadKeyboardState();
    InputReadJoysticks();
}

KeyConfig* OpenKeyConfig(const std::string& name, bool isJoystick)
{
    KeyConfig* config = new KeyConfig();
    if (!NSBundleLoadNibNamed("KeyConfig.nib", config))
        printf("Can't show input window\n");
    config->setControlName(name, isJoystick);
    // Wait until whatever opened the window is let go.
    int held = 0;
    do
    {
        PollInput();
        NSApplicationRunModalStep(config);
    } while (GetInputManager().ConfigureButton(held));
    return config;
}
} // namespace

int GetConfigureButton(const std::string& name)
{
    KeyConfig* config = OpenKeyConfig(name, false);
    int key = 0;
    for (;;)
    {
        PollInput();
        if (GetInputManager().ConfigureButton(key))
            break;
        NSApplicationRunModalStep(config);
    }
    NSNibCloseWindow(config);
    delete config;
    return key;
}

bool GetConfigureJoyAxis(const std::string& name, int* joystick, int* axis)
{
    KeyConfig* config = OpenKeyConfig(name, true);
    InputManager& input = GetInputManager();
    float start[kJoystickRowCount][kJoystickAxisCount];
    for (int j = 0; j < kJoystickRowCount; ++j)
        for (int a = 0; a < kJoystickAxisCount; ++a)
            start[j][a] = input.GetJoystickPosition(j, a);
    bool found = false;
    while (!found)
    {
        for (int j = 1; j < kJoystickRowCount && !found; ++j)
            for (int a = 0; a < kJoystickAxisCount && !found; ++a)
                if (std::fabs(input.GetJoystickPosition(j, a) - start[j][a]) > 0.3f)
                {
                    *joystick = j;
                    *axis = a;
                    found = true;
                }
        if (found)
            break;
        PollInput();
        NSApplicationRunModalStep(config);
        if (input.GetKey(StringToKey("escape")) || input.GetKey(kMouseButtonCode))
            break;
    }
    NSNibCloseWindow(config);
    delete config;
    return found;
}

bool InputListDelegate::shouldEditTableColumn(NSTableView&, bool identified, int row)
{
    return InputListShouldEditTableColumn(identified, row);
}

void ScreenSelectorTableView::keyDown(const NSEvent& event)
{
    const bool enter = event.characters == u"\x03" || event.characters == u"\r";
    if (enter && delegate != nullptr && delegate->sendAction("Play:"))
        return;
    NSTableView::keyDown(event);
}

bool InputListShouldEditTableColumn(bool identified, int row)
{
    bool negative = false;
    InputAxis* axis = GetRowAxis(row, &negative);
    if (axis == nullptr)
        return false;
    const std::string& name = axis->GetName();
    if (axis->type == InputAxis::kAxisJoystick)
    {
        int joystick = 0, index = 0;
        if (GetConfigureJoyAxis(name, &joystick, &index))
        {
            axis->joyNum = joystick;
            axis->axis = index;
            PlayerPrefs::SetString(kJoystickNumberPrefix + name, std::to_string(joystick));
            PlayerPrefs::SetString(kJoystickAxisPrefix + name, std::to_string(index));
        }
        return false;
    }
    const int key = GetConfigureButton(axis->GetDescriptiveName(negative));
    *KeyField(*axis, (negative ? 1 : 0) + (identified ? 2 : 0)) = key;
    for (int which = 0; which < 4; ++which)
        PlayerPrefs::SetString(kKeyPrefixes[which] + name, KeyToString(*KeyField(*axis, which)));
    return false;
}

ScreenSelector::ScreenSelector()
    : m_PlayPressed(false)
{
    m_ScreenResolution.tag = 0;
    m_Input.tag = 1;
}

void ScreenSelector::awakeFromNib()
{
    ScreenManager* screen = GetScreenManagerPtr();
    m_ResolutionList = screen ? screen->GetResolutions(0, false) : ScreenManager::Resolutions();
    m_PlayPressed = false;
    m_ScreenResolution.dataSource = this;
    m_ScreenResolution.reloadData();
    m_ScreenResolution.selectedRow = ScreenManager::FindClosestResolution(
        m_ResolutionList, PlayerPrefs::GetInt(kWidthKey, 0), PlayerPrefs::GetInt(kHeightKey, 0));
    m_Input.dataSource = this;
    m_Input.delegate = &m_InputListDelegate;
    m_Windowed.state = PlayerPrefs::GetInt(kFullscreenKey, 0) == 0 ? 1 : 0;
    m_OptionKey.state = DefaultsInt(kPressAltKey, 0) != 0 ? 1 : 0;

    const std::vector<std::string>& levels = s_Settings.qualityLevelNames;
    m_GraphicsQuality.cells.clear();
    for (size_t i = 0; i < levels.size(); ++i)
    {
        NSButtonCell cell;
        cell.title = levels[i];
        cell.tag = (int)i;
        m_GraphicsQuality.cells.push_back(cell);
    }
    m_GraphicsQuality.autosizesCells = levels.size() > 6;
    // A stored level outside the list (another build's settings) is clamped into it.
    const int stored = DefaultsInt(kQualityKey, 0);
    const int count = (int)levels.size();
    m_GraphicsQuality.selectCellWithTag(count > 0 ? std::max(0, std::min(stored, count - 1)) : 0);
}

void ScreenSelector::Save()
{
    // With no row selected the stored resolution stays as it is.
    const int row = m_ScreenResolution.selectedRow;
    if (row >= 0 && row < (int)m_ResolutionList.size())
    {
        PlayerPrefs::SetInt(kWidthKey, m_ResolutionList[row].width);
        PlayerPrefs::SetInt(kHeightKey, m_ResolutionList[row].height);
    }
    PlayerPrefs::SetInt(kFullscreenKey, m_Windowed.state == 0 ? 1 : 0);
    if (m_GraphicsQuality.selectedIndex >= 0)
        UserDefaults::Standard().SetObject(kQualityKey,
                                           UserDefaultsValue::Int(m_GraphicsQuality.selectedTag()));
    UserDefaults::Standard().SetObject(kPressAltKey, UserDefaultsValue::Int(m_OptionKey.state != 0 ? 1 : 0));
    // The game plays on the display the dialog was moved to.
    double x = 0.0, y = 0.0;
    CGDirectDisplayID display = 0;
    unsigned count = 0;
    if (NSNibWindowScreenCenter(this, &x, &y) && CGGetDisplaysWithPoint(x, y, 1, &display, &count) == 0 &&
        count == 1)
    {
        SetDisplayID(display);
        if (ScreenManagerOSX* screen = dynamic_cast<ScreenManagerOSX*>(GetScreenManagerPtr()))
            screen->SetDisplayID(display);
    }
    UserDefaults::Standard().Synchronize();
}

void ScreenSelector::Play()
{
    m_PlayPressed = true;
    Save();
    NSApplicationStopModal();
}

void ScreenSelector::SaveAndQuit()
{
    Save();
    EndProcess(1);
}

void ScreenSelector::Quit()
{
    EndProcess(1);
}

void ScreenSelector::windowWillClose()
{
    if (!m_PlayPressed)
        EndProcess(1);
}

NSButton* ScreenSelector::buttonOutlet(const std::string& name)
{
    return name == "m_OptionKey" ? &m_OptionKey : name == "m_Windowed" ? &m_Windowed : nullptr;
}

NSTableView* ScreenSelector::tableOutlet(const std::string& name)
{
    return name == "m_ScreenResolution" ? &m_ScreenResolution : name == "m_Input" ? &m_Input : nullptr;
}

NSMatrix* ScreenSelector::matrixOutlet(const std::string& name)
{
    return name == "m_GraphicsQuality" ? &m_GraphicsQuality : nullptr;
}

bool ScreenSelector::sendAction(const std::string& action)
{
    if (action == "Play:")
        Play();
    else if (action == "Save:")
        Save();
    else if (action == "SaveAndQuit:")
        SaveAndQuit();
    else if (action == "Quit:")
        Quit();
    else
        return false;
    return true;
}

int ScreenSelector::numberOfRowsInTableView(NSTableView& table)
{
    if (table.tag == 0)
        return (int)m_ResolutionList.size();
    if (table.tag != 1)
        return 0;
    int rows = 0;
    for (const InputAxis& axis : GetInputManager().GetAxes())
        if (IsBindable(axis))
            rows += axis.negativeButton != 0 ? 2 : 1;
    return rows;
}

std::string ScreenSelector::objectValue(NSTableView& table, bool editable, bool identified, int row)
{
    if (table.tag == 0 && row >= 0 && row < (int)m_ResolutionList.size())
    {
        char text[64];
        snprintf(text, sizeof(text), "%d x %d", m_ResolutionList[row].width, m_ResolutionList[row].height);
        return text;
    }
    bool negative = false;
    InputAxis* axis = table.tag == 1 ? GetRowAxis(row, &negative) : nullptr;
    if (axis == nullptr)
        return "null";
    if (!editable)
        return axis->GetDescriptiveName(negative);
    if (axis->type == InputAxis::kAxisJoystick)
        return identified ? std::string() : GetJoystickAxisName(axis->joyNum, axis->axis);
    if (identified)
        return GetNiceKeyname(negative ? axis->altNegativeButton : axis->altPositiveButton);
    return GetNiceKeyname(negative ? axis->negativeButton : axis->positiveButton);
}

void FillScreenSelectorSettingsFromPlayerSettings()
{
    // The quality levels the dialog offers, with the one in force preselected.
    if (const QualitySettings* quality = GetQualitySettingsPtr())
    {
        s_Settings.qualityLevelNames = quality->GetQualitySettingsNames();
        s_Settings.currentQualityLevel = quality->GetCurrentIndex();
    }
    const PlayerSettings* player = GetPlayerSettingsPtr();
    if (player == nullptr)
        return;
    s_Settings.productName = player->productName;
    s_Settings.defaultScreenWidth = player->defaultScreenWidth;
    s_Settings.defaultScreenHeight = player->defaultScreenHeight;
    s_Settings.defaultIsFullScreen = player->defaultIsFullScreen;
    s_Settings.displayResolutionDialog = player->displayResolutionDialog;
}

bool DisplayScreenSelectorIfNecessary()
{
    FillScreenSelectorSettingsFromPlayerSettings();
    const std::string title = s_Settings.productName + " Configuration";
    UserDefaults& defaults = UserDefaults::Standard();
    defaults.RegisterDefault(kWidthKey, UserDefaultsValue::Int(s_Settings.defaultScreenWidth));
    defaults.RegisterDefault(kHeightKey, UserDefaultsValue::Int(s_Settings.defaultScreenHeight));
    defaults.RegisterDefault(kFullscreenKey, UserDefaultsValue::Int(s_Settings.defaultIsFullScreen ? 1 : 0));
    defaults.RegisterDefault(kQualityKey, UserDefaultsValue::Int(s_Settings.currentQualityLevel));
    defaults.RegisterDefault(kPressAltKey,
                             UserDefaultsValue::Int(s_Settings.displayResolutionDialog != 1 ? 1 : 0));
    if (s_Settings.displayResolutionDialog == 0)
        return true;
    LoadUserConfiguredInput();
    const bool show = OptionKeyHeld() || DefaultsInt(kPressAltKey, 0) == 0 ||
                      (s_Settings.displayResolutionDialog == 2 && HasARGV("show-screen-selector"));
    if (!show)
        return true;
    ScreenSelector* selector = new ScreenSelector();
    if (!NSBundleLoadNibNamed("ScreenSelector.nib", selector))
    {
        syslog(LOG_ERR, "Couldn't load Screen selector nib!");
        fprintf(stderr, "Couldn't load Screen selector nib!\n");
        delete selector;
        return true;
    }
    selector->awakeFromNib();
    NSApplicationRunModal(selector, title);
    NSNibCloseWindow(selector);
    delete selector;
    return true;
}
