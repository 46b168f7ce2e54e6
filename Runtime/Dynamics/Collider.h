#pragma once

#include "Runtime/BaseClasses/Component.h"

#include <cstdint>
#include <vector>

namespace physx
{
class PxShape;
}

// The base of the 3D colliders: the kit shape it owns and the colliders whose collisions with it
// are ignored. Shapes carry their collider in filter words 1 and 3 (low and high 32 bits of its
// address), which the filter shader turns back into the collider. The kinds, the shape's creation
// and its attachment build on this. Main thread, except that the filter shader reads the ignore
// set during a step, when nothing changes it.
class Collider : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider, Orvex::Component, 56)
    Collider(MemLabelId label, ObjectCreationMode mode);
    ~Collider() override;

    // Null while the collider has no shape.
    physx::PxShape* GetShape() const { return m_Shape; }

    // Inserts other into the sorted ignore set or removes it; nothing for the collider itself.
    void IgnoreCollision(Collider& other, bool ignore);
    bool ShouldIgnoreCollision(const Collider& other) const;

    // The collider's address as two filter words, and back.
    static void SelfPointerToWords(const Collider* collider, uint32_t& word1, uint32_t& word3);
    static Collider* WordsToPointer(uint32_t word1, uint32_t word3);

  protected:
    physx::PxShape* m_Shape; // owned by its actor; null when there is none
    std::vector<Collider*> m_IgnoredColliders; // sorted by address
};
