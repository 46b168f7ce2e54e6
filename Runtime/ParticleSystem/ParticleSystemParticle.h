#pragma once

// The particle store of one particle system: one array per attribute, index i in every array being
// particle i; the script-visible record of one particle; the per-draw scratch arrays; the recorded
// collision events. No lock: a store is worked on by one thread at a time (its system's update job,
// or the main thread after waiting for that job).

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// One particle as scripts read and write it: tightly packed, no pointers.
struct ParticleSystemParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f axisOfRotation;
    float rotation;
    float rotationalSpeed;
    float size;
    ColorRGBA32 color;
    UInt32 randomSeed;
    float lifetime; // remaining
    float startLifetime;
    float emitAccumulator[2];
};
static_assert(sizeof(ParticleSystemParticle) == 84, "scripts exchange particles as 84-byte records");

struct ParticleCollisionEvent
{
    ParticleCollisionEvent() {}
    ParticleCollisionEvent(const Vector3f& intersection, const Vector3f& normal, const Vector3f& velocity,
                           int colliderInstanceID, int bodyInstanceID);

    Vector3f intersection; // world space
    Vector3f normal;
    Vector3f velocity; // the particle's before the response
    SInt32 colliderInstanceID; // the collider hit
    SInt32 bodyInstanceID;     // its rigid body, or the collider itself without one
};
static_assert(sizeof(ParticleCollisionEvent) == 44, "the event lists hold 44-byte records");

// The event as scripts read it: without the body.
struct MonoParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    SInt32 colliderInstanceID;
};
static_assert(sizeof(MonoParticleCollisionEvent) == 40, "scripts read 40-byte collision events");

namespace Orvex
{
class Component;
}

// Two event lists: the system's update job fills the thread list while the main thread reads the
// script list; the frame's job fence separates the two, so no lock.
class CollisionEvents
{
  public:
    void AddEvent(const ParticleCollisionEvent& event);
    dynamic_array<ParticleCollisionEvent>& GetCollisionEventThreadArray() { return m_Events[m_CurrentBufferIndex]; }
    const dynamic_array<ParticleCollisionEvent>& GetCollisionEventScriptArray() const
    {
        return m_Events[(m_CurrentBufferIndex + 1) % 2];
    }
    // Events readable by scripts.
    int GetCollisionEventCount() const { return (int)GetCollisionEventScriptArray().size(); }
    // By body, so each body is reported once however many particles hit it.
    void SortCollisionEventThreadArray();
    // The thread list becomes readable; the new thread list starts empty and freed. Main thread.
    void SwapCollisionEventArrays();
    // "OnParticleCollision" to both game objects, once per body of the script list.
    void SendCollisionEvents(Orvex::Component& particleSystem) const;
    // The first run of script events whose body belongs to that game object, at most maxCount of
    // them, into out; the number copied.
    int GetCollisionEvents(int gameObjectInstanceID, MonoParticleCollisionEvent* out, int maxCount) const;
    // Both lists emptied and freed.
    void Clear();

  private:
    dynamic_array<ParticleCollisionEvent> m_Events[2];
    int m_CurrentBufferIndex = 0;
};

class ParticleSystemParticles
{
  public:
    enum
    {
        kMaxNumEmitAccumulators = 2
    };

    ParticleSystemParticles();

    static size_t GetParticleSize() { return sizeof(ParticleSystemParticle); }
    size_t array_size() const { return position.size(); }
    // Every present array to n elements; growth is to exactly n, shrinking keeps the memory, new
    // elements are unset.
    void array_resize(size_t n);
    void element_swap(size_t i, size_t j);
    // Every array rearranged so that index p holds what stood at order[p], one array at a time
    // through scratch of the largest element's size times the count.
    void element_gather(const UInt32* order, void* scratch);
    void element_assign(size_t dst, size_t src);
    // Every array an owned copy of other's (the optional ones as this store has them).
    void array_assign(const ParticleSystemParticles& other);
    // Lays the present arrays over a caller-owned block of n particles, one after another: position,
    // velocity, animatedVelocity, rotation, rotationalSpeed (if present), size, color, randomSeed,
    // lifetime, startLifetime, axisOfRotation (if present), then the used emit accumulators.
    void array_assign_external(void* block, int n);
    // src's particles into indices offset.. that already exist.
    void array_merge_preallocated(const ParticleSystemParticles& src, int offset, bool copyAxisOfRotation,
                                  bool copyEmitAccumulators);
    static void array_lerp(ParticleSystemParticles& out, const ParticleSystemParticles& a,
                           const ParticleSystemParticles& b, float t);

    // Appends one particle from the record; animated velocity and accumulators start at zero.
    void AddParticle(const ParticleSystemParticle* particle);
    // The caller sized the store to n and turned the axis and two accumulators on.
    void CopyFromArrayAOS(const ParticleSystemParticle* particles, int n);
    // Rotational speed is left in the records while absent.
    void CopyToArrayAOS(ParticleSystemParticle* particles, int n) const;

    // Every particle gets axis (0, 1, 0), also when the axis was already on.
    void SetUsesAxisOfRotation();
    // Every particle gets speed 0, also when already on.
    void SetUsesRotationalSpeed();
    // Accumulators from the current count up to n - 1 zero-filled; the count becomes n.
    void SetUsesEmitAccumulator(int n);
    void SetUsesCollisionEvents(bool uses);
    bool GetUsesCollisionEvents() const { return usesCollisionEvents; }

    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity;
    dynamic_array<Vector3f> axisOfRotation;
    dynamic_array<float> rotation;
    dynamic_array<float> rotationalSpeed;
    dynamic_array<float> size;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<UInt32> randomSeed;
    dynamic_array<float> lifetime; // remaining; the age is startLifetime - lifetime
    dynamic_array<float> startLifetime;
    dynamic_array<float> emitAccumulator[kMaxNumEmitAccumulators];
    CollisionEvents collisionEvents;
    bool usesAxisOfRotation;
    bool usesRotationalSpeed;
    bool usesCollisionEvents;
    int numEmitAccumulators;
};

// The per-draw arrays the modules fill for the renderer; owns nothing.
struct ParticleSystemParticlesTempData
{
    ParticleSystemParticlesTempData();
    void element_swap(size_t i, size_t j);
    // As ParticleSystemParticles::element_gather over count entries.
    void element_gather(const UInt32* order, size_t count, void* scratch);

    ColorRGBA32* color;
    float* size;
    float* sheetIndex; // null: no texture-sheet animation wanted
    size_t allocatedCount;
};

// n elements (growing to exactly n), all zero.
void InitializeEmitAccumulator(dynamic_array<float>& array, size_t n);
