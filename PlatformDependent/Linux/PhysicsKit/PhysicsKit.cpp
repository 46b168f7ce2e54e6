/*
 * Implements a PhysX-style interface on top of the Bullet library, from memory and materials to
 * actors, scenes, joints, mesh cooking and geometry queries. An actor keeps its Bullet object and
 * compound in an ActorCore, its shapes and joints hang off that core, and a scene owns the Bullet
 * world in which the cores meet. simulate() hands a task to the dispatcher, which steps Bullet,
 * starts the cloth jobs and runs the completion task; fetchResults() then compares the outcome
 * with the last fetch and calls the user's callbacks on the fetching thread. Bullet's process-wide
 * hooks find their way back through user pointers set on objects and shapes. The foundation has to
 * be created first and released last, since the kit's objects and Bullet's blocks come from its
 * allocator.
 */
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"

#include "PlatformDependent/Linux/PhysicsKit/BulletConversions.h"
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitCloth.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

// The kit's vocabulary is single precision; so must Bullet's be.
static_assert(sizeof(btScalar) == 4, "Bullet must be the single-precision build");

namespace physx
{
// The cloth's side of a scene (PhysicsKitCloth.cpp): joining and leaving it, and the job that
// steps the cloth by dt under gravity, calling done(context) once it has run.
void KitClothAttach(PxCloth& cloth, PxScene* scene);
// StartClothJobs counts one piece of the step for each cloth before it hands the job out, so done
// has to be called exactly once per job. A job that skipped the call would leave the step running
// for ever, and one that called twice would end it while other pieces still run.
PxBaseTask& KitClothJob(PxCloth& cloth, PxReal dt, const PxVec3& gravity, void (*done)(void*), void* context);

namespace
{
class FoundationImpl;
// Null before PxCreateFoundation and after release(). KitHeap tests it to choose between the
// foundation's allocator and the C heap, and ReportError drops its message while it is null.
FoundationImpl* g_Foundation = nullptr;
// The one SDK object. The create functions compare the caller's PxPhysics with it by address, and
// it is cleared before the SDK is destroyed, which tells a material released later that there is
// no table left to take it from.
PxPhysics* g_Physics = nullptr;
bool g_ExtensionsOpen = false;
bool g_VehicleSDKOpen = false;
bool g_KitHooks = false; // Bullet's allocation hooks are the kit's: set by the first foundation

void ReportError(PxErrorCode::Enum code, const char* message, const char* file, int line);

// The holder of the two user callbacks. It cannot come from KitNew, because the kit's heap needs a
// foundation to draw slabs from; it is built in place in a block taken straight from the user's
// allocator, and release() gives that block back by hand.
class FoundationImpl : public PxFoundation
{
  public:
    FoundationImpl(PxAllocatorCallback& allocator, PxErrorCallback& errors)
        : m_Allocator(allocator)
        , m_Errors(errors)
    {
    }
    void release() override;
    PxErrorCallback& getErrorCallback() override { return m_Errors; }
    PxAllocatorCallback& getAllocatorCallback() override { return m_Allocator; }

  private:
    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
};

// Every object of the kit, and every block Bullet allocates, comes from the foundation's allocator:
// small blocks through the kit's heap, the rest one by one. Bullet walks every body, shape, proxy
// and tree node of a world at each step. Made one by one among the engine's objects, each lands on
// a page of its own; in slabs of their own size they sit side by side in the order made, and the
// walks stay on under a quarter of the pages (a tenth of the step at ten thousand bodies).
class KitHeap
{
  public:
    // 16-byte aligned; null when the allocator has nothing left.
    void* Allocate(size_t size)
    {
        // Slabs are cut from the foundation's allocator, so without a foundation even a small
        // request takes the large path, which can fall back to the C heap.
        if (size > kLargestSmall || g_Foundation == nullptr)
            return AllocateLarge(size, 16);
        // Rounds up to units of 16 bytes: 40 bytes give (40 + 15) / 16 = 3, a block of 48. A size
        // of zero would give kind 0, whose slot has no room for the link to the next free slot, so
        // it is raised to 1.
        const size_t kind = std::max<size_t>(1, (size + 15) / 16); // a free slot holds a pointer
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The first slab of the list is enough to look at, because a slab stays in m_Open just as
        // long as it has a slot to give.
        Slab* slab = m_Open[kind];
        if (slab == nullptr)
        {
            // A new slab is made with the lock held. On a 64-bit build its header takes 64 bytes,
            // so kind 3, with slots of 16 + 48 = 64 bytes, gets (65536 - 64) / 64 = 1023 slots
            // from one slab.
            slab = static_cast<Slab*>(FoundationAllocate(kSlabSize));
            if (slab == nullptr)
                return nullptr;
            // The header is built at the start of the raw block and the slots follow it. Since
            // both the header and the slot size are multiples of 16, every block handed out keeps
            // the 16-byte alignment of the slab.
            new (slab) Slab();
            slab->kind = kind;
            slab->generation = m_Generation.load();
            slab->unused = reinterpret_cast<char*>(slab) + sizeof(Slab);
            Open(*slab);
        }
        // Freed slots are used before untouched ones, the last freed first. The link to the next
        // one lies in the block's own bytes, after the prefix, so the list costs no memory.
        char* slot = slab->free;
        if (slot != nullptr)
            slab->free = *reinterpret_cast<char**>(slot + kPrefix);
        else
        {
            // No freed slot is left, so the next untouched one is taken. An open slab with an
            // empty free list is known to have room here, as the test below closes it as soon as
            // the next slot would pass its end.
            slot = slab->unused;
            slab->unused += SlotSize(kind);
        }
        // Counted per slab, so that Free knows when the slab is empty, and for the whole heap, so
        // that ReleaseSlabs can tell how many blocks are still out.
        ++slab->used;
        ++m_LiveSmall;
        // A slab without a freed slot and without room for one more leaves the list now. That
        // upholds the rule that a listed slab can serve a request, on which the next Allocate
        // relies without checking.
        if (slab->free == nullptr &&
            slab->unused + SlotSize(kind) > reinterpret_cast<char*>(slab) + kSlabSize)
            Close(*slab);
        // The word in front of every block says where it came from: a slab (bit 0 set), the C heap
        // (bit 1: made while no foundation existed) or the foundation's block it sits in.
        *reinterpret_cast<uintptr_t*>(slot + kPrefix - sizeof(uintptr_t)) =
            reinterpret_cast<uintptr_t>(slab) | kFromSlab;
        // The caller gets the address after the 16-byte prefix. Free relies on the word right in
        // front of that address, so a block has to be given back by this very pointer and not by
        // one into its middle.
        return slot + kPrefix;
    }
    // Any alignment Bullet asks for; the foundation's allocator gives 16 bytes.
    void* AllocateAligned(size_t size, size_t alignment)
    {
        // Slots promise 16 bytes and no more: a block of 64 bytes aligned to 32 would fit a slab
        // by its size but is made on its own.
        return alignment <= 16 ? Allocate(size) : AllocateLarge(size, alignment);
    }
    // Takes back a block of any origin without being told its size. The tagged word in front of
    // the block decides the way: the C heap, the foundation's allocator, or a slab's free list.
    void Free(void* block)
    {
        if (block == nullptr)
            return;
        // Read before anything else touches the block, since the free list is about to write its
        // link into the block's first bytes.
        const uintptr_t origin = reinterpret_cast<uintptr_t*>(block)[-1];
        if ((origin & kFromHeap) != 0)
        {
            // A C heap block can go back at any moment, whether or not a foundation exists by now,
            // so this branch needs neither the lock nor the generation.
            std::free(reinterpret_cast<void*>(origin & ~kFromHeap));
            return;
        }
        if ((origin & kFromSlab) == 0)
        {
            // A block outliving its foundation has no allocator left to go to.
            void* raw = reinterpret_cast<void*>(origin);
            // The first word of the raw block holds the generation it was made in. A block made in
            // generation 0 and freed after a release has raised the count to 1 fails the test even
            // when a new foundation exists, so it is not handed to an allocator that did not make
            // it.
            if (g_Foundation != nullptr && *static_cast<size_t*>(raw) == m_Generation.load())
            {
                --m_LiveLarge;
                FoundationFree(raw);
            }
            return;
        }
        // The tag bit is masked off to get the slab's address. Slabs are 16-byte aligned, so the
        // low bits of the address are zero and free to carry tags.
        Slab& slab = *reinterpret_cast<Slab*>(origin & ~kFromSlab);
        char* slot = static_cast<char*>(block) - kPrefix;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A slab forgotten at a foundation's release is never reused nor given back.
        if (slab.generation != m_Generation.load())
            return;
        // A slab that was full had left the list. It goes back in before its slot is linked, so
        // that the test for an empty slab below sees its true neighbours.
        if (!slab.open)
            Open(slab);
        *reinterpret_cast<char**>(slot + kPrefix) = slab.free;
        // The freed slot becomes the head of the free list and is the next one handed out for this
        // size.
        slab.free = slot;
        --m_LiveSmall;
        // An empty slab goes back unless it is its size's last one open.
        if (--slab.used == 0 && (slab.previous != nullptr || slab.next != nullptr))
        {
            // Unlinked before the memory goes back: Close writes to the slab and to its
            // neighbours, and m_Open must not keep the address of a freed block.
            Close(slab);
            FoundationFree(&slab);
        }
    }
    // Before the foundation goes: the empty slabs go back to it; slabs with blocks still live are
    // forgotten (they cannot go back while in use), so no later foundation hands out their slots or
    // frees them with its own allocator. The count of live blocks, 0 when every one was freed.
    size_t ReleaseSlabs()
    {
        // Has to run while g_Foundation is still set, because the empty slabs go back through its
        // allocator. Other threads may be freeing blocks, hence the lock.
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Walks the slabs that have a free slot. One that is not listed is full, so all its slots
        // are live and it could not go back anyway.
        for (Slab*& first : m_Open)
        {
            for (Slab* slab = first; slab != nullptr;)
            {
                // Read first, because the next line may free the memory the link lies in.
                Slab* next = slab->next;
                if (slab->used == 0)
                    FoundationFree(slab);
                slab = next;
            }
            first = nullptr;
        }
        // Both counters start again at zero for the next foundation, which is not to be blamed for
        // blocks left over from this one.
        const size_t live = m_LiveSmall + m_LiveLarge.exchange(0);
        m_LiveSmall = 0;
        // Raising the generation is what makes Free ignore blocks of the foundation that goes:
        // their slab or raw block carries the old number.
        ++m_Generation;
        return live;
    }

  private:
    // In bytes, and a multiple of 16: kinds run from 1 to 64, and entry 0 of m_Open stays empty.
    static const size_t kLargestSmall = 1024;
    // In bytes. Even the largest slot, 1040 bytes, fits 62 times after the header of a 64-bit
    // build.
    static const size_t kSlabSize = 64 * 1024;
    static const size_t kPrefix = 16; // in front of each block, its origin in the last word
    // Tags in the low bits of the origin word. Slabs and raw blocks start on 16-byte boundaries,
    // so the address itself does not use these bits.
    static const uintptr_t kFromSlab = 1;
    static const uintptr_t kFromHeap = 2;
    struct alignas(16) Slab
    {
        size_t kind = 0; // blocks of kind * 16 bytes
        size_t used = 0;
        size_t generation = 0;  // the heap's generation when made
        char* free = nullptr;   // freed slots, each holding the next after its prefix
        char* unused = nullptr; // the first slot never handed out
        Slab* previous = nullptr;
        Slab* next = nullptr;
        bool open = false; // in m_Open: a slot is free
    };
    // The prefix plus the rounded block: kind 1 takes 32 bytes and kind 64, the largest, 16 + 1024
    // = 1040.
    static size_t SlotSize(size_t kind) { return kPrefix + kind * 16; }
    static void* FoundationAllocate(size_t size);
    static void FoundationFree(void* block);
    // The foundation's own block (the C heap's when none exists), its start kept in front and the
    // heap's generation in its first word.
    void* AllocateLarge(size_t size, size_t alignment)
    {
        // Lays out a block of its own: the generation in the first word, padding, the origin word,
        // then the block at the asked alignment. The header of two pointers keeps the two words
        // apart even when no padding is needed.
        const size_t align = std::max<size_t>(alignment, 16);
        const size_t header = 2 * sizeof(void*);
        // The rounding further down works with a mask, which needs a power of two. The second test
        // refuses a size whose sum with padding and header would wrap round to a small number.
        if ((align & (align - 1)) != 0 || size > SIZE_MAX - align - header)
            return nullptr;
        // Decided once and used three times, so that the allocator, the count of live blocks and
        // the tag in the origin word agree with each other.
        const bool fromHeap = g_Foundation == nullptr;
        const size_t padded = size + align + header;
        char* raw = static_cast<char*>(fromHeap ? std::malloc(padded) : FoundationAllocate(padded));
        if (raw == nullptr)
            return nullptr;
        *reinterpret_cast<size_t*>(raw) = m_Generation.load();
        if (!fromHeap)
            ++m_LiveLarge;
        // Rounds up to the alignment. With a 64-bit build, raw at 0x1000 and an alignment of 64,
        // start is 0x1010 and the block lands at 0x1040, its origin word at 0x1038. The padding of
        // align bytes covers the largest shift, align - 1.
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw + header);
        char* aligned = reinterpret_cast<char*>((start + align - 1) & ~(uintptr_t)(align - 1));
        reinterpret_cast<uintptr_t*>(aligned)[-1] = reinterpret_cast<uintptr_t>(raw) | (fromHeap ? kFromHeap : 0);
        return aligned;
    }
    // Puts the slab at the head of its kind's list. The caller holds m_Mutex, and the slab must
    // not be listed already.
    void Open(Slab& slab)
    {
        slab.open = true;
        slab.previous = nullptr;
        slab.next = m_Open[slab.kind];
        if (slab.next != nullptr)
            slab.next->previous = &slab;
        m_Open[slab.kind] = &slab;
    }
    // Unlinks a slab from anywhere in its list without a search, which is why the list runs both
    // ways. A slab without a previous one is the head, so the array entry moves on instead. The
    // caller holds m_Mutex.
    void Close(Slab& slab)
    {
        slab.open = false;
        if (slab.previous != nullptr)
            slab.previous->next = slab.next;
        else
            m_Open[slab.kind] = slab.next;
        if (slab.next != nullptr)
            slab.next->previous = slab.previous;
        slab.previous = slab.next = nullptr;
    }

    std::mutex m_Mutex;                        // guards the slabs: Bullet allocates on the step's thread
    Slab* m_Open[kLargestSmall / 16 + 1] = {}; // by size, the slabs with a free slot
    size_t m_LiveSmall = 0;                    // slab blocks handed out and not freed
    std::atomic<size_t> m_LiveLarge{0};        // the foundation's own blocks handed out and not freed
    std::atomic<size_t> m_Generation{0};       // raised at each foundation's release
};
// One heap for the process. It outlives the foundations, and its generation tells the blocks of
// one from those of the next.
KitHeap g_KitHeap;

// The callers have made sure that a foundation exists: Allocate and AllocateLarge test for it
// before they come here. A null from the user's allocator is passed on as it is.
void* KitHeap::FoundationAllocate(size_t size)
{
    return g_Foundation->getAllocatorCallback().allocate(size, "PhysicsKit", __FILE__, __LINE__);
}

// Reached only for memory of the current generation, which implies that the foundation that made
// it is still there.
void KitHeap::FoundationFree(void* block)
{
    g_Foundation->getAllocatorCallback().deallocate(block);
}

// Makes an object in the kit's heap, or returns null when there is no memory, in which case the
// constructor does not run. The result has to go back through KitDelete, as plain delete knows
// nothing of the prefix in front of the block.
template <class T, class... Args> T* KitNew(Args&&... args)
{
    static_assert(alignof(T) <= 16, "the kit's blocks are 16-byte aligned");
    void* memory = g_KitHeap.Allocate(sizeof(T));
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Runs the destructor, which is virtual for the kit's interfaces, and gives the block back. The
// pointer has to be the address KitNew returned, because Free reads the word in front of it.
template <class T> void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    g_KitHeap.Free(object);
}

// Bullet passes the alignment as an int. Anything below 1 is raised to 1, so that the cast to
// size_t cannot turn a negative value into a huge one.
void* BulletAlignedAllocate(size_t size, int alignment)
{
    return g_KitHeap.AllocateAligned(size, (size_t)std::max(alignment, 1));
}

void BulletAlignedFree(void* pointer)
{
    g_KitHeap.Free(pointer);
}

// Bullet's hook for blocks without an alignment of their own; it shares BulletAlignedFree with the
// aligned hook, since Free tells the origins apart by itself.
void* BulletAllocate(size_t size)
{
    return g_KitHeap.Allocate(size);
}

// Bullet's hooks stay the kit's once a foundation has set them: a Bullet block may be freed after
// its foundation went, and only the kit can tell where it came from.
void FoundationImpl::release()
{
    // First of all, while g_Foundation still leads to the allocator: the empty slabs are given
    // back through it.
    const size_t live = g_KitHeap.ReleaseSlabs();
    if (live != 0)
    {
        char message[128];
        snprintf(message, sizeof(message), "PxFoundation::release: %zu of the kit's blocks are still live",
                 live);
        // Goes straight to the callback the foundation was made with. The blocks it counts stay
        // valid memory, but freeing them later no longer reaches the allocator.
        m_Errors.reportError(PxErrorCode::eINVALID_OPERATION, message, __FILE__, __LINE__);
    }
    // From here on a Free that comes late finds no foundation and leaves the allocator alone.
    g_Foundation = nullptr;
    // Taken out of the object before its destructor runs, because the allocator is still needed
    // afterwards to free the object's own memory.
    PxAllocatorCallback& allocator = m_Allocator;
    this->~FoundationImpl();
    allocator.deallocate(this);
}

// The way for the kit's own messages to reach the user's error callback. Without a foundation
// there is no callback, and the message is dropped.
void ReportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    if (g_Foundation != nullptr)
        g_Foundation->getErrorCallback().reportError(code, message, file, line);
}


// ---------------------------------------------------------------------------------------------
// Materials

class MaterialImpl : public PxMaterial
{
  public:
    // Stores the values as given. createMaterial calls setRestitution right after, which brings
    // the restitution into its range.
    MaterialImpl(PxU32 index, PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
        : m_Index(index)
        , m_StaticFriction(staticFriction)
        , m_DynamicFriction(dynamicFriction)
        , m_Restitution(restitution)
    {
    }
    void release() override;
    void setDynamicFriction(PxReal value) override { m_DynamicFriction = value; }
    PxReal getDynamicFriction() const override { return m_DynamicFriction; }
    void setStaticFriction(PxReal value) override { m_StaticFriction = value; }
    PxReal getStaticFriction() const override { return m_StaticFriction; }
    // Kept between 0 and 1: a value of 1.4 is stored as 1 and -0.2 as 0. The friction setters
    // store what they get.
    void setRestitution(PxReal value) override { m_Restitution = std::min(std::max(value, 0.0f), 1.0f); }
    PxReal getRestitution() const override { return m_Restitution; }
    void setFlag(PxMaterialFlag::Enum flag, bool value) override
    {
        m_Flags = value ? (PxMaterialFlags)(m_Flags | flag) : (PxMaterialFlags)(m_Flags & ~flag);
    }
    void setFlags(PxMaterialFlags flags) override { m_Flags = flags; }
    PxMaterialFlags getFlags() const override { return m_Flags; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) override { m_FrictionCombine = mode; }
    PxCombineMode::Enum getFrictionCombineMode() const override { return m_FrictionCombine; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) override { m_RestitutionCombine = mode; }
    PxCombineMode::Enum getRestitutionCombineMode() const override { return m_RestitutionCombine; }
    PxU32 getIndex() const override { return m_Index; }

    // The creator's reference plus one per shape using the material.
    void AddReference() { ++m_References; }
    void RemoveReference();

  private:
    // The material's slot in PhysicsImpl::m_Materials, fixed for its life; Forget() uses it to
    // empty the slot.
    PxU32 m_Index;
    PxReal m_StaticFriction;
    PxReal m_DynamicFriction;
    PxReal m_Restitution;
    PxMaterialFlags m_Flags = 0;
    PxCombineMode::Enum m_FrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionCombine = PxCombineMode::eAVERAGE;
    int m_References = 1;
};

// ---------------------------------------------------------------------------------------------
// Actors and shapes

class SceneImpl;
class ShapeImpl;
class JointImpl;

// What every actor has, whatever its interface: its Bullet object and compound, its shapes and scene.
struct ActorCore
{
    PxActor* actor = nullptr;
    PxActorType::Enum type = PxActorType::eRIGID_STATIC;
    btCollisionObject* object = nullptr; // a btRigidBody for a dynamic actor
    // Owned by the actor together with object. It holds each shape of the actor as a child, even
    // while the object itself collides with a lone shape directly.
    btCompoundShape* compound = nullptr;
    std::vector<ShapeImpl*> shapes;
    SceneImpl* scene = nullptr;
    bool kinematic = false;
    PxReal mass = 1.0f;
    // Raised by wakeUp() alone, which the velocity and force setters call when asked to wake the
    // actor. Waking through Bullet, as setGlobalPose does, leaves it unchanged.
    PxU32 wakeUps = 0;
    // Bullet's object sits at the centre of mass: its transform is the actor's pose moved by
    // centreOfMass, and the shapes' children are moved back by it.
    btVector3 centreOfMass = btVector3(0, 0, 0);
    // The diagonal of the inertia tensor about the centre of mass, in the actor's axes. A
    // kinematic actor keeps it here too, although Bullet is given zeros, so that it is at hand
    // when the actor turns dynamic again.
    btVector3 inertia = btVector3(1, 1, 1);
    bool customMass = false; // centre and inertia set by the caller
    // The joints with this actor on one of their sides. JointImpl keeps the list up to date
    // through Attach and Detach.
    std::vector<JointImpl*> joints;
    bool reportedAwake = false; // as the last wake or sleep report left it
    // A kinematic target waiting for the next step, as the actor's pose.
    bool hasTarget = false;
    // Read only while hasTarget is set; the step clears the flag once it has used the target.
    btTransform target;

    bool HasTrigger() const;
    int TriggerShapeCount() const;
    // Awake for reports: a dynamic actor Bullet has not put to sleep.
    bool Awake() const { return type == PxActorType::eRIGID_DYNAMIC && object->isActive(); }

    // Kinematic actors count as dynamic by type but are moved by the caller, so forces, filtering
    // and waking treat them apart.
    bool IsSimulatedDynamic() const { return type == PxActorType::eRIGID_DYNAMIC && !kinematic; }
    btRigidBody* Body() const { return type == PxActorType::eRIGID_DYNAMIC ? (btRigidBody*)object : nullptr; }
    // The inverse of SetPose. With the centre at (0, 1, 0) and the actor unrotated at the origin,
    // Bullet's object stands at (0, 1, 0), and moving back by the centre in the object's own axes
    // gives the origin again.
    btTransform Pose() const { return object->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -centreOfMass); }
    void SetPose(const btTransform& pose)
    {
        // Both of Bullet's transforms are set. Bullet derives the velocity of a kinematic body
        // from the difference between them, so setting just one would turn a teleport into a burst
        // of speed.
        const btTransform world = pose * btTransform(btQuaternion::getIdentity(), centreOfMass);
        object->setWorldTransform(world);
        object->setInterpolationWorldTransform(world);
    }
    // Recomputes centre of mass and inertia from the shapes (simulation shapes unless all are
    // asked for); false when no shape counts.
    bool UpdateMassProperties(bool includeNonSimShapes = false, const btVector3* centre = nullptr);
    // After a shape or mass change: computed again unless the caller set them.
    void RefreshMassProperties()
    {
        if (customMass)
            ApplyMassProps();
        else
            UpdateMassProperties();
    }
    void ApplyMassProps();
    void MoveCentreOfMass(const btVector3& centre);
    void PlaceChild(const ShapeImpl& shape);
    void RebuildJoints();
    // Moves the broadphase box to the actor's pose and shapes now, not at the next step: actors
    // are made at the origin and placed after.
    void RefreshBounds();
    // Bullet collides a lone shape at the centre of mass directly, not through the compound (the
    // compound algorithms cost a tenth of a step); the compound is kept up to date either way.
    void ChooseCollisionShape();
    // Before a child's Bullet shape is freed.
    void UseCompound(const btCollisionShape* leaving)
    {
        if (object->getCollisionShape() == leaving)
            SetCollisionShape(compound);
    }
    void SetCollisionShape(btCollisionShape* shape);
};

btCollisionShape* MakeTriangleMeshCollision(const PxTriangleMeshGeometry& geometry);
btCollisionShape* MakeConvexMeshCollision(const PxConvexMeshGeometry& geometry);
void AddMeshReference(const PxGeometryHolder& geometry);
void RemoveMeshReference(const PxGeometryHolder& geometry);
PxReal MeshVolume(const PxVec3* points, const PxU32* indices, PxU32 triangles, const PxMeshScale& scale);

// A box's faces for a hull to rest on (MakeConvexMeshCollision), given when the box first meets a
// hull (FilteredNearCallback): pairs of boxes keep their own algorithm and need none. Written out:
// Bullet would find them by computing a hull, thirty times the cost.
void GiveBoxFaces(btBoxShape& box)
{
    // With the margin included these are the box's outer half extents, so the faces lie on the
    // surface of the box as the caller gave it.
    const btVector3 h = box.getHalfExtentsWithMargin();
    // Corner i lies on the positive side of axis k when bit k of i is set: corner 5, binary 101,
    // is (+x, -y, +z). The face loop below builds its indices from the same bits.
    btConvexPolyhedron faces;
    for (int i = 0; i < 8; ++i)
        faces.m_vertices.push_back(btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z()));
    // Corners counter-clockwise about the outward normal of each face.
    const int square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int a = 0; a < 3; ++a)
        for (int side = 0; side < 2; ++side)
        {
            // The other two axes in cyclic order, so that the direction of b crossed with that of
            // c is the direction of a. The winding of the faces depends on this order.
            const int b = (a + 1) % 3, c = (a + 2) % 3;
            btFace face;
            for (int k = 0; k < 4; ++k)
            {
                // The positive side reads the square forwards and the negative side backwards,
                // which makes both wind counter-clockwise seen from outside. For a = 0 and side =
                // 1 the face gets corners 1, 3, 7 and 5.
                const int* corner = square[side ? k : 3 - k];
                face.m_indices.push_back((side << a) | (corner[0] << b) | (corner[1] << c));
            }
            for (int axis = 0; axis < 3; ++axis)
                face.m_plane[axis] = axis == a ? (side ? 1.0f : -1.0f) : 0.0f;
            // The plane is normal . p + d = 0. On the positive side p is +h with normal +1, on the
            // negative side -h with normal -1, so d is -h for both.
            face.m_plane[3] = -h[a];
            faces.m_faces.push_back(face);
        }
    // Opposite edges of a box are parallel, so three directions stand for all twelve edges in the
    // edge-against-edge tests.
    for (int a = 0; a < 3; ++a)
    {
        btVector3 edge(0, 0, 0);
        edge[a] = 1;
        faces.m_uniqueEdges.push_back(edge);
    }
    faces.m_localCenter = btVector3(0, 0, 0);
    // The radius of the largest sphere about the centre that fits inside the box, which its
    // shortest half extent sets.
    faces.m_radius = std::min(h.x(), std::min(h.y(), h.z()));
    faces.mC = btVector3(0, 0, 0);
    faces.mE = h * 2;
    // The inner box the separating-axis tests may cull with: inside the box.
    faces.m_extents = h * 0.9999f;
    box.setPolyhedralFeatures(faces);
}

// The kit's height field: the samples' heights transposed for Bullet, whose grid runs x first
// (x = row, z = column here), and the lowest and highest of them.
class HeightFieldImpl : public PxHeightField
{
  public:
    // Stores the samples twice: row by row for getSample and the kit's own queries, and column by
    // column for Bullet. PxCreateHeightField has checked the description by now, so there are at
    // least two rows and two columns and the data is not null.
    HeightFieldImpl(const PxHeightFieldDesc& desc)
        : m_Rows(desc.nbRows)
        , m_Columns(desc.nbColumns)
        , m_Thickness(desc.thickness)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(desc.samples.data);
        m_Samples.resize((size_t)m_Rows * m_Columns);
        m_Heights.resize(m_Samples.size());
        for (PxU32 r = 0; r < m_Rows; ++r)
            for (PxU32 c = 0; c < m_Columns; ++c)
            {
                PxHeightFieldSample sample;
                // Copied byte by byte, since the caller's buffer is a plain run of bytes with a
                // stride and need not be aligned for the sample type.
                std::memcpy(&sample, bytes + ((size_t)r * m_Columns + c) * desc.samples.stride, sizeof(sample));
                m_Samples[(size_t)r * m_Columns + c] = sample;
                // The transposed index. With 3 rows and 4 columns, sample (1, 2) goes to place 1 *
                // 4 + 2 = 6 in m_Samples and to 2 * 3 + 1 = 7 here.
                m_Heights[(size_t)c * m_Rows + r] = sample.height;
                m_Lowest = std::min<int>(m_Lowest, sample.height);
                m_Highest = std::max<int>(m_Highest, sample.height);
            }
    }
    void release() override { RemoveReference(); }
    PxU32 getNbRows() const override { return m_Rows; }
    PxU32 getNbColumns() const override { return m_Columns; }
    PxHeightFieldSample getSample(PxU32 row, PxU32 column) const override
    {
        // Indices past the edge are brought back to the last row or column rather than refused;
        // with 4 rows, row 9 reads row 3.
        return m_Samples[(size_t)std::min(row, m_Rows - 1) * m_Columns + std::min(column, m_Columns - 1)];
    }
    PxReal getThickness() const override { return m_Thickness; }
    // Unlike getSample this does not clamp. The caller keeps row and column inside the grid, as
    // the cell walk in RayHeightField does.
    PxReal Height(PxU32 row, PxU32 column) const { return m_Samples[(size_t)row * m_Columns + column].height; }
    // Bullet keeps this pointer and does not copy the heights. The vector is not resized after
    // construction, and KitHeightfieldShape holds a reference on the field for as long as it
    // lives.
    const short* BulletHeights() const { return m_Heights.data(); }
    int Lowest() const { return m_Lowest; }
    int Highest() const { return m_Highest; }
    void AddReference() { ++m_References; }
    // The field dies with its last reference. After release() it therefore lives on for the shapes
    // built over it, which hold one each.
    void RemoveReference()
    {
        if (--m_References == 0)
            KitDelete(this);
    }

  private:
    PxU32 m_Rows, m_Columns;
    PxReal m_Thickness;
    std::vector<PxHeightFieldSample> m_Samples;
    std::vector<short> m_Heights;
    // Started at the opposite ends of the range of a 16-bit sample, so that the first sample sets
    // both.
    int m_Lowest = 32767, m_Highest = -32768;
    int m_References = 1; // the creator's
};

// Bullet's shape over a kit height field, holding it while it lives.
class KitHeightfieldShape : public btHeightfieldTerrainShape
{
  public:
    // The rows go in as Bullet's width, the direction that runs first in the transposed heights,
    // and y is the up axis. The lowest and highest heights are scaled as well, because Bullet
    // centres its box between them.
    KitHeightfieldShape(HeightFieldImpl& field, const PxHeightFieldGeometry& geometry)
        : btHeightfieldTerrainShape((int)field.getNbRows(), (int)field.getNbColumns(), field.BulletHeights(),
                                    geometry.heightScale, field.Lowest() * geometry.heightScale,
                                    field.Highest() * geometry.heightScale, 1, PHY_SHORT, true)
        , m_Field(field)
    {
        field.AddReference();
        // Spaces the grid along x and z. The y part stays at 1, as heightScale has already been
        // given to the constructor and would otherwise be applied twice.
        setLocalScaling(btVector3(geometry.rowScale, 1, geometry.columnScale));
    }
    // May delete the field, if its creator has released it and this was the last shape over it.
    ~KitHeightfieldShape() override { m_Field.RemoveReference(); }

