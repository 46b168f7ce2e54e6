#pragma once

// The start-up configuration dialog: resolution, windowed mode, quality level, whether it shows
// only with Option held, and the input bindings of the game's axes, all stored as player
// preferences before the graphics device exists.

#include "PlatformDependent/Linux/AppKit/Nib.h"
#include "Runtime/Graphics/ScreenManager.h"

#include <string>
#include <vector>

class InputAxis;

// What the dialog reads of the player and quality settings. The player settings' part is taken
// from the loaded player settings when the dialog is decided; the quality levels are start-up's.
struct ScreenSelectorSettings
{
    std::string productName;
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    bool defaultIsFullScreen = true;
    int displayResolutionDialog = 1; // 0 never, 1 on, 2 hidden unless asked for
    std::vector<std::string> qualityLevelNames;
    int currentQualityLevel = 0;
};
void SetScreenSelectorSettings(const ScreenSelectorSettings& settings);
ScreenSelectorSettings& GetScreenSelectorSettings();
// Copies the quality level names and the current level from the quality settings, and product
// name, default size and full screen and "displayResolutionDialog" from the player settings; a
// manager that is not loaded leaves its part of the record as it is.
void FillScreenSelectorSettingsFromPlayerSettings();

// Ends the process (code 1 for Quit); tests replace it.
typedef void (*ScreenSelectorExitFunction)(int code);
void SetScreenSelectorExitFunction(ScreenSelectorExitFunction function);

// The resolution and input tables: Enter and Return send Play: to the table's delegate; other
// keys go to the table.
class ScreenSelectorTableView : public NSTableView
{
  public:
    void keyDown(const NSEvent& event) override;
};

// The input table's delegate: editing a cell captures a binding instead.
class InputListDelegate : public NSTableViewDelegate
{
  public:
    bool shouldEditTableColumn(NSTableView& table, bool identified, int row) override;
};

class ScreenSelector : public NSTableViewDataSource, public NSNibOwner
{
  public:
    ScreenSelector();

    void awakeFromNib();
    void Play();
    void Save();
    void SaveAndQuit();
    void Quit();
    void windowWillClose() override;

    // The interface file's connections: outlets by their names, actions "Play:", "Save:",
    // "SaveAndQuit:" and "Quit:".
    NSButton* buttonOutlet(const std::string& name) override;
    NSTableView* tableOutlet(const std::string& name) override;
    NSMatrix* matrixOutlet(const std::string& name) override;
    bool sendAction(const std::string& action) override;

    int numberOfRowsInTableView(NSTableView& table) override;
    std::string objectValue(NSTableView& table, bool editable, bool identified, int row) override;

    // Outlets, filled by the interface file.
    NSButton m_OptionKey;
    ScreenSelectorTableView m_ScreenResolution; // tag 0
    NSButton m_Windowed;
    NSMatrix m_GraphicsQuality;
    ScreenSelectorTableView m_Input; // tag 1

    ScreenManager::Resolutions m_ResolutionList;
    bool m_PlayPressed;
    InputListDelegate m_InputListDelegate;
};

// The key-capture window's controller.
class KeyConfig : public NSNibOwner
{
  public:
    void setControlName(const std::string& name, bool isJoystick);
    std::string* labelOutlet(const std::string& name) override
    {
        return name == "m_KeyLabel" ? &m_KeyLabel : nullptr;
    }
    std::string m_KeyLabel;
};

// Starts a capture for an editable cell of the input table and stores the result; always false
// (the cell itself is never edited).
bool InputListShouldEditTableColumn(bool identified, int row);
// Waits until no key is held, then returns the next key pressed.
int GetConfigureButton(const std::string& name);
// The first joystick axis (joysticks from 1) that moves by more than 0.3; false when escape or
// the left mouse button stops the capture.
bool GetConfigureJoyAxis(const std::string& name, int* joystick, int* axis);

// Decides, loads and runs the dialog; returns true.
bool DisplayScreenSelectorIfNecessary();
// Applies the stored bindings to the input axes.
void LoadUserConfiguredInput();
// The axis of an input-table row and whether the row is its negative side; null past the end.
InputAxis* GetRowAxis(int row, bool* negative);
