/*
 * Keeps particles as parallel arrays and moves them between stores, script records, external
 * blocks and the per-draw arrays. Whole-store operations go through one visitor that passes over
 * the optional arrays a store has switched off, so the present arrays stay equal in length and
 * index i means the same particle in all of them. Collision events follow their own path: recorded
 * into the thread list, sorted by body, swapped over to the script list, then sent as messages or
 * copied out. The sort has to come before the swap, because both readers of the script list depend
 * on events of one body lying next to each other.
 */
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"

#include <algorithm>

#include <cstring>
#include <type_traits>
#include <utility>

namespace
{
// Every present array of a store, in the external block's order.
template <class Store, class F> void VisitArrays(Store& s, F&& f)
{
    // The flags and the accumulator count decide what is visited, so they must be set before a
    // store is resized or laid over a block. An array that is switched off is left as it is,
    // whatever length it had.
    f(s.position);
    f(s.velocity);
    f(s.animatedVelocity);
    f(s.rotation);
    if (s.usesRotationalSpeed)
        f(s.rotationalSpeed);
    f(s.size);
    f(s.color);
    f(s.randomSeed);
    f(s.lifetime);
    f(s.startLifetime);
    if (s.usesAxisOfRotation)
        f(s.axisOfRotation);
    for (int i = 0; i < s.numEmitAccumulators; ++i)
        f(s.emitAccumulator[i]);
}

// Of n records, those that have a particle.
size_t RecordCount(int n, size_t particles)
{
    // The sign is tested before the cast, since a negative n would turn into a huge size_t. Asking
    // for 10 records of a 4-particle store gives 4; asking for -1 gives 0.
    return n > 0 ? ((size_t)n < particles ? (size_t)n : particles) : 0;
}

template <class T> void ResizeExactly(dynamic_array<T>& array, size_t n)
{
    // Most resizes keep the size: leaving the array untouched then keeps its line shared with the
    // main thread, which reads the store's sizes after a job has run on it.
    if (array.size() == n)
        return;
    // Reserving first makes the array grow to n itself and leaves the resize nothing to allocate.
    // A shrinking array skips this and keeps its memory.
    if (array.capacity() < n)
        array.reserve(n);
    array.resize_uninitialized(n);
}

template <class T> void FillArray(dynamic_array<T>& array, size_t n, const T& value)
{
    // Existing elements are overwritten as well as new ones, so a caller that wants to keep values
    // must not come through here.
    ResizeExactly(array, n);
    for (size_t i = 0; i < n; ++i)
        array[i] = value;
}

template <class T>
void CopyRange(dynamic_array<T>& dst, const dynamic_array<T>& src, size_t offset, size_t count)
{
    // dst must already hold offset + count elements and src at least count; nothing is resized
    // here. A zero count is left out because an empty array may have no memory to point at.
    if (count != 0)
        memcpy(static_cast<void*>(dst.data() + offset), src.data(), count * sizeof(T));
}
} // namespace

ParticleCollisionEvent::ParticleCollisionEvent(const Vector3f& inIntersection, const Vector3f& inNormal,
                                               const Vector3f& inVelocity, int inColliderInstanceID,
                                               int inBodyInstanceID)
    : intersection(inIntersection)
    , normal(inNormal)
    , velocity(inVelocity)
    , colliderInstanceID(inColliderInstanceID)
    , bodyInstanceID(inBodyInstanceID)
{
}

// Collision events -----------------------------------------------------------------------------------

void CollisionEvents::AddEvent(const ParticleCollisionEvent& event)
{
    dynamic_array<ParticleCollisionEvent>& events = GetCollisionEventThreadArray();
    // Capacity doubles from 1 (1, 2, 4, 8), so a burst of collisions does not reallocate for each
    // event.
    if (events.size() == events.capacity())
        events.reserve(events.capacity() == 0 ? 1 : events.capacity() * 2);
    events.push_back(event);
}

void CollisionEvents::SortCollisionEventThreadArray()
{
    dynamic_array<ParticleCollisionEvent>& events = GetCollisionEventThreadArray();
    // std::sort is not stable: events of one body end up adjacent, but their order among
    // themselves is unspecified.
    std::sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.bodyInstanceID < b.bodyInstanceID;
    });
}

