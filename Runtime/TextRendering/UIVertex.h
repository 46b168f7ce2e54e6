#pragma once

// The vertex of text layout, which the canvas UI consumes as it is.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

namespace UI
{
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color; // red, green, blue, alpha
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
static_assert(sizeof(UIVertex) == 60, "the layout vertex is 60 bytes");
} // namespace UI
