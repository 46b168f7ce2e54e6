/*
 * Keeps the stack of nested clips for a GUI pass and derives from its top the event's mouse
 * values, the visible rectangle and, on repaint, the device's viewport and matrices. BeginOnGUI
 * has to come first, since Push refuses to work without the root clip it lays down; Push, Pop and
 * SetMatrix then reapply the top clip, and EndOnGUI puts the event back in screen space. Mouse
 * values are worked out from the stored absolute positions, not from the event's current ones, so
 * repeated applying does not add up. m_Top points into the stack's storage, so each change of the
 * stack is followed by UpdateTop before the pointer is read.
 */
#include "Runtime/IMGUI/GUIClipState.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kRootExtent = 10000.0f;

float RoundHalfUp(float v)
{
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would
    // give -3.
    return std::floor(v + 0.5f);
}
} // namespace

#if defined(__SSE2__)
const GUIClipState::ClipConstants GUIClipState::kClipConstants = {
    {__builtin_bit_cast(float, 0x7fffffff), __builtin_bit_cast(float, 0x7fffffff),
     __builtin_bit_cast(float, 0x7fffffff), __builtin_bit_cast(float, 0x7fffffff)},
    {1e-7f, 1e-7f, 1e-7f, 1e-7f}};
#endif

GUIClipState::GUIClipState()
    : m_Top(nullptr)
    , m_Matrix(Matrix4x4f::identity)
    , m_InverseMatrix(Matrix4x4f::identity)
    , m_AbsoluteMousePosition(0.0f, 0.0f)
    , m_PreviousAbsoluteMousePosition(0.0f, 0.0f)
    , m_Enabled(0)
{
}

GUIClipState::GUIClipState(const GUIClipState& other)
    : m_Top(nullptr)
    , m_GUIClips(other.m_GUIClips)
    , m_Matrix(other.m_Matrix)
    , m_InverseMatrix(other.m_InverseMatrix)
    , m_AbsoluteMousePosition(other.m_AbsoluteMousePosition)
    , m_PreviousAbsoluteMousePosition(other.m_PreviousAbsoluteMousePosition)
    , m_VisibleRect(other.m_VisibleRect)
    , m_Enabled(other.m_Enabled)
{
    // other.m_Top points into the other object's storage, so it is recomputed here instead of
    // copied.
    UpdateTop();
}

GUIClipState& GUIClipState::operator=(const GUIClipState& other)
{
    if (this == &other)
        return *this;
    m_GUIClips = other.m_GUIClips;
    m_Matrix = other.m_Matrix;
    m_InverseMatrix = other.m_InverseMatrix;
    m_AbsoluteMousePosition = other.m_AbsoluteMousePosition;
    m_PreviousAbsoluteMousePosition = other.m_PreviousAbsoluteMousePosition;
    m_VisibleRect = other.m_VisibleRect;
    m_Enabled = other.m_Enabled;
    UpdateTop();
    return *this;
}