void CollisionEvents::SwapCollisionEventArrays()
{
    // The index flips between 0 and 1, so the list just filled becomes the script list. The former
    // script list is now the thread list and is freed on the next line; a reference to the thread
    // list taken before the swap now names the script list.
    m_CurrentBufferIndex = (m_CurrentBufferIndex + 1) % 2;
    GetCollisionEventThreadArray().clear_dealloc();
}

namespace
{
// The game object of the object with that ID, without loading anything.
Orvex::GameObject* GameObjectOfInstance(int instanceID)
{
    // The ID may belong to a component, which gives its game object, or to a game object, which
    // gives itself. An ID that resolves to nothing fails both casts and gives null.
    Object* object = Object::IDToPointer(instanceID);
    if (Orvex::Component* component = dynamic_cast<Orvex::Component*>(object))
        return component->GetGameObjectPtr();
    return dynamic_cast<Orvex::GameObject*>(object);
}
} // namespace

void CollisionEvents::SendCollisionEvents(Orvex::Component& particleSystem) const
{
    int lastReported = -1;
    // A handler may clear the events: the count is read again after every pair.
    for (size_t i = 0; i < GetCollisionEventScriptArray().size(); ++i)
    {
        // Comparing with the last reported body is enough because the list is sorted: bodies 5, 5,
        // 9 lead to two pairs of messages, one for 5 and one for 9.
        const int body = GetCollisionEventScriptArray()[i].bodyInstanceID;
        if (body == lastReported)
            continue;
        Orvex::GameObject* other = GameObjectOfInstance(body);
        // Both game objects are looked up again for each pair, since a handler of an earlier
        // message may have removed either of them.
        Orvex::GameObject* own = particleSystem.GetGameObjectPtr();
        if (other == nullptr || own == nullptr)
            continue; // not remembered: the next event of that body tries again
        // Each side receives the other one as the message data: the system's own object hears
        // first, then the object that was hit.
        MessageData toOwn;
        toOwn.SetData(static_cast<Object*>(other), Orvex::GameObject::GetClassIDStatic());
        own->SendMessageAny(kParticleCollisionEvent, toOwn);
        MessageData toOther;
        toOther.SetData(static_cast<Object*>(own), Orvex::GameObject::GetClassIDStatic());
        other->SendMessageAny(kParticleCollisionEvent, toOther);
        lastReported = body;
    }
}

int CollisionEvents::GetCollisionEvents(int gameObjectInstanceID, MonoParticleCollisionEvent* out,
                                        int maxCount) const
{
    int copied = 0;
    bool inRun = false;
    for (const ParticleCollisionEvent& event : GetCollisionEventScriptArray())
    {
        // Ownership is resolved from the body now, not when the event was recorded, so events
        // whose body has gone count as owner 0.
        const Orvex::GameObject* owner = GameObjectOfInstance(event.bodyInstanceID);
        const int ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
        if (ownerID != gameObjectInstanceID)
        {
            // The first foreign event after a match ends the search. With owners A, A, B, A and a
            // request for A, two events are copied.
            if (inRun)
                break;
            continue;
        }
        inRun = true;
        // Checked before writing, so a maxCount of zero or less copies nothing and never touches
        // out.
        if (copied >= maxCount)
            break;
        MonoParticleCollisionEvent& record = out[copied++];
        record.intersection = event.intersection;
        record.normal = event.normal;
        record.velocity = event.velocity;
        record.colliderInstanceID = event.colliderInstanceID;
    }
    return copied;
}

void CollisionEvents::Clear()
{
    m_Events[0].clear_dealloc();
    m_Events[1].clear_dealloc();
}

// The store ------------------------------------------------------------------------------------------

ParticleSystemParticles::ParticleSystemParticles()
    : usesAxisOfRotation(false)
    , usesRotationalSpeed(false)
    , usesCollisionEvents(false)
    , numEmitAccumulators(0)
{
}

