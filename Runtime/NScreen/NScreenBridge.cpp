/*
 * Exchanges one frame with a second-screen host through a locked shared block and turns the
 * resulting mouse state into GUI events. UpdateClient takes the lock, compares sizes, copies the
 * picture out, then feeds buttons, keys and mouse position into the input manager before
 * SendGUIEvents looks at them. The event functions work by comparison with the previous call, so
 * the last buttons and positions live in file-level variables shared by all callers. Input must
 * therefore be written first and events derived afterwards, once per frame.
 */
#include "Runtime/NScreen/NScreenBridge.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchPhaseEmulation.h"
#include "Runtime/NScreen/NScreenSharedMem.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cfloat>
#include <string>

namespace
{
// Mouse buttons are key codes too: buttons 0 to 6 are codes 323 to 329.
const int kMouseButton0 = 323;
const int kMaxMouseButton = 6;
const int kMaxKeyCode = 569;
const int kLockTimeoutMs = 50;

// The buttons as SimulateInputEvents last reported them; a difference from the present state is
// what produces a down or up event.
bool s_ButtonWasDown[2] = {false, false};
Vector2f s_PreviousMouse(0.0f, 0.0f);
// SimulateMouseInput's memory of the previous call.
int s_PreviousActiveTouches = 0;
// Kept apart from s_PreviousMouse so that touch movement and host mouse movement each get a delta
// from their own last position.
Vector2f s_PreviousTouchMean(0.0f, 0.0f);

// The mouse at position, its delta from previous (no scrolling); previous becomes position.
void MoveMouseTo(InputManager& input, const Vector2f& position, Vector2f& previous)
{
    input.SetMousePosition(position);
    input.SetMouseDelta(0, position.x - previous.x);
    input.SetMouseDelta(1, position.y - previous.y);
    input.SetMouseDelta(2, 0.0f);
    input.SetMouseDelta(3, 0.0f);
    // Must come last, since the deltas above need the old value. From (10, 10) to (15, 8) they are
    // 5 and -2.
    previous = position;
}

void QueueGUIEvent(const InputEvent& event)
{
    if (GUIEventManager* manager = GetGUIEventManager())
        manager->QueueEvent(event);
}
} // namespace

