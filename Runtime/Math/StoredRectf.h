#pragma once

// The stored form of a rectangle: "Rectf" (version 2) of "x", "y", "width" and "height", as
// every class that stores one transfers it.

#include "Runtime/Math/Rect.h"

struct StoredRectf
{
    Rectf& rect;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rect.x, "x");
        transfer.Transfer(rect.y, "y");
        transfer.Transfer(rect.width, "width");
        transfer.Transfer(rect.height, "height");
    }
};