void ParticleSystemParticles::array_resize(size_t n)
{
    VisitArrays(*this, [n](auto& array) { ResizeExactly(array, n); });
}

void ParticleSystemParticles::element_swap(size_t i, size_t j)
{
    VisitArrays(*this, [i, j](auto& array) { std::swap(array[i], array[j]); });
}

void ParticleSystemParticles::element_gather(const UInt32* order, void* scratch)
{
    // All arrays share the one scratch block in turn, so it must fit the widest element: 1000
    // particles with 12-byte vectors need 12000 bytes.
    const size_t count = array_size();
    VisitArrays(*this,
                [order, scratch, count](auto& array)
                {
                    using T = typename std::remove_reference<decltype(array)>::type::value_type;
                    T* gathered = static_cast<T*>(scratch);
                    // Gathering goes through scratch because order[p] may name a slot that an
                    // in-place copy would already have overwritten. Order 2, 0, 1 turns a, b, c
                    // into c, a, b; order must hold count valid indices.
                    for (size_t p = 0; p < count; ++p)
                        gathered[p] = array[order[p]];
                    memcpy(static_cast<void*>(array.data()), gathered, count * sizeof(T));
                });
}

void ParticleSystemParticles::element_assign(size_t dst, size_t src)
{
    VisitArrays(*this, [dst, src](auto& array) { array[dst] = array[src]; });
}

void ParticleSystemParticles::array_assign(const ParticleSystemParticles& other)
{
    // This store's own flags choose the optional arrays below, so other must have the ones that
    // are switched on here, or they come out empty.
    const auto copy = [](auto& dst, const auto& src)
    {
        // Owned memory, also when this store lay over an external block.
        dst.clear_dealloc();
        dst.assign(src.begin(), src.end());
    };
    copy(position, other.position);
    copy(velocity, other.velocity);
    copy(animatedVelocity, other.animatedVelocity);
    copy(rotation, other.rotation);
    if (usesRotationalSpeed)
        copy(rotationalSpeed, other.rotationalSpeed);
    copy(size, other.size);
    copy(color, other.color);
    copy(randomSeed, other.randomSeed);
    copy(lifetime, other.lifetime);
    copy(startLifetime, other.startLifetime);
    if (usesAxisOfRotation)
        copy(axisOfRotation, other.axisOfRotation);
    for (int i = 0; i < numEmitAccumulators; ++i)
        copy(emitAccumulator[i], other.emitAccumulator[i]);
}

void ParticleSystemParticles::array_assign_external(void* block, int n)
{
    const size_t count = n > 0 ? (size_t)n : 0;
    UInt8* cursor = static_cast<UInt8*>(block);
    VisitArrays(*this,
                [&cursor, count](auto& array)
                {
                    using T = typename std::remove_reference<decltype(array)>::type::value_type;
                    // Arrays follow each other without padding, which works because the element
                    // types all need the same 4-byte alignment. For 10 particles the positions
                    // take 120 bytes, so velocity starts at byte 120. Nothing is initialised: the
                    // arrays show whatever the block holds.
                    T* first = reinterpret_cast<T*>(cursor);
                    array.assign_external(first, first + count);
                    cursor += sizeof(T) * count;
                });
}

