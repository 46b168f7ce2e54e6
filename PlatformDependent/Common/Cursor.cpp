/*
 * Keeps the current and default mouse cursor and builds native cursors from textures. SetCursor
 * looks in a cache keyed by texture ID, reuses an entry that passes its checks and otherwise
 * replaces it; the result is shown and copied into currentCursor, which the getters and
 * ResetCursor read. A software cursor pairs an invisible native cursor with the instance ID of the
 * texture to draw, so that texture is looked up afresh on each query. All state sits in one
 * manager made on first use.
 */
#include "PlatformDependent/Common/Cursor.h"

#include "PlatformDependent/Linux/AppKit/NSCursor.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"

#include <cmath>
#include <map>
#include <vector>

namespace
{
// The live texture, else the one its file holds; null for 0.
Texture2D* FindCursorTexture(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Texture2D* live = Texture2D::FindLive(instanceID))
        return live;
    return dynamic_cast<Texture2D*>(ReadObjectFromPersistentManager(instanceID));
}
} // namespace

namespace Cursors
{
typedef OrvexCursor<NSCursor*> Cursor;

// currentCursor is a copy, not a reference into the cache, so erasing a cache entry leaves the
// cursor in use intact.
template <class CursorType> struct CursorManager
{
    CursorType defaultCursor;
    CursorType currentCursor;
    std::map<TextureID, CursorType> cache;
};

static CursorManager<Cursor>* s_CursorManager = nullptr;

static CursorManager<Cursor>& GetManager()
{
    if (!s_CursorManager)
        s_CursorManager = new CursorManager<Cursor>();
    return *s_CursorManager;
}

// Hot spots are floats, so they match within a millionth of a pixel on each axis rather than
// exactly.
static bool HotSpotMatches(Vector2f a, Vector2f b)
{
    return std::fabs(a.x - b.x) <= 0.000001f && std::fabs(a.y - b.y) <= 0.000001f;
}

static void SetNative(NSCursor* cursor)
{
    if (cursor)
        cursor->set();
}

NSCursor* CreateNSCursor(Texture2D* texture, Vector2f hotSpot)
{
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    Image image(width, height, kTexFormatRGBA32);
    // Transparent where the texture gives no pixels.
    image.ClearImage(ColorRGBA32(0, 0, 0, 0));
    texture->ExtractImage(&image, 0);
    // The engine's images start at the bottom; the cursor's rows start at the top.
    image.FlipImageY();
    const int rowBytes = image.GetRowBytes();
    NSPoint spot;
    spot.x = hotSpot.x;
    spot.y = hotSpot.y;
    return new NSCursor(image.GetImageData(), width, height, rowBytes, spot);
}

void InitializeCursors(Texture2D* texture, Vector2f hotSpot)
{
    CursorManager<Cursor>& manager = GetManager();
    if (texture)
    {
        manager.defaultCursor.hardwareCursor = CreateNSCursor(texture, hotSpot);
        manager.defaultCursor.hotSpot = hotSpot;
    }
    else
        manager.defaultCursor.hardwareCursor = NSCursor::arrowCursor();
    manager.defaultCursor.softwareCursor = 0;
    // Replaces any cursor chosen earlier, not just the default.
    manager.currentCursor = manager.defaultCursor;
    SetNative(manager.currentCursor.hardwareCursor);
}

void SetCursor(Texture2D* texture, Vector2f hotSpot, CursorMode mode)
{
    CursorManager<Cursor>& manager = GetManager();
    if (!texture)
    {
        manager.currentCursor = manager.defaultCursor;
        SetNative(manager.currentCursor.hardwareCursor);
        return;
    }
    const TextureID id = texture->GetTextureID();
    std::map<TextureID, Cursor>::iterator found = manager.cache.find(id);
    if (found != manager.cache.end())
    {
        const Cursor& entry = found->second;
        // There is one entry per texture, so the same texture with another hot spot, say (4, 4)
        // after (0, 0), replaces the old entry instead of adding a second.
        bool fits = HotSpotMatches(entry.hotSpot, hotSpot);
        // A software entry is reused only while its texture is live or can be loaded again by its
        // ID; a hardware entry has softwareCursor 0 and is remade.
        if (mode == kForceSoftwareCursor)
            fits = fits && entry.softwareCursor != 0 && FindCursorTexture(entry.softwareCursor) != nullptr;
        else if (mode == kAutoHardwareCursor)
            fits = fits && entry.hardwareCursor != nullptr;
        if (fits)
        {
            SetNative(entry.hardwareCursor);
            manager.currentCursor = entry;
            return;
        }
        manager.cache.erase(found);
    }
    Cursor entry;
    if (mode == kAutoHardwareCursor)
        entry.hardwareCursor = CreateNSCursor(texture, hotSpot);
    else
    {
        // The black texture is fully transparent: the system cursor disappears. (It exists once
        // the built-in textures are made at start-up.)
        Texture2D* black = builtintex::GetBlackTexture();
        // Without the black texture the native cursor stays null; SetNative then does nothing and
        // the cursor shown before remains.
        entry.hardwareCursor = black != nullptr ? CreateNSCursor(black, Vector2f(0.0f, 0.0f)) : nullptr;
        entry.softwareCursor = texture->GetInstanceID();
    }
    entry.hotSpot = hotSpot;
    manager.cache[id] = entry;
    SetNative(entry.hardwareCursor);
    manager.currentCursor = entry;
}

void ResetCursor()
{
    SetNative(GetManager().currentCursor.hardwareCursor);
}

NSCursor* GetHardwareCursor()
{
    return GetManager().currentCursor.hardwareCursor;
}

Texture2D* GetSoftwareCursor()
{
    return FindCursorTexture(GetManager().currentCursor.softwareCursor);
}

Vector2f GetCursorHotspot()
{
    return GetManager().currentCursor.hotSpot;
}

void CleanupCursors()
{
    // The system cursors themselves are not released: the current one may still be shown.
    delete s_CursorManager;
    s_CursorManager = nullptr;
}
} // namespace Cursors