// r lies in the parent's content space and s is the scroll offset inside the new clip. The
// physical rectangle is cut to the parent's, while the content origin stays where the uncut
// rectangle would have put it.
void GUIClipState::Push(InputEvent& event, const Rectf& r, Vector2f s, const Vector2f& ro, bool resetOffset)
{
    if (m_GUIClips.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClip parent = m_GUIClips.back();
    const Rectf& pp = parent.physicalRect;
    float x0 = r.x + pp.x + parent.scrollOffset.x;
    float y0 = r.y + pp.y + parent.scrollOffset.y;
    // The part cut off at the left moves into the scroll offset. With the parent at 100 scrolled
    // by -20 and r.x 10, x0 is 90: it becomes 100 and s.x drops by 10, so content x 0 still falls
    // on screen x 90.
    if (x0 < pp.x)
    {
        s.x += x0 - pp.x;
        x0 = pp.x;
    }
    if (y0 < pp.y)
    {
        s.y += y0 - pp.y;
        y0 = pp.y;
    }
    // The outer max keeps the size from going negative. For a parent spanning 100 to 300 and a
    // clip starting at 350, right becomes 350 and the width 0.
    const float right = std::max(std::min(pp.x + pp.width, parent.scrollOffset.x + r.x + r.width + pp.x), x0);
    const float bottom =
        std::max(std::min(pp.y + pp.height, parent.scrollOffset.y + r.y + r.height + pp.y), y0);
    // With a reset, the physical corner minus this offset leaves -(s + ro), so the place of the
    // clip on screen drops out of the device transform. Without one, offsets add up from parent to
    // child.
    const Vector2f render =
        resetOffset ? Vector2f(x0 + s.x + ro.x, y0 + s.y + ro.y) : parent.renderOffset + ro;
    m_GUIClips.push_back(
        GUIClip(r, Rectf(x0, y0, right - x0, bottom - y0), s, render, parent.globalScrollOffset + s));
    UpdateTop();
    Apply(event, m_GUIClips.back(), 1.0f, 1.0f);
}

void GUIClipState::Pop(InputEvent& event)
{
    // The root has to stay, as the code below applies the clip left on top; EndOnGUI is what takes
    // the root off.
    if (m_GUIClips.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_GUIClips.pop_back();
    UpdateTop();
    Apply(event, m_GUIClips.back(), 1.0f, 1.0f);
}

void GUIClipState::Reapply(InputEvent& event)
{
    if (!m_GUIClips.empty())
        Apply(event, m_GUIClips.back(), 1.0f, 1.0f);
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // The full inversion takes a NaN for a number: a non-finite element is refused as well.
    bool finite = true;
    for (int i = 0; i < 16; ++i)
        finite = finite && IsFinite(matrix[i]);
    // Inverted into a local, so that a refused matrix leaves m_Matrix and m_InverseMatrix a
    // matching pair.
    Matrix4x4f inverse;
    if (!finite || !InvertMatrix4x4_Full(matrix.GetPtr(), inverse.GetPtr()))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
                    "Did you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    Reapply(event);
}

Vector2f GUIClipState::Unclip(const Vector2f& point) const
{
    if (m_GUIClips.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClip& top = m_GUIClips.back();
    const Vector2f p = TransformPoint(m_Matrix, point);
    return Vector2f(p.x + top.scrollOffset.x + top.physicalRect.x,
                    p.y + top.scrollOffset.y + top.physicalRect.y);
}

Rectf GUIClipState::Clip(const Rectf& rect) const
{
    if (m_GUIClips.empty())
        return Rectf();
    const GUIClip& top = m_GUIClips.back();
    return Rectf(rect.x - top.globalScrollOffset.x - top.physicalRect.x,
                 rect.y - top.globalScrollOffset.y - top.physicalRect.y, rect.width, rect.height);
}

// Only moves the rectangle: unlike the point overload it does not apply m_Matrix, and the size
// passes through unchanged.
Rectf GUIClipState::Unclip(const Rectf& rect) const
{
    if (m_GUIClips.empty())
        return Rectf();
    const GUIClip& top = m_GUIClips.back();
    return Rectf(rect.x + top.scrollOffset.x + top.physicalRect.x,
                 rect.y + top.scrollOffset.y + top.physicalRect.y, rect.width, rect.height);
}

Rectf GUIClipState::GetTopRect() const
{
    return m_GUIClips.empty() ? Rectf() : m_GUIClips.back().pushedRect;
}

Rectf GUIClipState::GetTopMostPhysicalRect() const
{
    return m_GUIClips.empty() ? Rectf() : m_GUIClips.back().physicalRect;
}

Vector2f GUIClipState::GetOffset() const
{
    // The offset is measured from the first clip above the root, so with two clips or fewer there
    // is nothing to measure.
    if (m_GUIClips.size() <= 2)
        return Vector2f(0.0f, 0.0f);
    const Rectf& top = m_GUIClips.back().physicalRect;
    const Rectf& first = m_GUIClips[1].physicalRect;
    return Vector2f(top.x - first.x, top.y - first.y);
}

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    const Vector2f absolute = event.mousePosition;
    // Stored as a position rather than a delta, so that it can go through each clip's transform
    // and EndOnGUI can recover the delta by subtraction.
    const Vector2f previous = event.mousePosition - event.delta;
    m_AbsoluteMousePosition = absolute;
    m_PreviousAbsoluteMousePosition = previous;
    m_Matrix = Matrix4x4f::identity;
    m_InverseMatrix = Matrix4x4f::identity;
    m_GUIClips.clear();
    // The corner at -10000 and the scroll offset of 10000 cancel out, so root coordinates equal
    // screen coordinates: a mouse at 50 clips to 50 - 10000 + 10000 = 50. The root reaches from
    // -10000 to 30000 on both axes.
    const Rectf root(-kRootExtent, -kRootExtent, 4.0f * kRootExtent, 4.0f * kRootExtent);
    const GUIClip rootClip(root, root, Vector2f(kRootExtent, kRootExtent), Vector2f(0.0f, 0.0f),
                           Vector2f(0.0f, 0.0f));
    m_GUIClips.push_back(rootClip);
    UpdateTop();
    if (m_Top == nullptr)
        return; // no memory for the root
    // Apply, with the mouse values from what was just stored rather than read back from the
    // fields (the same numbers, without loads that straddle the fresh stores).
    CalculateMouseValues(event, Matrix4x4f::identity, rootClip, absolute, previous);
    ApplyToDevice(event, *m_Top, 1.0f, 1.0f);
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // A used or ignored event skips the balance check.
    if (m_GUIClips.size() != 1 && event.type != InputEvent::kIgnore && event.type != InputEvent::kUsed)
    {
        if (m_GUIClips.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are "
                        "balanced)");
            return;
        }
        ErrorString(
            "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // The stack can still be empty here, when the check above was skipped.
    if (!m_GUIClips.empty())
        m_GUIClips.pop_back();
    UpdateTop();
    // A position set through SetAbsoluteMousePosition during the pass shows up in both values.
    event.delta = m_AbsoluteMousePosition - m_PreviousAbsoluteMousePosition;
    event.mousePosition = m_AbsoluteMousePosition;
}

void GUIClipState::EndThroughException()
{
    m_GUIClips.clear();
    UpdateTop();
}

void GUIClipState::CalculateMouseValues(InputEvent& event)
{
    // With an empty stack the event and m_Enabled keep their values.
    if (m_Top == nullptr)
        return;
    CalculateMouseValues(event, m_InverseMatrix, *m_Top, m_AbsoluteMousePosition, m_PreviousAbsoluteMousePosition);
}

void GUIClipState::CalculateMouseValues(InputEvent& event, const Matrix4x4f& inverse, const GUIClip& top,
                                        const Vector2f& absolute, const Vector2f& previous)
{
    // Clip() of the position, with the matrix applied once for both uses.
    const Rectf& physical = top.physicalRect;
    const Vector2f p = TransformPoint(inverse, absolute);
    const Vector2f clipped(p.x - top.scrollOffset.x - physical.x, p.y - top.scrollOffset.y - physical.y);
    // Both positions go through the inverse matrix, so under a GUI scale of 2 a mouse move of 10
    // pixels gives a delta of 5.
    const Vector2f q = TransformPoint(inverse, previous);
    const Vector2f clippedPrevious(q.x - top.scrollOffset.x - physical.x, q.y - top.scrollOffset.y - physical.y);
    event.mousePosition = clipped;
    // Tested before the clip's offsets are taken off, in the space of physicalRect. The right and
    // bottom edges are outside: a clip at 100 with width 200 takes 100 but not 300, so clips that
    // touch do not both claim the mouse.
    m_Enabled = p.x >= physical.x && p.x < physical.x + physical.width && p.y >= physical.y &&
                p.y < physical.y + physical.height;
    // For a scroll wheel event delta holds the wheel's movement, which must not be replaced by the
    // mouse's.
    if (event.type != InputEvent::kScrollWheel)
        event.delta = clipped - clippedPrevious;
}

// The mouse values come from m_Top and the device setup from clip, so callers pass the top clip
// after UpdateTop.
void GUIClipState::Apply(InputEvent& event, const GUIClip& clip, float scaleX, float scaleY)
{
    CalculateMouseValues(event);
    ApplyToDevice(event, clip, scaleX, scaleY);
}

void GUIClipState::ApplyToDevice(InputEvent& event, const GUIClip& clip, float scaleX, float scaleY)
{
    // In content coordinates: a scroll offset of -30 makes the visible area start at 30.
    m_VisibleRect =
        Rectf(-clip.scrollOffset.x, -clip.scrollOffset.y, clip.physicalRect.width, clip.physicalRect.height);
    if (event.type != InputEvent::kRepaint)
        return;
    // Whatever is drawn next, a texture before any style's background too, is clipped to it.
    GUIStyle::SetGUIClipRect(m_VisibleRect);
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const float px = RoundHalfUp(clip.physicalRect.x - clip.renderOffset.x);
    const float py = RoundHalfUp(clip.physicalRect.y - clip.renderOffset.y);
    int targetWidth = 0, targetHeight = 0;
    // An active render texture takes precedence over the screen for the target size.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        targetWidth = active->GetWidth();
        targetHeight = active->GetHeight();
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        targetWidth = screen->GetWidth();
        targetHeight = screen->GetHeight();
    }
    // Also keeps the divisions below from dividing by zero.
    if (targetWidth <= 0 || targetHeight <= 0)
        return; // nothing to draw into
    // The viewport covers the whole target while the pixel matrix spans only the clip's size, so
    // this ratio brings one GUI unit back to one pixel: a clip 200 wide on a target 800 wide gives
    // 0.25, and 800 / 200 * 0.25 is 1.
    const float sx = RoundHalfUp(std::max(0.0f, clip.physicalRect.width)) / (float)targetWidth * scaleX;
    const float sy = RoundHalfUp(std::max(0.0f, clip.physicalRect.height)) / (float)targetHeight * scaleY;
    const Vector2f t = TransformPoint(m_Matrix, Vector2f(px, py));
    Matrix4x4f placement;
    placement.SetScale(Vector3f(sx, sy, 1.0f));
    // The translation acts after the scale, so it is scaled too: x goes to (x + t.x) * sx.
    placement.Get(0, 3) = t.x * sx;
    placement.Get(1, 3) = t.y * sy;
    device.SetViewport(RectT<int>(0, 0, targetWidth, targetHeight));
    const Vector2f q = TransformPoint(m_Matrix, Vector2f(-clip.scrollOffset.x, -clip.scrollOffset.y));
    const float height = RoundHalfUp(clip.physicalRect.height);
    // Starts at the bottom edge with a negative height, which turns the y axis over, as GUI
    // coordinates grow downward.
    const Rectf pixels(q.x * sx, q.y * sy + height, RoundHalfUp(clip.physicalRect.width), -height);
    Matrix4x4f projection;
    CalcPixelMatrix(pixels, projection);
    // Points meet m_Matrix first, then the placement, then the pixel matrix. The whole transform
    // sits in the projection, hence the identity view below.
    projection *= placement * m_Matrix;
    ApplyTexelOffsetsToPixelMatrix(false, projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void GUIClipState::LoadPixelMatrix(float x0, float x1, float y0, float y1, const Matrix4x4f& matrix)
{
    if (!IsGfxDevice())
        return;
    Matrix4x4f projection;
    // A y0 greater than y1 gives a negative height and so a flipped y axis.
    CalcPixelMatrix(Rectf(x0, y0, x1 - x0, y1 - y0), projection);
    projection *= matrix;
    ApplyTexelOffsetsToPixelMatrix(false, projection);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void GUIClipState::MoveTo(GUIClipState& other)
{
    // The swap hands over the storage, and the clear drops the clips other held before. Both tops
    // then need refreshing; the remaining fields are copied, so this object keeps their values
    // beside an empty stack.
    other.m_GUIClips.swap(m_GUIClips);
    m_GUIClips.clear();
    other.UpdateTop();
    UpdateTop();
    other.m_Matrix = m_Matrix;
    other.m_InverseMatrix = m_InverseMatrix;
    other.m_AbsoluteMousePosition = m_AbsoluteMousePosition;
    other.m_PreviousAbsoluteMousePosition = m_PreviousAbsoluteMousePosition;
    other.m_VisibleRect = m_VisibleRect;
    other.m_Enabled = m_Enabled;
}
