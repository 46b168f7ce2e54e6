#pragma once

// The stack of clip rectangles that nested areas, scroll views and windows push, with the GUI
// matrix: converts points and rectangles between screen space and the innermost clip's space,
// keeps the current event's mouse values in clip space while a pass runs and, for repaints, sets
// up the device so that drawing lands in the clip. One lives in the GUI state; main thread only.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // The copy's top is its own last clip.
    GUIClipState(const GUIClipState& other);
    GUIClipState& operator=(const GUIClipState& other);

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
        const GUIClip* top = m_Top;
        if (__builtin_expect(top == nullptr, 0))
            return Vector2f(0.0f, 0.0f);
        return ClipPoint(m_InverseMatrix, *top, point);
    }
    // Clip's arithmetic: TransformPoint of the point by the (inverse) matrix, minus the clip's
    // scroll offset, minus its physical corner. The matrix lies on 16 bytes.
    static Vector2f ClipPoint(const Matrix4x4f& inverse, const GUIClip& top, const Vector2f& point)
    {
#if defined(__SSE2__)
        // TransformPoint in the lanes of the matrix's columns: lane 0 is x's numerator, lane 1
        // y's, lane 3 the divisor, each the same products and sums in the same order, so the
        // same numbers; then both coordinates divided and offset at once.
        const float* m = inverse.GetPtr();
        const __m128 sums = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(m), _mm_set1_ps(point.x)),
                                                  _mm_mul_ps(_mm_load_ps(m + 4), _mm_set1_ps(point.y))),
                                       _mm_load_ps(m + 12));
        // The quotients, or 0 where the divisor lies within 1e-7 of 0 (a NaN divisor does not,
        // as in TransformPoint), chosen without a branch.
        const __m128 w = Broadcast<3>(sums);
        const __m128 nearZero = _mm_cmple_ps(_mm_and_ps(w, _mm_load_ps(kClipConstants.absMask)),
                                             _mm_load_ps(kClipConstants.nearZero));
        __m128 p = _mm_andnot_ps(nearZero, _mm_div_ps(sums, w));
        p = _mm_sub_ps(p, LoadPair(&top.scrollOffset.x));
        p = _mm_sub_ps(p, LoadPair(&top.physicalRect.x));
        return Vector2f(_mm_cvtss_f32(p), _mm_cvtss_f32(Broadcast<1>(p)));
#else
        const Vector2f p = TransformPoint(inverse, point);
        return Vector2f(p.x - top.scrollOffset.x - top.physicalRect.x, p.y - top.scrollOffset.y - top.physicalRect.y);
#endif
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
#if defined(__SSE2__)
    // Two adjacent floats into the low lanes, zero above.
    static __m128 LoadPair(const float* pair)
    {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)));
    }
    // Lane i in every lane, into a register of its own.
    template <int i> static __m128 Broadcast(__m128 v)
    {
        return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(i, i, i, i)));
    }
    struct alignas(16) ClipConstants
    {
        float absMask[4];  // as bits: every bit but the sign
        float nearZero[4]; // TransformPoint's bound for the divisor
    };
    // Defined out of line: read as they are rather than rebuilt from a scalar.
    static const ClipConstants kClipConstants;
#endif
    // The mouse values, then the visible rect and, for repaints, the device.
    void Apply(InputEvent& event, const GUIClip& clip, float scaleX, float scaleY);
    void ApplyToDevice(InputEvent& event, const GUIClip& clip, float scaleX, float scaleY);
    // CalculateMouseValues over the given matrix, top clip and positions.
    void CalculateMouseValues(InputEvent& event, const Matrix4x4f& inverse, const GUIClip& top,
                              const Vector2f& absolute, const Vector2f& previous);
    // After every change of the stack.
    void UpdateTop() { m_Top = m_GUIClips.empty() ? nullptr : &m_GUIClips.back(); }

    // The last clip, null when the stack is empty: clipping a point reads it without the stack's
    // size and storage. First, where the controls' code reaches it with a short offset.
    const GUIClip* m_Top;
    dynamic_array<GUIClip> m_GUIClips; // the first is the root
    Matrix4x4f m_Matrix;
    // Aligned for the columns' loads of Clip.
    alignas(16) Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_PreviousAbsoluteMousePosition;
    Rectf m_VisibleRect; // the innermost clip's visible area in its own space
    int m_Enabled;       // the mouse lies inside the innermost clip
};
