#pragma once

// What every transfer of an avatar constant needs in view: the stored forms of the blob's links
// and arrays, and the stored sizes of its records, which the streamed readers check counts
// against before they allocate.

#include "Runtime/Serialize/BlobTransfer.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/human/Human.h"

// Stored sizes of the records the streamed readers check counts against.
template <> struct StoredElementMinimumSize<kinetra::skeleton::Node>
{
    static const size_t value = 8;
};
template <> struct StoredElementMinimumSize<math::xform>
{
    static const size_t value = 48;
};
template <> struct StoredElementMinimumSize<math::Axes>
{
    static const size_t value = 88;
};
template <> struct StoredElementMinimumSize<kinetra::human::Handle>
{
    static const size_t value = 56;
};
template <> struct StoredElementMinimumSize<math::Collider>
{
    static const size_t value = 76;
};