  private:
    HeightFieldImpl& m_Field;
};

// Bullet centres a height field on its box; the kit puts sample (0, 0) at the shape's origin.
btTransform InnerOffsetOf(const PxGeometry& geometry)
{
    // For the other kinds Bullet's shape and the kit's shape share their origin, so there is
    // nothing to add.
    if (geometry.getType() != PxGeometryType::eHEIGHTFIELD)
        return btTransform::getIdentity();
    // With 5 rows at a rowScale of 2 the x offset is 0.5 * 4 * 2 = 4, half the length of the grid.
    // Samples between 0 and 100 at a heightScale of 0.01 give a y offset of 0.5 * 100 * 0.01 =
    // 0.5.
    const PxHeightFieldGeometry& g = static_cast<const PxHeightFieldGeometry&>(geometry);
    const HeightFieldImpl& field = *static_cast<const HeightFieldImpl*>(g.heightField);
    return btTransform(btQuaternion::getIdentity(),
                       btVector3(0.5f * (btScalar)(field.getNbRows() - 1) * g.rowScale,
                                 0.5f * (btScalar)(field.Lowest() + field.Highest()) * g.heightScale,
                                 0.5f * (btScalar)(field.getNbColumns() - 1) * g.columnScale));
}

// Makes the Bullet shape for a geometry, to be owned by the caller. Null means that the kind is
// not supported or that its mesh or field cannot be used; createShape and setGeometry turn that
// into an error report.
btCollisionShape* MakeCollision(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
        case PxGeometryType::eTRIANGLEMESH:
            return MakeTriangleMeshCollision(static_cast<const PxTriangleMeshGeometry&>(geometry));
        case PxGeometryType::eCONVEXMESH:
            return MakeConvexMeshCollision(static_cast<const PxConvexMeshGeometry&>(geometry));
        case PxGeometryType::eBOX:
            return new btBoxShape(ToBullet(static_cast<const PxBoxGeometry&>(geometry).halfExtents));
        case PxGeometryType::eSPHERE:
            return new btSphereShape(static_cast<const PxSphereGeometry&>(geometry).radius);
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            // Bullet wants the whole length between the centres of the two end spheres: a
            // halfHeight of 0.5 goes in as 1.
            return new btCapsuleShapeX(capsule.radius, 2 * capsule.halfHeight);
        }
        case PxGeometryType::eHEIGHTFIELD:
        {
            const PxHeightFieldGeometry& field = static_cast<const PxHeightFieldGeometry&>(geometry);
            if (field.heightField == nullptr)
                return nullptr;
            return new KitHeightfieldShape(*static_cast<HeightFieldImpl*>(field.heightField), field);
        }
        default:
            return nullptr;
    }
}

// The volume that decides a shape's share of the mass. Triangle meshes and height fields are
// surfaces without a volume and give 0, which UpdateMassProperties raises to a tiny value.
PxReal VolumeOf(const PxGeometryHolder& geometry)
{
    const PxReal pi = 3.14159265f;
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX:
        {
            const PxVec3& h = geometry.box().halfExtents;
            return 8 * h.x * h.y * h.z;
        }
        case PxGeometryType::eSPHERE:
        {
            const PxReal r = geometry.sphere().radius;
            return 4.0f / 3.0f * pi * r * r * r;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxReal r = geometry.capsule().radius;
            // A cylinder between the two sphere centres plus one whole sphere made of the two
            // ends. For a radius of 1 and a halfHeight of 1 that is 2 pi + 4/3 pi, about 10.47.
            return pi * r * r * 2 * geometry.capsule().halfHeight + 4.0f / 3.0f * pi * r * r * r;
        }
        case PxGeometryType::eCONVEXMESH:
        {
            const PxConvexMeshGeometry& convex = geometry.convexMesh();
            // The mesh pointer can be followed here: a shape over a null convex mesh is refused
            // when it is made.
            return MeshVolume(convex.convexMesh->getVertices(), convex.convexMesh->getTriangles(),
                              convex.convexMesh->getNbTriangles(), convex.scale);
        }
        default:
            return 0;
    }
}

// The actor's constructor stores the address of its ActorCore as the user pointer. The scene's
// fixed body has no such pointer and gives null, so callers have to test the result.
ActorCore* ActorOf(const btCollisionObject* object)
{
    return object != nullptr ? (ActorCore*)object->getUserPointer() : nullptr;
}

// A shape belongs to one actor for its whole life. It owns its Bullet shape and holds a reference
// on each of its materials and on its mesh, so these may be released by their maker while the
// shape still uses them.
class ShapeImpl : public PxShape
{
  public:
    ShapeImpl(ActorCore& owner, btCollisionShape* collision, const PxGeometry& geometry, PxMaterial* const* materials,
              PxU16 count, PxShapeFlags flags)
        : m_Owner(owner)
        , m_Collision(collision)
        , m_Type(geometry.getType())
        , m_Geometry(geometry)
        , m_Flags(flags)
        , m_Inner(InnerOffsetOf(geometry))
    {
        // The hooks get nothing but Bullet shapes; ShapeOf uses this pointer to find the kit's
        // shape again.
        m_Collision->setUserPointer(this);
        AddMeshReference(m_Geometry);
        for (PxU16 i = 0; i < count; ++i)
        {
            static_cast<MaterialImpl*>(materials[i])->AddReference();
            m_Materials.push_back(static_cast<MaterialImpl*>(materials[i]));
        }
    }
    ~ShapeImpl() override
    {
        for (MaterialImpl* material : m_Materials)
            material->RemoveReference();
        // Before the mesh reference is dropped: Bullet's shape over a triangle mesh reads the tree
        // that the mesh owns, and the next line may free that mesh.
        delete m_Collision;
        RemoveMeshReference(m_Geometry);
    }
    PxGeometryType::Enum getGeometryType() const override { return m_Type; }
    void setSimulationFilterData(const PxFilterData& data) override;
    PxFilterData getSimulationFilterData() const override { return m_SimulationFilter; }
    void setQueryFilterData(const PxFilterData& data) override { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const override { return m_QueryFilter; }
    void setFlag(PxShapeFlag::Enum flag, bool value) override
    {
        // Goes through setFlags, so that the trigger count, the cached pairs and the mass follow a
        // change of one flag as well.
        setFlags(value ? (PxShapeFlags)(m_Flags | flag) : (PxShapeFlags)(m_Flags & ~flag));
    }
    void setFlags(PxShapeFlags flags) override;
    PxShapeFlags getFlags() const override { return m_Flags; }
    void setMaterials(PxMaterial* const* materials, PxU16 count) override
    {
        // The new references are taken before the old ones are dropped. A material in both lists
        // whose creator has released it would otherwise reach zero and be deleted in between.
        for (PxU16 i = 0; i < count; ++i)
            static_cast<MaterialImpl*>(materials[i])->AddReference();
        for (MaterialImpl* material : m_Materials)
            material->RemoveReference();
        m_Materials.clear();
        for (PxU16 i = 0; i < count; ++i)
            m_Materials.push_back(static_cast<MaterialImpl*>(materials[i]));
    }
    PxU16 getNbMaterials() const override { return (PxU16)m_Materials.size(); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const override
    {
        // Writes at most bufferSize materials and returns how many it wrote; a longer list is cut
        // without notice.
        const PxU32 count = std::min<PxU32>(bufferSize, (PxU32)m_Materials.size());
        for (PxU32 i = 0; i < count; ++i)
            buffer[i] = m_Materials[i];
        return count;
    }
    void setLocalPose(const PxTransform& pose) override
    {
        m_LocalPose = pose;
        // The child moves first, then the mass, which may shift the centre and so place each child
        // again, and the broadphase box last, when the shapes are where they will stay.
        m_Owner.PlaceChild(*this);
        m_Owner.RefreshMassProperties();
        m_Owner.RefreshBounds();
    }
    PxTransform getLocalPose() const override { return m_LocalPose; }
    void setContactOffset(PxReal offset) override { m_ContactOffset = offset; }
    PxReal getContactOffset() const override { return m_ContactOffset; }
    void setRestOffset(PxReal offset) override { m_RestOffset = offset; }
    PxReal getRestOffset() const override { return m_RestOffset; }
    PxRigidActor* getActor() const override { return static_cast<PxRigidActor*>(m_Owner.actor); }
    PxGeometryHolder getGeometry() const override { return m_Geometry; }
    void setGeometry(const PxGeometry& geometry) override;
    const PxGeometryHolder& Geometry() const { return m_Geometry; }
    // Takes over a new Bullet shape; setGeometry has deleted the old one by now and checked that
    // the kind is the same, so m_Type stays as it is.
    void SetCollision(btCollisionShape* collision, const PxGeometry& geometry)
    {
        m_Collision = collision;
        m_Collision->setUserPointer(this);
        // Kept until the new mesh has its reference. When old and new geometry use the same mesh,
        // dropping the old reference first could delete it.
        const PxGeometryHolder previous = m_Geometry;
        m_Geometry.storeAny(geometry);
        AddMeshReference(m_Geometry);
        RemoveMeshReference(previous);
        m_Inner = InnerOffsetOf(geometry);
    }
    // Where Bullet's shape sits in the shape's frame.
    const btTransform& Inner() const { return m_Inner; }

    ActorCore& Owner() const { return m_Owner; }
    btCollisionShape* Collision() const { return m_Collision; }
    // A pair is solved with the first material of each shape; CombineMaterials reads no other.
    const MaterialImpl* FirstMaterial() const { return m_Materials.empty() ? nullptr : m_Materials[0]; }
    // Simulation and trigger shapes take part in contacts; query-only shapes do not.
    bool TakesPartInContacts() const
    {
        return (m_Flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)) != 0;
    }
    // What the filter shader is told about the shape: the actor's type, with bits added for a
    // kinematic actor and for a trigger shape.
    PxFilterObjectAttributes Attributes() const
    {
        PxFilterObjectAttributes attributes = m_Owner.type == PxActorType::eRIGID_DYNAMIC
                                                  ? PxFilterObjectType::eRIGID_DYNAMIC
                                                  : PxFilterObjectType::eRIGID_STATIC;
        if (m_Owner.kinematic)
            attributes |= PxFilterObjectFlag::eKINEMATIC;
        if (m_Flags & PxShapeFlag::eTRIGGER_SHAPE)
            attributes |= PxFilterObjectFlag::eTRIGGER;
        return attributes;
    }
    // Searched each time rather than stored, because removing a child changes the indices of
    // others. Gives -1 when the compound does not hold the shape, and callers test for that.
    int ChildIndex() const
    {
        for (int i = 0; i < m_Owner.compound->getNumChildShapes(); ++i)
            if (m_Owner.compound->getChildShape(i) == m_Collision)
                return i;
        return -1;
    }

  private:
    ActorCore& m_Owner;
    btCollisionShape* m_Collision;
    PxGeometryType::Enum m_Type;
    PxGeometryHolder m_Geometry;
    std::vector<MaterialImpl*> m_Materials;
    PxFilterData m_SimulationFilter;
    PxFilterData m_QueryFilter;
    PxShapeFlags m_Flags;
    PxTransform m_LocalPose;
    PxReal m_ContactOffset = 0.02f;
    PxReal m_RestOffset = 0.0f;
    btTransform m_Inner;

  public:
    // Set when the scene caches a verdict on one of its pairs (step or fetching thread).
    bool m_HasVerdicts = false;
    // The last verdict looked up for this shape and its partner: most shapes touch one other.
    const ShapeImpl* m_LastPartner = nullptr;
    // Points into the scene's m_Verdicts. An std::unordered_map keeps its elements in place when
    // it grows, so the pointer stays good until the element is erased, and EraseVerdict clears it
    // before that happens.
    const struct PairVerdict* m_LastVerdict = nullptr;
};

// Gives null for a compound, whose user pointer does not lead to a shape of the kit, and for
// Bullet shapes made without a user pointer.
ShapeImpl* ShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr && !shape->isCompound() ? (ShapeImpl*)shape->getUserPointer() : nullptr;
}

// Counted when an actor enters or leaves a scene, which adds the number to its own total or takes
// it away again.
int ActorCore::TriggerShapeCount() const
{
    int count = 0;
    for (const ShapeImpl* shape : shapes)
        count += (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) ? 1 : 0;
    return count;
}

bool ActorCore::HasTrigger() const
{
    for (const ShapeImpl* shape : shapes)
        if (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE)
            return true;
    return false;
}

// The shape at a child index of the actor's compound; the only shape when Bullet gave none.
ShapeImpl* ChildShapeOf(const ActorCore& core, int index)
{
    if (!core.object->getCollisionShape()->isCompound())
        return ShapeOf(core.object->getCollisionShape());
    // Bullet does not give a usable child index with each contact. With one child the answer is
    // clear whatever the index says; with several, an index of -1 gives null and the contact is
    // passed over by the caller.
    const int count = core.compound->getNumChildShapes();
    if (index < 0 || index >= count)
        index = count == 1 ? 0 : -1;
    return index >= 0 ? ShapeOf(core.compound->getChildShape(index)) : nullptr;
}

void ActorCore::PlaceChild(const ShapeImpl& shape)
{
    // The child's place in the compound is the shape's local pose moved back by the centre of
    // mass. With the centre at (0, 1, 0) and the shape at (0, 3, 0), the child sits at (0, 2, 0).
    const int child = shape.ChildIndex();
    if (child >= 0)
        compound->updateChildTransform(child, btTransform(btQuaternion::getIdentity(), -centreOfMass) *
                                                  ToBullet(shape.getLocalPose()) * shape.Inner());
    ChooseCollisionShape();
}

void ActorCore::ChooseCollisionShape()
{
    // The lone shape can take the compound's place only when its child transform is exactly the
    // identity, for Bullet then has nothing to move. The comparison is exact on purpose: a shape
    // that is off by a hair still goes through the compound.
    btCollisionShape* wanted = compound;
    if (shapes.size() == 1 && compound->getNumChildShapes() == 1)
    {
        const btTransform& child = compound->getChildTransform(0);
        if (child.getOrigin() == btVector3(0, 0, 0) && child.getBasis() == btMatrix3x3::getIdentity())
            wanted = compound->getChildShape(0);
    }
    // Setting the same shape again is avoided, as SetCollisionShape throws away the contacts
    // Bullet has built up for the actor.
    if (wanted != object->getCollisionShape())
        SetCollisionShape(wanted);
}

bool ActorCore::UpdateMassProperties(bool includeNonSimShapes, const btVector3* centre)
{
    // A static actor has no mass, so there is nothing to work out and the answer is false.
    btRigidBody* body = Body();
    if (body == nullptr)
        return false;
    // Each counted shape takes a share of the mass by its volume.
    std::vector<std::pair<const ShapeImpl*, btScalar>> counted;
    // Adds up the volumes first, because the share of one shape needs the total.
    btScalar volume = 0;
    for (const ShapeImpl* shape : shapes)
    {
        if (!includeNonSimShapes && (shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE) == 0)
            continue;
        // The floor keeps the total above zero when the counted shapes have no volume of their
        // own, so that the divisions below stay defined.
        const btScalar v = std::max(VolumeOf(shape->Geometry()), 1e-12f);
        counted.emplace_back(shape, v);
        volume += v;
    }
    btVector3 newCentre(0, 0, 0);
    // A centre given by the caller wins. Otherwise it is the mean of the shapes' positions
    // weighted by volume: a volume of 1 at x = 0 and one of 3 at x = 4 put the centre at x = 3.
    if (centre != nullptr)
        newCentre = *centre;
    else
        for (const auto& entry : counted)
            newCentre += ToBullet(entry.first->getLocalPose().p) * (entry.second / volume);

    // Before the tensor is built, since the distances d below are measured from the new
    // centreOfMass.
    MoveCentreOfMass(newCentre);

    // The shapes' own inertia turned into the actor's frame, then moved to the centre of mass.
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const auto& entry : counted)
    {
        // The shape's part of the mass: with a mass of 8 and volumes of 1 and 3, the shares are 2
        // and 6.
        const btScalar share = mass * entry.second / volume;
        btVector3 local;
        entry.first->Collision()->calculateLocalInertia(share, local);
        const btMatrix3x3 rotation(ToBullet(entry.first->getLocalPose()).getBasis());
        // The shape's diagonal inertia turned by its rotation R, as R * diag(local) * R
        // transposed.
        const btMatrix3x3 own = rotation.scaled(local) * rotation.transpose();
        // The parallel axis theorem: a share at distance d from the centre adds share * (d . d * I
        // - d d^T). For d = (2, 0, 0) and a share of 3, the y and z axes gain 12 each and x gains
        // nothing.
        const btVector3 d = ToBullet(entry.first->getLocalPose().p) - centreOfMass;
        const btScalar d2 = d.length2();
        const btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), d2 - d.y() * d.y(),
                                -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(), d2 - d.z() * d.z());
        for (int r = 0; r < 3; ++r)
            tensor[r] += own[r] + shift[r] * share;
    }
    // Bullet takes a diagonal tensor: the products of inertia are dropped.
    inertia = counted.empty() ? btVector3(mass, mass, mass) : btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
    // Handed to Bullet even when no shape was counted. The inertia is then the mass on each axis,
    // so the body can still turn, and the false returned tells the caller that nothing backs the
    // value.
    ApplyMassProps();
    return !counted.empty();
}

void ActorCore::MoveCentreOfMass(const btVector3& centre)
{
    if (centre == centreOfMass)
        return;
    // Read before the centre changes and written back after it: the actor stays where it is while
    // Bullet's object moves to the new centre.
    const btTransform pose = Pose();
    centreOfMass = centre;
    SetPose(pose);
    // Each child is placed relative to the centre of mass, so all of them shift when it moves.
    for (const ShapeImpl* shape : shapes)
        PlaceChild(*shape);
    // The constraints hold their frames relative to the centre of mass as well, and are made again
    // for the new one.
    RebuildJoints();
}

void ActorCore::ApplyMassProps()
{
    // Sends mass and inertia to Bullet. A kinematic body is given none, which makes it immovable
    // for the solver; the values in the core stay as they are.
    btRigidBody* body = Body();
    if (body == nullptr)
        return;
    // Bullet takes a zero inertia component as a zero inverse: the axis does not turn.
    if (kinematic)
        body->setMassProps(0, btVector3(0, 0, 0));
    else
        body->setMassProps(mass, inertia);
    // setMassProps changes the inertia in the body's own axes. The tensor in world axes that the
    // solver reads has to be worked out again from it.
    body->updateInertiaTensor();
}

// ---------------------------------------------------------------------------------------------
// The scene

// Filtered shape pairs: the shader's verdict for each new pair, kept until the pair's actor is
// refiltered or leaves the scene.
struct PairVerdict
{
    bool contacts;       // the pair is solved
    bool reported;       // neither killed nor suppressed
    PxPairFlags flags;   // as the shader left them
};

typedef std::pair<const ShapeImpl*, const ShapeImpl*> ShapePairKey;
// Orders the two shapes by address, so that a pair gives the same key whichever shape Bullet names
// first. The maps of verdicts and touches rely on it.
ShapePairKey KeyOf(const ShapeImpl* a, const ShapeImpl* b)
{
    return a < b ? ShapePairKey(a, b) : ShapePairKey(b, a);
}

// The events that make a touch worth remembering. A verdict with none of them is not counted in
// m_ReportingVerdicts and gives no entry in m_Touches.
const PxPairFlags kTouchEvents =
    PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST;

// A touching shape pair that asked for reports, in its report order (shape 0, shape 1).
struct Touch
{
    ShapeImpl* shapes[2];
    PxPairFlags flags; // the pair's flags when it was found
    PxU32 seen;        // the fetch that last found it touching
};

// A report about a shape or actor that left, waiting for the next fetch.
struct RemovedContact
{
    PxContactPairHeader header;
    PxContactPair pair;
};

struct ShapePairHash
{
    size_t operator()(const std::pair<const ShapeImpl*, const ShapeImpl*>& p) const
    {
        return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
};

class SceneImpl;

// Pairs of actors of which neither is a simulated dynamic actor never meet.
struct ActorPairFilter : public btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        // Bullet's own group and mask test still applies, in both directions, before the kit's
        // rule.
        if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
            (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
            return false;
        // An object without a core is not one of the kit's actors, and the kit's rule has nothing
        // to say about it.
        const ActorCore* a = ActorOf((const btCollisionObject*)proxy0->m_clientObject);
        const ActorCore* b = ActorOf((const btCollisionObject*)proxy1->m_clientObject);
        if (a == nullptr || b == nullptr)
            return true;
        // An actor without shapes has nothing to meet (and is still where it was made).
        if (a->shapes.empty() || b->shapes.empty())
            return false;
        // Two static actors, two kinematic ones, or one of each are dropped here. This holds for
        // triggers too: a trigger on a static actor reports simulated dynamic actors and not
        // kinematic ones.
        return a->IsSimulatedDynamic() || b->IsSimulatedDynamic();
    }
};

ActorCore& CoreOf(PxActor& actor);

// The rigid part of a step as a task for the dispatcher. run() steps the world and hands out the
// cloth jobs, and release() reports the rigid piece as done. As its own piece is counted down
// last, the step cannot end while cloth jobs are still being submitted.
class StepTask : public PxBaseTask
{
  public:
    explicit StepTask(SceneImpl& scene)
        : m_Scene(scene)
    {
    }
    void run() override;
    const char* getName() const override { return "PhysicsKit.Step"; }
    void release() override;

    // Both are set by simulate() before the task is handed over, and the worker reads them from
    // there.
    PxReal m_Step = 0;
    PxBaseTask* m_Completion = nullptr;

  private:
    SceneImpl& m_Scene;
};

bool ChildShapePairMeets(const btCollisionShape* shape0, const btCollisionShape* shape1);
void FilteredNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

class SceneImpl : public PxScene
{
  public:
    // Wires Bullet's parts together. The task only stores the reference to the scene here; nothing
    // runs before simulate().
    explicit SceneImpl(const PxSceneDesc& desc)
        : m_Dispatcher(&m_Configuration)
        , m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration)
        , m_Task(*this)
        , m_Callback(desc.simulationEventCallback)
        , m_Shader(desc.filterShader)
        , m_ShaderData(desc.filterShaderData)
        , m_ShaderDataSize(desc.filterShaderDataSize)
        , m_CpuDispatcher(desc.cpuDispatcher)
        , m_Flags(desc.flags)
    {
        // Keeps pairs that cannot collide out of the broadphase cache altogether.
        m_World.getPairCache()->setOverlapFilterCallback(&m_PairFilter);
        // Puts the kit's filter in front of Bullet's narrow phase, for pairs of lone shapes that
        // the compound hooks do not see.
        m_Dispatcher.setNearCallback(FilteredNearCallback);
        // The world's side of joints to no actor; the scene's own, so its blocks come and go with
        // the scene's allocator.
        m_FixedBody = new btRigidBody(0, nullptr, nullptr);
        // Chains of welded bodies converge within a millimetre.
        m_World.getSolverInfo().m_numIterations = 30;
        setGravity(desc.gravity);
        // Also writes the threshold into Bullet's solver settings, which storing the member alone
        // would not do.
        setBounceThresholdVelocity(desc.bounceThresholdVelocity);
        userData = desc.userData;
    }
    ~SceneImpl() override
    {
        // Waits for a step that is still running, because its worker uses the world that is about
        // to go.
        checkResults(true);
        // The actors are taken out but not deleted: they belong to the caller and may be added to
        // another scene. Taking from the back keeps erasing from the lists cheap.
        while (!m_Cloths.empty())
            removeActor(*m_Cloths.back(), false);
        while (!m_Actors.empty())
            removeActor(*m_Actors.back()->actor, false);
        // After the actors have left, since removing them takes their joints' constraints out, and
        // these may hold on to this body.
        delete m_FixedBody;
    }
    void release() override { KitDelete(this); }
    void setSimulationEventCallback(PxSimulationEventCallback* callback) override { m_Callback = callback; }
    PxSimulationEventCallback* getSimulationEventCallback() const override { return m_Callback; }
    void setGravity(const PxVec3& gravity) override
    {
        m_Gravity = gravity;
        m_World.setGravity(ToBullet(gravity));
    }
    PxVec3 getGravity() const override { return m_Gravity; }
    void setBounceThresholdVelocity(PxReal velocity) override
    {
        m_BounceThreshold = velocity;
        // Contacts that meet slower than this along their normal do not bounce.
        m_World.getSolverInfo().m_restitutionVelocityThreshold = velocity;
    }
    PxReal getBounceThresholdVelocity() const override { return m_BounceThreshold; }
    PxSceneFlags getFlags() const override { return m_Flags; }
    PxCpuDispatcher* getCpuDispatcher() const override { return m_CpuDispatcher; }

    void addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch) override;
    PxU32 getNbActors(PxActorTypeSelectionFlags types) const override
    {
        PxU32 count = 0;
        for (const ActorCore* core : m_Actors)
            count += Selected(*core, types) ? 1 : 0;
        if (types & PxActorTypeSelectionFlag::eCLOTH)
            count += (PxU32)m_Cloths.size();
        return count;
    }
    // Rigid actors come first, then cloths, numbered in one sequence. startIndex counts the
    // selected actors: with 3 rigid actors and 2 cloths, a start of 4 writes just the second
    // cloth.
    PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize,
                    PxU32 startIndex) const override
    {
        PxU32 seen = 0, written = 0;
        for (const ActorCore* core : m_Actors)
        {
            if (!Selected(*core, types))
                continue;
            if (seen++ < startIndex)
                continue;
            if (written == bufferSize)
                break;
            buffer[written++] = core->actor;
        }
        if (types & PxActorTypeSelectionFlag::eCLOTH)
            for (PxCloth* cloth : m_Cloths)
            {
                if (seen++ < startIndex)
                    continue;
                if (written == bufferSize)
                    break;
                buffer[written++] = cloth;
            }
        return written;
    }
    void resetFiltering(PxActor& actor) override;
    void simulate(PxReal dt, PxBaseTask* completionTask, void*, PxU32, bool) override;
    // True when no step is running, which includes a scene that has not been stepped yet. With
    // block set it sleeps until FinishStep has cleared m_Stepping.
    bool checkResults(bool block) override
    {
        std::unique_lock<std::mutex> lock(m_StepMutex);
        if (block)
            m_StepDone.wait(lock, [this] { return !m_Stepping; });
        return !m_Stepping;
    }
    bool fetchResults(bool block, PxU32* errorState) override
    {
        if (errorState != nullptr)
            *errorState = 0;
        // The one case that gives false: a step is running and the caller did not want to wait.
        if (!checkResults(block))
            return false;
        // A step is reported once. Fetching again without a new simulate() succeeds without
        // calling back.
        if (!m_ResultsWaiting)
            return true;
        // Cleared before the callbacks run, so that a fetch made from inside one of them does not
        // report the same step again.
        m_ResultsWaiting = false;
        // The step's reports, on the fetching thread.
        ++m_FetchCount;
        // Runs under the new fetch count, which stamps the touches found from here on. Touches of
        // shapes that have left were already taken out of the tables by ShapeLeaves, so the two
        // reports after this one do not name them again.
        ReportRemovals();
        ReportTriggers();
        ReportContacts();
        std::vector<PxConstraintInfo> broken;
        for (const PxConstraintInfo& info : m_Broken)
            if (info.constraint != nullptr)
                broken.push_back(info);
        // The list is emptied before the callback, which gets the local copy and so may change the
        // scene's joints freely.
        m_Broken.clear();
        if (!broken.empty() && m_Callback != nullptr)
            m_Callback->onConstraintBreak(broken.data(), (PxU32)broken.size());
        // Last, so that waking and sleeping are judged on the actors as the earlier callbacks have
        // left them.
        ReportWakesAndSleeps();
        return true;
    }
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hits,
                 PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall) const override;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
               PxSweepCallback& hits, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
               PxQueryFilterCallback* filterCall) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hits,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const override;
    // The actors whose broadphase boxes overlap the box.
    template <class Visit> void ForEachActorIn(const btVector3& minimum, const btVector3& maximum, Visit visit) const;
    PxU32 getFilteringResetCount() const override { return m_FilteringResets; }
    PxU32 getFilterShaderCallCount() const override { return m_ShaderCalls; }

    // The shader's verdict on a shape pair, asked once per pair (Bullet's collision thread, or the
    // fetching one between steps).
    const PairVerdict& VerdictOf(const ShapeImpl& a, const ShapeImpl& b);
    // Whether Bullet looks at the pair's contacts: solved pairs in a step, reported trigger pairs
    // in the trigger pass.
    bool PairMeets(const ShapeImpl& a, const ShapeImpl& b);
    // The cached verdicts of the shape's pairs go: its filter data changed.
    void ForgetVerdictsOf(const ShapeImpl& shape);
    // The shape leaves (detached, or its actor leaves the scene): its touches become lost pairs
    // with the removed flags, reported at the next fetch.
    void ShapeLeaves(const ShapeImpl& shape, bool actorLeaves);
    void Step(PxReal dt);
    void AddJoint(JointImpl& joint) { m_Joints.push_back(&joint); }
    void RemoveJoint(JointImpl& joint);
    // The lock is held through the notify. A thread waiting in checkResults, perhaps to destroy
    // the scene, cannot get past its wait before notify_all has been called.
    void FinishStep()
    {
        std::lock_guard<std::mutex> lock(m_StepMutex);
        m_Stepping = false;
        m_StepDone.notify_all();
    }
    // The step's cloth jobs, after the rigid step: one per cloth, through the dispatcher.
    void StartClothJobs(PxReal dt);
    // One piece of the step is over (the rigid step, or a cloth's job); the last one runs the
    // completion task and ends the step.
    void PieceDone();
    // The context given to KitClothJob is the scene, handed back here as a plain pointer.
    static void ClothJobDone(void* scene) { static_cast<SceneImpl*>(scene)->PieceDone(); }
    // One piece for the rigid step itself. simulate() sets this before the task can run, and
    // StartClothJobs adds the cloths to it.
    void BeginPieces() { m_Pieces.store(1, std::memory_order_relaxed); }
    // Drops the cached verdicts of the actor's shapes and the contacts Bullet holds for it.
    void ForgetPairsOf(ActorCore& core);
    // Kept as a running total so that ReportTriggers can leave at once in a scene without
    // triggers.
    void CountTriggerShapes(int delta) { m_TriggerShapes += delta; }
    void AddKinematicTarget(ActorCore& core) { m_Targets.push_back(&core); }
    btDiscreteDynamicsWorld& World() { return m_World; }
    btRigidBody& FixedBody() { return *m_FixedBody; }

  private:
    void ReportRemovals();
    void ReportTriggers();
    void ReportContacts();
    void ReportWakesAndSleeps();
    // Cloths are kept in a list of their own and are counted by the callers, so a core is either
    // static or dynamic here.
    static bool Selected(const ActorCore& core, PxActorTypeSelectionFlags types)
    {
        return core.type == PxActorType::eRIGID_STATIC ? (types & PxActorTypeSelectionFlag::eRIGID_STATIC) != 0
                                                       : (types & PxActorTypeSelectionFlag::eRIGID_DYNAMIC) != 0;
    }

    // The order of these members matters. The world's constructor gets the addresses of the
    // configuration, dispatcher, broadphase and solver, and members are destroyed in reverse, so
    // the world goes before the parts it uses.
    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World;
    ActorPairFilter m_PairFilter;
    StepTask m_Task;
    std::vector<ActorCore*> m_Actors; // in the order they were added
    std::vector<PxCloth*> m_Cloths;   // likewise; stepped by their own jobs
    std::atomic<int> m_Pieces{0};     // pieces of the running step not yet done
    btRigidBody* m_FixedBody = nullptr;
    std::vector<JointImpl*> m_Joints; // those whose constraint is in the world
    std::vector<ActorCore*> m_Targets; // kinematic actors with a target for the next step
    std::vector<PxConstraintInfo> m_Broken; // by the last step, until it is fetched
    // Written by the step's collision pass only; read and cleared between steps.
    std::unordered_map<ShapePairKey, PairVerdict, ShapePairHash> m_Verdicts;
    typedef std::unordered_map<ShapePairKey, PairVerdict, ShapePairHash>::iterator VerdictIterator;
    VerdictIterator EraseVerdict(VerdictIterator it);
    int m_ReportingVerdicts = 0; // verdicts asking for touch events
    int m_TriggerShapes = 0;     // trigger shapes of the scene's actors
    // True only while ReportTriggers runs its contact tests. PairMeets answers by a different rule
    // then, letting trigger pairs through and holding the others back.
    bool m_TriggerPass = false;
    bool m_ResultsWaiting = false; // a step ran since the last fetch
    // Touching pairs by their unordered key; read and written by the fetching thread only.
    std::unordered_map<ShapePairKey, Touch, ShapePairHash> m_Touches;
    std::unordered_map<ShapePairKey, Touch, ShapePairHash> m_TriggerTouches;
    // Raised by each fetch that has results. A touch whose seen value lags behind was not found
    // this time and is taken as lost.
    PxU32 m_FetchCount = 0;
    // Filled by ShapeLeaves between fetches and emptied by ReportRemovals.
    std::vector<RemovedContact> m_RemovedContacts;
    std::vector<PxTriggerPair> m_RemovedTriggers;
    // Reused by every fetch.
    std::vector<PxContactPairPoint> m_Points;
    std::vector<PxTriggerPair> m_TriggerPairs;
    std::vector<PxActor*> m_Woken, m_Slept;
    PxSimulationEventCallback* m_Callback;
    PxSimulationFilterShader m_Shader;
    const void* m_ShaderData;
    PxU32 m_ShaderDataSize;
    PxCpuDispatcher* m_CpuDispatcher;
    PxSceneFlags m_Flags;
    PxVec3 m_Gravity;
    PxReal m_BounceThreshold = 0;
    PxU32 m_FilteringResets = 0;
    PxU32 m_ShaderCalls = 0;
    std::mutex m_StepMutex; // guards m_Stepping
    std::condition_variable m_StepDone;
    std::atomic<bool> m_Stepping{false}; // read without the lock by queries
};

