#include "PlatformDependent/Common/Cursor.h"

#include "PlatformDependent/Linux/AppKit/NSCursor.h"
#include "PlatformDependent/Linux/AppKit/XBackEnd.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/PlatformDependent/Linux/AppKit/XvfbServer.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>
#include <memory>
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace
{
class CursorTest : public RegisteredClassesTest
{
  protected:
    // The software cursor shows the built-in black texture as the system cursor: the built-in
    // textures are made (once per process, so one test per process sees them) on a recording device.
    void SetUp() override
    {
        InstallTexture2DClass();
        InstallBuiltinTextures();
        RegisteredClassesTest::SetUp();
        SetGfxDevice(ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)());
        m_SavedNPOT = gGraphicsCaps.npot;
        gGraphicsCaps.npot = 2;
        builtintex::GenerateBuiltinTextures();
    }
    void TearDown() override
    {
        Cursors::CleanupCursors();
        gGraphicsCaps.npot = m_SavedNPOT;
        DestroyGfxDevice();
        RegisteredClassesTest::TearDown();
    }
    int m_SavedNPOT = 0;
    // A code-made RGBA32 texture; the tear-down frees what a test leaves.
    static Texture2D* NewTexture(int size)
    {
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, 0);
        return texture;
    }
};

TEST_F(CursorTest, CacheReusesFittingEntriesAndReplacesOthers)
{
    Texture2D& texture = *NewTexture(8);
    const int before = NSCursor::imageCursorCount();
    Cursors::SetCursor(&texture, Vector2f(0, 0), kAutoHardwareCursor);
    NSCursor* first = Cursors::GetHardwareCursor();
    Cursors::SetCursor(&texture, Vector2f(0.0000005f, 0), kAutoHardwareCursor);
    EXPECT_EQ(Cursors::GetHardwareCursor(), first);
    EXPECT_EQ(NSCursor::imageCursorCount(), before + 1);
    EXPECT_EQ(NSCursor::currentCursor(), first);

    // Another hot spot replaces the entry; switching back replaces it again.
    Cursors::SetCursor(&texture, Vector2f(4, 4), kAutoHardwareCursor);
    EXPECT_NE(Cursors::GetHardwareCursor(), first);
    EXPECT_EQ(Cursors::GetCursorHotspot().x, 4.0f);
    Cursors::SetCursor(&texture, Vector2f(0, 0), kAutoHardwareCursor);
    EXPECT_EQ(NSCursor::imageCursorCount(), before + 3);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);
}

TEST_F(CursorTest, SoftwareCursorHidesTheSystemCursorAndFollowsItsTexture)
{
    Cursors::InitializeCursors(nullptr, Vector2f());
    EXPECT_EQ(Cursors::GetHardwareCursor(), NSCursor::arrowCursor());
    EXPECT_EQ(Cursors::GetCursorHotspot().x, 0.0f);
    Texture2D* texture = NewTexture(16);
    Cursors::SetCursor(texture, Vector2f(2, 3), kForceSoftwareCursor);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), texture);
    EXPECT_EQ(Cursors::GetHardwareCursor()->width(), 4); // the black texture's
    EXPECT_EQ(Cursors::GetCursorHotspot().y, 3.0f);
    // The destroyed texture is not returned; a new one gets a new entry.
    DestroySingleObject(texture);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);
    Texture2D* again = NewTexture(16);
    const int before = NSCursor::imageCursorCount();
    Cursors::SetCursor(again, Vector2f(2, 3), kForceSoftwareCursor);
    EXPECT_EQ(NSCursor::imageCursorCount(), before + 1);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), again);

    // No texture restores the default, software cursor 0 included.
    Cursors::SetCursor(nullptr, Vector2f(), kForceSoftwareCursor);
    EXPECT_EQ(Cursors::GetHardwareCursor(), NSCursor::arrowCursor());
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);
}

// Runs the application over the X back end with one window under the pointer.
class XCursorTest : public CursorTest
{
  protected:
    void SetUp() override
    {
        CursorTest::SetUp();
        ASSERT_FALSE(m_Server.Display().empty());
        m_BackEnd.reset(CreateXBackEnd(m_Server.Display().c_str()));
        ASSERT_TRUE(m_BackEnd);
        m_Application.reset(new NSApplication(*m_BackEnd));
        NSApp = m_Application.get();
        m_Window = m_BackEnd->CreateWindow(64, 64, "cursor");
        ASSERT_NE(m_Window, nullptr);
        NSApp->AddWindow(m_Window);
        NSApp->SetKeyWindow(m_Window);
        m_Display = XOpenDisplay(m_Server.Display().c_str());
        ASSERT_NE(m_Display, nullptr);
        int event, error;
        ASSERT_TRUE(XFixesQueryExtension(m_Display, &event, &error));
        XMapRaised(m_Display, (Window)m_Window->nativeHandle);
        XSync(m_Display, False);
        XWarpPointer(m_Display, 0, (Window)m_Window->nativeHandle, 0, 0, 0, 0, 20, 20);
        XSync(m_Display, False);
    }
    void TearDown() override
    {
        CursorTest::TearDown();
        if (m_Display)
            XCloseDisplay(m_Display);
        if (m_Window)
            m_BackEnd->CloseWindow(m_Window);
        NSApp = nullptr;
        m_Application.reset();
        m_BackEnd.reset();
    }

    // The application's requests are done once its round trip returns; then ours sees them.
    void SyncBothConnections()
    {
        XSync(static_cast<Display*>(m_BackEnd->NativeDisplay()), False);
        XSync(m_Display, False);
    }

    XvfbServer m_Server{"320x240x24"};
    std::unique_ptr<AppKitBackEnd> m_BackEnd;
    std::unique_ptr<NSApplication> m_Application;
    NSWindow* m_Window = nullptr;
    Display* m_Display = nullptr;
};

TEST_F(XCursorTest, TextureRowsReachTheShownCursorTopRowFirst)
{
    Texture2D& texture = *NewTexture(32);
    for (int x = 0; x < 32; ++x)
    {
        const UInt8 blue[4] = {0, 0, 255, 255}, red[4] = {255, 0, 0, 255};
        std::copy(blue, blue + 4, texture.GetRow(0) + x * 4);
        std::copy(red, red + 4, texture.GetRow(31) + x * 4);
    }
    Cursors::SetCursor(&texture, Vector2f(5, 6), kAutoHardwareCursor);
    SyncBothConnections();
    XFixesCursorImage* image = XFixesGetCursorImage(m_Display);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 32);
    ASSERT_EQ(image->height, 32);
    EXPECT_EQ(image->xhot, 5);
    EXPECT_EQ(image->yhot, 6);
    // One 32-bit ARGB value in each unsigned long.
    EXPECT_EQ(image->pixels[0] & 0xFFFFFFFFul, 0xFFFF0000ul);
    EXPECT_EQ(image->pixels[31 * 32] & 0xFFFFFFFFul, 0xFF0000FFul);
    XFree(image);

    // The software cursor's system cursor is fully transparent.
    Cursors::SetCursor(&texture, Vector2f(5, 6), kForceSoftwareCursor);
    SyncBothConnections();
    image = XFixesGetCursorImage(m_Display);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image->pixels[i] & 0xFFFFFFFFul, 0ul);
    XFree(image);
}
} // namespace
