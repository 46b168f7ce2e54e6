#include "PlatformDependent/Linux/AppKit/Nib.h"

#include "PlatformDependent/Linux/AppKit/AppKit.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace
{
NibLoader s_Loader = {nullptr, nullptr, nullptr};
bool s_OptionHeldForTesting = false;
} // namespace

void SetNibLoader(const NibLoader& loader)
{
    s_Loader = loader;
}

bool NSBundleLoadNibNamed(const std::string& name, void* owner)
{
    return s_Loader.load != nullptr && s_Loader.load(name, owner);
}

void NSApplicationRunModal(void* owner, const std::string& title)
{
    if (s_Loader.runModal)
        s_Loader.runModal(owner, title);
}

void NSApplicationRunModalStep(void* owner)
{
    if (s_Loader.runModalStep)
        s_Loader.runModalStep(owner);
}

bool OptionKeyHeld()
{
    Display* display = NSApp ? static_cast<Display*>(NSApp->BackEnd().NativeDisplay()) : nullptr;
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