void ActorCore::RefreshBounds()
{
    // The lone shape or the compound is settled first, because the box is then computed from
    // whichever shape the object carries. An actor outside a scene has no box to update.
    ChooseCollisionShape();
    if (scene != nullptr && object->getBroadphaseHandle() != nullptr)
        scene->World().updateSingleAabb(object);
}

void ActorCore::SetCollisionShape(btCollisionShape* shape)
{
    // Bullet's pair algorithms were made for the old shape.
    if (scene != nullptr && object->getBroadphaseHandle() != nullptr)
        scene->World().getPairCache()->cleanProxyFromPairs(object->getBroadphaseHandle(),
                                                           scene->World().getDispatcher());
    // Only after the pairs are cleaned, while the object still carries the shape their algorithms
    // were made for.
    object->setCollisionShape(shape);
}

void StepTask::run()
{
    // In this order, so that the cloths meet the bodies where this step has moved them.
    m_Scene.Step(m_Step);
    m_Scene.StartClothJobs(m_Step);
}

void StepTask::release()
{
    m_Scene.PieceDone();
}

void SceneImpl::StartClothJobs(PxReal dt)
{
    if (m_Cloths.empty())
        return;
    // The cloths are counted before the first job is handed out. A job may finish on another
    // thread before the loop ends, and counting as it goes would let the total reach zero too
    // early.
    m_Pieces.fetch_add((int)m_Cloths.size(), std::memory_order_acq_rel);
    // The list does not change while the step runs: the main thread waits for it.
    for (PxCloth* cloth : m_Cloths)
    {
        PxBaseTask& job = KitClothJob(*cloth, dt, m_Gravity, ClothJobDone, this);
        if (m_CpuDispatcher != nullptr)
            m_CpuDispatcher->submitTask(job);
        else
        {
            // Without a dispatcher the job runs here, with the same two calls in the same order as
            // simulate() makes for the step itself.
            job.run();
            job.release();
        }
    }
}

// Called from whichever thread finishes a piece, possibly several at once. With two cloths the
// count starts at 3 after they are added, and the call that finds 1 is the last.
void SceneImpl::PieceDone()
{
    if (m_Pieces.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (PxBaseTask* completion = m_Task.m_Completion)
    {
        // Taken out of the task before it runs, so that a finished step keeps no pointer to a task
        // that may be gone after its release().
        m_Task.m_Completion = nullptr;
        // Runs while the step still counts as running. Waiting for the results from inside this
        // call would not return, since m_Stepping is cleared only afterwards.
        completion->run();
        completion->release();
    }
    // Last, because a thread that waits for the step may destroy the scene or start the next step
    // as soon as this has run.
    FinishStep();
}

void SceneImpl::simulate(PxReal dt, PxBaseTask* completionTask, void*, PxU32, bool)
{
    {
        std::lock_guard<std::mutex> lock(m_StepMutex);
        // Refuses a second step while one is running. Test and set happen under one lock, so of
        // two threads calling at once just one goes on.
        if (m_Stepping)
        {
            ReportError(PxErrorCode::eINVALID_OPERATION,
                        "PxScene::simulate: the previous step's results have not been fetched", __FILE__, __LINE__);
            return;
        }
        m_Stepping = true;
    }
    m_ResultsWaiting = true;
    // The step size, the completion task and the count of pieces are all in place before the
    // submit, for a worker may pick the task up at once.
    m_Task.m_Step = dt;
    m_Task.m_Completion = completionTask;
    BeginPieces();
    if (m_CpuDispatcher != nullptr)
        m_CpuDispatcher->submitTask(m_Task);
    else
    {
        // Without a dispatcher the whole step, its completion task included, is over when
        // simulate() returns. fetchResults() is still needed to get the reports.
        m_Task.run();
        m_Task.release();
    }
}

// Looks in three places before it asks the shader: the last pair remembered on each shape, then
// the table. The answer stays the same until it is forgotten, so the shader's changes of mind show
// only after resetFiltering or a change of filter data or flags.
const PairVerdict& SceneImpl::VerdictOf(const ShapeImpl& a, const ShapeImpl& b)
{
    // Most lookups end here or two lines further on. A shape that touches several others keeps
    // replacing its remembered partner and falls through to the table.
    if (a.m_LastPartner == &b)
        return *a.m_LastVerdict;
    if (b.m_LastPartner == &a)
        return *b.m_LastVerdict;
    // Remembering the last pair does not change what the shape is to the outside, so the const is
    // cast away just for these fields.
    ShapeImpl& first = const_cast<ShapeImpl&>(a);
    ShapeImpl& second = const_cast<ShapeImpl&>(b);
    const ShapePairKey key = KeyOf(&a, &b);
    auto found = m_Verdicts.find(key);
    if (found != m_Verdicts.end())
    {
        first.m_LastPartner = &b;
        first.m_LastVerdict = &found->second;
        second.m_LastPartner = &a;
        second.m_LastVerdict = &found->second;
        return found->second;
    }
    PairVerdict verdict{true, true, 0};
    // Lets setSimulationFilterData skip the walk through the whole table for a shape that has not
    // met another yet, as when an actor is set up.
    const_cast<ShapeImpl&>(a).m_HasVerdicts = true;
    const_cast<ShapeImpl&>(b).m_HasVerdicts = true;
    const bool trigger = PxFilterObjectIsTrigger(a.Attributes()) || PxFilterObjectIsTrigger(b.Attributes());
    if (m_Shader != nullptr)
    {
        // Counts calls, not pairs in contact; a pair whose verdict was forgotten and asked again
        // counts twice.
        ++m_ShaderCalls;
        const PxFilterFlags result = m_Shader(a.Attributes(), a.getSimulationFilterData(), b.Attributes(),
                                              b.getSimulationFilterData(), verdict.flags, m_ShaderData,
                                              m_ShaderDataSize);
        // Killed and suppressed pairs are treated alike: nothing is solved or reported for them
        // until their verdict is dropped.
        verdict.reported = (result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0;
        // A pair can be reported and yet not solved, when the shader leaves out eSOLVE_CONTACT.
        verdict.contacts = verdict.reported && (verdict.flags & PxPairFlag::eSOLVE_CONTACT) != 0;
    }
    else if (trigger)
        verdict.flags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    // Trigger pairs are reported, never solved.
    if (trigger)
        verdict.contacts = false;
    // Kept in step with EraseVerdict. While it is zero and no touch is left over, ReportContacts
    // does not look at the manifolds at all.
    if (verdict.flags & kTouchEvents)
        ++m_ReportingVerdicts;
    // The reference into the table stays valid when later pairs are added, so it can be returned
    // and remembered on both shapes.
    const PairVerdict& stored = m_Verdicts.emplace(key, verdict).first->second;
    first.m_LastPartner = &b;
    first.m_LastVerdict = &stored;
    second.m_LastPartner = &a;
    second.m_LastVerdict = &stored;
    return stored;
}

SceneImpl::VerdictIterator SceneImpl::EraseVerdict(VerdictIterator it)
{
    // Both shapes may remember this very verdict, and the pointer has to go before the element
    // does. A shape that remembers another pair by now is left alone.
    for (const ShapeImpl* shape : {it->first.first, it->first.second})
        if (shape->m_LastVerdict == &it->second)
        {
            ShapeImpl& cached = const_cast<ShapeImpl&>(*shape);
            cached.m_LastPartner = nullptr;
            cached.m_LastVerdict = nullptr;
        }
    if (it->second.flags & kTouchEvents)
        --m_ReportingVerdicts;
    return m_Verdicts.erase(it);
}

bool SceneImpl::PairMeets(const ShapeImpl& a, const ShapeImpl& b)
{
    // Shapes that serve scene queries alone are turned away before the shader is asked, so they
    // add neither calls nor verdicts.
    if (!a.TakesPartInContacts() || !b.TakesPartInContacts())
        return false;
    const PairVerdict& verdict = VerdictOf(a, b);
    // In a normal step the question is whether the pair is to be solved; a trigger pair is not, so
    // Bullet makes no contacts for it.
    if (!m_TriggerPass)
        return verdict.contacts;
    const bool trigger = PxFilterObjectIsTrigger(a.Attributes()) || PxFilterObjectIsTrigger(b.Attributes());
    // In the trigger pass ordinary pairs are held back, even those in contact, so that the contact
    // tests bring up trigger pairs alone.
    return trigger && verdict.reported;
}

void SceneImpl::ForgetVerdictsOf(const ShapeImpl& shape)
{
    // Walks the whole table, as it is keyed by pairs and cannot be searched for one shape.
    for (auto it = m_Verdicts.begin(); it != m_Verdicts.end();)
    {
        if (it->first.first == &shape || it->first.second == &shape)
            it = EraseVerdict(it);
        else
            ++it;
    }
}

namespace
{
template <class Leave>
void ForgetIn(std::unordered_map<ShapePairKey, Touch, ShapePairHash>& touches, const ShapeImpl& shape, Leave leave)
{
    for (auto it = touches.begin(); it != touches.end();)
    {
        if (it->second.shapes[0] == &shape || it->second.shapes[1] == &shape)
        {
            // Called before the entry is erased, because it reads the touch to make the report.
            leave(it->second);
            it = touches.erase(it);
        }
        else
            ++it;
    }
}
} // namespace

namespace
{
// Reads the actors through the shapes at once, so both shapes have to be alive when it is called.
PxTriggerPair TriggerReport(ShapeImpl* trigger, ShapeImpl* other, PxU32 status)
{
    PxTriggerPair report;
    report.triggerShape = trigger;
    report.triggerActor = static_cast<PxRigidActor*>(trigger->Owner().actor);
    report.otherShape = other;
    report.otherActor = static_cast<PxRigidActor*>(other->Owner().actor);
    report.status = status;
    return report;
}

// A hit the filters left as type: the closest block replaces a farther one; touches fill the
// buffer. True when an any-hit query may stop.
bool RecordHit(PxRaycastCallback& hits, const PxRaycastHit& hit, PxQueryHitType::Enum type, bool anyHit)
{
    if (type == PxQueryHitType::eBLOCK)
    {
        // At equal distance the block found first stays.
        if (!hits.hasBlock || hit.distance < hits.block.distance)
        {
            hits.block = hit;
            hits.hasBlock = true;
        }
        return anyHit;
    }
    // Touches beyond the caller's buffer are dropped, so a full buffer does not tell whether there
    // were more.
    if (type == PxQueryHitType::eTOUCH && hits.nbTouches < hits.maxNbTouches)
        hits.touches[hits.nbTouches++] = hit;
    return false;
}

// Touches behind the closest block are dropped.
bool FinishHits(PxRaycastCallback& hits)
{
    if (hits.hasBlock)
    {
        // Moves the touches to keep forward in the same buffer. With the block at 5 and touches at
        // 3, 7 and 5, those at 3 and 5 stay and the count becomes 2.
        PxU32 kept = 0;
        for (PxU32 i = 0; i < hits.nbTouches; ++i)
            if (hits.touches[i].distance <= hits.block.distance)
                hits.touches[kept++] = hits.touches[i];
        hits.nbTouches = kept;
    }
    return hits.hasBlock || hits.nbTouches > 0;
}

// The type after the post-filter; no-block queries turn blocks into touches.
PxQueryHitType::Enum PostFilter(PxQueryHitType::Enum type, const PxRaycastHit& hit, const PxQueryFilterData& filterData,
                                PxQueryFilterCallback* filterCall)
{
    // The filter speaks first and the no-block rule after it, so that a filter answering with a
    // block cannot bring one into a no-block query.
    if ((filterData.flags & PxQueryFlag::ePOSTFILTER) && filterCall != nullptr)
        type = filterCall->postFilter(filterData.data, hit);
    if ((filterData.flags & PxQueryFlag::eNO_BLOCK) && type == PxQueryHitType::eBLOCK)
        type = PxQueryHitType::eTOUCH;
    return type;
}
} // namespace

void SceneImpl::ShapeLeaves(const ShapeImpl& shape, bool actorLeaves)
{
    ForgetIn(m_Touches, shape, [this](const Touch& touch) {
        // Pairs that did not ask for lost touches are erased without a report.
        if ((touch.flags & PxPairFlag::eNOTIFY_TOUCH_LOST) == 0)
            return;
        RemovedContact removed;
        removed.pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
        for (int side = 0; side < 2; ++side)
        {
            // The actor pointers are taken now, while the shapes still exist; at the next fetch
            // there may be no shape left to ask.
            removed.header.actors[side] = static_cast<PxRigidActor*>(touch.shapes[side]->Owner().actor);
            removed.pair.shapes[side] = touch.shapes[side];
        }
        m_RemovedContacts.push_back(removed);
    });
    ForgetIn(m_TriggerTouches, shape, [this](const Touch& touch) {
        m_RemovedTriggers.push_back(TriggerReport(touch.shapes[0], touch.shapes[1], PxPairFlag::eNOTIFY_TOUCH_LOST));
    });

    // Every waiting report names what went by its flags; the pointers stay as keys, never to be
    // followed.
    const PxActor* actor = shape.Owner().actor;
    // Goes over all waiting reports, not just those added above. A pair whose first shape left
    // earlier can lose the second one before the fetch, and its report then carries both flags.
    for (RemovedContact& removed : m_RemovedContacts)
        for (int side = 0; side < 2; ++side)
        {
            if (removed.pair.shapes[side] == &shape)
                removed.pair.flags |= side == 0 ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1;
            // Detaching a shape leaves its actor in the scene, and the header must not claim
            // otherwise.
            if (actorLeaves && removed.header.actors[side] == actor)
                removed.header.flags |=
                    side == 0 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1;
        }
    for (PxTriggerPair& removed : m_RemovedTriggers)
    {
        if (removed.triggerShape == &shape)
            removed.flags |= PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER;
        if (removed.otherShape == &shape)
            removed.flags |= PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
    }
}

namespace
{
// The query's verdict on one shape before the exact test: eNONE to skip it.
PxQueryHitType::Enum AdmitShape(const ShapeImpl& shape, const ActorCore& core, const PxQueryFilterData& filterData,
                                PxQueryFilterCallback* filterCall, PxHitFlags& hitFlags)
{
    // The cheap tests come first: the kind of actor, then the shape's query flag. The user's
    // pre-filter runs only for shapes that pass both.
    const PxQueryFlags flags = filterData.flags;
    const bool isStatic = core.type == PxActorType::eRIGID_STATIC;
    if ((flags & (isStatic ? PxQueryFlag::eSTATIC : PxQueryFlag::eDYNAMIC)) == 0 ||
        (shape.getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE) == 0)
        return PxQueryHitType::eNONE;
    // The type without a filter: a touch in a no-block query, else a block. A pre-filter replaces
    // it, and may change hitFlags for this shape.
    PxQueryHitType::Enum type = (flags & PxQueryFlag::eNO_BLOCK) ? PxQueryHitType::eTOUCH : PxQueryHitType::eBLOCK;
    if ((flags & PxQueryFlag::ePREFILTER) && filterCall != nullptr)
        type = filterCall->preFilter(filterData.data, &shape, static_cast<const PxRigidActor*>(core.actor), hitFlags);
    return type;
}

// Visits the broadphase leaves a ray crosses and asks each of their shapes exactly.
struct RayLeaves : public btDbvt::ICollide
{
    // Called by Bullet for each leaf whose box the ray crosses, in tree order and not by distance.
    void Process(const btDbvtNode* leaf) override
    {
        const btBroadphaseProxy* proxy = (const btBroadphaseProxy*)leaf->data;
        if (const ActorCore* core = ActorOf((const btCollisionObject*)proxy->m_clientObject))
            visit(*core);
    }
    std::function<void(const ActorCore&)> visit;
};
} // namespace

bool SceneImpl::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hits,
                        PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                        PxQueryFilterCallback* filterCall) const
{
    // Emptied before the first return, so that a refused query leaves no hit of an earlier one
    // behind.
    hits.hasBlock = false;
    hits.nbTouches = 0;
    // The worker moves bodies and rebuilds the trees during a step, so a query made meanwhile is
    // refused rather than answered from a half-moved scene.
    if (m_Stepping)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxScene::raycast: the scene is being stepped", __FILE__,
                    __LINE__);
        return false;
    }
    // Written as a negation so that a NaN distance is refused along with negative ones.
    if (!(distance >= 0))
        return false;
    const bool anyHit = (filterData.flags & PxQueryFlag::eANY_HIT) != 0;
    PxReal closest = distance; // hits beyond the closest block do not count
    // Bullet's walk offers no way out, so once an any-hit query is settled the remaining leaves
    // are visited but return at once.
    bool done = false;
    RayLeaves leaves;
    leaves.visit = [&](const ActorCore& core) {
        if (done)
            return;
        const PxTransform pose = FromBullet(core.Pose());
        for (const ShapeImpl* shape : core.shapes)
        {
            // A copy for each shape: what the pre-filter changes for one must not carry over to
            // the next.
            PxHitFlags shapeFlags = hitFlags;
            const PxQueryHitType::Enum type = AdmitShape(*shape, core, filterData, filterCall, shapeFlags);
            if (type == PxQueryHitType::eNONE)
                continue;
            // The kit's own exact ray test needs the shape's pose and not the place of Bullet's
            // shape, so neither the centre of mass nor Inner() comes in here.
            const btTransform world = ToBullet(pose) * ToBullet(shape->getLocalPose());
            PxRaycastHit hit;
            if (PxGeometryQuery::raycast(origin, unitDir, shape->Geometry().any(), FromBullet(world), closest,
                                         shapeFlags, 1, &hit) == 0)
                continue;
            hit.shape = const_cast<ShapeImpl*>(shape);
            hit.actor = static_cast<PxRigidActor*>(core.actor);
            // The ray test got the current closest block as its reach, so a hit that arrives here
            // is no farther than that block.
            done = RecordHit(hits, hit, PostFilter(type, hit, filterData, filterCall), anyHit);
            if (hits.hasBlock)
                closest = hits.block.distance;
            if (done)
                return;
        }
    };
    const btVector3 from = ToBullet(origin);
    // Caps a distance such as FLT_MAX. At 1e18 the squared length is 1e36, which still fits a
    // float, while a longer ray would overflow when it is normalised below.
    const btVector3 to = from + ToBullet(unitDir) * std::min(distance, 1e18f);
    // A stack of this call's own: queries may run on several threads at once (and Bullet's blocks
    // come from the kit's allocator, which must not outlive the foundation in a thread's storage).
    btAlignedObjectArray<const btDbvtNode*> stack;
    stack.reserve(128);
    // The rest prepares Bullet's box test for a ray: the inverse direction, the sign of each part
    // and the length. rayTestInternal takes them ready-made, so that they are computed once and
    // not for every node.
    btVector3 direction = (to - from).normalized();
    // A direction part of zero gets a very large inverse instead of a division by zero; the box
    // test then treats the ray as parallel to that pair of planes.
    btVector3 inverse(direction[0] == 0 ? BT_LARGE_FLOAT : 1 / direction[0],
                      direction[1] == 0 ? BT_LARGE_FLOAT : 1 / direction[1],
                      direction[2] == 0 ? BT_LARGE_FLOAT : 1 / direction[2]);
    unsigned int signs[3] = {inverse[0] < 0, inverse[1] < 0, inverse[2] < 0};
    const btScalar lambda = direction.dot(to - from);
    const btVector3 none(0, 0, 0);
    // Bullet's broadphase keeps its proxies in more than one tree, and an actor may be in any of
    // them, so each non-empty tree is walked.
    for (const btDbvt& set : m_Broadphase.m_sets)
        if (set.m_root != nullptr && !done)
            set.rayTestInternal(set.m_root, from, to, inverse, signs, lambda, none, none, stack, leaves);
    return FinishHits(hits);
}

namespace
{
template <class Visit> struct VolumeLeaves : public btDbvt::ICollide
{
    // Keeps a reference and no copy, so the visitor has to outlive the walk, as it does in
    // ForEachActorIn.
    explicit VolumeLeaves(Visit& v)
        : visit(v)
    {
    }
    void Process(const btDbvtNode* leaf) override
    {
        const btBroadphaseProxy* proxy = (const btBroadphaseProxy*)leaf->data;
        if (const ActorCore* core = ActorOf((const btCollisionObject*)proxy->m_clientObject))
            visit(*core);
    }
    Visit& visit;
};

// Bullet's convex shape of a query geometry, on the stack of the caller.
struct QueryShape
{
    // Builds one small shape of each kind and then assigns the one that is needed. Kinds other
    // than box, sphere and capsule leave shape null, and sweep() and overlap() return false for
    // them.
    explicit QueryShape(const PxGeometry& geometry)
        : box(btVector3(1, 1, 1))
        , sphere(1)
        , capsule(1, 1)
    {
        switch (geometry.getType())
        {
            case PxGeometryType::eBOX:
                box = btBoxShape(ToBullet(static_cast<const PxBoxGeometry&>(geometry).halfExtents));
                shape = &box;
                break;
            case PxGeometryType::eSPHERE:
                sphere = btSphereShape(static_cast<const PxSphereGeometry&>(geometry).radius);
                shape = &sphere;
                break;
            case PxGeometryType::eCAPSULE:
            {
                const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry);
                capsule = btCapsuleShapeX(c.radius, 2 * c.halfHeight);
                shape = &capsule;
                break;
            }
            default:
                break;
        }
    }
    btBoxShape box;
    btSphereShape sphere;
    btCapsuleShapeX capsule;
    // Points at one of the members above, so a copy of a QueryShape would point into the original.
    // It is made and used in place.
    btConvexShape* shape = nullptr;
};

// The squared distance between segments p0-p1 and q0-q1.
btScalar SegmentDistance2(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1)
{
    // Finds the closest points p0 + s * d1 and q0 + t * d2 with s and t held between 0 and 1, then
    // measures between them.
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    // Both segments are points, as for capsules without length, and dividing by a or e would fail.
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON)
        return r.length2();
    if (a <= SIMD_EPSILON)
        t = btClamped<btScalar>(f / e, 0, 1);
    else
    {
        const btScalar c = d1.dot(r);
        if (e <= SIMD_EPSILON)
            s = btClamped<btScalar>(-c / a, 0, 1);
        else
        {
            const btScalar b = d1.dot(d2), denominator = a * e - b * b;
            // Parallel segments give a denominator of 0. Any s does then as a start, and 0 is
            // taken; t is fitted to it below.
            s = denominator > 0 ? btClamped<btScalar>((b * f - c * e) / denominator, 0, 1) : 0;
            t = (b * s + f) / e;
            // The best t lies off the second segment, so it is moved to the end and s is found
            // again for that end. For (0,0,0)-(2,0,0) and (1,1,0)-(1,3,0), s is 0.5 and t is -0.5;
            // t becomes 0, s stays 0.5, and the squared distance is 1.
            if (t < 0)
            {
                t = 0;
                s = btClamped<btScalar>(-c / a, 0, 1);
            }
            else if (t > 1)
            {
                t = 1;
                s = btClamped<btScalar>((b - c) / a, 0, 1);
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).length2();
}

// The world segment of a capsule's core.
void CapsuleSegment(const btCapsuleShape& capsule, const btTransform& pose, btVector3& a, btVector3& b)
{
    // The half length along the capsule's own axis, without the end spheres; the radius is added
    // by the caller.
    btVector3 half(0, 0, 0);
    half[capsule.getUpAxis()] = capsule.getHalfHeight();
    a = pose * half;
    b = pose * -half;
}

// Whether two convex shapes at their poses overlap (touching counts). Two capsules (controllers
// against each other) are measured directly, the rest by GJK.
bool ConvexOverlap(const btConvexShape& a, const btTransform& poseA, const btConvexShape& b, const btTransform& poseB)
{
    if (a.getShapeType() == CAPSULE_SHAPE_PROXYTYPE && b.getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
    {
        const btCapsuleShape& ca = static_cast<const btCapsuleShape&>(a);
        const btCapsuleShape& cb = static_cast<const btCapsuleShape&>(b);
        btVector3 a0, a1, b0, b1;
        CapsuleSegment(ca, poseA, a0, a1);
        CapsuleSegment(cb, poseB, b0, b1);
        // Two capsules touch when their core segments come within the sum of the radii. Comparing
        // squares saves the root.
        const btScalar reach = ca.getRadius() + cb.getRadius();
        return SegmentDistance2(a0, a1, b0, b1) <= reach * reach;
    }
    // Made anew for each call, because the solvers keep state and queries may run on several
    // threads at once.
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btGjkPairDetector detector(&a, &b, &simplex, &depth);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = poseA;
    input.m_transformB = poseB;
    btPointCollector output;
    detector.getClosestPoints(input, output, nullptr);
    // A distance of zero is a touch and a negative one is the penetration depth. A test that ends
    // without a result counts as apart.
    return output.m_hasResult && output.m_distance <= 0;
}

// Null for triangle meshes and height fields, which are not convex to Bullet. Sweeps and overlaps
// pass those shapes over.
const btConvexShape* ConvexOf(const ShapeImpl& shape)
{
    btCollisionShape* collision = shape.Collision();
    return collision->isConvex() ? static_cast<const btConvexShape*>(collision) : nullptr;
}
} // namespace

template <class Visit>
void SceneImpl::ForEachActorIn(const btVector3& minimum, const btVector3& maximum, Visit visit) const
{
    // The boxes in the tree are widened by Bullet, so the visitor may get actors whose shapes lie
    // outside the box and has to test them itself.
    VolumeLeaves<Visit> leaves(visit);
    const btDbvtVolume volume = btDbvtVolume::FromMM(minimum, maximum);
    for (const btDbvt& set : m_Broadphase.m_sets)
        if (set.m_root != nullptr)
            set.collideTV(set.m_root, volume, leaves);
}

bool SceneImpl::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
                      PxSweepCallback& hits, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                      PxQueryFilterCallback* filterCall) const
{
    hits.hasBlock = false;
    hits.nbTouches = 0;
    QueryShape query(geometry);
    if (query.shape == nullptr || m_Stepping || !(distance >= 0))
        return false;
    const btTransform from = ToBullet(pose);
    const btVector3 direction = ToBullet(unitDir);
    // The cast runs from 0 to 1 along the way, so a very long way costs precision; anything beyond
    // 1e6 is cut to that.
    const btScalar reach = std::min(distance, 1e6f);
    btTransform to = from;
    to.setOrigin(from.getOrigin() + direction * reach);
    // The query moves without turning, so the union of its boxes at both ends covers every place
    // it passes through.
    btVector3 min0, max0, min1, max1;
    query.shape->getAabb(from, min0, max0);
    query.shape->getAabb(to, min1, max1);
    min0.setMin(min1);
    max0.setMax(max1);
    const bool anyHit = (filterData.flags & PxQueryFlag::eANY_HIT) != 0;
    // The hit against one shape; false when the sweep misses it. A shape whose box lies apart
    // from the query's start box cannot overlap it, so only the cast runs.
    auto cast = [&](const btConvexShape& target, const btTransform& world, PxSweepHit& hit, bool mayOverlap) {
        // A sweep that starts in contact reports distance 0, the query's own position, and a
        // normal that points back along the sweep. The cast is not asked, as it expects the shapes
        // to start apart.
        if (mayOverlap && ConvexOverlap(*query.shape, from, target, world))
        {
            hit.distance = 0;
            hit.position = pose.p;
            hit.normal = FromBullet(-direction);
            return true;
        }
        btVoronoiSimplexSolver simplex;
        btGjkConvexCast convexCast(query.shape, &target, &simplex);
        btConvexCast::CastResult result;
        // The fraction runs along the way from start to end: 0.25 of a reach of 8 is a hit at 2.
        if (!convexCast.calcTimeOfImpact(from, to, world, world, result) || result.m_fraction > 1)
            return false;
        btVector3 normal = result.m_normal.safeNormalize();
        // The normal is turned to face the sweep, whichever way round the cast gave it.
        if (normal.dot(direction) > 0)
            normal = -normal;
        hit.distance = result.m_fraction * reach;
        if (hit.distance > distance)
            return false;
        hit.position = FromBullet(result.m_hitPoint);
        hit.normal = FromBullet(normal);
        return true;
    };
    // The box at the start alone, used to rule out an initial overlap and to find when a moving
    // box first meets another.
    btVector3 startMin, startMax;
    query.shape->getAabb(from, startMin, startMax);
    // Box tests are widened past the cast's own tolerance, so that they only rule out shapes the
    // casts would miss too.
    const btVector3 slack(0.01f, 0.01f, 0.01f);
    auto boxesMeet = [&](const btVector3& aMin, const btVector3& aMax, const btVector3& bMin, const btVector3& bMax) {
        return aMin.x() <= bMax.x() && bMin.x() <= aMax.x() && aMin.y() <= bMax.y() && bMin.y() <= aMax.y() &&
               aMin.z() <= bMax.z() && bMin.z() <= aMax.z();
    };
    // When only the closest block counts (no touches kept, no post-filter, no early stop), the
    // candidates are cast nearest first by where their boxes are first met, and those that cannot
    // come nearer than the block found are skipped. Ties go to the candidate met first in the
    // broad phase's order, as a cast over every candidate in that order would give.
    const bool closestOnly = !anyHit && hits.maxNbTouches == 0 && !(filterData.flags & PxQueryFlag::eNO_BLOCK) &&
                             !((filterData.flags & PxQueryFlag::ePOSTFILTER) && filterCall != nullptr);
    if (closestOnly)
    {
        struct Candidate
        {
            // The distance at which the widened boxes first meet. The shapes lie inside their
            // boxes, so the real hit cannot be nearer, and the loop below may stop by it.
            btScalar reachedAt;
            // The place in broad phase order, counted over the candidates that passed the filters;
            // it settles ties.
            PxU32 order;
            const btConvexShape* target;
            const ShapeImpl* shape;
            const ActorCore* core;
            PxHitFlags flags;
            btTransform world;
            btVector3 targetMin, targetMax;
        };
        // A controller's sweep meets a handful of shapes: they stay on the stack unless there are many.
        Candidate nearby[24];
        std::vector<Candidate> many;
        // Counts the candidates in either store and tells when the array is full.
        size_t count = 0;
        PxU32 order = 0;
        ForEachActorIn(min0, max0, [&](const ActorCore& core) {
            const btTransform actorPose = core.Pose();
            for (const ShapeImpl* shape : core.shapes)
            {
                const btConvexShape* target = ConvexOf(*shape);
                PxHitFlags flags = hitFlags;
                // The filter runs while the candidates are gathered, once for each shape and in
                // broad phase order, so that it sees the same calls whatever the sorting does
                // later.
                const PxQueryHitType::Enum type =
                    target != nullptr ? AdmitShape(*shape, core, filterData, filterCall, flags) : PxQueryHitType::eNONE;
                // Touches are of no use here: there is no buffer for them, and they do not stop
                // the sweep.
                if (type != PxQueryHitType::eBLOCK)
                    continue;
                Candidate candidate{0, order++, target, shape, &core, flags, actorPose * ToBullet(shape->getLocalPose()),
                                    btVector3(), btVector3()};
                btVector3& targetMin = candidate.targetMin;
                btVector3& targetMax = candidate.targetMax;
                target->getAabb(candidate.world, targetMin, targetMax);
                targetMin -= slack;
                targetMax += slack;
                // Where along the sweep the query's box first meets the shape's.
                btScalar enter = 0, leave = reach;
                // Intersects the time spans in which the boxes overlap on each axis. Moving along
                // +x with the query's box ending at 1 and the target's starting at 4, the x axis
                // gives an entry at 3. The boxes meet at the latest entry, if that comes before
                // the earliest exit.
                for (int axis = 0; axis < 3; ++axis)
                {
                    const btScalar d = direction[axis];
                    if (d == 0)
                    {
                        // No movement on this axis: boxes apart here stay apart, and an entry
                        // beyond any reach makes the test below fail.
                        if (startMax[axis] < targetMin[axis] || targetMax[axis] < startMin[axis])
                            enter = BT_LARGE_FLOAT;
                        continue;
                    }
                    btScalar t0 = (targetMin[axis] - startMax[axis]) / d, t1 = (targetMax[axis] - startMin[axis]) / d;
                    // Moving in the negative direction meets the far side first, so the two times
                    // come out the wrong way round.
                    if (t0 > t1)
                        std::swap(t0, t1);
                    enter = std::max(enter, t0);
                    leave = std::min(leave, t1);
                }
                if (enter > leave)
                    continue;
                candidate.reachedAt = enter;
                if (count < sizeof(nearby) / sizeof(nearby[0]))
                    nearby[count] = candidate;
                else
                {
                    // The first candidate that no longer fits copies the full array over. From
                    // then on the vector holds all of them in order and the array is not used
                    // again.
                    if (many.empty())
                        many.assign(nearby, nearby + count);
                    many.push_back(candidate);
                }
                ++count;
            }
        });
        // Points at whichever store holds the whole set, so that the sort and the loop need not
        // know which it is.
        Candidate* const first = many.empty() ? nearby : many.data();
        std::sort(first, first + count, [](const Candidate& a, const Candidate& b) {
            return a.reachedAt < b.reachedAt || (a.reachedAt == b.reachedAt && a.order < b.order);
        });
        PxU32 blockOrder = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const Candidate& candidate = first[i];
            // The candidates are sorted by reachedAt, so once one starts beyond the block, those
            // after it do too.
            if (hits.hasBlock && candidate.reachedAt > hits.block.distance)
                break;
            // A candidate that can at best tie with the block, and comes later in broad phase
            // order, would lose the tie; its cast is saved.
            if (hits.hasBlock && candidate.order > blockOrder && candidate.reachedAt >= hits.block.distance)
                continue;
            PxSweepHit hit;
            hit.shape = const_cast<ShapeImpl*>(candidate.shape);
            hit.actor = static_cast<PxRigidActor*>(candidate.core->actor);
            hit.flags = candidate.flags;
            hit.faceIndex = 0;
            // The candidate's box already includes the slack, so a near miss of the boxes still
            // gets the exact overlap test.
            const bool mayOverlap = boxesMeet(startMin, startMax, candidate.targetMin, candidate.targetMax);
            if (!cast(*candidate.target, candidate.world, hit, mayOverlap))
                continue;
            if (!hits.hasBlock || hit.distance < hits.block.distance ||
                (hit.distance == hits.block.distance && candidate.order < blockOrder))
            {
                // blockOrder moves with the block, as it belongs to the tie rule above.
                hits.block = hit;
                hits.hasBlock = true;
                blockOrder = candidate.order;
            }
        }
        return FinishHits(hits);
    }
    bool done = false;
    // The general way, for queries that keep touches, stop early or have a post-filter: each shape
    // is cast in broad phase order, since each hit may matter.
    ForEachActorIn(min0, max0, [&](const ActorCore& core) {
        if (done)
            return;
        const btTransform actorPose = core.Pose();
        for (const ShapeImpl* shape : core.shapes)
        {
            const btConvexShape* target = ConvexOf(*shape);
            PxHitFlags flags = hitFlags;
            PxQueryHitType::Enum type = target != nullptr ? AdmitShape(*shape, core, filterData, filterCall, flags)
                                                          : PxQueryHitType::eNONE;
            if (type == PxQueryHitType::eNONE)
                continue;
            const btTransform world = actorPose * ToBullet(shape->getLocalPose());
            PxSweepHit hit;
            hit.shape = const_cast<ShapeImpl*>(shape);
            hit.actor = static_cast<PxRigidActor*>(core.actor);
            hit.flags = flags;
            hit.faceIndex = 0;
            btVector3 targetMin, targetMax;
            target->getAabb(world, targetMin, targetMax);
            if (!cast(*target, world, hit, boxesMeet(startMin, startMax, targetMin - slack, targetMax + slack)))
                continue;
            // The callback's own rules apply here as for rays: the nearest block stays, and
            // touches behind it are dropped at the end.
            done = RecordHit(hits, hit, PostFilter(type, hit, filterData, filterCall), anyHit);
            if (done)
                return;
        }
    });
    return FinishHits(hits);
}