void ParticleSystemParticles::array_merge_preallocated(const ParticleSystemParticles& src, int offset,
                                                       bool copyAxisOfRotation, bool copyEmitAccumulators)
{
    // The count comes from the source alone; this store must already reach offset + count, as
    // nothing grows here.
    const size_t count = src.array_size();
    if (count == 0)
        return;
    const size_t at = (size_t)offset;
    CopyRange(position, src.position, at, count);
    CopyRange(velocity, src.velocity, at, count);
    CopyRange(animatedVelocity, src.animatedVelocity, at, count);
    CopyRange(rotation, src.rotation, at, count);
    // Optional arrays the source lacks are not read past their (empty) end: speed and accumulators
    // take their switched-on value 0 instead.
    if (usesRotationalSpeed)
    {
        if (src.usesRotationalSpeed)
            CopyRange(rotationalSpeed, src.rotationalSpeed, at, count);
        else
            memset(static_cast<void*>(rotationalSpeed.data() + at), 0, count * sizeof(float));
    }
    CopyRange(size, src.size, at, count);
    CopyRange(color, src.color, at, count);
    CopyRange(randomSeed, src.randomSeed, at, count);
    CopyRange(lifetime, src.lifetime, at, count);
    CopyRange(startLifetime, src.startLifetime, at, count);
    // Unlike speed and accumulators, an axis that is not copied gets no default: the destination
    // elements keep what they held, which is unset memory in a fresh block.
    if (copyAxisOfRotation && usesAxisOfRotation && src.usesAxisOfRotation)
        CopyRange(axisOfRotation, src.axisOfRotation, at, count);
    if (copyEmitAccumulators)
        for (int i = 0; i < numEmitAccumulators; ++i)
        {
            if (i < src.numEmitAccumulators)
                CopyRange(emitAccumulator[i], src.emitAccumulator[i], at, count);
            else
                memset(static_cast<void*>(emitAccumulator[i].data() + at), 0, count * sizeof(float));
        }
}

void ParticleSystemParticles::array_lerp(ParticleSystemParticles& out, const ParticleSystemParticles& a,
                                         const ParticleSystemParticles& b, float t)
{
    // The count is taken from a, so b needs at least as many particles, with the same particle at
    // the same index.
    const size_t count = a.array_size();
    out.array_resize(count);
    const auto lerp = [count, t](auto& dst, const auto& x, const auto& y)
    {
        // t = 0 gives x and t = 1 gives y; 2 and 6 at t = 0.25 give 3. Size, colour, random seed,
        // start lifetime, axis and accumulators are not blended and stay as the resize left them
        // in out.
        for (size_t i = 0; i < count; ++i)
            dst[i] = x[i] * (1.0f - t) + y[i] * t;
    };
    lerp(out.position, a.position, b.position);
    lerp(out.velocity, a.velocity, b.velocity);
    lerp(out.animatedVelocity, a.animatedVelocity, b.animatedVelocity);
    lerp(out.rotation, a.rotation, b.rotation);
    lerp(out.lifetime, a.lifetime, b.lifetime);
    if (a.usesRotationalSpeed && b.usesRotationalSpeed && out.usesRotationalSpeed)
        lerp(out.rotationalSpeed, a.rotationalSpeed, b.rotationalSpeed);
}

void ParticleSystemParticles::AddParticle(const ParticleSystemParticle* particle)
{
    // The old size is the new particle's index, so it has to be read before the resize. The store
    // grows to exactly one more, so adding many particles one at a time reallocates whenever the
    // capacity is used up.
    const size_t i = array_size();
    array_resize(i + 1);
    position[i] = particle->position;
    velocity[i] = particle->velocity;
    animatedVelocity[i] = Vector3f::zero;
    lifetime[i] = particle->lifetime;
    startLifetime[i] = particle->startLifetime;
    size[i] = particle->size;
    rotation[i] = particle->rotation;
    if (usesRotationalSpeed)
        rotationalSpeed[i] = particle->rotationalSpeed;
    color[i] = particle->color;
    randomSeed[i] = particle->randomSeed;
    if (usesAxisOfRotation)
        axisOfRotation[i] = particle->axisOfRotation;
    for (int k = 0; k < numEmitAccumulators; ++k)
        emitAccumulator[k][i] = 0.0f;
}

// The record copies touch only arrays that are present and particles that exist: the counts come
// from scripts.
void ParticleSystemParticles::CopyFromArrayAOS(const ParticleSystemParticle* particles, int n)
{
    const size_t count = RecordCount(n, array_size());
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleSystemParticle& p = particles[i];
        position[i] = p.position;
        velocity[i] = p.velocity;
        animatedVelocity[i] = p.animatedVelocity;
        if (usesAxisOfRotation)
            axisOfRotation[i] = p.axisOfRotation;
        rotation[i] = p.rotation;
        if (usesRotationalSpeed)
            rotationalSpeed[i] = p.rotationalSpeed;
        size[i] = p.size;
        color[i] = p.color;
        randomSeed[i] = p.randomSeed;
        lifetime[i] = p.lifetime;
        startLifetime[i] = p.startLifetime;
        // SetUsesEmitAccumulator caps the count at 2, which keeps k inside the record's
        // two-element array.
        for (int k = 0; k < numEmitAccumulators; ++k)
            emitAccumulator[k][i] = p.emitAccumulator[k];
    }
}

