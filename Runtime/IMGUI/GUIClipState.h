#pragma once

// The stack of clip rectangles that nested areas, scroll views and windows push, with the GUI
// matrix: converts points and rectangles between screen space and the innermost clip's space,
// keeps the current event's mouse values in clip space while a pass runs and, for repaints, sets
// up the device so that drawing lands in the clip. One lives in the GUI state; main thread only.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

struct InputEvent;

struct GUIClip
{
    GUIClip() {}
    GUIClip(const Rectf& pushed, const Rectf& physical, const Vector2f& scroll, const Vector2f& render,
            const Vector2f& globalScroll)
        : physicalRect(physical)
        , pushedRect(pushed)
        , scrollOffset(scroll)
        , globalScrollOffset(globalScroll)
        , renderOffset(render)
    {
    }

    Rectf physicalRect;          // screen space, intersected with the parent
    Rectf pushedRect;            // as pushed, in the parent's clip space
    Vector2f scrollOffset;       // content origin from the physical corner, corrected for the cut
    Vector2f globalScrollOffset; // the scroll offsets of every clip above the root
    Vector2f renderOffset;       // subtracted from the physical position for the device
};

class GUIClipState
{
  public:
    GUIClipState();

    // Pushes a clip inside the top one and applies it; refused on an empty stack.
    void Push(InputEvent& event, const Rectf& pushedRect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    // Refused at the root.
    void Pop(InputEvent& event);
    void Reapply(InputEvent& event);
    // Refused (logged, the old one kept) unless the matrix is finite and invertible.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }

    // Inline: controls clip many points a pass.
    Vector2f Clip(const Vector2f& point) const
    {
        if (m_GUIClips.empty())
            return Vector2f(0.0f, 0.0f);
        const GUIClip& top = m_GUIClips.back();
        const Vector2f p = TransformPoint(m_InverseMatrix, point);
        return Vector2f(p.x - top.scrollOffset.x - top.physicalRect.x,
                        p.y - top.scrollOffset.y - top.physicalRect.y);
    }
    Vector2f Unclip(const Vector2f& point) const;
    Rectf Clip(const Rectf& rect) const;
    Rectf Unclip(const Rectf& rect) const;
    Rectf GetTopRect() const;
    Rectf GetTopMostPhysicalRect() const;
    Vector2f GetOffset() const;
    int GetCount() const { return (int)m_GUIClips.size(); }

    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool GetEnabled() const { return m_Enabled != 0; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    void SetAbsoluteMousePosition(const Vector2f& position) { m_AbsoluteMousePosition = position; }

    // The pass bracket: a fresh root clip and identity matrix, then the event back in screen space.
    void BeginOnGUI(InputEvent& event);
    void EndOnGUI(InputEvent& event);
    // After a script's GUI function threw: the stack is emptied, the event left as it is.
    void EndThroughException();
    void CalculateMouseValues(InputEvent& event);

    // The pixel matrix of (x0, y0, x1 - x0, y1 - y0) times matrix, texel offsets applied, as the
    // device's projection with an identity view.
    static void LoadPixelMatrix(float x0, float x1, float y0, float y1, const Matrix4x4f& matrix);

    // The matrix applied to a point in the z = 0 plane, with the perspective divide; (0, 0) when
    // the divisor is within 1e-7 of 0.
    static Vector2f TransformPoint(const Matrix4x4f& m, const Vector2f& p)
    {
        const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
        if (w <= 1e-7f && w >= -1e-7f)
            return Vector2f(0.0f, 0.0f);
        return Vector2f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3)) / w,
                        (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3)) / w);
    }

    // Moves every field to other (the push and pop of GUI states).
    void MoveTo(GUIClipState& other);

  private:
    void Apply(InputEvent& event, const GUIClip& clip, float scaleX, float scaleY);

    dynamic_array<GUIClip> m_GUIClips; // the first is the root
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_PreviousAbsoluteMousePosition;
    Rectf m_VisibleRect; // the innermost clip's visible area in its own space
    int m_Enabled;       // the mouse lies inside the innermost clip
};
