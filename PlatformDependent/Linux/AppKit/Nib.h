#pragma once

// Stands for interface files and the controls they hold. Loading an interface file connects its
// controls to the owner's outlets and running it modally shows it; both go through a loader: one
// the application installs (a scripted one under the null back end), else the plain X window of
// the application's display. Without either, loading fails.

#include "PlatformDependent/Linux/AppKit/AppKit.h"

#include <string>
#include <vector>

struct NSButton
{
    int state = 0; // check boxes: 1 ticked
    NSRect frame;  // in its window, top-left origin; set by the interface file
};

enum : char16_t
{
    // Cocoa's function-key characters of the arrows.
    kUpArrowCharacter = 0xF700,
    kDownArrowCharacter = 0xF701,
};

class NSTableView;
class NSTableViewDataSource
{
  public:
    virtual ~NSTableViewDataSource() {}
    virtual int numberOfRowsInTableView(NSTableView& table) = 0;
    // column: whether it is editable, and whether it has an identifier.
    virtual std::string objectValue(NSTableView& table, bool editable, bool identified, int row) = 0;
};

// What a table asks of its delegate; also the target of actions by name ("Play:").
class NSTableViewDelegate
{
  public:
    virtual ~NSTableViewDelegate() {}
    // Whether the cell may be edited in place; column: whether it has an identifier.
    virtual bool shouldEditTableColumn(NSTableView& table, bool identified, int row) { return false; }
    // False when there is no action of that name.
    virtual bool sendAction(const std::string& action) { return false; }
};

class NSTableView
{
  public:
    virtual ~NSTableView() {}
    int tag = 0;
    int selectedRow = -1;
    NSTableViewDataSource* dataSource = nullptr;
    NSTableViewDelegate* delegate = nullptr;
    NSRect frame; // in its window, top-left origin; set by the interface file
    void reloadData() { selectedRow = -1; }
    int numberOfRows() { return dataSource ? dataSource->numberOfRowsInTableView(*this) : 0; }
    // The focused table's keys: the up and down arrows move the selection.
    virtual void keyDown(const NSEvent& event);
};

struct NSButtonCell
{
    std::string title;
    int tag = 0;
};

// A radio matrix of one column.
struct NSMatrix
{
    std::vector<NSButtonCell> cells;
    int selectedIndex = -1;
    bool autosizesCells = false;
    NSRect frame; // in its window, top-left origin; set by the interface file
    bool selectCellWithTag(int tag)
    {
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].tag == tag)
            {
                selectedIndex = (int)i;
                return true;
            }
        return false;
    }
    int selectedTag() const { return selectedIndex >= 0 ? cells[selectedIndex].tag : -1; }
};

// The owner of an interface file: its outlets by name, the buttons' actions (sendAction) and the
// window's close button. The owner may also be a table's delegate.
class NSNibOwner : public NSTableViewDelegate
{
  public:
    virtual NSButton* buttonOutlet(const std::string& name) { return nullptr; }
    virtual NSTableView* tableOutlet(const std::string& name) { return nullptr; }
    virtual NSMatrix* matrixOutlet(const std::string& name) { return nullptr; }
    virtual std::string* labelOutlet(const std::string& name) { return nullptr; }
    virtual void windowWillClose() {}
};

struct NibLoader
{
    // Fills the owner's outlets from the named interface file; false when it cannot.
    bool (*load)(const std::string& name, NSNibOwner* owner);
    // Runs the owner's window modally until NSApplicationStopModal.
    void (*runModal)(NSNibOwner* owner, const std::string& title);
    // One step of a modal session of the owner's window (events handled, nothing waited for).
    void (*runModalStep)(NSNibOwner* owner);
    // Closes and releases the owner's window; may be null.
    void (*closeWindow)(NSNibOwner* owner);
};
void SetNibLoader(const NibLoader& loader);
bool NSBundleLoadNibNamed(const std::string& name, NSNibOwner* owner);
void NSApplicationRunModal(NSNibOwner* owner, const std::string& title);
void NSApplicationRunModalStep(NSNibOwner* owner);
// Ends the modal run in progress once the current event is handled.
void NSApplicationStopModal();
bool NSApplicationModalStopped();
void NSNibCloseWindow(NSNibOwner* owner);
// The native window of the owner's interface file (an X window), 0 without one.
unsigned long NSNibWindowHandle(NSNibOwner* owner);
// The centre of the frame of the screen the owner's window is on, in global coordinates (top-left
// origin); false without a window or when no screen holds the window's centre.
bool NSNibWindowScreenCenter(NSNibOwner* owner, double* x, double* y);

// Whether either Option (Alt) key is held: the XKB modifier state of the application's display,
// else the state tests set.
bool OptionKeyHeld();
void SetOptionKeyHeldForTesting(bool held);
