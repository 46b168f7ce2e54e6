#pragma once

// Mouse cursors made from textures: hardware cursors shown by the system, or software cursors the
// immediate-mode GUI draws while the system cursor is invisible. Cursors made from a texture are
// cached per device texture ID. Main thread only.

#include "Runtime/Math/Vector2.h"

class NSCursor;
class Texture2D;

enum CursorMode
{
    kAutoHardwareCursor = 0,
    kForceSoftwareCursor = 1,
};

namespace Cursors
{
template <class HardwareCursor> struct OrvexCursor
{
    HardwareCursor hardwareCursor = nullptr; // an invisible one for a software cursor
    int softwareCursor = 0;                  // instance ID of the texture drawn; 0 for hardware
    Vector2f hotSpot;                        // pixels from the top left
};

// The default cursor: the texture's, else the arrow (the default hot spot stays as it was).
void InitializeCursors(Texture2D* texture, Vector2f hotSpot);
// Mode 0 a hardware cursor, 1 a software cursor; no texture restores the default.
void SetCursor(Texture2D* texture, Vector2f hotSpot, CursorMode mode);
// Sets the current hardware cursor again; called every frame tick.
void ResetCursor();
NSCursor* GetHardwareCursor();
// The texture of the current software cursor, null for a hardware cursor or a destroyed texture.
Texture2D* GetSoftwareCursor();
Vector2f GetCursorHotspot();
// Frees the cache and the manager; the next call makes a new, empty one.
void CleanupCursors();
// A hardware cursor of the texture's pixels (mip 0), retained by the caller.
NSCursor* CreateNSCursor(Texture2D* texture, Vector2f hotSpot);
} // namespace Cursors
