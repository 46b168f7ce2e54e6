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
                           int colliderInstanceID, int receiverInstanceID);

    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    SInt32 colliderInstanceID; // the collider hit
    SInt32 receiverInstanceID; // the component through whose game object scripts receive the event
};
static_assert(sizeof(ParticleCollisionEvent) == 44, "the event lists hold 44-byte records");

// Two event lists: the update writes one while scripts read the other.
class CollisionEvents
{
  public:
    dynamic_array<ParticleCollisionEvent>& GetWriteList() { return m_Events[m_CurrentWrite]; }
    const dynamic_array<ParticleCollisionEvent>& GetReadList() const { return m_Events[1 - m_CurrentWrite]; }
    // Events readable by scripts.
    size_t GetCollisionEventCount() const { return GetReadList().size(); }
    // The written list becomes readable; the new write list starts empty.
    void SwapCollisionEventArrays();
    // Copies to out, at most size, the readable events whose receiving component belongs to the game
    // object of that instance ID; the number copied.
    int GetCollisionEvents(int gameObjectInstanceID, ParticleCollisionEvent* out, int size) const;
    // Both lists emptied and freed.
    void Clear();

  private:
    dynamic_array<ParticleCollisionEvent> m_Events[2];
    int m_CurrentWrite = 0;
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