void ParticleSystemParticles::CopyToArrayAOS(ParticleSystemParticle* particles, int n) const
{
    const size_t count = RecordCount(n, array_size());
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystemParticle& p = particles[i];
        p.position = position[i];
        p.velocity = velocity[i];
        p.animatedVelocity = animatedVelocity[i];
        // Record fields whose array is switched off are not written, so the caller sees whatever
        // was in them before.
        if (usesAxisOfRotation)
            p.axisOfRotation = axisOfRotation[i];
        p.rotation = rotation[i];
        if (usesRotationalSpeed)
            p.rotationalSpeed = rotationalSpeed[i];
        p.size = size[i];
        p.color = color[i];
        p.randomSeed = randomSeed[i];
        p.lifetime = lifetime[i];
        p.startLifetime = startLifetime[i];
        for (int k = 0; k < numEmitAccumulators; ++k)
            p.emitAccumulator[k] = emitAccumulator[k][i];
    }
}

void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    // The fill also brings the array to the particle count: while switched off it was passed over
    // by resizes and may have any length.
    usesAxisOfRotation = true;
    FillArray(axisOfRotation, array_size(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleSystemParticles::SetUsesRotationalSpeed()
{
    usesRotationalSpeed = true;
    FillArray(rotationalSpeed, array_size(), 0.0f);
}

void ParticleSystemParticles::SetUsesEmitAccumulator(int n)
{
    // Going from 1 to 2 zeroes accumulator 1 and keeps the values of accumulator 0. Lowering the
    // count leaves the arrays allocated but no longer visited; raising it again sizes and zeroes
    // them anew.
    n = n < 0 ? 0 : (n > kMaxNumEmitAccumulators ? kMaxNumEmitAccumulators : n);
    for (int i = numEmitAccumulators; i < n; ++i)
        InitializeEmitAccumulator(emitAccumulator[i], array_size());
    numEmitAccumulators = n;
}

void ParticleSystemParticles::SetUsesCollisionEvents(bool uses)
{
    // Setting the same value again must not drop events already recorded; switching off frees both
    // lists.
    if (uses == usesCollisionEvents)
        return;
    usesCollisionEvents = uses;
    if (!uses)
        collisionEvents.Clear();
}

void InitializeEmitAccumulator(dynamic_array<float>& array, size_t n)
{
    FillArray(array, n, 0.0f);
}

// Temporary draw data --------------------------------------------------------------------------------

ParticleSystemParticlesTempData::ParticleSystemParticlesTempData()
    : color(nullptr)
    , size(nullptr)
    , sheetIndex(nullptr)
    , allocatedCount(0)
{
}

void ParticleSystemParticlesTempData::element_gather(const UInt32* order, size_t count, void* scratch)
{
    // The three arrays have 4-byte elements, so scratch needs 4 * count bytes here. It must not
    // overlap any of them.
    const auto gather = [order, scratch, count](auto* array)
    {
        using T = typename std::remove_pointer<decltype(array)>::type;
        T* gathered = static_cast<T*>(scratch);
        for (size_t p = 0; p < count; ++p)
            gathered[p] = array[order[p]];
        memcpy(static_cast<void*>(array), gathered, count * sizeof(T));
    };
    gather(color);
    gather(size);
    if (sheetIndex != nullptr)
        gather(sheetIndex);
}

void ParticleSystemParticlesTempData::element_swap(size_t i, size_t j)
{
    // Colour and size must be allocated before this is called; the sheet index is the one array
    // that may be absent.
    std::swap(color[i], color[j]);
    std::swap(size[i], size[j]);
    if (sheetIndex != nullptr)
        std::swap(sheetIndex[i], sheetIndex[j]);
}