bool SceneImpl::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hits,
                        const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    // Cleared before the query can be refused, as in raycast and sweep.
    hits.hasBlock = false;
    hits.nbTouches = 0;
    QueryShape query(geometry);
    if (query.shape == nullptr || m_Stepping)
        return false;
    const btTransform at = ToBullet(pose);
    btVector3 minimum, maximum;
    query.shape->getAabb(at, minimum, maximum);
    const bool anyHit = (filterData.flags & PxQueryFlag::eANY_HIT) != 0;
    bool done = false;
    ForEachActorIn(minimum, maximum, [&](const ActorCore& core) {
        if (done)
            return;
        const btTransform actorPose = core.Pose();
        for (const ShapeImpl* shape : core.shapes)
        {
            const btConvexShape* target = ConvexOf(*shape);
            // An overlap has no hit flags of its own; the pre-filter gets an empty set to write
            // to, and what it writes is not read.
            PxHitFlags flags = 0;
            const PxQueryHitType::Enum type = target != nullptr ? AdmitShape(*shape, core, filterData, filterCall, flags)
                                                                : PxQueryHitType::eNONE;
            if (type == PxQueryHitType::eNONE ||
                !ConvexOverlap(*query.shape, at, *target, actorPose * ToBullet(shape->getLocalPose())))
                continue;
            PxOverlapHit hit;
            hit.shape = const_cast<ShapeImpl*>(shape);
            hit.actor = static_cast<PxRigidActor*>(core.actor);
            // A pre-filter can answer with a block in a no-block query too, and such a hit is
            // stored as a touch.
            if (type == PxQueryHitType::eBLOCK && (filterData.flags & PxQueryFlag::eNO_BLOCK) == 0)
            {
                // Overlaps have no distance to compare, so the block reported is the last one
                // found, or the first when any hit will do.
                hits.block = hit;
                hits.hasBlock = true;
                if (anyHit)
                {
                    done = true;
                    return;
                }
            }
            else if (hits.nbTouches < hits.maxNbTouches)
                hits.touches[hits.nbTouches++] = hit;
        }
    });
    return hits.hasBlock || hits.nbTouches > 0;
}

void SceneImpl::ReportRemovals()
{
    // Moved into locals before the callbacks. A callback that removes more actors adds to the
    // members, and those reports then wait for the next fetch instead of disturbing these loops.
    const std::vector<RemovedContact> contacts = std::move(m_RemovedContacts);
    const std::vector<PxTriggerPair> triggers = std::move(m_RemovedTriggers);
    m_RemovedContacts.clear();
    m_RemovedTriggers.clear();
    if (m_Callback == nullptr)
        return;
    // Trigger pairs go out in a single call, contact pairs one call each, as each pair has a
    // header of its own.
    if (!triggers.empty())
        m_Callback->onTrigger(const_cast<PxTriggerPair*>(triggers.data()), (PxU32)triggers.size());
    for (const RemovedContact& removed : contacts)
        m_Callback->onContact(removed.header, &removed.pair, 1);
}

namespace
{
// Collects the closest points of a trigger test: the child shapes that overlap.
struct TriggerOverlaps : public btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int index0,
                             const btCollisionObjectWrapper* wrapper1, int, int index1) override
    {
        // Bullet also brings up points that are near but not touching yet. They have a positive
        // distance and do not count as an overlap.
        if (point.getDistance() > 0)
            return 0;
        ShapeImpl* a = ShapeOf(wrapper0->getCollisionShape());
        ShapeImpl* b = ShapeOf(wrapper1->getCollisionShape());
        // The wrapper may still show the compound rather than the child that was hit; the index
        // then says which child it was.
        if (a == nullptr)
            a = ChildShapeOf(*ActorOf(wrapper0->getCollisionObject()), index0);
        if (b == nullptr)
            b = ChildShapeOf(*ActorOf(wrapper1->getCollisionObject()), index1);
        // A pair that touches at several points is added several times. ReportTriggers notices the
        // repeats.
        if (a != nullptr && b != nullptr)
            found.emplace_back(a, b);
        return 0;
    }
    std::vector<std::pair<ShapeImpl*, ShapeImpl*>> found;
};
} // namespace

void SceneImpl::ReportTriggers()
{
    // Bullet solves no trigger pair: each broadphase pair with a trigger shape is tested here.
    m_TriggerPairs.clear();
    // Without trigger shapes the pass is needed only to report old touches as lost.
    if (m_TriggerShapes == 0 && m_TriggerTouches.empty())
        return;
    btOverlappingPairCache* cache = m_World.getPairCache();
    const int count = cache->getNumOverlappingPairs();
    btBroadphasePair* pairs = count > 0 ? cache->getOverlappingPairArrayPtr() : nullptr;
    TriggerOverlaps overlaps;
    // Turns PairMeets to the trigger rule for the contact tests below. It has to be off again
    // before the next step, or that step would solve nothing.
    m_TriggerPass = true;
    for (int i = 0; i < count; ++i)
    {
        btCollisionObject* object0 = (btCollisionObject*)pairs[i].m_pProxy0->m_clientObject;
        btCollisionObject* object1 = (btCollisionObject*)pairs[i].m_pProxy1->m_clientObject;
        const ActorCore* core0 = ActorOf(object0);
        const ActorCore* core1 = ActorOf(object1);
        // Skips the costly test for pairs of actors without a trigger shape between them.
        if (core0 == nullptr || core1 == nullptr || (!core0->HasTrigger() && !core1->HasTrigger()))
            continue;
        const btCollisionShape* shape0 = object0->getCollisionShape();
        const btCollisionShape* shape1 = object1->getCollisionShape();
        // Two lone shapes do not pass through the compound hooks, where the verdict is asked
        // otherwise, so it is asked here.
        if (!shape0->isCompound() && !shape1->isCompound() && !ChildShapePairMeets(shape0, shape1))
            continue;
        m_World.contactPairTest(object0, object1, overlaps);
    }
    m_TriggerPass = false;

    for (const auto& pair : overlaps.found)
    {
        ShapeImpl* trigger = pair.first;
        ShapeImpl* other = pair.second;
        // The trigger goes first in the report. With two triggers the order in which Bullet found
        // them stays.
        if ((trigger->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0)
            std::swap(trigger, other);
        // The flags start at 0 and are filled in below for a new pair. For one already known,
        // emplace leaves the stored touch, with its flags, as it was.
        auto inserted = m_TriggerTouches.emplace(KeyOf(trigger, other), Touch{{trigger, other}, 0, m_FetchCount});
        Touch& touch = inserted.first->second;
        touch.seen = m_FetchCount;
        // Known from an earlier fetch, or from another contact point in this one; either way it is
        // not reported as found again.
        if (!inserted.second)
            continue;
        touch.flags = VerdictOf(*trigger, *other).flags;
        if (touch.flags & PxPairFlag::eNOTIFY_TOUCH_FOUND)
            m_TriggerPairs.push_back(TriggerReport(trigger, other, PxPairFlag::eNOTIFY_TOUCH_FOUND));
    }
    // What this fetch did not stamp is no longer overlapping. In fetch 7 a touch last seen in 6 is
    // reported as lost, if it asked for that, and erased.
    for (auto it = m_TriggerTouches.begin(); it != m_TriggerTouches.end();)
    {
        const Touch& touch = it->second;
        if (touch.seen == m_FetchCount)
        {
            ++it;
            continue;
        }
        if (touch.flags & PxPairFlag::eNOTIFY_TOUCH_LOST)
            m_TriggerPairs.push_back(TriggerReport(touch.shapes[0], touch.shapes[1], PxPairFlag::eNOTIFY_TOUCH_LOST));
        it = m_TriggerTouches.erase(it);
    }
    if (!m_TriggerPairs.empty() && m_Callback != nullptr)
        m_Callback->onTrigger(m_TriggerPairs.data(), (PxU32)m_TriggerPairs.size());
}

void SceneImpl::ReportContacts()
{
    // The step's touching pairs from Bullet's manifolds (one child pair each), diffed against the
    // last fetch's.
    struct Found
    {
        PxContactPairHeader header;
        PxContactPair pair;
        // An index and not a pointer, because m_Points may move its contents as it grows. The
        // pointers are filled in once it is complete.
        size_t firstPoint;
    };
    std::vector<Found> reports;
    m_Points.clear();
    // Leftover touches still have to be reported as lost, so both conditions are needed to leave
    // here.
    if (m_ReportingVerdicts == 0 && m_Touches.empty())
        return;
    const int manifolds = m_Dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(m);
        const int points = manifold->getNumContacts();
        const ActorCore* core0 = ActorOf(manifold->getBody0());
        const ActorCore* core1 = ActorOf(manifold->getBody1());
        // Bullet keeps manifolds for pairs that are near but have no contact points yet, and those
        // are not touches.
        if (points == 0 || core0 == nullptr || core1 == nullptr)
            continue;
        // A manifold belongs to one pair of children, so its first point is enough to name both
        // shapes.
        ShapeImpl* shape0 = ChildShapeOf(*core0, manifold->getContactPoint(0).m_index0);
        ShapeImpl* shape1 = ChildShapeOf(*core1, manifold->getContactPoint(0).m_index1);
        if (shape0 == nullptr || shape1 == nullptr)
            continue;
        // The verdict from the step is normally still there. If it was forgotten since, the shader
        // is asked again on this thread, while no step runs.
        const PairVerdict& verdict = VerdictOf(*shape0, *shape1);
        if ((verdict.flags & kTouchEvents) == 0)
            continue;
        auto inserted = m_Touches.emplace(KeyOf(shape0, shape1), Touch{{shape0, shape1}, verdict.flags, m_FetchCount});
        Touch& touch = inserted.first->second;
        touch.seen = m_FetchCount;
        // A new touch is reported as found. A known one is reported as persisting only while at
        // least one side is awake, so that sleeping stacks stay quiet.
        PxPairFlags events = 0;
        if (inserted.second)
            events = touch.flags & PxPairFlag::eNOTIFY_TOUCH_FOUND;
        else if (core0->Awake() || core1->Awake())
            events = touch.flags & PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        if (events == 0)
            continue;
        // The report keeps the order the pair was found in.
        const bool swapped = touch.shapes[0] != shape0;
        // The report names the shapes as the touch was first stored. When Bullet gives the
        // manifold the other way round this time, the normals and indices below are turned to
        // match.
        Found report;
        report.pair.shapes[0] = touch.shapes[0];
        report.pair.shapes[1] = touch.shapes[1];
        report.pair.events = events;
        report.header.actors[0] = static_cast<PxRigidActor*>(touch.shapes[0]->Owner().actor);
        report.header.actors[1] = static_cast<PxRigidActor*>(touch.shapes[1]->Owner().actor);
        report.firstPoint = m_Points.size();
        if (touch.flags & PxPairFlag::eNOTIFY_CONTACT_POINTS)
        {
            for (int i = 0; i < points; ++i)
            {
                const btManifoldPoint& point = manifold->getContactPoint(i);
                PxContactPairPoint out;
                // Bullet's normal points from body 1 to body 0: the way body 0 leaves.
                const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                // The middle between the points on the two surfaces, which differ by the gap or
                // the penetration.
                out.position = FromBullet((point.m_positionWorldOnA + point.m_positionWorldOnB) * 0.5f);
                out.separation = point.getDistance();
                out.normal = FromBullet(normal);
                out.internalFaceIndex0 = (PxU32)(swapped ? point.m_index1 : point.m_index0);
                out.internalFaceIndex1 = (PxU32)(swapped ? point.m_index0 : point.m_index1);
                // Bullet gives the size of the impulse; it is turned into a vector along the
                // normal as it is reported.
                out.impulse = FromBullet(normal * point.getAppliedImpulse());
                m_Points.push_back(out);
            }
            report.pair.contactCount = (PxU32)points;
            report.pair.flags |= PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
        }
        reports.push_back(report);
    }
    // As for triggers: touches without this fetch's stamp have ended. The report carries no
    // points, since there are none left.
    for (auto it = m_Touches.begin(); it != m_Touches.end();)
    {
        const Touch& touch = it->second;
        if (touch.seen == m_FetchCount)
        {
            ++it;
            continue;
        }
        if (touch.flags & PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            Found report;
            report.pair.shapes[0] = touch.shapes[0];
            report.pair.shapes[1] = touch.shapes[1];
            report.pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
            report.header.actors[0] = static_cast<PxRigidActor*>(touch.shapes[0]->Owner().actor);
            report.header.actors[1] = static_cast<PxRigidActor*>(touch.shapes[1]->Owner().actor);
            report.firstPoint = m_Points.size();
            reports.push_back(report);
        }
        it = m_Touches.erase(it);
    }
    // Tested only now, after the touches have been brought up to date, so that a callback set
    // later does not get old touches as new ones.
    if (m_Callback == nullptr)
        return;
    for (Found& report : reports)
    {
        // m_Points has reached its final size by now, so the addresses hold for the whole loop.
        report.pair.contactPoints = report.pair.contactCount > 0 ? &m_Points[report.firstPoint] : nullptr;
        m_Callback->onContact(report.header, &report.pair, 1);
    }
}

void SceneImpl::ReportWakesAndSleeps()
{
    m_Woken.clear();
    m_Slept.clear();
    for (ActorCore* core : m_Actors)
    {
        if (core->type != PxActorType::eRIGID_DYNAMIC)
            continue;
        // Compared with the last report and not with the last step: an actor that woke and fell
        // asleep again between two fetches shows no change.
        const bool awake = core->Awake();
        if (awake == core->reportedAwake)
            continue;
        // Remembered even when there is no callback to tell.
        core->reportedAwake = awake;
        (awake ? m_Woken : m_Slept).push_back(core->actor);
    }
    if (m_Callback == nullptr)
        return;
    if (!m_Woken.empty())
        m_Callback->onWake(m_Woken.data(), (PxU32)m_Woken.size());
    if (!m_Slept.empty())
        m_Callback->onSleep(m_Slept.data(), (PxU32)m_Slept.size());
}

void SceneImpl::ForgetPairsOf(ActorCore& core)
{
    // Walks all verdicts and drops those with a shape of this actor on either side.
    for (auto it = m_Verdicts.begin(); it != m_Verdicts.end();)
    {
        if (&it->first.first->Owner() == &core || &it->first.second->Owner() == &core)
            it = EraseVerdict(it);
        else
            ++it;
    }
    // An actor that is not in the world has no proxy. For one that is, Bullet's algorithms and
    // contacts go too, or they would carry on with the old verdict until the pair comes apart.
    if (btBroadphaseProxy* proxy = core.object->getBroadphaseHandle())
        m_World.getPairCache()->cleanProxyFromPairs(proxy, &m_Dispatcher);
}

void SceneImpl::resetFiltering(PxActor& actor)
{
    ActorCore* core = &CoreOf(actor);
    // An actor of another scene would have its pairs erased from a table that does not know them.
    if (core->scene != this)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxScene::resetFiltering: the actor is not in this scene",
                    __FILE__, __LINE__);
        return;
    }
    ++m_FilteringResets;
    ForgetPairsOf(*core);
}

// Bullet's hooks are process-wide; they find the kit's objects through the shapes' user pointers.
bool ChildShapePairMeets(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    // Installed for compound children and called directly for lone shapes. A shape the kit does
    // not know is let through, leaving Bullet to its own ways. Two shapes that meet are in the
    // same scene, so asking the scene of the first is enough.
    const ShapeImpl* a = ShapeOf(shape0);
    const ShapeImpl* b = ShapeOf(shape1);
    if (a == nullptr || b == nullptr || a->Owner().scene == nullptr)
        return true;
    return a->Owner().scene->PairMeets(*a, *b);
}

// Pairs of two lone shapes reach no compound callback: the verdict is asked here, and a pair it
// refuses loses what Bullet had found for it.
void FilteredNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionShape* shape0 = ((btCollisionObject*)pair.m_pProxy0->m_clientObject)->getCollisionShape();
    const btCollisionShape* shape1 = ((btCollisionObject*)pair.m_pProxy1->m_clientObject)->getCollisionShape();
    // A box meeting a hull clips face against face, so it needs its faces (see GiveBoxFaces).
    for (const btCollisionShape* box : {shape0, shape1})
    {
        // Both ways round are tried, as the hull may be either object.
        const btCollisionShape* other = box == shape0 ? shape1 : shape0;
        if (box->getShapeType() == BOX_SHAPE_PROXYTYPE && other->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE &&
            static_cast<const btBoxShape*>(box)->getConvexPolyhedron() == nullptr)
            GiveBoxFaces(*const_cast<btBoxShape*>(static_cast<const btBoxShape*>(box)));
    }
    if (!shape0->isCompound() && !shape1->isCompound() && !ChildShapePairMeets(shape0, shape1))
    {
        // A pair that was let through before may still have an algorithm with contacts, for
        // example after a flag changed. The destructor is called by hand because the dispatcher
        // owns the memory and takes it back with a call of its own.
        if (pair.m_algorithm != nullptr)
        {
            pair.m_algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
            pair.m_algorithm = nullptr;
        }
        return;
    }
    // Pairs with a compound come here unfiltered; their children are asked one by one through the
    // compound hooks.
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Combines the two shapes' materials into the new contact point.
bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                      const btCollisionObjectWrapper* wrapper1, int, int)
{
    // Called by Bullet for each new contact point of an object with the custom material flag,
    // which the actors' constructor sets. False leaves the point with the values Bullet worked
    // out.
    const ShapeImpl* a = ShapeOf(wrapper0->getCollisionShape());
    const ShapeImpl* b = ShapeOf(wrapper1->getCollisionShape());
    const MaterialImpl* m0 = a != nullptr ? a->FirstMaterial() : nullptr;
    const MaterialImpl* m1 = b != nullptr ? b->FirstMaterial() : nullptr;
    if (m0 == nullptr || m1 == nullptr)
        return false;
    // The two materials' combine modes go in with their values, and PxCombineValues decides which
    // mode counts.
    point.m_combinedRestitution = PxCombineValues(m0->getRestitution(), m1->getRestitution(),
                                                  m0->getRestitutionCombineMode(), m1->getRestitutionCombineMode());
    // Bullet has one friction coefficient: the sliding one.
    const bool frictionless = ((m0->getFlags() | m1->getFlags()) & PxMaterialFlag::eDISABLE_FRICTION) != 0;
    // With 0.4 and 0.8 and both modes at average, the pair gets 0.6. One frictionless material is
    // enough to make the pair slide freely.
    point.m_combinedFriction =
        frictionless ? 0.0f
                     : PxCombineValues(m0->getDynamicFriction(), m1->getDynamicFriction(),
                                       m0->getFrictionCombineMode(), m1->getFrictionCombineMode());
    return true;
}

void DetachJoints(ActorCore& core);

// What static and dynamic actors share, written over the interface each of them has to offer. It
// owns the Bullet object, the compound and the shapes.
template <class Interface> class RigidActorImpl : public Interface
{
  public:
    explicit RigidActorImpl(PxActorType::Enum type, const PxTransform& pose)
    {
        m_Core.actor = this;
        m_Core.type = type;
        // The compound keeps a tree over its children and has room for four from the start.
        m_Core.compound = new btCompoundShape(true, 4);
        if (type == PxActorType::eRIGID_DYNAMIC)
        {
            // A mass of 1 to begin with, and no motion state: the kit reads and writes the body's
            // transform itself.
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, m_Core.compound, btVector3(1, 1, 1));
            m_Core.object = new btRigidBody(info);
        }
        else
        {
            m_Core.object = new btCollisionObject();
            m_Core.object->setCollisionShape(m_Core.compound);
            m_Core.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        }
        // Without this flag Bullet would not call CombineMaterials for the actor's contacts. It is
        // added to the flags set so far, so a static object stays static.
        m_Core.object->setCollisionFlags(m_Core.object->getCollisionFlags() |
                                         btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        // The way back from Bullet's object to the core, used by ActorOf. The core is a member, so
        // the address holds for the actor's life.
        m_Core.object->setUserPointer(&m_Core);
        m_Core.object->setWorldTransform(ToBullet(pose));
        m_Core.object->setInterpolationWorldTransform(ToBullet(pose));
    }
    ~RigidActorImpl() override
    {
        // The joints let go first, as their constraints refer to the Bullet body that is deleted
        // below.
        DetachJoints(m_Core);
        for (ShapeImpl* shape : m_Core.shapes)
            KitDelete(shape);
        delete m_Core.object;
        delete m_Core.compound;
    }
    void release() override
    {
        // Out of the scene before the memory goes, so that touches are reported as lost and
        // neither the world nor the scene's lists keep the actor.
        if (m_Core.scene != nullptr)
            static_cast<PxScene*>(m_Core.scene)->removeActor(*this, true);
        KitDelete(this);
    }
    PxActorType::Enum getType() const override { return m_Core.type; }
    PxScene* getScene() const override { return m_Core.scene; }
    PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount,
                         PxShapeFlags flags) override
    {
        // Made before the shape, so that an unsupported geometry is refused without anything to
        // undo. Deleting a null collision in the branch below does nothing.
        btCollisionShape* collision = MakeCollision(geometry);
        if (collision == nullptr || materialCount == 0)
        {
            delete collision;
            ReportError(PxErrorCode::eINVALID_PARAMETER, "PxRigidActor::createShape: unsupported geometry or no material",
                        __FILE__, __LINE__);
            return nullptr;
        }
        ShapeImpl* shape = KitNew<ShapeImpl>(m_Core, collision, geometry, materials, materialCount, flags);
        // Listed before the child is placed: ChooseCollisionShape compares the number of shapes
        // with the number of children, and both have to include the new one.
        m_Core.shapes.push_back(shape);
        if (m_Core.scene != nullptr && (flags & PxShapeFlag::eTRIGGER_SHAPE))
            m_Core.scene->CountTriggerShapes(1);
        // Goes in at the identity, since the right place depends on the centre of mass; PlaceChild
        // then finds the child and moves it.
        m_Core.compound->addChildShape(btTransform::getIdentity(), collision);
        m_Core.PlaceChild(*shape);
        // The new shape changes mass, centre and box. If the centre moves, the children are placed
        // again on the way.
        m_Core.RefreshMassProperties();
        m_Core.RefreshBounds();
        return shape;
    }
    void detachShape(PxShape& shape, bool wakeOnLostTouch) override
    {
        ShapeImpl* impl = static_cast<ShapeImpl*>(&shape);
        auto found = std::find(m_Core.shapes.begin(), m_Core.shapes.end(), impl);
        // A shape of another actor is left alone.
        if (found == m_Core.shapes.end())
            return;
        if (m_Core.scene != nullptr)
        {
            // While the shape still exists: lost touches are written down first, then the verdicts
            // and Bullet's contacts go.
            m_Core.scene->ShapeLeaves(*impl, false);
            m_Core.scene->ForgetPairsOf(m_Core);
            if (impl->getFlags() & PxShapeFlag::eTRIGGER_SHAPE)
                m_Core.scene->CountTriggerShapes(-1);
        }
        // Bullet's object may be using this very shape directly. It goes back to the compound, so
        // that it does not hold a freed shape.
        m_Core.UseCompound(impl->Collision());
        const int child = impl->ChildIndex();
        if (child >= 0)
            m_Core.compound->removeChildShapeByIndex(child);
        m_Core.shapes.erase(found);
        // Only after the compound and the list have let go of it, as this frees the Bullet shape
        // as well.
        KitDelete(impl);
        m_Core.RefreshMassProperties();
        m_Core.RefreshBounds();
        // Something that rested on the detached shape, or this actor itself, may now have to fall,
        // and a sleeping body would stay where it is.
        if (wakeOnLostTouch && m_Core.IsSimulatedDynamic())
            m_Core.object->activate(true);
    }
    PxU32 getNbShapes() const override { return (PxU32)m_Core.shapes.size(); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const override
    {
        PxU32 written = 0;
        // startIndex past the end gives 0 and writes nothing.
        for (PxU32 i = startIndex; i < m_Core.shapes.size() && written < bufferSize; ++i)
            buffer[written++] = m_Core.shapes[i];
        return written;
    }
    void setGlobalPose(const PxTransform& pose, bool autowake) override
    {
        // A jump and not a movement: no velocity comes from it. setKinematicTarget is the way to
        // move with one.
        m_Core.SetPose(ToBullet(pose));
        m_Core.RefreshBounds();
        if (autowake && m_Core.IsSimulatedDynamic())
            m_Core.object->activate(true);
    }
    PxTransform getGlobalPose() const override { return FromBullet(m_Core.Pose()); }

    ActorCore& Core() { return m_Core; }

  protected:
    ActorCore m_Core;
};

class RigidStaticImpl : public RigidActorImpl<PxRigidStatic>
{
  public:
    explicit RigidStaticImpl(const PxTransform& pose)
        : RigidActorImpl<PxRigidStatic>(PxActorType::eRIGID_STATIC, pose)
    {
    }
};

