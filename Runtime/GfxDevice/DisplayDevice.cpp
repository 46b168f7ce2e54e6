/*
 * Keeps one process-wide copy of the display manager's callbacks, with null members until set.
 */
#include "Runtime/GfxDevice/DisplayDevice.h"

static DisplayManagerSlot s_DisplayManagerSlot = {nullptr, nullptr, nullptr, nullptr};

void SetDisplayManagerSlot(const DisplayManagerSlot& slot)
{
    s_DisplayManagerSlot = slot;
}

const DisplayManagerSlot& GetDisplayManagerSlot()
{
    return s_DisplayManagerSlot;
}
