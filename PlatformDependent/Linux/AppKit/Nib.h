#pragma once

// Stands for interface files and the controls they hold. Loading an interface file hands its
// controls to the owner's outlets and running it modally shows it; both go through a loader the
// application installs (a scripted one under the null back end). Without a loader, loading fails.

#include <string>
#include <vector>

struct NSButton
{
    int state = 0; // check boxes: 1 ticked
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

class NSTableView
{
  public:
    int tag = 0;
    int selectedRow = -1;
    NSTableViewDataSource* dataSource = nullptr;
    void* delegate = nullptr;
    void reloadData() { selectedRow = -1; }
    int numberOfRows() { return dataSource ? dataSource->numberOfRowsInTableView(*this) : 0; }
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

struct NibLoader
{
    // Fills the owner's outlets from the named interface file; false when it cannot.
    bool (*load)(const std::string& name, void* owner);
    // Runs the owner's window modally until the owner stops the modal loop.
    void (*runModal)(void* owner, const std::string& title);
    // One step of a modal session of the owner's window (events handled, nothing waited for).
    void (*runModalStep)(void* owner);
};
void SetNibLoader(const NibLoader& loader);
bool NSBundleLoadNibNamed(const std::string& name, void* owner);
void NSApplicationRunModal(void* owner, const std::string& title);
void NSApplicationRunModalStep(void* owner);

// Whether either Option (Alt) key is held: the XKB modifier state of the application's display,
// else the state tests set.
bool OptionKeyHeld();
void SetOptionKeyHeldForTesting(bool held);