class RigidDynamicImpl : public RigidActorImpl<PxRigidDynamic>
{
  public:
    explicit RigidDynamicImpl(const PxTransform& pose)
        : RigidActorImpl<PxRigidDynamic>(PxActorType::eRIGID_DYNAMIC, pose)
    {
    }
    void setMass(PxReal mass) override
    {
        m_Core.mass = mass;
        // New mass, new inertia: the tensor is worked out again for it, unless the caller has set
        // centre or inertia by hand, in which case just the mass changes.
        m_Core.RefreshMassProperties();
    }
    PxReal getMass() const override { return m_Core.mass; }
    void setLinearVelocity(const PxVec3& velocity, bool autowake) override
    {
        m_Core.Body()->setLinearVelocity(ToBullet(velocity));
        if (autowake)
            wakeUp();
    }
    PxVec3 getLinearVelocity() const override { return FromBullet(m_Core.Body()->getLinearVelocity()); }
    void setAngularVelocity(const PxVec3& velocity, bool autowake) override
    {
        m_Core.Body()->setAngularVelocity(ToBullet(velocity));
        if (autowake)
            wakeUp();
    }
    PxVec3 getAngularVelocity() const override { return FromBullet(m_Core.Body()->getAngularVelocity()); }
    void addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake) override
    {
        // A kinematic actor has no mass for Bullet, so forces on it are ignored and it is not
        // woken either.
        if (!m_Core.IsSimulatedDynamic())
            return;
        btRigidBody* body = m_Core.Body();
        const btVector3 f = ToBullet(force);
        switch (mode)
        {
            // Forces and accelerations add up in Bullet and act during the next step, while
            // impulses and velocity changes alter the velocity at once.
            case PxForceMode::eFORCE:
                body->applyCentralForce(f);
                break;
            case PxForceMode::eACCELERATION:
                // An acceleration of 3 on a mass of 2 goes in as a force of 6.
                body->applyCentralForce(f * m_Core.mass);
                break;
            case PxForceMode::eIMPULSE:
                body->applyCentralImpulse(f);
                break;
            case PxForceMode::eVELOCITY_CHANGE:
                body->setLinearVelocity(body->getLinearVelocity() + f);
                break;
        }
        if (autowake)
            wakeUp();
    }
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake) override
    {
        if (!m_Core.IsSimulatedDynamic())
            return;
        btRigidBody* body = m_Core.Body();
        const btVector3 t = ToBullet(torque);
        switch (mode)
        {
            case PxForceMode::eFORCE:
                body->applyTorque(t);
                break;
            case PxForceMode::eACCELERATION:
            {
                // The world inertia times the angular acceleration.
                const btMatrix3x3& basis = body->getWorldTransform().getBasis();
                // The inertia is known in the body's axes, so the acceleration is turned into
                // them, multiplied axis by axis, and turned back into the world.
                body->applyTorque(basis * (m_Core.inertia * (basis.transpose() * t)));
                break;
            }
            case PxForceMode::eIMPULSE:
                body->applyTorqueImpulse(t);
                break;
            case PxForceMode::eVELOCITY_CHANGE:
                body->setAngularVelocity(body->getAngularVelocity() + t);
                break;
        }
        if (autowake)
            wakeUp();
    }
    PxTransform getCMassLocalPose() const override { return PxTransform(FromBullet(m_Core.centreOfMass)); }
    PxVec3 getMassSpaceInertiaTensor() const override { return FromBullet(m_Core.inertia); }
    void setCMassLocalPose(const PxTransform& pose) override
    {
        // From here on a change of shapes or mass keeps the values set by hand, until
        // setMassAndUpdateInertia gives the calculation back its say.
        m_Core.customMass = true;
        // The position alone is taken over; the inertia stays in the actor's own axes.
        m_Core.MoveCentreOfMass(ToBullet(pose.p));
    }
    void setMassSpaceInertiaTensor(const PxVec3& inertia) override
    {
        m_Core.customMass = true;
        m_Core.inertia = ToBullet(inertia);
        m_Core.ApplyMassProps();
    }
    void setLinearDamping(PxReal damping) override
    {
        // Bullet sets both dampings in one call, so the other one is read and passed back
        // unchanged.
        m_Core.Body()->setDamping(damping, m_Core.Body()->getAngularDamping());
    }
    PxReal getLinearDamping() const override { return m_Core.Body()->getLinearDamping(); }
    void setAngularDamping(PxReal damping) override
    {
        m_Core.Body()->setDamping(m_Core.Body()->getLinearDamping(), damping);
    }
    PxReal getAngularDamping() const override { return m_Core.Body()->getAngularDamping(); }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override;
    PxActorFlags getActorFlags() const override { return m_ActorFlags; }
    void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations) override
    {
        m_PositionIterations = positionIterations;
        m_VelocityIterations = velocityIterations;
    }
    void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const override
    {
        positionIterations = m_PositionIterations;
        velocityIterations = m_VelocityIterations;
    }
    void setSleepThreshold(PxReal threshold) override
    {
        m_SleepThreshold = threshold;
        // Bullet compares speeds: the speed whose kinetic energy per unit mass is the threshold.
        const btScalar speed = std::sqrt(2.0f * std::max(threshold, 0.0f));
        // A threshold of 0.005 gives sqrt(0.01) = 0.1. The same number serves as the linear and
        // the angular limit, and a negative threshold counts as 0.
        m_Core.Body()->setSleepingThresholds(speed, speed);
    }
    PxReal getSleepThreshold() const override { return m_SleepThreshold; }
    void setKinematicTarget(const PxTransform& target) override
    {
        // Without a scene there is no step that could carry the actor to the target.
        if (!m_Core.kinematic || m_Core.scene == nullptr)
            return;
        // Taken at the next step, which moves the body there at the velocity that takes.
        if (!m_Core.hasTarget)
            m_Core.scene->AddKinematicTarget(m_Core);
        // A second target before the step replaces the first, and the actor is in the scene's list
        // once however often this is called.
        m_Core.target = ToBullet(target);
        m_Core.hasTarget = true;
        m_Core.object->activate(true);
    }
    bool getKinematicTarget(PxTransform& target) const override
    {
        // The caller's transform is left untouched when no target is waiting.
        if (m_Core.hasTarget)
            target = FromBullet(m_Core.target);
        return m_Core.hasTarget;
    }
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) override;
    PxRigidBodyFlags getRigidBodyFlags() const override
    {
        return (PxRigidBodyFlags)((m_Core.kinematic ? PxRigidBodyFlag::eKINEMATIC : 0) | m_Flags);
    }
    void wakeUp() override
    {
        ++m_Core.wakeUps;
        m_Core.object->activate(true);
    }
    void putToSleep() override
    {
        // Stopped first, so that the body does not carry on with its old speed when something
        // wakes it.
        m_Core.Body()->setLinearVelocity(btVector3(0, 0, 0));
        m_Core.Body()->setAngularVelocity(btVector3(0, 0, 0));
        m_Core.object->setActivationState(ISLAND_SLEEPING);
    }
    bool isSleeping() const override { return !m_Core.object->isActive(); }
    PxU32 getWakeUpCount() const override { return m_Core.wakeUps; }

  private:
    PxRigidBodyFlags m_Flags = 0; // flags other than kinematic
    PxActorFlags m_ActorFlags = 0;
    PxU32 m_PositionIterations = 4;
    PxU32 m_VelocityIterations = 1;
    PxReal m_SleepThreshold = 0.005f;
};

void RigidDynamicImpl::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    m_ActorFlags = value ? (PxActorFlags)(m_ActorFlags | flag) : (PxActorFlags)(m_ActorFlags & ~flag);
    // The other flags are stored and read back but change nothing in Bullet.
    if (flag != PxActorFlag::eDISABLE_GRAVITY)
        return;
    btRigidBody* body = m_Core.Body();
    // Bullet hands the world's gravity to a body when it joins the world or when the gravity
    // changes, and the flag keeps it from doing so. The body's present gravity is set separately
    // below.
    body->setFlags(value ? body->getFlags() | BT_DISABLE_WORLD_GRAVITY : body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    if (value)
        body->setGravity(btVector3(0, 0, 0));
    else if (m_Core.scene != nullptr)
        body->setGravity(m_Core.scene->World().getGravity());
}

void RigidDynamicImpl::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    if (flag != PxRigidBodyFlag::eKINEMATIC)
    {
        m_Flags = value ? (PxRigidBodyFlags)(m_Flags | flag) : (PxRigidBodyFlags)(m_Flags & ~flag);
        return;
    }
    // Setting the same state again must not take the body out of the world, which would cost it
    // its contacts.
    if (m_Core.kinematic == value)
        return;
    // A body changes its broadphase group with its kind: it leaves the world and comes back.
    SceneImpl* scene = m_Core.scene;
    if (scene != nullptr)
        scene->World().removeRigidBody(m_Core.Body());
    // Changed while the body is out of the world, so that it comes back with flags, mass and group
    // that agree.
    m_Core.kinematic = value;
    const int flags = m_Core.object->getCollisionFlags();
    m_Core.object->setCollisionFlags(value ? flags | btCollisionObject::CF_KINEMATIC_OBJECT
                                           : flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    // A kinematic body must not fall asleep, or Bullet would stop following the transforms it is
    // given.
    m_Core.object->setActivationState(value ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    // Gives Bullet a mass of zero for a kinematic body, or the stored mass and inertia for one
    // that is simulated again.
    m_Core.RefreshMassProperties();
    if (scene != nullptr)
    {
        scene->World().addRigidBody(m_Core.Body());
        // The filter attributes hold the kinematic bit, so the old verdicts no longer fit.
        scene->ForgetPairsOf(m_Core);
    }
}

// The type decides which class the actor is cast to, so it has to be a rigid one. addActor and
// removeActor deal with cloths before they come here.
ActorCore& CoreOf(PxActor& actor)
{
    if (actor.getType() == PxActorType::eRIGID_DYNAMIC)
        return static_cast<RigidDynamicImpl&>(actor).Core();
    return static_cast<RigidStaticImpl&>(actor).Core();
}

void SceneImpl::addActor(PxActor& actor)
{
    if (actor.getType() == PxActorType::eCLOTH)
    {
        if (actor.getScene() != nullptr)
        {
            ReportError(PxErrorCode::eINVALID_OPERATION, "PxScene::addActor: the actor is already in a scene",
                        __FILE__, __LINE__);
            return;
        }
        // Added to the list first, then told of its scene; the cloth's own source does the rest.
        m_Cloths.push_back(static_cast<PxCloth*>(&actor));
        KitClothAttach(*m_Cloths.back(), this);
        return;
    }
    ActorCore& core = CoreOf(actor);
    if (core.scene != nullptr)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxScene::addActor: the actor is already in a scene", __FILE__,
                    __LINE__);
        return;
    }
    // Set before the body joins the world, because the callbacks that run from there on look for
    // the scene through the core.
    core.scene = this;
    m_Actors.push_back(&core);
    // The state on arrival counts as reported, so an actor that comes in awake does not cause a
    // wake report.
    core.reportedAwake = core.Awake();
    m_TriggerShapes += core.TriggerShapeCount();
    // A static object gets Bullet's static group and a mask that leaves that group out, so static
    // objects are not paired with each other. For a body Bullet picks group and mask itself.
    if (btRigidBody* body = core.Body())
        m_World.addRigidBody(body);
    else
        m_World.addCollisionObject(core.object, btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    // A joint needs its simulated sides in one scene. The actor that arrives last makes the
    // constraint appear.
    core.RebuildJoints();
}

void SceneImpl::removeActor(PxActor& actor, bool)
{
    if (actor.getType() == PxActorType::eCLOTH)
    {
        auto found = std::find(m_Cloths.begin(), m_Cloths.end(), static_cast<PxCloth*>(&actor));
        if (found == m_Cloths.end())
            return;
        m_Cloths.erase(found);
        KitClothAttach(static_cast<PxCloth&>(actor), nullptr);
        return;
    }
    ActorCore& core = CoreOf(actor);
    // Also the way out for an actor without a scene, so removing twice does no harm.
    if (core.scene != this)
        return;
    // First, while the actor still has its scene: the touches turn into reports that carry the
    // removed flags.
    for (const ShapeImpl* shape : core.shapes)
        ShapeLeaves(*shape, true);
    m_TriggerShapes -= core.TriggerShapeCount();
    // A target still waiting goes with the actor, as the step would otherwise write to an actor of
    // another scene or of none.
    m_Targets.erase(std::remove(m_Targets.begin(), m_Targets.end(), &core), m_Targets.end());
    core.hasTarget = false;
    ForgetPairsOf(core);
    // Without a scene the joints find nowhere to put their constraints, so rebuilding them just
    // takes the constraints out.
    core.scene = nullptr;
    // Bullet's constraints must leave before their bodies.
    core.RebuildJoints();
    // Given back for the actual removal, during which Bullet cleans up the actor's pairs.
    core.scene = this;
    if (btRigidBody* body = core.Body())
        m_World.removeRigidBody(body);
    else
        m_World.removeCollisionObject(core.object);
    // Keeps the others in the order they were added, which getActors promises by its numbering.
    m_Actors.erase(std::find(m_Actors.begin(), m_Actors.end(), &core));
    core.scene = nullptr;
}

void ShapeImpl::setSimulationFilterData(const PxFilterData& data)
{
    // Setting the same data again costs nothing and keeps the verdicts.
    if (data == m_SimulationFilter)
        return;
    m_SimulationFilter = data;
    // The shader decides the shape's pairs again.
    if (m_Owner.scene != nullptr && m_HasVerdicts)
    {
        // Drops the verdicts alone. Bullet keeps the pair and asks for a new verdict when it next
        // looks at it.
        m_Owner.scene->ForgetVerdictsOf(*this);
        m_HasVerdicts = false;
    }
}

void ShapeImpl::setFlags(PxShapeFlags flags)
{
    if (flags == m_Flags)
        return;
    // Worked out before m_Flags is overwritten, as is the trigger count below.
    const bool simulationChanged = ((flags ^ m_Flags) & PxShapeFlag::eSIMULATION_SHAPE) != 0;
    // Only an actor in a scene is counted. One outside is counted as a whole when it is added.
    if (m_Owner.scene != nullptr && ((flags ^ m_Flags) & PxShapeFlag::eTRIGGER_SHAPE))
        m_Owner.scene->CountTriggerShapes((flags & PxShapeFlag::eTRIGGER_SHAPE) ? 1 : -1);
    m_Flags = flags;
    // A shape that becomes or stops being a trigger is filtered anew.
    if (m_Owner.scene != nullptr)
        m_Owner.scene->ForgetPairsOf(m_Owner);
    // Mass comes from simulation shapes by default, so a shape that joins or leaves them changes
    // it.
    if (simulationChanged)
        m_Owner.RefreshMassProperties();
}

void ShapeImpl::setGeometry(const PxGeometry& geometry)
{
    // The kind cannot change, because m_Type is fixed when the shape is made. The new shape is
    // built before the old one is touched, so a refused geometry leaves all as it was.
    btCollisionShape* collision = geometry.getType() == m_Type ? MakeCollision(geometry) : nullptr;
    if (collision == nullptr)
    {
        delete collision;
        ReportError(PxErrorCode::eINVALID_PARAMETER, "PxShape::setGeometry: the geometry must be of the shape's kind",
                    __FILE__, __LINE__);
        return;
    }
    // Bullet's pair algorithms hold the old child: they go first.
    if (m_Owner.scene != nullptr)
        m_Owner.scene->ForgetPairsOf(m_Owner);
    // As in detachShape, the object must not be left with the shape that is deleted below.
    m_Owner.UseCompound(m_Collision);
    const int child = ChildIndex();
    if (child >= 0)
        m_Owner.compound->removeChildShapeByIndex(child);
    delete m_Collision;
    // Takes over the new geometry and swaps the mesh references. The old Bullet shape is gone by
    // now, so the old mesh can go too.
    SetCollision(collision, geometry);
    // Comes in at the end of the compound, so its index may differ from the old one; PlaceChild
    // looks it up.
    m_Owner.compound->addChildShape(btTransform::getIdentity(), collision);
    m_Owner.PlaceChild(*this);
    m_Owner.RefreshMassProperties();
    m_Owner.RefreshBounds();
}

// ---------------------------------------------------------------------------------------------
// Joints

// What the joints share: actors, frames, break values and Bullet's constraint, with the settings of
// each kind. The kit's joint interfaces reach it through JointFace.
class JointImpl
{
  public:
    enum Kind
    {
        kFixed,
        kDistance,
        kRevolute,
        kD6,
    };
    JointImpl(PxJoint& face, ActorCore* actor0, const PxTransform& frame0, ActorCore* actor1, const PxTransform& frame1,
              Kind kind)
        : m_Face(face)
        , m_Kind(kind)
        , m_IsDistance(kind == kDistance)
    {
        // A D6 joint starts with its six axes locked, like a weld, until setMotion opens some.
        for (PxD6Motion::Enum& motion : m_Motion)
            motion = PxD6Motion::eLOCKED;
        m_Actors[0] = actor0;
        m_Actors[1] = actor1;
        m_Local[0] = frame0;
        m_Local[1] = frame1;
        // Listed with the actors before the first build, so that an actor that enters a scene
        // later finds the joint and builds it.
        Attach();
        Rebuild();
    }
    ~JointImpl()
    {
        // The actors forget the joint first, then the constraint leaves the world, so nothing is
        // left that could lead back to it.
        Detach();
        RemoveFromWorld();
    }
    void SetActors(PxRigidActor* actor0, PxRigidActor* actor1)
    {
        // Taken off the old actors before the new ones are written over them.
        Detach();
        m_Actors[0] = actor0 != nullptr ? &CoreOf(*actor0) : nullptr;
        m_Actors[1] = actor1 != nullptr ? &CoreOf(*actor1) : nullptr;
        Attach();
        Rebuild();
    }
    void GetActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const
    {
        actor0 = m_Actors[0] != nullptr ? static_cast<PxRigidActor*>(m_Actors[0]->actor) : nullptr;
        actor1 = m_Actors[1] != nullptr ? static_cast<PxRigidActor*>(m_Actors[1]->actor) : nullptr;
    }
    void SetLocalPose(PxJointActorIndex::Enum actor, const PxTransform& localPose)
    {
        m_Local[actor] = localPose;
        Rebuild();
    }
    PxTransform GetLocalPose(PxJointActorIndex::Enum actor) const { return m_Local[actor]; }
    void SetBreakForce(PxReal force, PxReal torque)
    {
        m_BreakForce = force;
        m_BreakTorque = torque;
    }
    void GetBreakForce(PxReal& force, PxReal& torque) const
    {
        force = m_BreakForce;
        torque = m_BreakTorque;
    }
    void SetConstraintFlag(PxConstraintFlag::Enum flag, bool value)
    {
        const PxConstraintFlags flags = value ? (PxConstraintFlags)(m_Flags | flag) : (PxConstraintFlags)(m_Flags & ~flag);
        if (flags == m_Flags)
            return;
        m_Flags = flags;
        // Whether the joined bodies collide is told to Bullet when the constraint is added to the
        // world, so a change needs a new one.
        if (flag == PxConstraintFlag::eCOLLISION_ENABLED)
            Rebuild();
    }
    PxConstraintFlags GetConstraintFlags() const { return m_Flags; }
    PxJoint& Face() const { return m_Face; }

    // For an actor that is being destroyed. Its side is emptied, and the constraint, which refers
    // to the actor's Bullet body, is taken down by the rebuild.
    void ForgetActor(ActorCore& core)
    {
        for (ActorCore*& actor : m_Actors)
            if (actor == &core)
                actor = nullptr;
        Rebuild();
    }
    // Puts Bullet's constraint in the world when a simulated side is in a scene, else takes it out.
    void Rebuild();
    // Before a step of dt: a distance joint's break force becomes the impulse it may apply.
    void BeforeStep(PxReal dt);
    // After a step: whether the force or torque the joint applied exceeds its break values.
    bool CheckBreak();

    // The distance joint's band and spring, read by its constraint at every step.
    PxReal m_MinDistance = 0;
    // The setters for these write the fields and nothing else, because DistanceConstraint reads
    // them afresh at every step.
    PxReal m_MaxDistance = 0;
    PxReal m_Stiffness = 0;
    PxReal m_Damping = 0;
    PxDistanceJointFlags m_DistanceFlags = PxDistanceJointFlag::eMAX_DISTANCE_ENABLED;

    // The revolute joint's limit and drive.
    PxJointAngularLimitPair m_RevoluteLimit = PxJointAngularLimitPair(-1.5707963f, 1.5707963f, 0);
    PxReal m_DriveVelocity = 0;
    // FLT_MAX means without a limit; BeforeStep turns it into Bullet's infinity.
    PxReal m_DriveForceLimit = FLT_MAX;
    PxRevoluteJointFlags m_RevoluteFlags = 0;
    // The D6 joint's axes, limits, drives and projection.
    PxD6Motion::Enum m_Motion[6];
    PxJointLinearLimit m_LinearLimit = PxJointLinearLimit(FLT_MAX, 0);
    PxJointAngularLimitPair m_TwistLimit = PxJointAngularLimitPair(-1.5707963f, 1.5707963f, 0);
    PxJointLimitCone m_SwingLimit = PxJointLimitCone(1.5707963f, 1.5707963f, 0);
    // By PxD6Drive. Apply reads the first three as the drives of the linear axes x, y and z.
    PxD6JointDrive m_Drives[6];
    PxTransform m_DrivePose;
    PxVec3 m_DriveLinear, m_DriveAngular;
    PxReal m_ProjectionLinear = 1e10f;
    PxReal m_ProjectionAngular = 3.14159265f;

    // Sends the kind's settings to Bullet's constraint, when there is one.
    void Apply();
    // The hinge angle (frame 0 relative to frame 1) and relative angular velocity about the axis.
    PxReal HingeAngle() const;
    PxReal HingeVelocity() const;
    // The D6 twist of frame 1 relative to frame 0.
    PxReal Twist() const;
    // After a step: the D6 frames pulled back together beyond the projection tolerance.
    void Project();

  private:
    void Attach()
    {
        for (ActorCore* actor : m_Actors)
            if (actor != nullptr)
                actor->joints.push_back(this);
    }
    void Detach()
    {
        // The same joint is removed wherever it occurs in the list, so an actor named on both
        // sides leaves no entry behind.
        for (ActorCore* actor : m_Actors)
            if (actor != nullptr)
                actor->joints.erase(std::remove(actor->joints.begin(), actor->joints.end(), this), actor->joints.end());
    }
    void RemoveFromWorld()
    {
        if (m_Constraint == nullptr)
            return;
        if (m_Scene != nullptr)
        {
            // Out of the world before it is deleted, as the world keeps a plain pointer to it.
            m_Scene->World().removeConstraint(m_Constraint);
            m_Scene->RemoveJoint(*this);
        }
        delete m_Constraint;
        m_Constraint = nullptr;
        m_Scene = nullptr;
    }

    // The interface the user holds, reported when the joint breaks.
    PxJoint& m_Face;
    const Kind m_Kind;
    const bool m_IsDistance;
    btTransform m_Frames[2]; // in each Bullet body's centre-of-mass frame, as last built
    ActorCore* m_Actors[2];
    PxTransform m_Local[2];
    PxReal m_BreakForce = FLT_MAX;
    PxReal m_BreakTorque = FLT_MAX;
    PxConstraintFlags m_Flags = 0;
    btTypedConstraint* m_Constraint = nullptr;
    // Bullet writes the force and torque it applied here in each step. It is a member so that it
    // lives as long as the constraint that points to it.
    btJointFeedback m_Feedback;
    SceneImpl* m_Scene = nullptr;
    int m_MeasuredSide = 0; // the side whose feedback is read
};

// Keeps the distance between two pivots within a band: one row, pushing or pulling only on the
// side the band was left. With the spring on, the row applies the spring's impulse for the step
// instead of a hard correction, kept stable the way a soft constraint is (the stiffness sampled at
// most a quarter of its period per step, the damping never past the effective mass per step).
class DistanceConstraint : public btTypedConstraint
{
  public:
    // Keeps a reference to the joint, whose distances, spring and flags can change between steps
    // without the constraint being told.
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB,
                       const JointImpl& joint)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b)
        , m_PivotA(pivotA)
        , m_PivotB(pivotB)
        , m_Joint(joint)
    {
    }
    void getInfo1(btConstraintInfo1* info) override
    {
        Measure();
        // Inside the band there is no row, so the solver leaves the bodies entirely free.
        info->m_numConstraintRows = m_Side != 0 ? 1 : 0;
        info->nub = m_Side != 0 ? 5 : 6;
    }
    void getInfo2(btConstraintInfo2* info) override
    {
        // Measured again, because the solver asks for the number of rows and for their contents in
        // separate calls.
        Measure();
        // The arms from each centre of mass to its pivot; their cross products with the normal
        // give the turning effect of a pull along it.
        const btVector3 relA = m_WorldA - m_rbA.getCenterOfMassPosition();
        const btVector3 relB = m_WorldB - m_rbB.getCenterOfMassPosition();
        const btVector3 angularA = relA.cross(m_Normal);
        const btVector3 angularB = relB.cross(m_Normal);
        // Body A is pulled along the normal, toward B, and body B against it.
        for (int i = 0; i < 3; ++i)
        {
            info->m_J1linearAxis[i] = m_Normal[i];
            info->m_J1angularAxis[i] = angularA[i];
            info->m_J2linearAxis[i] = -m_Normal[i];
            info->m_J2angularAxis[i] = -angularB[i];
        }
        // A positive impulse pulls the pivots together.
        const btScalar error = m_Side > 0 ? m_Distance - m_Joint.m_MaxDistance : m_Distance - m_Joint.m_MinDistance;
        if ((m_Joint.m_DistanceFlags & PxDistanceJointFlag::eSPRING_ENABLED) == 0)
        {
            // The speed wanted to close the gap: at 60 steps a second, an erp of 0.2 and an error
            // of 0.1 it is 60 * 0.2 * 0.1 = 1.2. The limits let the impulse act one way only, so a
            // rope pulls but does not push.
            info->m_constraintError[0] = info->fps * info->erp * error;
            info->m_lowerLimit[0] = m_Side > 0 ? 0 : -SIMD_INFINITY;
            info->m_upperLimit[0] = m_Side > 0 ? SIMD_INFINITY : 0;
            return;
        }
        const btScalar dt = info->fps > 0 ? 1 / info->fps : 0;
        const btScalar w = m_rbA.getInvMass() + m_rbB.getInvMass() +
                           angularA.dot(m_rbA.getInvInertiaTensorWorld() * angularA) +
                           angularB.dot(m_rbB.getInvInertiaTensorWorld() * angularB);
        // The effective mass along the normal, which is what one unit of impulse works against,
        // turning included. It is 0 when neither body can move.
        const btScalar mass = w > SIMD_EPSILON ? 1 / w : 0;
        btScalar ks = m_Joint.m_Stiffness, kd = m_Joint.m_Damping;
        // The frequency of the spring is sqrt(ks / mass); times dt it must not pass 0.25, or the
        // spring would overshoot and gain energy. With a mass of 1 and dt = 0.02, the stiffness is
        // cut to 1 / (16 * 0.0004) = 156.25.
        if (dt > 0 && ks > 0 && std::sqrt(ks / std::max(mass, SIMD_EPSILON)) * dt > 0.25f)
            ks = mass / (16 * dt * dt);
        // More damping than this would turn the movement round within one step. With a mass of 1
        // and dt = 0.02 the most is 50.
        if (kd * dt > mass)
            kd = dt > 0 ? mass / dt : 0;
        const btVector3 vA = m_rbA.getVelocityInLocalPoint(relA);
        const btVector3 vB = m_rbB.getVelocityInLocalPoint(relB);
        // How fast the pivots move apart; negative when they approach each other.
        const btScalar growth = m_Normal.dot(vB - vA);
        btScalar impulse = (ks * error + kd * growth) * dt;
        // The damping can outweigh the spring and change the sign. It is cut at zero, so that past
        // the maximum the spring does not push and short of the minimum it does not pull.
        impulse = m_Side > 0 ? std::max<btScalar>(impulse, 0) : std::min<btScalar>(impulse, 0);
        info->m_constraintError[0] = 0;
        // Equal limits leave the solver no choice: it applies exactly the impulse worked out
        // above.
        info->m_lowerLimit[0] = impulse;
        info->m_upperLimit[0] = impulse;
    }
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

  private:
    // The pivots in the world and which side of the band they are on (+1 past the maximum, -1
    // short of the minimum, 0 inside).
    void Measure()
    {
        // Called for each step from both info calls, and writes the members that getInfo2 reads.
        m_WorldA = m_rbA.getCenterOfMassTransform() * m_PivotA;
        m_WorldB = m_rbB.getCenterOfMassTransform() * m_PivotB;
        const btVector3 delta = m_WorldB - m_WorldA;
        m_Distance = delta.length();
        // Pivots in the same place have no direction between them, so an upward one is taken
        // rather than dividing by zero.
        m_Normal = m_Distance > 1e-6f ? delta / m_Distance : btVector3(0, 1, 0);
        const PxDistanceJointFlags flags = m_Joint.m_DistanceFlags;
        m_Side = 0;
        if ((flags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) && m_Distance > m_Joint.m_MaxDistance)
            m_Side = 1;
        else if ((flags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) && m_Distance < m_Joint.m_MinDistance)
            m_Side = -1;
    }

    btVector3 m_PivotA, m_PivotB; // at each body's centre of mass frame
    const JointImpl& m_Joint;
    btVector3 m_WorldA, m_WorldB, m_Normal;
    btScalar m_Distance = 0;
    int m_Side = 0;
};

// A kit joint interface over the shared joint.
template <class Face> class JointFace : public Face
{
  public:
    // The joint core sits inside the interface object and gets a reference to it, so the two live
    // and die together. The kind tells the core which constraint to make.
    JointFace(ActorCore* actor0, const PxTransform& frame0, ActorCore* actor1, const PxTransform& frame1,
              JointImpl::Kind kind)
        : m_Core(*this, actor0, frame0, actor1, frame1, kind)
    {
    }
    void release() override { KitDelete(this); }
    void setActors(PxRigidActor* actor0, PxRigidActor* actor1) override { m_Core.SetActors(actor0, actor1); }
    void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const override { m_Core.GetActors(actor0, actor1); }
    void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose) override { m_Core.SetLocalPose(actor, pose); }
    PxTransform getLocalPose(PxJointActorIndex::Enum actor) const override { return m_Core.GetLocalPose(actor); }
    void setBreakForce(PxReal force, PxReal torque) override { m_Core.SetBreakForce(force, torque); }
    void getBreakForce(PxReal& force, PxReal& torque) const override { m_Core.GetBreakForce(force, torque); }
    void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) override { m_Core.SetConstraintFlag(flag, value); }
    PxConstraintFlags getConstraintFlags() const override { return m_Core.GetConstraintFlags(); }

  protected:
    JointImpl m_Core;
};

class DistanceJointImpl : public JointFace<PxDistanceJoint>
{
  public:
    DistanceJointImpl(ActorCore* actor0, const PxTransform& frame0, ActorCore* actor1, const PxTransform& frame1)
        : JointFace<PxDistanceJoint>(actor0, frame0, actor1, frame1, JointImpl::kDistance)
    {
    }
    PxReal getDistance() const override
    {
        // Worked out from the present poses, so it also answers while the joint has no constraint.
        // A side without an actor has its frame in the world.
        PxRigidActor* actors[2];
        m_Core.GetActors(actors[0], actors[1]);
        btVector3 points[2];
        for (int i = 0; i < 2; ++i)
        {
            const btTransform local = ToBullet(m_Core.GetLocalPose((PxJointActorIndex::Enum)i));
            points[i] = actors[i] != nullptr ? (CoreOf(*actors[i]).Pose() * local).getOrigin() : local.getOrigin();
        }
        return (points[1] - points[0]).length();
    }
    void setMinDistance(PxReal distance) override { m_Core.m_MinDistance = distance; }
    PxReal getMinDistance() const override { return m_Core.m_MinDistance; }
    void setMaxDistance(PxReal distance) override { m_Core.m_MaxDistance = distance; }
    PxReal getMaxDistance() const override { return m_Core.m_MaxDistance; }
    void setStiffness(PxReal stiffness) override { m_Core.m_Stiffness = stiffness; }
    PxReal getStiffness() const override { return m_Core.m_Stiffness; }
    void setDamping(PxReal damping) override { m_Core.m_Damping = damping; }
    PxReal getDamping() const override { return m_Core.m_Damping; }
    void setDistanceJointFlags(PxDistanceJointFlags flags) override { m_Core.m_DistanceFlags = flags; }
    void setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value) override
    {
        m_Core.m_DistanceFlags = value ? (PxDistanceJointFlags)(m_Core.m_DistanceFlags | flag)
                                       : (PxDistanceJointFlags)(m_Core.m_DistanceFlags & ~flag);
    }
    PxDistanceJointFlags getDistanceJointFlags() const override { return m_Core.m_DistanceFlags; }
};


