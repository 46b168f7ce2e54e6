/*
 * Forwards interface-file loading, modal runs and window closing to a table of function pointers
 * that is chosen anew on each call, so a newly installed loader takes effect from the next one.
 * The end of a modal run is only a flag here: a stop request sets it and starting a run clears it.
 */
#include "PlatformDependent/Linux/AppKit/Nib.h"

#include "PlatformDependent/Linux/AppKit/XNib.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace
{
NibLoader s_Loader = {nullptr, nullptr, nullptr, nullptr};
bool s_OptionHeldForTesting = false;
bool s_ModalStopped = false;

// The installed loader, else the X window form.
const NibLoader& ActiveLoader()
{
    // The load entry decides for the whole table: entries of the two loaders are never mixed, and
    // one installed without load is ignored entirely.
    return s_Loader.load != nullptr ? s_Loader : XNibLoader();
}
} // namespace

void NSTableView::keyDown(const NSEvent& event)
{
    if (event.characters.size() != 1)
        return;
    const int rows = numberOfRows();
    // With 3 rows, Down goes from -1 (no selection) to 0 and stops at 2; Up stops at 0 and does
    // nothing at -1.
    if (event.characters[0] == kUpArrowCharacter && selectedRow > 0)
        --selectedRow;
    else if (event.characters[0] == kDownArrowCharacter && selectedRow + 1 < rows)
        ++selectedRow;
}

void SetNibLoader(const NibLoader& loader)
{
    s_Loader = loader;
}

bool NSBundleLoadNibNamed(const std::string& name, NSNibOwner* owner)
{
    const NibLoader& loader = ActiveLoader();
    return loader.load != nullptr && loader.load(name, owner);
}

void NSApplicationRunModal(NSNibOwner* owner, const std::string& title)
{
    // Cleared before the loader runs, or a stop left from an earlier run would still read as set.
    s_ModalStopped = false;
    const NibLoader& loader = ActiveLoader();
    if (loader.runModal)
        loader.runModal(owner, title);
}

void NSApplicationRunModalStep(NSNibOwner* owner)
{
    const NibLoader& loader = ActiveLoader();
    if (loader.runModalStep)
        loader.runModalStep(owner);
}

void NSApplicationStopModal()
{
    s_ModalStopped = true;
}

bool NSApplicationModalStopped()
{
    return s_ModalStopped;
}

void NSNibCloseWindow(NSNibOwner* owner)
{
    const NibLoader& loader = ActiveLoader();
    if (loader.closeWindow)
        loader.closeWindow(owner);
}

bool OptionKeyHeld()
{
    Display* display = NSApp ? static_cast<Display*>(NSApp->BackEnd().NativeDisplay()) : nullptr;
    // The test value counts only without a display; a failed query below reports false instead.
    if (display == nullptr)
        return s_OptionHeldForTesting;
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    return (state.mods & Mod1Mask) != 0;
}

void SetOptionKeyHeldForTesting(bool held)
{
    s_OptionHeldForTesting = held;
}