void ResetSimulatedMouseState()
{
    s_ButtonWasDown[0] = s_ButtonWasDown[1] = false;
    s_PreviousMouse = Vector2f(0.0f, 0.0f);
    s_PreviousActiveTouches = 0;
    s_PreviousTouchMean = Vector2f(0.0f, 0.0f);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(NScreenBridge, "NScreenBridge", false)

void RegisterClass_NScreenBridge()
{
    RegisterInitializeClassCallback(NScreenBridge::GetClassIDStatic(), NScreenBridge::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

NScreenBridge::NScreenBridge(MemLabelId label, ObjectCreationMode mode)
    : Object(label, mode)
    , m_ClientNumber(-1)
    , m_SharedMem(nullptr)
{
}

NScreenBridge::~NScreenBridge()
{
    // Shutdown may already have run on quit or at module cleanup, so it has to accept a bridge
    // without a block.
    Shutdown();
}

bool NScreenBridge::InitClient(int n)
{
    m_ClientNumber = n;
    m_SharedMem = ORVEX_NEW(NScreenSharedMem, kMemDefault)(kNScreenPictureSize, false,
                                                           "OrvexRemoteGameNScreen" + std::to_string(n));
    if (m_SharedMem->Init())
        return true;
    // The number stays at n after a failed open, which is why Update tests the block as well as
    // the number.
    ORVEX_DELETE(m_SharedMem, kMemDefault);
    return false;
}

void NScreenBridge::Update()
{
    if (m_ClientNumber >= 0 && m_SharedMem != nullptr)
        UpdateClient();
}

void NScreenBridge::Shutdown()
{
    m_ClientNumber = -1;
    if (m_SharedMem != nullptr)
        ORVEX_DELETE(m_SharedMem, kMemDefault);
}

void NScreenBridge::UpdateClient()
{
    NScreenSharedMem& block = *m_SharedMem;
    ScreenManager& screen = GetScreenManager();
    InputManager& input = GetInputManager();
    // The picture covers the whole window.
    const int windowWidth = screen.GetWidth();
    const int windowHeight = screen.GetHeight();
    // A host that holds the lock too long costs this frame its picture and input; the wait is
    // bounded so that the player keeps running.
    if (!block.Lock(kLockTimeoutMs))
        return;

    // Every header field comes from another process: each is checked before it steers anything.
    const int width = block.Read(kNScreenWidth);
    const int height = block.Read(kNScreenHeight);
    if (width != windowWidth || height != windowHeight)
    {
        // A differing size is followed only when it is positive and within the texture limit. No
        // picture is copied in such a frame, because the window does not yet match what the host
        // expects.
        if (width >= 1 && height >= 1 && width <= gGraphicsCaps.maxTextureSize &&
            height <= gGraphicsCaps.maxTextureSize)
            screen.SetResolutionImmediate(width, height, false, 0);
    }
    else if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        if (device->IsValidState() && windowWidth > 0 && windowHeight > 0)
        {
            // A window larger than the picture area gives its bottom rows only.
            const int rows = std::min(windowHeight, kNScreenPicturePixels / windowWidth);
            UInt8* picture = block.GetPicture();
            // Each pixel is four bytes, and the last one is forced to 255 so that the picture is
            // opaque whatever the frame's alpha was.
            if (rows > 0 && device->CaptureScreenshot(0, 0, windowWidth, rows, picture))
                for (int i = 0; i < windowWidth * rows; ++i)
                    picture[i * 4 + 3] = 255;
        }
    }

    const int button = block.Read(kNScreenMouseButton);
    const int buttonState = block.Read(kNScreenMouseButtonState);
    // State 0 means pressed and 1 released; any other value leaves the button alone.
    if (button >= 0 && button <= kMaxMouseButton && (buttonState == 0 || buttonState == 1))
        input.SetKeyState(kMouseButton0 + button, buttonState == 0);

    // The count is clamped to 0..32 because it bounds the indexes into the two header arrays.
    const int count = std::max(0, std::min<int>(block.Read(kNScreenKeyEventCount), kNScreenMaxKeyEvents));
    for (int i = 0; i < count; ++i)
    {
        const int code = block.Read(kNScreenKeyCodes + i * 4);
        const int type = block.Read(kNScreenKeyEventTypes + i * 4);
        if (code < 1 || code > kMaxKeyCode)
            continue;
        if (type == InputEvent::kKeyDown)
            input.SetKeyState(code, true);
        else if (type == InputEvent::kKeyUp)
            input.SetKeyState(code, false);
    }
    // Marks the events as consumed, so the next frame does not apply them again.
    block.Write(kNScreenKeyEventCount, 0);

    MoveMouseTo(input, Vector2f((float)block.Read(kNScreenMouseX), (float)block.Read(kNScreenMouseY)),
                s_PreviousMouse);

    if (block.Read(kNScreenResetRequest) != 0)
    {
        input.ResetInputAxes();
        input.Reset();
        // 2 is neither pressed nor released, so the old button state cannot press a button again
        // in the frame after the reset.
        block.Write(kNScreenMouseButtonState, 2);
        block.Write(kNScreenKeyEventCount, 0);
        block.Write(kNScreenResetRequest, 0);
    }
    // Called after a possible reset, so the events reflect the input state that the frame ends
    // with.
    SendGUIEvents();
    block.Unlock();
}

void SendGUIEvents()
{
    InputManager& input = GetInputManager();
    // The third button is reported as up, and SimulateInputEvents compares only the first two.
    const bool buttons[3] = {input.IsKeyPressedOrDown(kMouseButton0), input.IsKeyPressedOrDown(kMouseButton0 + 1),
                             false};
    SimulateInputEvents(buttons);
}

void CaptureEventMousePosition(InputEvent& event)
{
    InputManager& input = GetInputManager();
    event.Init();
    const Vector2f& mouse = input.GetMousePosition();
    // The input manager measures y from the bottom and GUI events from the top: in a window 720
    // high, y 700 becomes 20.
    event.mousePosition = Vector2f(mouse.x, (float)GetScreenManager().GetHeight() - mouse.y);
    event.delta = Vector2f(input.GetMouseDelta()[0], input.GetMouseDelta()[1]);
    event.pressure = 1.0f;
    event.clickCount = 1;
    // No touches on this platform, so the click count stays 1.
}

void SimulateInputEvents(const bool buttons[3])
{
    const float* delta = GetInputManager().GetMouseDelta();
    // The squared length over all four axes is compared, so scrolling alone also yields an event.
    if (delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2] + delta[3] * delta[3] > 1e-6f)
    {
        InputEvent event;
        CaptureEventMousePosition(event);
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        // A drag needs the button down now and in the previous call; on the frame of the press the
        // movement is still a plain move. If both buttons are held, the second one names the drag.
        if (buttons[0] && s_ButtonWasDown[0])
            event.type = InputEvent::kMouseDrag;
        if (buttons[1] && s_ButtonWasDown[1])
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        QueueGUIEvent(event);
    }
    // Runs after the movement event, so the GUI sees the pointer arrive before a button changes
    // there.
    for (int b = 0; b < 2; ++b)
        if (buttons[b] != s_ButtonWasDown[b])
        {
            GenerateAndSendInputDownUpEvent(b, buttons[b]);
            s_ButtonWasDown[b] = buttons[b];
        }
}

void GenerateAndSendInputDownUpEvent(int button, bool down)
{
    InputEvent event;
    CaptureEventMousePosition(event);
    event.type = down ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    event.button = button;
    QueueGUIEvent(event);
    if (!down)
    {
        // Moves the GUI's idea of the mouse off every control, so nothing stays hot.
        InputEvent away;
        away.type = InputEvent::kMouseUp;
        away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
        QueueGUIEvent(away);
    }
}

void RestoreMouseState(const Vector2f& position, const bool buttons[3])
{
    // Writes the input state only. The next SimulateInputEvents call still compares against the
    // buttons it saw last.
    InputManager& input = GetInputManager();
    input.SetMousePosition(position);
    for (int b = 0; b < 3; ++b)
        input.SetKeyState(kMouseButton0 + b, buttons[b]);
}

int GetActiveTouchCount()
{
    return 0;
}

void SimulateMouseInput()
{
    SimulateMouseInput(GetActiveTouchCount(), nullptr, 0);
}

void SimulateMouseInput(int activeCount, const Touch* touches, int count)
{
    InputManager& input = GetInputManager();
    if (!input.m_SimulateMouseWithTouches)
        return;
    // The number of touches picks the buttons: two touches hold codes 323 and 324. Going from two
    // to none releases both, and a button that no touch held before is left untouched.
    for (int k = 1; k <= 3; ++k)
    {
        if (activeCount >= k)
            input.SetKeyState(kMouseButton0 - 1 + k, true);
        else if (s_PreviousActiveTouches >= k)
            input.SetKeyState(kMouseButton0 - 1 + k, false);
    }
    // Updated before the early return below, so releases are tracked even when no touch positions
    // are given.
    s_PreviousActiveTouches = activeCount;
    if (touches == nullptr || count <= 0)
        return;
    // The mouse goes to the average of the touches: (10, 20) and (30, 40) give (20, 30).
    Vector2f mean(0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        mean.x += touches[i].pos.x;
        mean.y += touches[i].pos.y;
    }
    mean.x /= (float)count;
    mean.y /= (float)count;
    MoveMouseTo(input, mean, s_PreviousTouchMean);
}