class RevoluteJointImpl : public JointFace<PxRevoluteJoint>
{
  public:
    RevoluteJointImpl(ActorCore* actor0, const PxTransform& frame0, ActorCore* actor1, const PxTransform& frame1)
        : JointFace<PxRevoluteJoint>(actor0, frame0, actor1, frame1, JointImpl::kRevolute)
    {
    }
    PxReal getAngle() const override { return m_Core.HingeAngle(); }
    PxReal getVelocity() const override { return m_Core.HingeVelocity(); }
    void setLimit(const PxJointAngularLimitPair& limits) override
    {
        m_Core.m_RevoluteLimit = limits;
        // Unlike the distance joint's setters this one has to pass the value on, since Bullet's
        // hinge keeps its own copy of the limits.
        m_Core.Apply();
    }
    PxJointAngularLimitPair getLimit() const override { return m_Core.m_RevoluteLimit; }
    // Stored only; BeforeStep hands it to the hinge at the next step, as it does with the force
    // limit.
    void setDriveVelocity(PxReal velocity) override { m_Core.m_DriveVelocity = velocity; }
    PxReal getDriveVelocity() const override { return m_Core.m_DriveVelocity; }
    void setDriveForceLimit(PxReal limit) override { m_Core.m_DriveForceLimit = limit; }
    PxReal getDriveForceLimit() const override { return m_Core.m_DriveForceLimit; }
    void setRevoluteJointFlags(PxRevoluteJointFlags flags) override
    {
        m_Core.m_RevoluteFlags = flags;
        m_Core.Apply();
    }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override
    {
        // Ends in setRevoluteJointFlags, so that switching the limit on or off reaches Bullet.
        setRevoluteJointFlags(value ? (PxRevoluteJointFlags)(m_Core.m_RevoluteFlags | flag)
                                    : (PxRevoluteJointFlags)(m_Core.m_RevoluteFlags & ~flag));
    }
    PxRevoluteJointFlags getRevoluteJointFlags() const override { return m_Core.m_RevoluteFlags; }
};

class D6JointImpl : public JointFace<PxD6Joint>
{
  public:
    D6JointImpl(ActorCore* actor0, const PxTransform& frame0, ActorCore* actor1, const PxTransform& frame1)
        : JointFace<PxD6Joint>(actor0, frame0, actor1, frame1, JointImpl::kD6)
    {
    }
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) override
    {
        // The axis numbers the linear axes first and the angular ones after them, as Apply reads
        // them.
        m_Core.m_Motion[axis] = type;
        m_Core.Apply();
    }
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override { return m_Core.m_Motion[axis]; }
    PxReal getTwist() const override { return m_Core.Twist(); }
    void setLinearLimit(const PxJointLinearLimit& limit) override
    {
        m_Core.m_LinearLimit = limit;
        m_Core.Apply();
    }
    PxJointLinearLimit getLinearLimit() const override { return m_Core.m_LinearLimit; }
    void setTwistLimit(const PxJointAngularLimitPair& limit) override
    {
        m_Core.m_TwistLimit = limit;
        m_Core.Apply();
    }
    PxJointAngularLimitPair getTwistLimit() const override { return m_Core.m_TwistLimit; }
    void setSwingLimit(const PxJointLimitCone& limit) override
    {
        m_Core.m_SwingLimit = limit;
        m_Core.Apply();
    }
    PxJointLimitCone getSwingLimit() const override { return m_Core.m_SwingLimit; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) override
    {
        m_Core.m_Drives[index] = drive;
        m_Core.Apply();
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const override { return m_Core.m_Drives[index]; }
    void setDrivePosition(const PxTransform& pose) override
    {
        // The drive pose gives targets for both position and angle; Apply splits it.
        m_Core.m_DrivePose = pose;
        m_Core.Apply();
    }
    PxTransform getDrivePosition() const override { return m_Core.m_DrivePose; }
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) override
    {
        m_Core.m_DriveLinear = linear;
        m_Core.m_DriveAngular = angular;
        m_Core.Apply();
    }
    void getDriveVelocity(PxVec3& linear, PxVec3& angular) const override
    {
        linear = m_Core.m_DriveLinear;
        angular = m_Core.m_DriveAngular;
    }
    void setProjectionLinearTolerance(PxReal tolerance) override { m_Core.m_ProjectionLinear = tolerance; }
    PxReal getProjectionLinearTolerance() const override { return m_Core.m_ProjectionLinear; }
    void setProjectionAngularTolerance(PxReal tolerance) override { m_Core.m_ProjectionAngular = tolerance; }
    PxReal getProjectionAngularTolerance() const override { return m_Core.m_ProjectionAngular; }
};

namespace
{
// The angles Bullet's six-axis constraint measures of a relative rotation (its x-y-z order).
btVector3 EulerXYZ(const btQuaternion& q)
{
    // Element (0, 2) of the matrix is the sine of the y angle. A turn of 30 degrees about x has
    // -sin 30 and cos 30 at (1, 2) and (2, 2), and atan2(0.5, 0.866) gives the 30 degrees back.
    const btMatrix3x3 m(q);
    btVector3 xyz(0, 0, 0);
    const btScalar fi = m[0][2];
    if (fi < 1)
    {
        if (fi > -1)
        {
            xyz[0] = btAtan2(-m[1][2], m[2][2]);
            xyz[1] = btAsin(m[0][2]);
            xyz[2] = btAtan2(-m[0][1], m[0][0]);
        }
        else
        {
            // With y at a quarter turn, x and z turn about the same line and cannot be told apart.
            // The whole turn is given to x and z is set to 0.
            xyz[0] = -btAtan2(m[1][0], m[1][1]);
            xyz[1] = -SIMD_HALF_PI;
            xyz[2] = 0;
        }
    }
    else
    {
        xyz[0] = btAtan2(m[1][0], m[1][1]);
        xyz[1] = SIMD_HALF_PI;
        xyz[2] = 0;
    }
    return xyz;
}

// Bullet's six-axis constraint measures its angles the other way round from the kit's D6 (frame 0
// relative to frame 1): angular limits, targets and velocities change sign on the way.
const btScalar kBulletAngleSign = -1;
} // namespace

void JointImpl::Apply()
{
    // Without a constraint the values wait in the members; Rebuild calls this again once it has
    // made one.
    if (m_Constraint == nullptr)
        return;
    if (m_Kind == kRevolute)
    {
        btHingeConstraint* hinge = static_cast<btHingeConstraint*>(m_Constraint);
        if (m_RevoluteFlags & PxRevoluteJointFlag::eLIMIT_ENABLED)
            hinge->setLimit(m_RevoluteLimit.lower, m_RevoluteLimit.upper, 0.9f, 0.3f, 1.0f);
        else
            hinge->setLimit(1, -1); // lower above upper: free
        return;
    }
    // Distance and fixed joints have nothing to send: the one reads its settings at each step, the
    // other has none.
    if (m_Kind != kD6)
        return;
    btGeneric6DofSpring2Constraint* d6 = static_cast<btGeneric6DofSpring2Constraint*>(m_Constraint);
    // Lower equal to upper locks an axis, lower above upper frees it.
    for (int axis = 0; axis < 3; ++axis)
    {
        // A limited linear axis may move by the same extent either way, so a limit of 2 becomes
        // the range from -2 to 2.
        const PxD6Motion::Enum motion = m_Motion[axis];
        const btScalar extent = m_LinearLimit.value;
        if (motion == PxD6Motion::eLOCKED)
            d6->setLimit(axis, 0, 0);
        else if (motion == PxD6Motion::eLIMITED)
            d6->setLimit(axis, -extent, extent);
        else
            d6->setLimit(axis, 1, -1);
    }
    const btScalar twistSign = kBulletAngleSign;
    // Changing the sign turns the range round, so lower and upper swap places: a twist limit from
    // -0.2 to 0.5 reaches Bullet as -0.5 to 0.2.
    const btScalar lowerTwist = twistSign > 0 ? m_TwistLimit.lower : -m_TwistLimit.upper;
    const btScalar upperTwist = twistSign > 0 ? m_TwistLimit.upper : -m_TwistLimit.lower;
    // The swing limits reach equally far both ways, so the change of sign makes no difference to
    // them.
    const btScalar swing[2] = {m_SwingLimit.yAngle, m_SwingLimit.zAngle};
    for (int i = 0; i < 3; ++i)
    {
        const PxD6Motion::Enum motion = m_Motion[3 + i];
        // Bullet numbers the angular axes 3 to 5: twist about x first, then the swings about y and
        // z, matching m_Motion.
        const int axis = 3 + i;
        if (motion == PxD6Motion::eLOCKED)
            d6->setLimit(axis, 0, 0);
        else if (motion == PxD6Motion::eFREE)
            d6->setLimit(axis, 1, -1);
        else if (i == 0)
            d6->setLimit(axis, lowerTwist, upperTwist);
        else
            d6->setLimit(axis, -swing[i - 1], swing[i - 1]);
    }
    // Drives: springs toward the drive pose, damped, with the drive velocity as a motor target.
    const btVector3 angles = EulerXYZ(ToBullet(m_DrivePose).getRotation());
    const PxD6JointDrive& slerp = m_Drives[PxD6Drive::eSLERP];
    // A slerp drive with any strength takes the place of the twist and swing drives on all three
    // angular axes.
    const bool useSlerp = slerp.stiffness > 0 || slerp.damping > 0;
    const PxVec3& linearTarget = m_DrivePose.p;
    const PxReal targets[6] = {linearTarget.x,
                               linearTarget.y,
                               linearTarget.z,
                               (PxReal)(angles[0] * kBulletAngleSign),
                               (PxReal)(angles[1] * kBulletAngleSign),
                               (PxReal)(angles[2] * kBulletAngleSign)};
    const PxReal velocities[6] = {m_DriveLinear.x, m_DriveLinear.y, m_DriveLinear.z,
                                  m_DriveAngular.x * kBulletAngleSign, m_DriveAngular.y * kBulletAngleSign,
                                  m_DriveAngular.z * kBulletAngleSign};
    for (int axis = 0; axis < 6; ++axis)
    {
        // The linear axes have a drive each, the twist has its own, and both swings share one.
        const PxD6JointDrive& drive = axis < 3     ? m_Drives[axis]
                                      : useSlerp   ? slerp
                                      : axis == 3  ? m_Drives[PxD6Drive::eTWIST]
                                                   : m_Drives[PxD6Drive::eSWING];
        const bool spring = drive.stiffness > 0 || drive.damping > 0;
        // A drive without stiffness and damping is switched off, so it does not hold the axis at
        // its target.
        d6->enableSpring(axis, spring);
        d6->setStiffness(axis, drive.stiffness, false);
        d6->setDamping(axis, drive.damping, false);
        d6->setEquilibriumPoint(axis, targets[axis]);
        // The motor is needed only for a target speed. For a target at rest the spring's damping
        // is enough.
        const bool motor = drive.damping > 0 && velocities[axis] != 0;
        d6->enableMotor(axis, motor);
        d6->setTargetVelocity(axis, velocities[axis]);
        d6->setMaxMotorForce(axis, drive.forceLimit >= FLT_MAX ? SIMD_INFINITY : drive.forceLimit);
    }
}

PxReal JointImpl::HingeAngle() const
{
    if (m_Kind != kRevolute || m_Constraint == nullptr)
        return 0;
    // Bullet's angle is passed on as it is, whereas HingeVelocity measures body B against body A,
    // so a growing angle goes with a negative velocity.
    btHingeConstraint* hinge = static_cast<btHingeConstraint*>(m_Constraint);
    return hinge->getHingeAngle();
}

PxReal JointImpl::HingeVelocity() const
{
    if (m_Constraint == nullptr)
        return 0;
    const btRigidBody& a = m_Constraint->getRigidBodyA();
    const btRigidBody& b = m_Constraint->getRigidBodyB();
    // The joint's axis is x of frame 0, turned into the world by the first body. The frames kept
    // in m_Frames are those before the turn that Rebuild makes for Bullet's hinge.
    const btVector3 axis = a.getCenterOfMassTransform().getBasis() * m_Frames[0].getBasis().getColumn(0);
    return (b.getAngularVelocity() - a.getAngularVelocity()).dot(axis);
}

PxReal JointImpl::Twist() const
{
    if (m_Constraint == nullptr)
        return 0;
    const btTransform a = m_Constraint->getRigidBodyA().getCenterOfMassTransform() * m_Frames[0];
    const btTransform b = m_Constraint->getRigidBodyB().getCenterOfMassTransform() * m_Frames[1];
    // The rotation of frame 1 as seen from frame 0.
    const btQuaternion relative = a.getRotation().inverse() * b.getRotation();
    // The twist part of the relative rotation, about x.
    btQuaternion twist(relative.x(), 0, 0, relative.w());
    // After a half turn of swing nothing of the twist can be read from the quaternion, and
    // normalising it would divide by zero.
    if (twist.length2() < 1e-12f)
        return 0;
    twist.normalize();
    // The quaternion holds half the angle: x = sin 15 and w = cos 15 degrees give a twist of 30
    // degrees, returned in radians.
    return 2 * btAtan2(twist.x(), twist.w());
}

void JointImpl::Project()
{
    if (m_Kind != kD6 || m_Constraint == nullptr || (m_Flags & PxConstraintFlag::ePROJECTION) == 0)
        return;
    btRigidBody& a = m_Constraint->getRigidBodyA();
    btRigidBody& b = m_Constraint->getRigidBodyB();
    const btTransform fa = a.getCenterOfMassTransform() * m_Frames[0];
    const btTransform fb = b.getCenterOfMassTransform() * m_Frames[1];
    // Only the linear locked and limited axes are projected: the dynamic side moves back.
    const btVector3 error = fb.getOrigin() - fa.getOrigin();
    // Within the tolerance the solver's result stands.
    if (error.length() <= m_ProjectionLinear)
        return;
    // The second body moves unless it cannot, as the scene's fixed body or a kinematic one; then
    // the first does, the other way.
    btRigidBody& moving = b.getInvMass() > 0 ? b : a;
    const btVector3 shift = &moving == &b ? -error : error;
    btTransform pose = moving.getCenterOfMassTransform();
    // Moves back to the edge of the tolerance and not to zero: an error of 0.5 with a tolerance of
    // 0.1 is scaled by 0.8, a move of 0.4 that leaves 0.1.
    pose.setOrigin(pose.getOrigin() + shift * (1 - m_ProjectionLinear / error.length()));
    moving.setCenterOfMassTransform(pose);
}

void SceneImpl::RemoveJoint(JointImpl& joint)
{
    m_Joints.erase(std::remove(m_Joints.begin(), m_Joints.end(), &joint), m_Joints.end());
    for (PxConstraintInfo& info : m_Broken)
        if (info.constraint == &joint.Face())
            info = PxConstraintInfo();
}

void JointImpl::Rebuild()
{
    // The old constraint goes first in any case, so each return below leaves the joint out of the
    // world and not half built.
    RemoveFromWorld();
    // A broken joint stays out, whatever happens to its actors afterwards.
    if (m_Flags & PxConstraintFlag::eBROKEN)
        return;
    SceneImpl* scene = nullptr;
    // Finds the one scene of the dynamic actors. If one of them has none, or they are in different
    // scenes, there is no world to put the joint in. Static actors have no say, as their place is
    // taken by the fixed body.
    for (ActorCore* actor : m_Actors)
    {
        if (actor == nullptr || actor->Body() == nullptr)
            continue;
        if (actor->scene == nullptr || (scene != nullptr && actor->scene != scene))
            return;
        scene = actor->scene;
    }
    // Neither side is dynamic, so there is nothing to move.
    if (scene == nullptr)
        return;
    btRigidBody* bodies[2];
    btTransform frames[2];
    for (int i = 0; i < 2; ++i)
    {
        ActorCore* actor = m_Actors[i];
        const btTransform local = ToBullet(m_Local[i]);
        if (actor != nullptr && actor->Body() != nullptr)
        {
            // Bullet's body sits at the centre of mass, so the frame is moved back by it, just as
            // the shapes are.
            bodies[i] = actor->Body();
            frames[i] = btTransform(btQuaternion::getIdentity(), -actor->centreOfMass) * local;
        }
        else
        {
            // The world, or a static actor's place in it.
            bodies[i] = &scene->FixedBody();
            frames[i] = actor != nullptr ? actor->Pose() * local : local;
        }
    }
    // The feedback is read on the side of a real body, the first if it is dynamic.
    m_MeasuredSide = m_Actors[0] != nullptr && m_Actors[0]->Body() != nullptr ? 0 : 1;
    m_Frames[0] = frames[0];
    m_Frames[1] = frames[1];
    if (m_IsDistance)
        m_Constraint =
            new DistanceConstraint(*bodies[0], *bodies[1], frames[0].getOrigin(), frames[1].getOrigin(), *this);
    else if (m_Kind == kRevolute)
    {
        // Bullet's hinge turns about its frames' z axis; the kit's about x.
        const btTransform toZ(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
        // A quarter turn about y carries the z axis onto x. Both frames are turned alike, so the
        // angle between them does not change.
        m_Constraint = new btHingeConstraint(*bodies[0], *bodies[1], frames[0] * toZ, frames[1] * toZ);
    }
    else if (m_Kind == kD6)
    {
        btGeneric6DofSpring2Constraint* d6 =
            new btGeneric6DofSpring2Constraint(*bodies[0], *bodies[1], frames[0], frames[1], RO_XYZ);
        // The same stiff correction as for the weld below, so that the stops of a D6 joint hold as
        // firmly.
        for (int axis = 0; axis < 6; ++axis)
        {
            d6->setParam(BT_CONSTRAINT_STOP_ERP, 0.9f, axis);
            d6->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, axis);
        }
        m_Constraint = d6;
    }
    else
    {
        btFixedConstraint* weld = new btFixedConstraint(*bodies[0], *bodies[1], frames[0], frames[1]);
        // Locked axes pull back most of their error each step, so a weld does not sag.
        for (int axis = 0; axis < 6; ++axis)
        {
            weld->setParam(BT_CONSTRAINT_STOP_ERP, 0.9f, axis);
            weld->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, axis);
        }
        m_Constraint = weld;
    }
    // Without feedback CheckBreak would have no force and torque to compare with the break values.
    m_Constraint->setJointFeedback(&m_Feedback);
    m_Constraint->enableFeedback(true);
    // Cleared, so that the values of an earlier constraint cannot break the new one before it has
    // been through a step.
    m_Feedback = btJointFeedback();
    m_Scene = scene;
    // Before the constraint joins the world, so that its first step already runs with the joint's
    // limits and drives.
    Apply();
    // The second argument switches off collisions between the two bodies, which is the default
    // unless the joint's flag allows them.
    scene->World().addConstraint(m_Constraint, (m_Flags & PxConstraintFlag::eCOLLISION_ENABLED) == 0);
    scene->AddJoint(*this);
    // A sleeping body would not follow its new joint until something else touched it.
    for (ActorCore* actor : m_Actors)
        if (actor != nullptr && actor->IsSimulatedDynamic())
            actor->object->activate(true);
}

void JointImpl::BeforeStep(PxReal dt)
{
    // Bullet compares impulses: a break force of 600 at 60 steps a second becomes a threshold of
    // 10. Worked out for each step, as dt may change.
    if (m_IsDistance && m_Constraint != nullptr)
        m_Constraint->setBreakingImpulseThreshold(m_BreakForce >= FLT_MAX ? SIMD_INFINITY : m_BreakForce * dt);
    if (m_Kind == kRevolute && m_Constraint != nullptr)
    {
        btHingeConstraint* hinge = static_cast<btHingeConstraint*>(m_Constraint);
        bool drive = (m_RevoluteFlags & PxRevoluteJointFlag::eDRIVE_ENABLED) != 0;
        // Free spin: the drive never brakes a joint already turning faster its way.
        const PxReal velocity = HingeVelocity();
        if (drive && (m_RevoluteFlags & PxRevoluteJointFlag::eDRIVE_FREESPIN) &&
            ((m_DriveVelocity >= 0 && velocity > m_DriveVelocity) || (m_DriveVelocity < 0 && velocity < m_DriveVelocity)))
            drive = false;
        // The motor's limit is an impulse too, so the force is multiplied by the length of the
        // step.
        const btScalar impulse = m_DriveForceLimit >= FLT_MAX ? SIMD_INFINITY : m_DriveForceLimit * dt;
        // Bullet's limit acts only once the angle is past it; a joint about to cross it in this
        // step is slowed to arrive on it instead.
        if ((m_RevoluteFlags & PxRevoluteJointFlag::eLIMIT_ENABLED) && dt > 0)
        {
            // rate is the speed of Bullet's angle, which runs against the kit's velocity. At an
            // angle of 1.5, an upper limit of 1.57, a rate of 6 and 60 steps a second, the angle
            // would reach 1.6, so the rate is cut to 0.07 * 60 = 4.2.
            const btScalar angle = hinge->getHingeAngle();
            const btScalar rate = -velocity;
            const btScalar predicted = angle + rate * dt;
            btScalar allowed = rate;
            // The distance left is held at zero or above: a joint already past its limit is
            // stopped here, and Bullet's limit brings it back.
            if (rate > 0 && predicted > m_RevoluteLimit.upper)
                allowed = std::max<btScalar>(0, m_RevoluteLimit.upper - angle) / dt;
            else if (rate < 0 && predicted < m_RevoluteLimit.lower)
                allowed = std::min<btScalar>(0, m_RevoluteLimit.lower - angle) / dt;
            if (allowed != rate)
            {
                btRigidBody& a = hinge->getRigidBodyA();
                btRigidBody& b = hinge->getRigidBodyB();
                const btVector3 axis = a.getCenterOfMassTransform().getBasis() * m_Frames[0].getBasis().getColumn(0);
                // The whole correction goes to one body, the first if it can turn. The rate is the
                // first body's turning less the second's, so the change is added to the one or
                // taken from the other.
                if (a.getInvMass() > 0)
                    a.setAngularVelocity(a.getAngularVelocity() + axis * (allowed - rate));
                else
                    b.setAngularVelocity(b.getAngularVelocity() - axis * (allowed - rate));
            }
        }
        // Bullet's hinge angle grows with frame 0 turning against frame 1: the opposite sense.
        hinge->enableAngularMotor(drive, -m_DriveVelocity, impulse);
    }
}

bool JointImpl::CheckBreak()
{
    // A joint is reported as broken once, since the flag set below ends the test from then on.
    if (m_Constraint == nullptr || (m_Flags & PxConstraintFlag::eBROKEN))
        return false;
    if (m_IsDistance)
    {
        // Bullet turns a constraint off once its impulse passed the threshold.
        if (m_Constraint->isEnabled())
            return false;
        // The flag tells the owner, and makes the rebuild that follows in Step take the constraint
        // out for good.
        m_Flags |= PxConstraintFlag::eBROKEN;
        return true;
    }
    const bool sideA = m_MeasuredSide == 0;
    const btRigidBody& body = sideA ? m_Constraint->getRigidBodyA() : m_Constraint->getRigidBodyB();
    const btVector3 force = sideA ? m_Feedback.m_appliedForceBodyA : m_Feedback.m_appliedForceBodyB;
    const btVector3 torqueAtCentre = sideA ? m_Feedback.m_appliedTorqueBodyA : m_Feedback.m_appliedTorqueBodyB;
    // The torque about the joint's frame rather than the body's centre of mass.
    const btTransform frame = body.getWorldTransform() * (sideA ? m_Frames[0] : m_Frames[1]);
    const btVector3 lever = frame.getOrigin() - body.getWorldTransform().getOrigin();
    // Bullet gives the torque about the centre of mass, which includes the lever of the force.
    // Taking lever x force away leaves what the joint itself had to hold.
    const btVector3 torque = torqueAtCentre - lever.cross(force);
    if (force.length() <= m_BreakForce && torque.length() <= m_BreakTorque)
        return false;
    m_Flags |= PxConstraintFlag::eBROKEN;
    return true;
}

void ActorCore::RebuildJoints()
{
    // Called when the actor's centre of mass or scene changes, as both go into how the constraints
    // are built.
    const std::vector<JointImpl*> list = joints;
    for (JointImpl* joint : list)
        joint->Rebuild();
}

void DetachJoints(ActorCore& core)
{
    const std::vector<JointImpl*> list = core.joints;
    // Each joint loses this side and its constraint; the joint object itself stays, as its owner
    // has to release it.
    for (JointImpl* joint : list)
        joint->ForgetActor(core);
    core.joints.clear();
}

void SceneImpl::Step(PxReal dt)
{
    // Bullet moves a kinematic body by the difference of its two transforms in the step.
    for (ActorCore* core : m_Targets)
        if (core->hasTarget && core->kinematic)
            core->object->setWorldTransform(core->target * btTransform(btQuaternion::getIdentity(), core->centreOfMass));
    // After the kinematic targets are set and before Bullet runs: break thresholds, motors and the
    // approach to hinge limits all depend on dt.
    for (JointImpl* joint : m_Joints)
        joint->BeforeStep(dt);
    // With zero substeps Bullet advances by exactly dt in one go, instead of cutting the time into
    // fixed steps and keeping a rest.
    m_World.stepSimulation(dt, 0);
    // A target serves one step. getKinematicTarget gives false from here on, until a new one is
    // set.
    for (ActorCore* core : m_Targets)
        core->hasTarget = false;
    m_Targets.clear();
    // A copy, because Rebuild takes a broken joint out of m_Joints while the loop is running.
    const std::vector<JointImpl*> joints = m_Joints;
    for (JointImpl* joint : joints)
        joint->Project();
    for (JointImpl* joint : joints)
    {
        if (!joint->CheckBreak())
            continue;
        joint->Rebuild(); // a broken joint leaves the world
        PxConstraintInfo info;
        info.constraint = &joint->Face();
        info.externalReference = &joint->Face();
        // Kept for fetchResults, as the callback has to run on the fetching thread and not on this
        // worker.
        m_Broken.push_back(info);
    }
}

// ---------------------------------------------------------------------------------------------
// Cooked meshes: "OVXT" (triangles) or "OVXC" (hull points), a version word, the counts, then
// the points as three floats and the triangles as three 32-bit indices, all little-endian.

const PxU32 kCookedVersion = 2;
// cookConvexMesh refuses a hull with more corners than this.
const PxU32 kMaxHullVertices = 256;
const char kTriangleMagic[4] = {'O', 'V', 'X', 'T'};
const char kConvexMagic[4] = {'O', 'V', 'X', 'C'};

struct CookedMesh
{
    std::vector<PxVec3> points;
    std::vector<PxU32> indices;
};

// Put together byte by byte, so it works at any address and with any byte order of the machine:
// the bytes 2, 0, 0, 0 give 2.
PxU32 ReadWord(const unsigned char* at)
{
    return (PxU32)at[0] | ((PxU32)at[1] << 8) | ((PxU32)at[2] << 16) | ((PxU32)at[3] << 24);
}

// Magic, version, point and triangle counts, the points, the indices, then the CRC-32 of all
// that; every word little-endian.
void WriteCooked(PxOutputStream& stream, const char* magic, const PxVec3* points, PxU32 pointCount,
                 const PxU32* indices, PxU32 triangleCount)
{
    std::vector<unsigned char> bytes;
    // The exact size of the file: 16 bytes of header, 12 for each point and each triangle, 4 for
    // the checksum. A box of 8 points and 12 triangles takes 16 + 96 + 144 + 4 = 260.
    bytes.reserve(16 + (size_t)pointCount * 12 + (size_t)triangleCount * 12 + 4);
    const auto word = [&bytes](PxU32 value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back((unsigned char)(value >> shift));
    };
    bytes.insert(bytes.end(), magic, magic + 4);
    word(kCookedVersion);
    word(pointCount);
    word(triangleCount);
    for (PxU32 i = 0; i < pointCount; ++i)
        for (PxReal value : {points[i].x, points[i].y, points[i].z})
        {
            PxU32 bits;
            // Copies the bits of the float as they are, without converting the value.
            memcpy(&bits, &value, 4);
            word(bits);
        }
    for (PxU32 i = 0; i < triangleCount * 3; ++i)
        word(indices[i]);
    // The argument is worked out before the word is added, so the checksum covers all that comes
    // before it and not itself.
    word(PxCookedChecksum(bytes.data(), (PxU32)bytes.size()));
    stream.write(bytes.data(), (PxU32)bytes.size());
}

// Every count is checked against the bytes there are before anything is read.
bool ReadCooked(const void* data, PxU32 size, const char* magic, CookedMesh& out)
{
    const unsigned char* bytes = (const unsigned char*)data;
    // The size is tested before the bytes are read, so the magic and the three words lie within
    // the data.
    if (data == nullptr || size < 16 || memcmp(bytes, magic, 4) != 0 || ReadWord(bytes + 4) != kCookedVersion)
        return false;
    // Counts are held in 64 bits, because a count near 2^32 times 12 would wrap in 32 bits and
    // could match a small file.
    const uint64_t pointCount = ReadWord(bytes + 8);
    const uint64_t triangleCount = ReadWord(bytes + 12);
    // The size has to match exactly, with nothing missing and nothing left over. The checksum is
    // worked out only after that, when its place at the end is known to exist.
    if (pointCount == 0 || 16 + pointCount * 12 + triangleCount * 12 + 4 != size ||
        PxCookedChecksum(bytes, size - 4) != ReadWord(bytes + size - 4))
        return false;
    // The memory asked for here is bounded by the size of the data, which has been compared with
    // the counts.
    out.points.resize((size_t)pointCount);
    const unsigned char* at = bytes + 16;
    for (PxVec3& point : out.points)
    {
        PxU32 words[3];
        for (PxU32& word : words)
        {
            word = ReadWord(at);
            at += 4;
        }
        memcpy(&point.x, &words[0], 4);
        memcpy(&point.y, &words[1], 4);
        memcpy(&point.z, &words[2], 4);
        // A NaN or infinite point would spoil the bounds and trees built from the mesh. After a
        // failure out may be partly filled, and the callers throw it away.
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            return false;
    }
    out.indices.resize((size_t)triangleCount * 3);
    for (PxU32& index : out.indices)
    {
        index = ReadWord(at);
        at += 4;
        // Indices are used later without another check, so one past the last point is refused
        // here.
        if (index >= pointCount)
            return false;
    }
    return true;
}

// The number of meshes alive, raised and lowered by their constructors and destructors. Atomic, as
// meshes may be made and released on different threads.
std::atomic<PxU32> g_TriangleMeshCount{0};
std::atomic<PxU32> g_ConvexMeshCount{0};

