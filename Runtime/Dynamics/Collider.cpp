#include "Runtime/Dynamics/Collider.h"

#include <algorithm>

Collider::Collider(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Shape(nullptr)
{
}

Collider::~Collider() {}

void Collider::IgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    auto at = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), &other);
    const bool present = at != m_IgnoredColliders.end() && *at == &other;
    if (ignore && !present)
        m_IgnoredColliders.insert(at, &other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(at);
}

bool Collider::ShouldIgnoreCollision(const Collider& other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(&other));
}

void Collider::SelfPointerToWords(const Collider* collider, uint32_t& word1, uint32_t& word3)
{
    const uint64_t address = (uint64_t)(uintptr_t)collider;
    word1 = (uint32_t)address;
    word3 = (uint32_t)(address >> 32);
}

Collider* Collider::WordsToPointer(uint32_t word1, uint32_t word3)
{
    return (Collider*)(uintptr_t)(((uint64_t)word3 << 32) | word1);
}
