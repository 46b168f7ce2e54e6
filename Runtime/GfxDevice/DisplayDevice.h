#pragma once

// A display of the platform's display table, and the slot through which the device (which cannot
// link the platform shell) reads the table and opens windows on displays. The display manager
// fills the slot at start.

#include <cstdint>

struct DisplayDevice
{
    int32_t reserved;
    int32_t screenNumber; // the window system's display id
    int32_t index;
    int32_t systemWidth, systemHeight;
    int32_t renderingWidth, renderingHeight;
    int32_t x, y; // bottom-left origin
    int32_t spare;
    bool available;
    bool active;
    bool main;
};

struct DisplayManagerSlot
{
    int (*displayCount)();
    DisplayDevice* (*getDisplayDeviceAt)(int index);
    // A borderless window of width x height at the display's origin (top-left placement is the
    // slot's business); 0 when none can be made. The handle is the window system's.
    unsigned long (*openWindow)(const DisplayDevice& display, int width, int height, const char* title);
    void (*closeWindow)(unsigned long window);
};
// Null members (or no slot) mean: no displays beyond what the device sees itself.
void SetDisplayManagerSlot(const DisplayManagerSlot& slot);
const DisplayManagerSlot& GetDisplayManagerSlot();