// The references of a cooked mesh: the maker's, given up by release(), and one a shape.
template <class Interface> class CookedMeshBase : public Interface
{
  public:
    // Takes the vectors over without copying. They do not change afterwards, which lets the shapes
    // and Bullet point into them.
    explicit CookedMeshBase(CookedMesh&& mesh)
        : m_Mesh(std::move(mesh))
    {
    }
    // Gives up the maker's reference. The mesh lives on while shapes still use it, and must not be
    // released a second time.
    void release() override { RemoveReference(); }
    PxU32 getNbVertices() const override { return (PxU32)m_Mesh.points.size(); }
    const PxVec3* getVertices() const override { return m_Mesh.points.data(); }
    PxU32 getNbTriangles() const override { return (PxU32)(m_Mesh.indices.size() / 3); }
    const PxU32* getTriangles() const override { return m_Mesh.indices.data(); }
    PxU32 getReferenceCount() const override { return m_References.load(); }
    void AddReference() { ++m_References; }
    void RemoveReference()
    {
        // The decrement is atomic and its result is tested at once, so of several threads that let
        // go just one sees zero and deletes.
        if (--m_References == 0)
            KitDelete(this);
    }

    ~CookedMeshBase() override {}

  protected:
    CookedMesh m_Mesh;

  private:
    std::atomic<PxU32> m_References{1};
};

// Bullet's bounding-volume tree over the triangles, built once and shared by every shape over the
// mesh through a scaled wrapper of its own.
class TriangleMeshImpl : public CookedMeshBase<PxTriangleMesh>
{
  public:
    explicit TriangleMeshImpl(CookedMesh&& mesh)
        : CookedMeshBase<PxTriangleMesh>(std::move(mesh))
    {
        // Describes the kit's own arrays to Bullet, which reads them in place. They belong to the
        // base class and are destroyed after the tree and this description.
        btIndexedMesh part;
        part.m_numTriangles = (int)getNbTriangles();
        part.m_triangleIndexBase = (const unsigned char*)m_Mesh.indices.data();
        part.m_triangleIndexStride = 3 * sizeof(PxU32);
        part.m_numVertices = (int)getNbVertices();
        part.m_vertexBase = (const unsigned char*)m_Mesh.points.data();
        part.m_vertexStride = sizeof(PxVec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        m_Array.addIndexedMesh(part, PHY_INTEGER);
        // The tree is built here, once, with compressed boxes. Each shape then wraps it with a
        // scale of its own, so a mesh used a hundred times costs one tree.
        m_Tree = new btBvhTriangleMeshShape(&m_Array, true);
        ++g_TriangleMeshCount;
    }
    ~TriangleMeshImpl() override
    {
        // Deleted before m_Array, which the tree refers to, goes with the other members.
        delete m_Tree;
        --g_TriangleMeshCount;
    }
    btBvhTriangleMeshShape* Tree() const { return m_Tree; }

  private:
    btTriangleIndexVertexArray m_Array;
    btBvhTriangleMeshShape* m_Tree = nullptr;
};

// Keeps the corners and triangles alone. The hull shape is built for each user, since it contains
// the scaled corners.
class ConvexMeshImpl : public CookedMeshBase<PxConvexMesh>
{
  public:
    explicit ConvexMeshImpl(CookedMesh&& mesh)
        : CookedMeshBase<PxConvexMesh>(std::move(mesh))
    {
        ++g_ConvexMeshCount;
    }
    ~ConvexMeshImpl() override { --g_ConvexMeshCount; }
};

btVector3 Scaled(const PxVec3& point, const PxMeshScale& scale)
{
    return btVector3(point.x * scale.scale.x, point.y * scale.scale.y, point.z * scale.scale.z);
}

btCollisionShape* MakeTriangleMeshCollision(const PxTriangleMeshGeometry& geometry)
{
    const TriangleMeshImpl* mesh = static_cast<const TriangleMeshImpl*>(geometry.triangleMesh);
    if (mesh == nullptr || mesh->getNbTriangles() == 0)
        return nullptr;
    const btVector3 scale = ToBullet(geometry.scale.scale);
    // Refuses zero, negative and NaN scales alike; a mirrored mesh would turn its front faces
    // inward.
    if (!(scale.x() > 0 && scale.y() > 0 && scale.z() > 0))
        return nullptr;
    // A light wrapper over the mesh's tree. It does not own the tree, so the mesh has to outlive
    // it, which the shape's reference sees to.
    return new btScaledBvhTriangleMeshShape(mesh->Tree(), scale);
}

// The hull of the scaled corners with no margin around it, and its faces: Bullet clips face
// against face (the whole contact patch in one step, as boxes get it), so a hull rests on the cooked
// surface itself, where a box of its size does, and does not tip over near an edge as it does on one
// closest point a step.
btCollisionShape* MakeConvexMeshCollision(const PxConvexMeshGeometry& geometry)
{
    const PxConvexMesh* mesh = geometry.convexMesh;
    if (mesh == nullptr || mesh->getNbVertices() == 0)
        return nullptr;
    const btVector3 scale = ToBullet(geometry.scale.scale);
    if (!(scale.x() > 0 && scale.y() > 0 && scale.z() > 0))
        return nullptr;
    std::vector<btVector3> points;
    points.reserve(mesh->getNbVertices());
    // The scale goes into the points themselves, so the hull shape keeps Bullet's own scaling at
    // 1.
    for (PxU32 i = 0; i < mesh->getNbVertices(); ++i)
        points.push_back(Scaled(mesh->getVertices()[i], geometry.scale));
    // Bullet reads x, y and z at a stride of one btVector3. The list is not empty, as that was
    // checked above.
    btConvexHullShape* shape = new btConvexHullShape(&points[0].x(), (int)points.size(), sizeof(btVector3));
    shape->setMargin(0);
    // The points are thinned out first and the faces found after, so that the faces refer to the
    // corners that remain.
    shape->optimizeConvexHull();
    shape->initializePolyhedralFeatures();
    return shape;
}

// One reference for each shape over a mesh. Height fields are not counted here: their Bullet shape
// holds its own reference.
void AddMeshReference(const PxGeometryHolder& geometry)
{
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH && geometry.triangleMesh().triangleMesh != nullptr)
        static_cast<TriangleMeshImpl*>(geometry.triangleMesh().triangleMesh)->AddReference();
    else if (geometry.getType() == PxGeometryType::eCONVEXMESH && geometry.convexMesh().convexMesh != nullptr)
        static_cast<ConvexMeshImpl*>(geometry.convexMesh().convexMesh)->AddReference();
}

// Takes back what AddMeshReference gave and may delete the mesh. The Bullet shape over it has to
// be gone by then.
void RemoveMeshReference(const PxGeometryHolder& geometry)
{
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH && geometry.triangleMesh().triangleMesh != nullptr)
        static_cast<TriangleMeshImpl*>(geometry.triangleMesh().triangleMesh)->RemoveReference();
    else if (geometry.getType() == PxGeometryType::eCONVEXMESH && geometry.convexMesh().convexMesh != nullptr)
        static_cast<ConvexMeshImpl*>(geometry.convexMesh().convexMesh)->RemoveReference();
}

// The volume of a closed surface of triangles (divergence theorem), scaled.
PxReal MeshVolume(const PxVec3* points, const PxU32* indices, PxU32 triangles, const PxMeshScale& scale)
{
    btScalar volume = 0;
    for (PxU32 t = 0; t < triangles; ++t)
    {
        const btVector3 a = Scaled(points[indices[3 * t]], scale);
        const btVector3 b = Scaled(points[indices[3 * t + 1]], scale);
        const btVector3 c = Scaled(points[indices[3 * t + 2]], scale);
        // Six times the signed volume of the tetrahedron between the origin and the triangle.
        // Parts outside the mesh cancel out, wherever the origin lies.
        volume += a.dot(b.cross(c));
    }
    // The sign depends on which way the triangles are wound, so it is dropped.
    return std::fabs(volume) / 6;
}

// ---------------------------------------------------------------------------------------------
// Queries on one geometry

// The ray in the geometry's frame; the hit's distance along it, its local point and normal.
struct LocalHit
{
    // In units of the direction's length, which is 1 for the callers, so it is the same in the
    // geometry's frame and in the world.
    btScalar distance;
    btVector3 normal;
    // The triangle's index and the hit's barycentric weights of its second and third corners.
    PxU32 face = 0;
    btScalar u = 0, v = 0;
};

bool RaySphere(const btVector3& origin, const btVector3& dir, const btVector3& centre, btScalar radius, LocalHit& hit)
{
    // Solves for the distance at which the ray is one radius from the centre. From (-5, 0, 0)
    // along x with a radius of 1, b = -5, c = 24 and disc = 1, so the hit is at 5 - 1 = 4.
    const btVector3 m = origin - centre;
    const btScalar b = m.dot(dir);
    const btScalar c = m.length2() - radius * radius;
    // A ray that starts inside or on the surface hits at once, with a normal facing back along it.
    // The other solids here follow the same rule.
    if (c <= 0)
    {
        hit.distance = 0;
        hit.normal = -dir;
        return true;
    }
    // Outside and heading away from the centre, so the sphere lies behind.
    if (b > 0)
        return false;
    const btScalar disc = b * b - c;
    if (disc < 0)
        return false;
    hit.distance = -b - std::sqrt(disc);
    hit.normal = (m + dir * hit.distance).normalized();
    return true;
}

bool RayBox(const btVector3& origin, const btVector3& dir, const btVector3& half, LocalHit& hit)
{
    // The box is where three pairs of planes overlap: the ray is inside from the latest entry to
    // the earliest exit, if there is such a stretch.
    btScalar enter = -FLT_MAX, leave = FLT_MAX;
    int axis = -1;
    for (int i = 0; i < 3; ++i)
    {
        // Parallel to this pair of planes: either outside them for good, or they put no limit on
        // the ray.
        if (std::fabs(dir[i]) < 1e-12f)
        {
            if (origin[i] < -half[i] || origin[i] > half[i])
                return false;
            continue;
        }
        btScalar t0 = (-half[i] - origin[i]) / dir[i];
        btScalar t1 = (half[i] - origin[i]) / dir[i];
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > enter)
        {
            enter = t0;
            // The axis entered last is the face that is hit, which gives the normal.
            axis = i;
        }
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    // The ray's line crosses the box, but behind the start.
    if (leave < 0)
        return false;
    // The start lies inside, as the entry is behind it or there was none.
    if (enter <= 0 || axis < 0)
    {
        hit.distance = 0;
        hit.normal = -dir;
        return true;
    }
    hit.distance = enter;
    hit.normal = btVector3(0, 0, 0);
    // Against the ray: moving along +x meets the face on the negative side.
    hit.normal[axis] = dir[axis] > 0 ? -1.0f : 1.0f;
    return true;
}

// A capsule along X: the cylinder between the end spheres, then the spheres.
bool RayCapsule(const btVector3& origin, const btVector3& dir, btScalar radius, btScalar halfHeight, LocalHit& hit)
{
    // The point of the core segment nearest to the start. Within one radius of it the ray starts
    // inside the capsule.
    const btScalar inside = std::max(-halfHeight, std::min(halfHeight, origin.x()));
    if ((origin - btVector3(inside, 0, 0)).length2() <= radius * radius)
    {
        hit.distance = 0;
        hit.normal = -dir;
        return true;
    }
    bool found = false;
    // The part of the direction that runs across the axis. A ray along the axis has none; it
    // cannot meet the cylinder's side and is left to the end spheres.
    const btScalar a = dir.y() * dir.y() + dir.z() * dir.z();
    if (a > 1e-12f)
    {
        const btScalar b = origin.y() * dir.y() + origin.z() * dir.z();
        const btScalar c = origin.y() * origin.y() + origin.z() * origin.z() - radius * radius;
        const btScalar disc = b * b - a * c;
        if (disc >= 0)
        {
            // The first crossing of the endless cylinder. It counts only between the two sphere
            // centres; beyond them the spheres form the surface.
            const btScalar t = (-b - std::sqrt(disc)) / a;
            const btScalar x = origin.x() + dir.x() * t;
            if (t >= 0 && x >= -halfHeight && x <= halfHeight)
            {
                hit.distance = t;
                const btVector3 p = origin + dir * t;
                hit.normal = btVector3(0, p.y(), p.z()).normalized();
                found = true;
            }
        }
    }
    for (btScalar end : {-halfHeight, halfHeight})
    {
        LocalHit cap;
        // The nearest of the hits wins. The start is known to be outside the capsule, so neither
        // sphere can answer with the distance 0 of an inside start.
        if (RaySphere(origin, dir, btVector3(end, 0, 0), radius, cap) && (!found || cap.distance < hit.distance))
        {
            hit = cap;
            found = true;
        }
    }
    return found;
}

// The nearest front face (wound counter-clockwise seen from the ray) in the mesh's own, unscaled
// frame: a ray maps to o / s + t d / s there, so t is the same.
struct NearestFrontFace : public btTriangleCallback
{
    // best starts at the reach of the ray and shrinks with each hit, so triangles beyond the
    // closest one so far are turned away.
    NearestFrontFace(const btVector3& o, const btVector3& d, btScalar reach)
        : origin(o)
        , dir(d)
        , best(reach)
    {
    }
    void processTriangle(btVector3* corners, int, int triangle) override
    {
        const btVector3 e1 = corners[1] - corners[0];
        const btVector3 e2 = corners[2] - corners[0];
        const btVector3 p = dir.cross(e2);
        const btScalar det = e1.dot(p);
        // Negative for a triangle seen from behind and near zero for one seen edge on; both are
        // passed over.
        if (det <= 1e-12f)
            return;
        const btVector3 offset = origin - corners[0];
        // u and v are the weights of the second and third corner; outside 0 to 1, or with a sum
        // above 1, the point lies off the triangle.
        const btScalar u = offset.dot(p) / det;
        if (u < 0 || u > 1)
            return;
        const btVector3 q = offset.cross(e1);
        const btScalar v = dir.dot(q) / det;
        if (v < 0 || u + v > 1)
            return;
        const btScalar t = e2.dot(q) / det;
        // t counts in lengths of dir, which is not a unit vector in this scaled frame, and that is
        // what makes it the distance in the unscaled one.
        if (t < 0 || t > best)
            return;
        best = t;
        found = true;
        face = (PxU32)triangle;
        hitU = u;
        hitV = v;
        // Left unnormalised, since the scale still has to be applied to it.
        normal = e1.cross(e2);
    }
    btVector3 origin, dir;
    btScalar best;
    bool found = false;
    PxU32 face = 0;
    btScalar hitU = 0, hitV = 0;
    btVector3 normal;
};

bool RayTriangleMesh(const btVector3& origin, const btVector3& dir, btScalar maxDistance,
                     const PxTriangleMeshGeometry& geometry, LocalHit& hit)
{
    const TriangleMeshImpl* mesh = static_cast<const TriangleMeshImpl*>(geometry.triangleMesh);
    const btVector3 scale = ToBullet(geometry.scale.scale);
    if (mesh == nullptr || !(scale.x() > 0 && scale.y() > 0 && scale.z() > 0))
        return false;
    const btScalar reach = std::min(maxDistance, 1e6f);
    // Divides part by part. With a scale of 2, a start at x = 4 and a direction of 1 become 2 and
    // 0.5, and the surface at x = 2 in the mesh is met at t = 0, as it is at x = 4 in the world.
    const btVector3 o = origin / scale;
    const btVector3 d = dir / scale;
    NearestFrontFace nearest(o, d, reach);
    // Bullet walks the tree from start to end and hands over the triangles whose boxes the ray
    // meets, in no useful order; the callback keeps the nearest.
    mesh->Tree()->performRaycast(&nearest, o, o + d * reach);
    if (!nearest.found)
        return false;
    hit.distance = nearest.best;
    // Normals go through the inverse transpose of the scale.
    hit.normal = (nearest.normal / scale).normalized();
    hit.face = nearest.face;
    hit.u = nearest.hitU;
    hit.v = nearest.hitV;
    return true;
}

// The ray clipped by the planes of the hull's triangles.
bool RayConvexMesh(const btVector3& origin, const btVector3& dir, const PxConvexMeshGeometry& geometry, LocalHit& hit)
{
    const PxConvexMesh* mesh = geometry.convexMesh;
    if (mesh == nullptr || mesh->getNbVertices() == 0)
        return false;
    // The mean of the corners lies inside the hull and serves to tell which way each face looks
    // out.
    btVector3 centre(0, 0, 0);
    for (PxU32 i = 0; i < mesh->getNbVertices(); ++i)
        centre += Scaled(mesh->getVertices()[i], geometry.scale);
    centre /= (btScalar)mesh->getNbVertices();
    // The entry starts at 0, so planes crossed behind the start do not count as entered.
    btScalar enter = 0, leave = BT_LARGE_FLOAT;
    bool inside = true;
    int enteringFace = -1;
    btVector3 enteringNormal(0, 0, 0);
    const PxU32* indices = mesh->getTriangles();
    for (PxU32 t = 0; t < mesh->getNbTriangles(); ++t)
    {
        const btVector3 a = Scaled(mesh->getVertices()[indices[3 * t]], geometry.scale);
        const btVector3 b = Scaled(mesh->getVertices()[indices[3 * t + 1]], geometry.scale);
        const btVector3 c = Scaled(mesh->getVertices()[indices[3 * t + 2]], geometry.scale);
        btVector3 n = (b - a).cross(c - a);
        // A triangle with next to no area has no direction to go by.
        if (n.length2() < 1e-20f)
            continue;
        n.normalize();
        // Turned outward by the centre and not by the winding, so the order of the corners does
        // not matter.
        if (n.dot(a - centre) < 0)
            n = -n;
        // How far the start lies outside this plane; negative on the inner side. One positive
        // value is enough for the start to be outside the hull.
        const btScalar distance = n.dot(origin - a);
        const btScalar denominator = n.dot(dir);
        if (distance > 0)
            inside = false;
        // Parallel to the plane: outside it the ray misses the hull, and inside it the plane sets
        // no limit.
        if (std::fabs(denominator) < 1e-12f)
        {
            if (distance > 0)
                return false;
            continue;
        }
        const btScalar at = -distance / denominator;
        // Against the normal the ray enters the half space, otherwise it leaves it. The latest
        // entry is the face that is hit.
        if (denominator < 0)
        {
            if (at > enter)
            {
                enter = at;
                enteringFace = (int)t;
                enteringNormal = n;
            }
        }
        else if (at < leave)
            leave = at;
        if (enter > leave)
            return false;
    }
    if (inside)
    {
        hit.distance = 0;
        hit.normal = -dir;
        return true;
    }
    // No plane was entered ahead of the start, so there is no face to report.
    if (enteringFace < 0)
        return false;
    hit.distance = enter;
    hit.normal = enteringNormal;
    hit.face = (PxU32)enteringFace;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The SDK

// One triangle, front or back; t along a unit direction.
bool RayTriangle(const btVector3& origin, const btVector3& dir, const btVector3& a, const btVector3& b,
                 const btVector3& c, btScalar& t, btVector3& normal)
{
    const btVector3 e1 = b - a, e2 = c - a;
    const btVector3 p = dir.cross(e2);
    const btScalar det = e1.dot(p);
    // Here the sign does not matter: a terrain is hit from above and from below.
    if (std::fabs(det) < 1e-12f)
        return false;
    const btScalar inverse = 1 / det;
    const btVector3 s = origin - a;
    const btScalar u = s.dot(p) * inverse;
    // A little room past the edges, so that a ray along the edge shared by two triangles does not
    // slip between them.
    if (u < -1e-6f || u > 1 + 1e-6f)
        return false;
    const btVector3 q = s.cross(e1);
    const btScalar v = dir.dot(q) * inverse;
    if (v < -1e-6f || u + v > 1 + 1e-6f)
        return false;
    t = e2.dot(q) * inverse;
    // The triangle lies behind the start.
    if (t < 0)
        return false;
    normal = e1.cross(e2);
    return true;
}

// Walks the cells under the ray in order (a grid walk in the x-z plane) and tests each cell's
// two triangles, split from (r, c) to (r + 1, c + 1); the first hit ends the walk. The normal
// faces up the grid, whichever side the ray comes from.
bool RayHeightField(const btVector3& origin, const btVector3& dir, const PxHeightFieldGeometry& g, PxReal maxDistance,
                    LocalHit& hit)
{
    if (g.heightField == nullptr || g.rowScale == 0 || g.columnScale == 0)
        return false;
    const HeightFieldImpl& field = *static_cast<const HeightFieldImpl*>(g.heightField);
    const int rows = (int)field.getNbRows(), columns = (int)field.getNbColumns();
    // The caller's distance may be as large as FLT_MAX; capped, the grid coordinates stay usable.
    const btScalar length = std::min<btScalar>(maxDistance, 1e7f);
    // Grid coordinates: u along rows (x), v along columns (z).
    const btScalar u0 = origin.x() / g.rowScale, v0 = origin.z() / g.columnScale;
    // In grid cells for each unit of the ray, so that t stays a distance in the geometry's own
    // units throughout.
    const btScalar du = dir.x() / g.rowScale, dv = dir.z() / g.columnScale;
    // Clip to the grid's extent.
    btScalar tMin = 0, tMax = length;
    const btScalar lo[2] = {0, 0}, hi[2] = {(btScalar)(rows - 1), (btScalar)(columns - 1)};
    const btScalar start[2] = {u0, v0}, step[2] = {du, dv};
    // Cuts the ray to the stretch above the grid, looking at rows and columns alone; the height
    // plays no part yet.
    for (int axis = 0; axis < 2; ++axis)
    {
        if (std::fabs(step[axis]) < 1e-12f)
        {
            // No progress along this axis, so a start beside the grid stays beside it.
            if (start[axis] < lo[axis] || start[axis] > hi[axis])
                return false;
            continue;
        }
        btScalar a = (lo[axis] - start[axis]) / step[axis], b = (hi[axis] - start[axis]) / step[axis];
        if (a > b)
            std::swap(a, b);
        tMin = std::max(tMin, a);
        tMax = std::min(tMax, b);
    }
    if (tMin > tMax)
        return false;
    auto vertex = [&](int r, int c) {
        return btVector3((btScalar)r * g.rowScale, field.Height((PxU32)r, (PxU32)c) * g.heightScale,
                         (btScalar)c * g.columnScale);
    };
    // The cell at the point of entry. A cell reaches from r to r + 1, so with 5 rows the last one
    // is 3, and an entry exactly on the far edge is brought back into it.
    const btScalar uStart = u0 + du * tMin, vStart = v0 + dv * tMin;
    int r = std::min(std::max((int)std::floor(uStart), 0), rows - 2);
    int c = std::min(std::max((int)std::floor(vStart), 0), columns - 2);
    const int stepR = du > 0 ? 1 : -1, stepC = dv > 0 ? 1 : -1;
    // The distance between two row lines along the ray. A ray that hardly moves across rows gets a
    // huge value, so its row does not change.
    const btScalar deltaR = std::fabs(du) > 1e-12f ? std::fabs(1 / du) : BT_LARGE_FLOAT;
    const btScalar deltaC = std::fabs(dv) > 1e-12f ? std::fabs(1 / dv) : BT_LARGE_FLOAT;
    // Where the ray leaves the present row. From u = 0.25 with du = 0.5, deltaR is 2 and the next
    // line, at u = 1, is met at 0.75 * 2 = 1.5.
    btScalar nextR = std::fabs(du) > 1e-12f ? tMin + ((du > 0 ? (btScalar)(r + 1) - uStart : uStart - (btScalar)r) * deltaR)
                                             : BT_LARGE_FLOAT;
    btScalar nextC = std::fabs(dv) > 1e-12f ? tMin + ((dv > 0 ? (btScalar)(c + 1) - vStart : vStart - (btScalar)c) * deltaC)
                                             : BT_LARGE_FLOAT;
    // Each negative scale mirrors the grid and turns the winding of the triangles over; an odd
    // number of them leaves the computed normal pointing down the grid.
    const bool flipped = ((g.rowScale < 0) != (g.columnScale < 0)) != (g.heightScale < 0);
    // A straight line passes each row and column once, so this many rounds are enough. The limit
    // makes sure that the loop ends even if rounding stalls the walk.
    for (int guard = 0; guard < rows + columns + 4; ++guard)
    {
        // The corners of the cell. The diagonal a to d splits it, and the two triangles below
        // share it.
        const btVector3 a = vertex(r, c), b = vertex(r + 1, c), d = vertex(r + 1, c + 1), e = vertex(r, c + 1);
        btScalar best = BT_LARGE_FLOAT;
        btVector3 normal, n;
        btScalar t;
        if (RayTriangle(origin, dir, a, d, b, t, n) && t < best)
        {
            best = t;
            normal = n;
        }
        // The ray can pass through both triangles of a cell with a ridge or a fold, so the nearer
        // hit is taken.
        if (RayTriangle(origin, dir, a, e, d, t, n) && t < best)
        {
            best = t;
            normal = n;
        }
        // The cells come in order along the ray, so a hit in this one is nearer than a hit in any
        // later one.
        if (best <= length)
        {
            if (flipped)
                normal = -normal;
            hit.distance = best;
            hit.normal = normal.normalized();
            return true;
        }
        // Past the end of the clipped stretch there is no further cell to look at.
        const btScalar leave = std::min(nextR, nextC);
        if (leave > tMax)
            return false;
        // Crosses whichever line comes first and moves on by one cell in that direction.
        if (nextR < nextC)
        {
            r += stepR;
            nextR += deltaR;
        }
        else
        {
            c += stepC;
            nextC += deltaC;
        }
        if (r < 0 || c < 0 || r > rows - 2 || c > columns - 2)
            return false;
    }
    return false;
}

// The SDK object: it hands out scenes, actors and materials, and keeps the table of materials.
// Actors and scenes are not listed here; whoever made them releases them.
class PhysicsImpl : public PxPhysics
{
  public:
    explicit PhysicsImpl(const PxTolerancesScale& scale)
        : m_Scale(scale)
    {
    }
    ~PhysicsImpl() override
    {
        // Materials still referenced by shapes outlive the SDK's table no longer.
        for (MaterialImpl* material : m_Materials)
            if (material != nullptr)
                KitDelete(material);
    }
    void release() override
    {
        // Cleared before the object is destroyed. A material let go of later then skips the table,
        // which no longer exists.
        g_Physics = nullptr;
        // Bullet's hooks belong to the process and not to the SDK; with the SDK gone, Bullet must
        // not call into the kit for worlds of others.
        gCompoundChildShapePairCallback = nullptr;
        gCompoundCompoundChildShapePairCallback = nullptr;
        gContactAddedCallback = nullptr;
        KitDelete(this);
    }
    const PxTolerancesScale& getTolerancesScale() const override { return m_Scale; }
    PxScene* createScene(const PxSceneDesc& desc) override
    {
        if (!desc.isValid())
        {
            ReportError(PxErrorCode::eINVALID_PARAMETER, "PxPhysics::createScene: desc.isValid() is false!",
                        __FILE__, __LINE__);
            return nullptr;
        }
        // Null when there is no memory left, as with the other objects made by KitNew.
        return KitNew<SceneImpl>(desc);
    }
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) override
    {
        // The lowest free slot; slot 0 is the first material ever created.
        PxU32 index = m_FirstFree;
        // The search starts at m_FirstFree, below which nothing is free. With materials 0, 1 and 2
        // and 1 released, the next gets slot 1 and the one after it slot 3.
        while (index < m_Materials.size() && m_Materials[index] != nullptr)
            ++index;
        if (index >= kPxMaxMaterialCount)
        {
            ReportError(PxErrorCode::eOUT_OF_MEMORY, "PxPhysics::createMaterial: all 65535 material slots are taken",
                        __FILE__, __LINE__);
            return nullptr;
        }
        // Made before the table is touched, so that running out of memory leaves the table as it
        // was.
        MaterialImpl* material = KitNew<MaterialImpl>(index, staticFriction, dynamicFriction, restitution);
        if (material == nullptr)
            return nullptr;
        // Brings the restitution into the range from 0 to 1, which the constructor does not do.
        material->setRestitution(restitution);
        if (index == m_Materials.size())
            m_Materials.push_back(material);
        else
            m_Materials[index] = material;
        ++m_Live;
        // The search filled the lowest free slot, so the next free one lies above it.
        m_FirstFree = index + 1;
        return material;
    }
    PxU32 getNbMaterials() const override { return m_Live; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const override
    {
        PxU32 seen = 0, written = 0;
        for (MaterialImpl* material : m_Materials)
        {
            // Free slots are passed over and not counted, so startIndex runs over the materials
            // there are and is not the material's own index.
            if (material == nullptr)
                continue;
            if (seen++ < startIndex)
                continue;
            if (written == bufferSize)
                break;
            buffer[written++] = material;
        }
        return written;
    }
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override { return KitNew<RigidStaticImpl>(pose); }
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override { return KitNew<RigidDynamicImpl>(pose); }

    void Forget(MaterialImpl& material)
    {
        // The slot becomes free for a new material, so an index kept from a released one may later
        // name another.
        m_Materials[material.getIndex()] = nullptr;
        m_FirstFree = std::min(m_FirstFree, material.getIndex());
        --m_Live;
    }

  private:
    PxTolerancesScale m_Scale;
    std::vector<MaterialImpl*> m_Materials; // by index; null slots are free
    PxU32 m_Live = 0;
    PxU32 m_FirstFree = 0; // no free slot below it
};

void MaterialImpl::release()
{
    RemoveReference();
}

void MaterialImpl::RemoveReference()
{
    // The creator's reference and those of the shapes are alike: the last one to go deletes the
    // material, whoever held it.
    if (--m_References > 0)
        return;
    if (g_Physics != nullptr)
        static_cast<PhysicsImpl*>(g_Physics)->Forget(*this);
    KitDelete(this);
}

// Turns points and triangles into the byte form that PxCreateTriangleMesh and PxCreateConvexMesh
// read. The parameters are kept for getParams; the two cooking methods do not consult them.
class CookingImpl : public PxCooking
{
  public:
    explicit CookingImpl(const PxCookingParams& params)
        : m_Params(params)
    {
    }
    void release() override { KitDelete(this); }
    const PxCookingParams& getParams() const override { return m_Params; }
    bool cookTriangleMesh(const PxVec3* points, PxU32 pointCount, const PxU32* indices, PxU32 triangleCount,
                          PxOutputStream& stream) const override
    {
        if (pointCount == 0 || triangleCount == 0)
            return false;
        // Checked before a byte is written, so a refused mesh leaves the stream untouched.
        for (PxU32 i = 0; i < triangleCount * 3; ++i)
            if (indices[i] >= pointCount)
                return false;
        WriteCooked(stream, kTriangleMagic, points, pointCount, indices, triangleCount);
        return true;
    }
    bool cookConvexMesh(const PxVec3* points, PxU32 pointCount, PxOutputStream& stream) const override
    {
        if (pointCount == 0)
            return false;
        // The hull's surface is the points' own: no shrink, and the shape built over it later
        // takes Bullet's margin inside.
        btConvexHullComputer hull;
        // Fails when the hull cannot be computed, comes out empty or has too many corners. Points
        // inside the hull have dropped out, so the corners may be fewer than the points given.
        if (hull.compute(&points[0].x, (int)sizeof(PxVec3), (int)pointCount, 0, 0) < 0 || hull.vertices.size() == 0 ||
            hull.vertices.size() > (int)kMaxHullVertices)
            return false;
        std::vector<PxVec3> corners;
        for (int i = 0; i < hull.vertices.size(); ++i)
            corners.push_back(PxVec3(hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z()));
        // Each face a fan of triangles from its first corner.
        std::vector<PxU32> triangles;
        for (int f = 0; f < hull.faces.size(); ++f)
        {
            // A face is a ring of edges, entered through one of them. Its first corner is shared
            // by the triangles of the fan.
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            const int apex = first->getSourceVertex();
            const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
            // Stops at the edge that leads back to the first corner. A face with four corners
            // gives two triangles and one with n corners gives n - 2.
            while (edge->getNextEdgeOfFace() != first)
            {
                triangles.push_back((PxU32)apex);
                triangles.push_back((PxU32)edge->getSourceVertex());
                triangles.push_back((PxU32)edge->getTargetVertex());
                edge = edge->getNextEdgeOfFace();
            }
        }
        // Points and triangles are written in the same layout as for a triangle mesh; the magic
        // tells the two apart.
        WriteCooked(stream, kConvexMagic, corners.data(), (PxU32)corners.size(), triangles.data(),
                    (PxU32)(triangles.size() / 3));
        return true;
    }

  private:
    PxCookingParams m_Params;
};
} // namespace

// Copies the geometry into the member of its kind. Meshes and fields are copied as pointers,
// without a reference, which is left to the owner of the holder.
void PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    m_Type = geometry.getType();
    switch (m_Type)
    {
        case PxGeometryType::eBOX:
            m_Box = static_cast<const PxBoxGeometry&>(geometry);
            break;
        case PxGeometryType::eSPHERE:
            m_Sphere = static_cast<const PxSphereGeometry&>(geometry);
            break;
        case PxGeometryType::eCAPSULE:
            m_Capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            break;
        case PxGeometryType::eTRIANGLEMESH:
            m_TriangleMesh = static_cast<const PxTriangleMeshGeometry&>(geometry);
            break;
        case PxGeometryType::eCONVEXMESH:
            m_ConvexMesh = static_cast<const PxConvexMeshGeometry&>(geometry);
            break;
        case PxGeometryType::eHEIGHTFIELD:
            m_HeightField = static_cast<const PxHeightFieldGeometry&>(geometry);
            break;
        default:
            // A kind the holder has no member for makes it invalid, and its earlier content no
            // longer counts.
            m_Type = PxGeometryType::eINVALID;
            break;
    }
}

// Returns the member in use by its base class. The default covers the sphere as well as an invalid
// holder.
const PxGeometry& PxGeometryHolder::any() const
{
    switch (m_Type)
    {
        case PxGeometryType::eBOX:
            return m_Box;
        case PxGeometryType::eCAPSULE:
            return m_Capsule;
        case PxGeometryType::eTRIANGLEMESH:
            return m_TriangleMesh;
        case PxGeometryType::eCONVEXMESH:
            return m_ConvexMesh;
        case PxGeometryType::eHEIGHTFIELD:
            return m_HeightField;
        default:
            return m_Sphere;
    }
}

bool PxShape::Read(PxGeometryType::Enum type, PxGeometry* out) const
{
    const PxGeometryHolder holder = getGeometry();
    // A question for the wrong kind gives false and leaves out untouched; the casts below rely on
    // the match.
    if (holder.getType() != type)
        return false;
    switch (type)
    {
        case PxGeometryType::eBOX:
            *static_cast<PxBoxGeometry*>(out) = holder.box();
            return true;
        case PxGeometryType::eSPHERE:
            *static_cast<PxSphereGeometry*>(out) = holder.sphere();
            return true;
        case PxGeometryType::eCAPSULE:
            *static_cast<PxCapsuleGeometry*>(out) = holder.capsule();
            return true;
        case PxGeometryType::eTRIANGLEMESH:
            *static_cast<PxTriangleMeshGeometry*>(out) = holder.triangleMesh();
            return true;
        case PxGeometryType::eCONVEXMESH:
            *static_cast<PxConvexMeshGeometry*>(out) = holder.convexMesh();
            return true;
        case PxGeometryType::eHEIGHTFIELD:
            *static_cast<PxHeightFieldGeometry*>(out) = holder.heightField();
            return true;
        default:
            return false;
    }
}

namespace
{
// The mesh's points as the geometry scales them; null for other kinds.
const PxVec3* MeshPointsOf(const PxGeometry& geometry, PxU32& count, const PxMeshScale*& scale)
{
    // The scale is returned as a pointer into the geometry, so it holds only as long as the
    // geometry does. A geometry without a mesh gives null and a count of 0.
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH)
    {
        const PxTriangleMeshGeometry& mesh = static_cast<const PxTriangleMeshGeometry&>(geometry);
        scale = &mesh.scale;
        count = mesh.triangleMesh != nullptr ? mesh.triangleMesh->getNbVertices() : 0;
        return mesh.triangleMesh != nullptr ? mesh.triangleMesh->getVertices() : nullptr;
    }
    if (geometry.getType() == PxGeometryType::eCONVEXMESH)
    {
        const PxConvexMeshGeometry& mesh = static_cast<const PxConvexMeshGeometry&>(geometry);
        scale = &mesh.scale;
        count = mesh.convexMesh != nullptr ? mesh.convexMesh->getNbVertices() : 0;
        return mesh.convexMesh != nullptr ? mesh.convexMesh->getVertices() : nullptr;
    }
    count = 0;
    return nullptr;
}
} // namespace

// The box is worked out as a centre and half extents, so that the inflation can widen it evenly. A
// kind that is not handled, or one without its mesh or field, gives a box of no size at the pose's
// origin.
PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation)
{
    const btTransform transform = ToBullet(pose);
    const btMatrix3x3& basis = transform.getBasis();
    btVector3 extents(0, 0, 0);
    btVector3 centre = transform.getOrigin();
    PxU32 pointCount = 0;
    const PxMeshScale* scale = nullptr;
    if (const PxVec3* points = MeshPointsOf(geometry, pointCount, scale))
    {
        // Started inside out, so that the first point sets both corners.
        btVector3 minimum(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        btVector3 maximum = -minimum;
        for (PxU32 i = 0; i < pointCount; ++i)
        {
            // The points themselves are turned into the world, which gives the tightest box, at
            // the cost of visiting each point.
            const btVector3 world = transform * Scaled(points[i], *scale);
            minimum.setMin(world);
            maximum.setMax(world);
        }
        if (pointCount > 0)
        {
            centre = (minimum + maximum) * 0.5f;
            extents = (maximum - minimum) * 0.5f;
        }
    }
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX:
        {
            // The reach along a world axis is the sum of the half extents weighted by the absolute
            // entries of that row. A box with halves of 1 turned by 45 degrees about z reaches
            // 0.707 + 0.707 = 1.414 along x.
            const btVector3 half = ToBullet(static_cast<const PxBoxGeometry&>(geometry).halfExtents);
            for (int r = 0; r < 3; ++r)
                extents[r] = basis[r].absolute().dot(half);
            break;
        }
        case PxGeometryType::eSPHERE:
        {
            const btScalar radius = static_cast<const PxSphereGeometry&>(geometry).radius;
            extents = btVector3(radius, radius, radius);
            break;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            // The end spheres' centres lie halfHeight along the local x axis, and the sphere
            // reaches one radius further in each direction.
            const btVector3 axis = basis.getColumn(0).absolute() * capsule.halfHeight;
            extents = axis + btVector3(capsule.radius, capsule.radius, capsule.radius);
            break;
        }
        case PxGeometryType::eHEIGHTFIELD:
        {
            // The grid's own box, centred, turned into the world.
            const PxHeightFieldGeometry& g = static_cast<const PxHeightFieldGeometry&>(geometry);
            if (g.heightField == nullptr)
                break;
            // A field's origin is its corner, so the centre of its box is found through the same
            // offset that places Bullet's shape.
            centre = (transform * InnerOffsetOf(geometry)).getOrigin();
            const HeightFieldImpl& field = *static_cast<const HeightFieldImpl*>(g.heightField);
            // The scales may be negative, which mirrors the grid; the size of the box does not
            // depend on that.
            const btVector3 half(0.5f * (btScalar)(field.getNbRows() - 1) * std::fabs(g.rowScale),
                                 0.5f * (btScalar)(field.Highest() - field.Lowest()) * std::fabs(g.heightScale),
                                 0.5f * (btScalar)(field.getNbColumns() - 1) * std::fabs(g.columnScale));
            for (int r = 0; r < 3; ++r)
                extents[r] = basis[r].absolute().dot(half);
            break;
        }
        default:
            break;
    }
    // A factor and not a distance: 1.01 makes the box one percent larger about its centre, and 1
    // leaves it as it is.
    extents *= inflation;
    PxBounds3 bounds;
    bounds.minimum = FromBullet(centre - extents);
    bounds.maximum = FromBullet(centre + extents);
    return bounds;
}

PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry,
                               const PxTransform& pose, PxReal maxDistance, PxHitFlags hitFlags, PxU32 maxHits,
                               PxRaycastHit* hits, bool)
{
    // Gives at most one hit, the nearest, however many the caller has room for. A negative or NaN
    // distance is a miss.
    if (maxHits == 0 || hits == nullptr || !(maxDistance >= 0))
        return 0;
    const btTransform transform = ToBullet(pose);
    // The ray is taken into the geometry's frame, where the shapes are centred and aligned to the
    // axes. The pose moves and turns without scaling, so distances need no conversion back.
    const btTransform inverse = transform.inverse();
    const btVector3 localOrigin = inverse * ToBullet(origin);
    const btVector3 localDir = inverse.getBasis() * ToBullet(unitDir);
    LocalHit hit;
    bool found = false;
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX:
            found = RayBox(localOrigin, localDir, ToBullet(static_cast<const PxBoxGeometry&>(geometry).halfExtents), hit);
            break;
        case PxGeometryType::eSPHERE:
            found = RaySphere(localOrigin, localDir, btVector3(0, 0, 0),
                              static_cast<const PxSphereGeometry&>(geometry).radius, hit);
            break;
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            found = RayCapsule(localOrigin, localDir, capsule.radius, capsule.halfHeight, hit);
            break;
        }
        case PxGeometryType::eTRIANGLEMESH:
            // Meshes and height fields get the reach, as it shortens their walk; the simple solids
            // are tested without it.
            found = RayTriangleMesh(localOrigin, localDir, maxDistance,
                                    static_cast<const PxTriangleMeshGeometry&>(geometry), hit);
            break;
        case PxGeometryType::eCONVEXMESH:
            found = RayConvexMesh(localOrigin, localDir, static_cast<const PxConvexMeshGeometry&>(geometry), hit);
            break;
        case PxGeometryType::eHEIGHTFIELD:
            found = RayHeightField(localOrigin, localDir, static_cast<const PxHeightFieldGeometry&>(geometry),
                                   maxDistance, hit);
            break;
        default:
            break;
    }
    // The one place where the reach is enforced for the tests that do not know it. A hit exactly
    // at maxDistance counts.
    if (!found || hit.distance > maxDistance)
        return 0;
    PxRaycastHit& out = hits[0];
    out = PxRaycastHit();
    out.faceIndex = hit.face;
    out.u = hit.u;
    out.v = hit.v;
    out.distance = hit.distance;
    // Worked out on the caller's ray, so the rounding of the way into the local frame and back
    // does not enter the position.
    out.position = FromBullet(ToBullet(origin) + ToBullet(unitDir) * hit.distance);
    out.normal = FromBullet(transform.getBasis() * hit.normal);
    // Tells which of the fields asked for are filled in; the weights u and v mean something for a
    // triangle mesh only.
    out.flags = (PxHitFlags)(hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE |
                                         (geometry.getType() == PxGeometryType::eTRIANGLEMESH ? PxHitFlag::eUV : 0)));
    return 1;
}

void PxRigidBodyExt::addForceAtPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& position,
                                   PxForceMode::Enum mode, bool wakeup)
{
    // Splits a force at a point into the same force at the centre of mass and a torque. Ten units
    // along y, applied 2 along x from the centre, give a torque of 20 about z.
    const btTransform pose = ToBullet(body.getGlobalPose());
    const btVector3 centre = pose * ToBullet(body.getCMassLocalPose().p);
    const btVector3 torque = (ToBullet(position) - centre).cross(ToBullet(force));
    // Force and torque go through the body's own calls with the same mode, so a kinematic body
    // ignores both.
    body.addForce(force, mode, wakeup);
    body.addTorque(FromBullet(torque), mode, wakeup);
}

void PxRigidBodyExt::addLocalForceAtLocalPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& position,
                                             PxForceMode::Enum mode, bool wakeup)
{
    // Turns the force by the body's rotation alone, and the point by the whole pose.
    const btTransform pose = ToBullet(body.getGlobalPose());
    addForceAtPos(body, FromBullet(pose.getBasis() * ToBullet(force)), FromBullet(pose * ToBullet(position)), mode,
                  wakeup);
}

namespace
{
// Each scene-query shape of the body swept from its world pose.
template <class Each> void SweepShapesOf(PxRigidDynamic& body, PxScene& scene, const PxVec3& unitDir, PxReal distance,
                                         PxHitFlags flags, const PxQueryFilterData& filterData,
                                         PxQueryFilterCallback* filterCall, PxSweepCallback& hits, Each each)
{
    const btTransform pose = ToBullet(body.getGlobalPose());
    // The shapes are copied into a list first, so a filter callback does not run in the middle of
    // a walk through the body's own list.
    std::vector<PxShape*> shapes(body.getNbShapes());
    body.getShapes(shapes.data(), (PxU32)shapes.size());
    for (PxShape* shape : shapes)
    {
        // The body is represented by the shapes that scene queries see; the others are not swept.
        if ((shape->getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE) == 0)
            continue;
        const PxTransform world = FromBullet(pose * ToBullet(shape->getLocalPose()));
        const PxGeometryHolder geometry = shape->getGeometry();
        // Each sweep clears the callback and fills it again, so each() has to take what it needs
        // before the next shape is swept. The body's own shapes are in the scene too, and it is up
        // to the filter to leave them out.
        scene.sweep(geometry.any(), world, unitDir, distance, hits, flags, filterData, filterCall);
        each(hits);
    }
}
} // namespace

bool PxRigidBodyExt::linearSweepSingle(PxRigidDynamic& body, PxScene& scene, const PxVec3& unitDir, PxReal distance,
                                       PxHitFlags flags, PxSweepHit& closestHit, const PxQueryFilterData& filterData,
                                       PxQueryFilterCallback* filterCall)
{
    bool found = false;
    // Without room for touches the scene can take its shorter way, which casts the nearest
    // candidates first.
    PxSweepCallback hits(nullptr, 0);
    SweepShapesOf(body, scene, unitDir, distance, flags, filterData, filterCall, hits, [&](const PxSweepCallback& h) {
        // The nearest block over all the body's shapes. closestHit is written only when there is
        // one, which the return value tells.
        if (h.hasBlock && (!found || h.block.distance < closestHit.distance))
        {
            closestHit = h.block;
            found = true;
        }
    });
    return found;
}

int PxRigidBodyExt::linearSweepMultiple(PxRigidDynamic& body, PxScene& scene, const PxVec3& unitDir, PxReal distance,
                                        PxHitFlags flags, PxSweepHit* touchHits, PxU32 touchCount,
                                        const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall)
{
    PxU32 count = 0;
    bool overflow = false;
    // A buffer of the same size for one shape's sweep, as the caller's own collects the results of
    // all of them.
    std::vector<PxSweepHit> buffer(touchCount);
    PxSweepCallback hits(buffer.data(), touchCount);
    SweepShapesOf(body, scene, unitDir, distance, flags, filterData, filterCall, hits, [&](const PxSweepCallback& h) {
        for (PxU32 i = 0; i < h.nbTouches; ++i)
        {
            // The touches beyond the buffer make the result -1. The first touchCount are still
            // written by then. Blocks are not reported by this function.
            if (count == touchCount)
            {
                overflow = true;
                return;
            }
            touchHits[count++] = h.touches[i];
        }
    });
    return overflow ? -1 : (int)count;
}

PxVec3 PxRigidBodyExt::getVelocityAtPos(const PxRigidDynamic& body, const PxVec3& position)
{
    // The velocity of the centre of mass plus the turning about it: a spin of 3 about z moves a
    // point 2 along x from the centre at 6 along y.
    const btTransform pose = ToBullet(body.getGlobalPose());
    const btVector3 centre = pose * ToBullet(body.getCMassLocalPose().p);
    return FromBullet(ToBullet(body.getLinearVelocity()) +
                      ToBullet(body.getAngularVelocity()).cross(ToBullet(position) - centre));
}

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass, const PxVec3* massLocalPose,
                                             bool includeNonSimShapes)
{
    ActorCore& core = CoreOf(body);
    core.mass = mass;
    // Hands the centre and inertia back to the calculation, so that later changes of shape or mass
    // work them out anew.
    core.customMass = false;
    btVector3 centre;
    if (massLocalPose != nullptr)
        centre = ToBullet(*massLocalPose);
    // The centre is passed as a pointer: null asks for the volume-weighted one. False means that
    // no shape counted toward the inertia.
    return core.UpdateMassProperties(includeNonSimShapes, massLocalPose != nullptr ? &centre : nullptr);
}

PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData,
                                              PxFilterObjectAttributes attributes1, PxFilterData, PxPairFlags& pairFlags,
                                              const void*, PxU32)
{
    // Triggers are reported when touched and left. Other pairs are solved without reports, and the
    // filter data of the shapes plays no part.
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1))
        pairFlags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        pairFlags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

bool PxRigidBodyExt::updateMassAndInertia(PxRigidDynamic& body, PxReal density, const PxVec3* massLocalPose,
                                          bool includeNonSimShapes)
{
    // The mass follows from the density: 1000 over a box with halves of 0.5, a volume of 1, gives
    // a mass of 1000.
    btScalar volume = 0;
    for (const ShapeImpl* shape : CoreOf(body).shapes)
        if (includeNonSimShapes || (shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE) != 0)
            volume += VolumeOf(shape->Geometry());
    const PxReal mass = density * volume;
    // Without a volume, or with a density that is not positive, the body keeps its old mass and
    // inertia.
    if (!(mass > 0))
        return false;
    return setMassAndUpdateInertia(body, mass, massLocalPose, includeNonSimShapes);
}

void KitReportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    ReportError(code, message, file, line);
}

// Null while there is no SDK. It lets the kit's other sources compare a caller's SDK with the
// living one.
PxPhysics* KitPhysics()
{
    return g_Physics;
}

PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                 PxRigidActor* actor1, const PxTransform& localFrame1)
{
    const bool dynamic0 = actor0 != nullptr && actor0->getType() == PxActorType::eRIGID_DYNAMIC;
    const bool dynamic1 = actor1 != nullptr && actor1->getType() == PxActorType::eRIGID_DYNAMIC;
    // A joint without a dynamic side would have nothing to hold, and one from an actor to itself
    // would hold nothing. Either actor may be null, which stands for the world; its frame is then
    // taken in world coordinates.
    if (&physics != g_Physics || (!dynamic0 && !dynamic1) || actor0 == actor1)
    {
        ReportError(PxErrorCode::eINVALID_PARAMETER, "PxFixedJointCreate: needs a dynamic actor and two distinct actors",
                    __FILE__, __LINE__);
        return nullptr;
    }
    // A fixed joint has no settings of its own, so the plain JointFace over its interface is
    // enough.
    return KitNew<JointFace<PxFixedJoint>>(actor0 != nullptr ? &CoreOf(*actor0) : nullptr, localFrame0,
                                           actor1 != nullptr ? &CoreOf(*actor1) : nullptr, localFrame1,
                                           JointImpl::kFixed);
}

PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1)
{
    const bool dynamic0 = actor0 != nullptr && actor0->getType() == PxActorType::eRIGID_DYNAMIC;
    const bool dynamic1 = actor1 != nullptr && actor1->getType() == PxActorType::eRIGID_DYNAMIC;
    if (&physics != g_Physics || (!dynamic0 && !dynamic1) || actor0 == actor1)
    {
        ReportError(PxErrorCode::eINVALID_PARAMETER,
                    "PxDistanceJointCreate: needs a dynamic actor and two distinct actors", __FILE__, __LINE__);
        return nullptr;
    }
    // The constructor already builds the constraint if the actors are in a scene; otherwise it
    // appears when they are added.
    return KitNew<DistanceJointImpl>(actor0 != nullptr ? &CoreOf(*actor0) : nullptr, localFrame0,
                                     actor1 != nullptr ? &CoreOf(*actor1) : nullptr, localFrame1);
}


PxJointAngularLimitPair::PxJointAngularLimitPair(PxReal lowerLimit, PxReal upperLimit, PxReal contactDist)
    : upper(upperLimit)
    , lower(lowerLimit)
{
    bounceThreshold = 0.5f;
    // A contact distance of -1 asks for one that fits the range: at most 0.1 and less than half of
    // the range, so that the zones at both ends do not meet. A range of 0.1 gives 0.049.
    contactDistance = contactDist == -1 ? std::min(0.1f, 0.49f * (upperLimit - lowerLimit)) : contactDist;
}

PxJointLimitCone::PxJointLimitCone(PxReal yLimitAngle, PxReal zLimitAngle, PxReal contactDist)
    : yAngle(yLimitAngle)
    , zAngle(zLimitAngle)
{
    bounceThreshold = 0.5f;
    // As for the pair of limits, with the smaller of the two angles as the measure.
    contactDistance = contactDist == -1 ? std::min(0.1f, 0.49f * std::min(yLimitAngle, zLimitAngle)) : contactDist;
}

PxJointLinearLimit::PxJointLinearLimit(PxReal extent, PxReal contactDist)
    : value(extent)
{
    contactDistance = contactDist == -1 ? 0.01f : contactDist;
}

namespace
{
// The conditions that joints share: the living SDK, at least one dynamic actor and two different
// ones. The message names the calling function in the report.
bool JointActorsValid(PxPhysics& physics, PxRigidActor* actor0, PxRigidActor* actor1, const char* message)
{
    const bool dynamic0 = actor0 != nullptr && actor0->getType() == PxActorType::eRIGID_DYNAMIC;
    const bool dynamic1 = actor1 != nullptr && actor1->getType() == PxActorType::eRIGID_DYNAMIC;
    if (&physics == g_Physics && (dynamic0 || dynamic1) && actor0 != actor1)
        return true;
    ReportError(PxErrorCode::eINVALID_PARAMETER, message, __FILE__, __LINE__);
    return false;
}
} // namespace

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1)
{
    if (!JointActorsValid(physics, actor0, actor1, "PxRevoluteJointCreate: needs a dynamic actor and two distinct actors"))
        return nullptr;
    return KitNew<RevoluteJointImpl>(actor0 != nullptr ? &CoreOf(*actor0) : nullptr, localFrame0,
                                     actor1 != nullptr ? &CoreOf(*actor1) : nullptr, localFrame1);
}

PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1)
{
    if (!JointActorsValid(physics, actor0, actor1, "PxD6JointCreate: needs a dynamic actor and two distinct actors"))
        return nullptr;
    return KitNew<D6JointImpl>(actor0 != nullptr ? &CoreOf(*actor0) : nullptr, localFrame0,
                               actor1 != nullptr ? &CoreOf(*actor1) : nullptr, localFrame1);
}

PxHeightField* PxCreateHeightField(PxPhysics& physics, const PxHeightFieldDesc& desc)
{
    // Multiplied in 64 bits, so that large counts cannot wrap and match a small buffer. A field of
    // 3 rows and 4 columns needs 3 * 4 * 4 = 48 bytes.
    const uint64_t expected = (uint64_t)desc.nbRows * desc.nbColumns * 4;
    // Two rows and two columns are the least that form a cell, and RayHeightField relies on having
    // one. With the stride and total size checked here, the constructor can read the samples
    // without further tests.
    if (&physics != g_Physics || desc.nbRows < 2 || desc.nbColumns < 2 || desc.samples.data == nullptr ||
        desc.samples.stride != 4 || desc.format != PxHeightFieldFormat::eS16_TM || desc.samplesByteSize != expected)
    {
        ReportError(PxErrorCode::eINVALID_PARAMETER,
                    "PxCreateHeightField: needs at least 2 rows and 2 columns of 4-byte samples, rows x columns of them",
                    __FILE__, __LINE__);
        return nullptr;
    }
    return KitNew<HeightFieldImpl>(desc);
}

PxU32 PxCookedChecksum(const void* data, PxU32 size)
{
    const unsigned char* bytes = (const unsigned char*)data;
    // Starts with all bits set and is inverted at the end, so that zeros at the start or end of
    // the data change the result as well.
    PxU32 crc = ~0u;
    for (PxU32 i = 0; i < size; ++i)
    {
        crc ^= bytes[i];
        // The bracket is all ones when the lowest bit is set and zero otherwise, so the polynomial
        // is mixed in, or not, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

PxU32 PxPhysics::getNbTriangleMeshes() const
{
    return g_TriangleMeshCount.load();
}

PxU32 PxPhysics::getNbConvexMeshes() const
{
    return g_ConvexMeshCount.load();
}

PxTriangleMesh* PxCreateTriangleMesh(PxPhysics& physics, const void* data, PxU32 size)
{
    CookedMesh mesh;
    // The SDK is checked first, then the bytes, then that there is a triangle at all, since
    // Bullet's tree cannot be built over none.
    if (&physics != g_Physics || !ReadCooked(data, size, kTriangleMagic, mesh) || mesh.indices.empty())
        return nullptr;
    return KitNew<TriangleMeshImpl>(std::move(mesh));
}

PxConvexMesh* PxCreateConvexMesh(PxPhysics& physics, const void* data, PxU32 size)
{
    CookedMesh mesh;
    // A convex mesh is accepted without triangles as far as the reader goes; ReadCooked has made
    // sure that it has at least one point.
    if (&physics != g_Physics || !ReadCooked(data, size, kConvexMagic, mesh))
        return nullptr;
    return KitNew<ConvexMeshImpl>(std::move(mesh));
}

PxReal PxCombineValues(PxReal a, PxReal b, PxCombineMode::Enum modeA, PxCombineMode::Enum modeB)
{
    // When the two modes differ, the one that comes later in the enum wins, so the order of its
    // values is part of the rule. With 0.2 and 0.6, multiplying gives 0.12 and averaging 0.4.
    switch (std::max(modeA, modeB))
    {
        case PxCombineMode::eMIN:
            return std::min(a, b);
        case PxCombineMode::eMULTIPLY:
            return a * b;
        case PxCombineMode::eMAX:
            return std::max(a, b);
        default:
            return (a + b) * 0.5f;
    }
}

// The lengths and speeds scale with the tolerances: a speed of 10 gives a bounce threshold of 2.
// The filter shader and the dispatcher start as null, so a fresh description is not valid until
// the caller has set both.
PxSceneDesc::PxSceneDesc(const PxTolerancesScale& scale)
    : gravity(0, 0, 0)
    , simulationEventCallback(nullptr)
    , filterShader(nullptr)
    , filterShaderData(nullptr)
    , filterShaderDataSize(0)
    , cpuDispatcher(nullptr)
    , flags(0)
    , frictionType(PxFrictionType::ePATCH)
    , bounceThresholdVelocity(0.2f * scale.speed)
    , frictionOffsetThreshold(0.04f * scale.length)
    , contactCorrelationDistance(0.025f * scale.length)
    , meshContactMargin(0.01f * scale.length)
    , wakeCounterResetValue(0.4f)
    , ccdMaxPasses(1)
    , solverBatchSize(128)
    , nbContactDataBlocks(0)
    , maxNbContactDataBlocks(65536)
    , contactReportStreamBufferSize(8192)
    , dynamicTreeRebuildRateHint(100)
    , userData(nullptr)
{
}

bool PxSceneDesc::isValid() const
{
    // Shader data of a size above zero needs a pointer to go with it; none at all is fine.
    return filterShader != nullptr && cpuDispatcher != nullptr && (filterShaderData != nullptr || filterShaderDataSize == 0) &&
           bounceThresholdVelocity > 0 && ccdMaxPasses >= 1;
}

// The skin width scales with the length and the area with its square, so that both fit the unit
// the caller works in.
PxCookingParams::PxCookingParams(const PxTolerancesScale& toleranceScale)
    : targetPlatform(0)
    , skinWidth(0.025f * toleranceScale.length)
    , areaTestEpsilon(0.06f * toleranceScale.length * toleranceScale.length)
    , suppressTriangleMeshRemapTable(false)
    , meshSizePerformanceTradeOff(0.55f)
    , scale(toleranceScale)
{
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        // Reported through the caller's callback directly, as ReportError has no foundation to go
        // through yet.
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER,
                                  "Wrong version: the physics kit's version word is 0x03030100", __FILE__, __LINE__);
        return nullptr;
    }
    if (g_Foundation != nullptr)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_OPERATION,
                                  "Foundation object exists already. Only one instance per process can be created.",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    // Straight from the user's allocator: the kit's heap cannot serve this block, as it draws on
    // the very foundation being made. release() gives it back the same way.
    void* memory = allocator.allocate(sizeof(FoundationImpl), "PxFoundation", __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    g_Foundation = new (memory) FoundationImpl(allocator, errorCallback);
    // Both pairs of hooks share the freeing function. They are set only after g_Foundation, so
    // that Bullet's next block already comes from this allocator.
    btAlignedAllocSetCustom(BulletAllocate, BulletAlignedFree);
    btAlignedAllocSetCustomAligned(BulletAlignedAllocate, BulletAlignedFree);
    g_KitHooks = true;
    return g_Foundation;
}

void KitUseBulletDefaultAllocation(bool useDefault)
{
    // Going back to the kit's hooks works only if a foundation has set them before. A block has to
    // be freed under the hooks it was made with, since the kit's Free reads a word in front of it
    // that Bullet's own allocation does not write.
    const bool kit = !useDefault && g_KitHooks;
    btAlignedAllocSetCustom(kit ? BulletAllocate : nullptr, kit ? BulletAlignedFree : nullptr);
    btAlignedAllocSetCustomAligned(kit ? BulletAlignedAllocate : nullptr, kit ? BulletAlignedFree : nullptr);
}

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool,
                               PxProfileZoneManager*)
{
    // The version and the foundation are compared before anything is made; a foundation that has
    // been released no longer matches.
    if (version != PX_PHYSICS_VERSION || &foundation != g_Foundation)
    {
        ReportError(PxErrorCode::eINVALID_PARAMETER, "PxCreatePhysics: wrong version or foundation", __FILE__,
                    __LINE__);
        return nullptr;
    }
    // One SDK at a time, because the hooks set below and g_Physics are shared by the whole
    // process.
    if (g_Physics != nullptr)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "PxCreatePhysics: the SDK exists already", __FILE__, __LINE__);
        return nullptr;
    }
    g_Physics = KitNew<PhysicsImpl>(scale);
    // The two filters decide which children of compounds collide, and the contact hook gives each
    // new point the materials' values. PhysicsImpl::release() takes all three out again.
    gCompoundChildShapePairCallback = ChildShapePairMeets;
    gCompoundCompoundChildShapePairCallback = ChildShapePairMeets;
    gContactAddedCallback = CombineMaterials;
    return g_Physics;
}

// Bullet has no separate modules to register: these calls only check their SDK.
void PxRegisterArticulations(PxPhysics&) {}
void PxRegisterHeightFields(PxPhysics&) {}
void PxRegisterCloth(PxPhysics&) {}
void PxRegisterParticles(PxPhysics&) {}

bool PxInitExtensions(PxPhysics& physics)
{
    // Succeeds for the living SDK only; a pointer to another one is refused without a report.
    if (&physics != g_Physics)
        return false;
    g_ExtensionsOpen = true;
    return true;
}

void PxCloseExtensions()
{
    g_ExtensionsOpen = false;
}

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    // Needs the foundation but no SDK, so meshes can be cooked before PxCreateBasePhysics is
    // called or without it.
    if (version != PX_PHYSICS_VERSION || &foundation != g_Foundation)
        return nullptr;
    return KitNew<CookingImpl>(params);
}

bool PxInitVehicleSDK(PxPhysics& physics, PxSerializationRegistry*)
{
    if (&physics != g_Physics)
        return false;
    g_VehicleSDKOpen = true;
    return true;
}

void PxCloseVehicleSDK()
{
    g_VehicleSDKOpen = false;
}
} // namespace physx
