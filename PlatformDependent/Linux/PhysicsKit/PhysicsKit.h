#pragma once

// The physics kit the 3D physics subsystem calls: foundation, SDK, materials, scenes, rigid actors
// and their shapes, with the callbacks the engine implements (allocator, error stream, CPU
// dispatcher, filter shader, event callback). Simulated by Bullet in single precision; what Bullet
// lacks (pair filtering with a cache, material combining, the bounce threshold per scene) is done
// here. Objects are owned by their creator until release(). Main thread only, except the step task
// (the dispatcher's thread) and the filter shader it calls.

#include <cstddef>
#include <cstdint>

namespace physx
{
typedef uint32_t PxU32;
typedef int32_t PxS32;
typedef uint16_t PxU16;
typedef uint8_t PxU8;
typedef float PxReal;

// The only version start-up accepts.
const PxU32 PX_PHYSICS_VERSION = 0x03030100;
const PxU32 kPxMaxMaterialCount = 65535;

struct PxVec3
{
    PxVec3()
        : x(0)
        , y(0)
        , z(0)
    {
    }
    PxVec3(PxReal ax, PxReal ay, PxReal az)
        : x(ax)
        , y(ay)
        , z(az)
    {
    }
    bool operator==(const PxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    PxReal x, y, z;
};

struct PxQuat
{
    PxQuat()
        : x(0)
        , y(0)
        , z(0)
        , w(1)
    {
    }
    PxQuat(PxReal ax, PxReal ay, PxReal az, PxReal aw)
        : x(ax)
        , y(ay)
        , z(az)
        , w(aw)
    {
    }
    PxReal x, y, z, w;
};

struct PxTransform
{
    PxTransform() {}
    explicit PxTransform(const PxVec3& position)
        : p(position)
    {
    }
    PxTransform(const PxVec3& position, const PxQuat& rotation)
        : q(rotation)
        , p(position)
    {
    }
    PxQuat q;
    PxVec3 p;
};

struct PxErrorCode
{
    enum Enum
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
    };
};

class PxAllocatorCallback
{
  public:
    virtual ~PxAllocatorCallback() {}
    // 16-byte-aligned blocks.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxErrorCallback
{
  public:
    virtual ~PxErrorCallback() {}
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

// A unit of work the kit hands to the CPU dispatcher: run it once, then release it.
class PxBaseTask
{
  public:
    virtual ~PxBaseTask() {}
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void release() = 0;
};

class PxCpuDispatcher
{
  public:
    virtual ~PxCpuDispatcher() {}
    // May be called from any thread.
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

class PxFoundation
{
  public:
    virtual ~PxFoundation() {}
    virtual void release() = 0;
    virtual PxErrorCallback& getErrorCallback() = 0;
    virtual PxAllocatorCallback& getAllocatorCallback() = 0;
};

struct PxTolerancesScale
{
    PxTolerancesScale()
        : length(1)
        , mass(1000)
        , speed(10)
    {
    }
    PxReal length;
    PxReal mass;
    PxReal speed;
};

struct PxCombineMode
{
    // When two surfaces meet, the larger of their two modes decides.
    enum Enum
    {
        eAVERAGE = 0,
        eMIN = 1,
        eMULTIPLY = 2,
        eMAX = 3,
        eN_VALUES = 4,
    };
};

struct PxMaterialFlag
{
    enum Enum
    {
        eDISABLE_FRICTION = 1,
        eDISABLE_STRONG_FRICTION = 2,
    };
};
typedef PxU16 PxMaterialFlags;

class PxMaterial
{
  public:
    virtual ~PxMaterial() {}
    virtual void release() = 0;
    virtual void setDynamicFriction(PxReal value) = 0;
    virtual PxReal getDynamicFriction() const = 0;
    virtual void setStaticFriction(PxReal value) = 0;
    virtual PxReal getStaticFriction() const = 0;
    virtual void setRestitution(PxReal value) = 0;
    virtual PxReal getRestitution() const = 0;
    virtual void setFlag(PxMaterialFlag::Enum flag, bool value) = 0;
    virtual void setFlags(PxMaterialFlags flags) = 0;
    virtual PxMaterialFlags getFlags() const = 0;
    virtual void setFrictionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getFrictionCombineMode() const = 0;
    virtual void setRestitutionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual PxCombineMode::Enum getRestitutionCombineMode() const = 0;
    // Its slot in the SDK's material table (0 is the first material created).
    virtual PxU32 getIndex() const = 0;

    void* userData = nullptr;
};

// Combined values of two materials as the solver uses them.
PxReal PxCombineValues(PxReal a, PxReal b, PxCombineMode::Enum modeA, PxCombineMode::Enum modeB);

// Shape filter data: four words the filter shader and the queries read.
struct PxFilterData
{
    PxFilterData()
        : word0(0)
        , word1(0)
        , word2(0)
        , word3(0)
    {
    }
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3)
        : word0(w0)
        , word1(w1)
        , word2(w2)
        , word3(w3)
    {
    }
    bool operator==(const PxFilterData& o) const
    {
        return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
    }
    PxU32 word0, word1, word2, word3;
};

// Attributes of one object of a filtered pair: its type in the low bits, then flags.
typedef PxU32 PxFilterObjectAttributes;
struct PxFilterObjectType
{
    enum Enum
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1,
    };
};
struct PxFilterObjectFlag
{
    enum Enum
    {
        eKINEMATIC = 1 << 4,
        eTRIGGER = 1 << 5,
    };
};
inline bool PxFilterObjectIsTrigger(PxFilterObjectAttributes attributes)
{
    return (attributes & PxFilterObjectFlag::eTRIGGER) != 0;
}

struct PxFilterFlag
{
    enum Enum
    {
        eKILL = 1 << 0,
        eSUPPRESS = 1 << 1,
        eCALLBACK = 1 << 2,
        eNOTIFY = eCALLBACK | (1 << 3),
        eDEFAULT = 0,
    };
};
typedef PxU16 PxFilterFlags;

struct PxPairFlag
{
    enum Enum
    {
        eSOLVE_CONTACT = 1 << 0,
        eMODIFY_CONTACTS = 1 << 1,
        eNOTIFY_TOUCH_FOUND = 1 << 2,
        eNOTIFY_TOUCH_PERSISTS = 1 << 3,
        eNOTIFY_TOUCH_LOST = 1 << 4,
        eNOTIFY_THRESHOLD_FORCE_FOUND = 1 << 5,
        eNOTIFY_THRESHOLD_FORCE_PERSISTS = 1 << 6,
        eNOTIFY_THRESHOLD_FORCE_LOST = 1 << 7,
        eNOTIFY_CONTACT_POINTS = 1 << 9,
        eDETECT_DISCRETE_CONTACT = 1 << 10,
        eDETECT_CCD_CONTACT = 1 << 11,
    };
};
typedef PxU16 PxPairFlags;

typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                  PxPairFlags& pairFlags, const void* constantBlock,
                                                  PxU32 constantBlockSize);

// The extensions' shader: trigger pairs report touches found and lost, every other pair collides.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void* constantBlock,
                                              PxU32 constantBlockSize);

class PxActor;
class PxScene;
class PxShape;
class PxRigidActor;
class PxRigidStatic;
class PxRigidDynamic;
class PxJoint;
// The record of a broken joint.
struct PxConstraintInfo
{
    PxConstraintInfo()
        : constraint(nullptr)
        , externalReference(nullptr)
        , type(0)
    {
    }
    // The broken joint, given twice as the joint itself (the kit has no separate constraint).
    PxJoint* constraint;
    void* externalReference;
    PxU32 type;
};

// Contact reports: the touching shape pairs of a step, diffed against the step before. A shape or
// actor that left the scene is reported as a lost pair at the next fetch, with flags saying which
// side went; its pointer is then only a key (the object may be freed) and must not be followed.
struct PxContactPairPoint
{
    PxVec3 position;   // world space
    PxReal separation; // negative while the shapes overlap
    PxVec3 normal;     // the direction in which shape 0 must move to leave shape 1
    // The shapes' child index in their actor.
    PxU32 internalFaceIndex0;
    PxU32 internalFaceIndex1;
    PxVec3 impulse; // applied along the normal in the step
};

struct PxContactPairFlag
{
    enum Enum
    {
        eREMOVED_SHAPE_0 = 1 << 0,
        eREMOVED_SHAPE_1 = 1 << 1,
        eACTOR_PAIR_HAS_FIRST_TOUCH = 1 << 2,
        eACTOR_PAIR_LOST_TOUCH = 1 << 3,
        eINTERNAL_HAS_IMPULSES = 1 << 5,
    };
};
typedef PxU16 PxContactPairFlags;

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    const PxContactPairPoint* contactPoints = nullptr; // valid inside the callback only
    PxU32 contactCount = 0;
    PxContactPairFlags flags = 0;
    PxPairFlags events = 0; // eNOTIFY_TOUCH_FOUND, _PERSISTS or _LOST
    // Copies at most bufferSize points; the count copied.
    PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
    {
        const PxU32 count = contactCount < bufferSize ? contactCount : bufferSize;
        for (PxU32 i = 0; i < count; ++i)
            userBuffer[i] = contactPoints[i];
        return count;
    }
};

struct PxContactPairHeaderFlag
{
    enum Enum
    {
        eREMOVED_ACTOR_0 = 1 << 0,
        eREMOVED_ACTOR_1 = 1 << 1,
    };
};
typedef PxU16 PxContactPairHeaderFlags;

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxContactPairHeaderFlags flags = 0;
};

struct PxTriggerPairFlag
{
    enum Enum
    {
        eREMOVED_SHAPE_TRIGGER = 1 << 0,
        eREMOVED_SHAPE_OTHER = 1 << 1,
    };
};
typedef PxU8 PxTriggerPairFlags;

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    PxU32 status = 0; // eNOTIFY_TOUCH_FOUND or eNOTIFY_TOUCH_LOST
    PxTriggerPairFlags flags = 0;
};

// Reports of a step, delivered only inside fetchResults on its thread: removals since the last
// fetch first, then triggers, contacts (one call per actor pair), broken joints, wakes and sleeps.
// A pair asks for its events and contact points through the filter shader's pair flags; a trigger
// pair reports touch found and lost. Sleeping pairs report no persisting touch.
class PxSimulationEventCallback
{
  public:
    virtual ~PxSimulationEventCallback() {}
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
};

struct PxGeometryType
{
    enum Enum
    {
        eSPHERE = 0,
        ePLANE = 1,
        eCAPSULE = 2,
        eBOX = 3,
        eCONVEXMESH = 4,
        eTRIANGLEMESH = 5,
        eHEIGHTFIELD = 6,
        eINVALID = -1,
    };
};

class PxGeometry
{
  public:
    PxGeometryType::Enum getType() const { return m_Type; }

  protected:
    explicit PxGeometry(PxGeometryType::Enum type)
        : m_Type(type)
    {
    }
    PxGeometryType::Enum m_Type;
};

class PxBoxGeometry : public PxGeometry
{
  public:
    PxBoxGeometry(PxReal hx, PxReal hy, PxReal hz)
        : PxGeometry(PxGeometryType::eBOX)
        , halfExtents(hx, hy, hz)
    {
    }
    PxVec3 halfExtents;
};

class PxSphereGeometry : public PxGeometry
{
  public:
    explicit PxSphereGeometry(PxReal r)
        : PxGeometry(PxGeometryType::eSPHERE)
        , radius(r)
    {
    }
    PxReal radius;
};

class PxCapsuleGeometry : public PxGeometry
{
  public:
    // Along the local X axis; halfHeight is half the distance between the two end spheres' centres.
    PxCapsuleGeometry(PxReal r, PxReal hh)
        : PxGeometry(PxGeometryType::eCAPSULE)
        , radius(r)
        , halfHeight(hh)
    {
    }
    PxReal radius;
    PxReal halfHeight;
};

class PxTriangleMesh;
class PxConvexMesh;

// A mesh geometry's scale along the axes of its rotation (the kit takes the identity rotation).
struct PxMeshScale
{
    PxMeshScale()
        : scale(1, 1, 1)
    {
    }
    PxMeshScale(const PxVec3& s, const PxQuat& r)
        : scale(s)
        , rotation(r)
    {
    }
    PxVec3 scale;
    PxQuat rotation;
};

typedef PxU8 PxMeshGeometryFlags;

// A cooked triangle mesh at a positive scale: static or kinematic actors only. A shape holds a
// reference to its mesh.
class PxTriangleMeshGeometry : public PxGeometry
{
  public:
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh = nullptr, const PxMeshScale& scaling = PxMeshScale(),
                                    PxMeshGeometryFlags flags = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH)
        , scale(scaling)
        , meshFlags(flags)
        , triangleMesh(mesh)
    {
    }
    PxMeshScale scale;
    PxMeshGeometryFlags meshFlags;
    PxTriangleMesh* triangleMesh;
};

// A cooked convex hull at a positive scale. Its surface is the hull's own: the collision margin
// lies inside it.
class PxConvexMeshGeometry : public PxGeometry
{
  public:
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh = nullptr, const PxMeshScale& scaling = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH)
        , scale(scaling)
        , convexMesh(mesh)
    {
    }
    PxMeshScale scale;
    PxConvexMesh* convexMesh;
};

struct PxHeightFieldSample
{
    int16_t height;
    PxU8 materialIndex0; // its top bit: the cell's diagonal (kept, not read)
    PxU8 materialIndex1;
};

struct PxHeightFieldFormat
{
    enum Enum
    {
        eS16_TM = 1,
    };
};

// Rows × columns samples, row after row; samplesByteSize is the bytes at samples.data.
struct PxHeightFieldDesc
{
    PxU32 nbRows = 0;
    PxU32 nbColumns = 0;
    PxHeightFieldFormat::Enum format = PxHeightFieldFormat::eS16_TM;
    struct
    {
        const void* data = nullptr;
        PxU32 stride = 4;
    } samples;
    PxU32 samplesByteSize = 0;
    PxReal thickness = -1;
    PxReal convexEdgeThreshold = 0;
    PxU16 flags = 0;
};

// A grid of 16-bit heights the kit keeps a copy of; shapes hold it until their last one goes.
class PxHeightField
{
  public:
    virtual ~PxHeightField() {}
    virtual void release() = 0;
    virtual PxU32 getNbRows() const = 0;
    virtual PxU32 getNbColumns() const = 0;
    virtual PxHeightFieldSample getSample(PxU32 row, PxU32 column) const = 0;
    virtual PxReal getThickness() const = 0;
};

// Sample (row, column) sits at (row × rowScale, height × heightScale, column × columnScale) of
// the shape's frame: rows run along x, columns along z.
class PxHeightFieldGeometry : public PxGeometry
{
  public:
    PxHeightFieldGeometry()
        : PxGeometry(PxGeometryType::eHEIGHTFIELD)
    {
    }
    PxHeightFieldGeometry(PxHeightField* field, PxU16 flags, PxReal heightScale_, PxReal rowScale_, PxReal columnScale_)
        : PxGeometry(PxGeometryType::eHEIGHTFIELD)
        , heightField(field)
        , heightScale(heightScale_)
        , rowScale(rowScale_)
        , columnScale(columnScale_)
        , heightFieldFlags(flags)
    {
    }
    PxHeightField* heightField = nullptr;
    PxReal heightScale = 1;
    PxReal rowScale = 1;
    PxReal columnScale = 1;
    PxU16 heightFieldFlags = 0;
};

// One geometry of any of the kit's kinds, by value.
class PxGeometryHolder
{
  public:
    PxGeometryHolder()
        : m_Box(0, 0, 0)
        , m_Sphere(0)
        , m_Capsule(0, 0)
        , m_Type(PxGeometryType::eINVALID)
    {
    }
    explicit PxGeometryHolder(const PxGeometry& geometry)
        : PxGeometryHolder()
    {
        storeAny(geometry);
    }
    void storeAny(const PxGeometry& geometry);
    PxGeometryType::Enum getType() const { return m_Type; }
    // The stored geometry; a sphere of radius 0 when none is.
    const PxGeometry& any() const;
    PxBoxGeometry& box() { return m_Box; }
    PxSphereGeometry& sphere() { return m_Sphere; }
    PxCapsuleGeometry& capsule() { return m_Capsule; }
    const PxBoxGeometry& box() const { return m_Box; }
    const PxSphereGeometry& sphere() const { return m_Sphere; }
    const PxCapsuleGeometry& capsule() const { return m_Capsule; }
    PxTriangleMeshGeometry& triangleMesh() { return m_TriangleMesh; }
    PxConvexMeshGeometry& convexMesh() { return m_ConvexMesh; }
    const PxTriangleMeshGeometry& triangleMesh() const { return m_TriangleMesh; }
    const PxConvexMeshGeometry& convexMesh() const { return m_ConvexMesh; }
    PxHeightFieldGeometry& heightField() { return m_HeightField; }
    const PxHeightFieldGeometry& heightField() const { return m_HeightField; }

  private:
    PxBoxGeometry m_Box;
    PxSphereGeometry m_Sphere;
    PxCapsuleGeometry m_Capsule;
    PxTriangleMeshGeometry m_TriangleMesh;
    PxConvexMeshGeometry m_ConvexMesh;
    PxHeightFieldGeometry m_HeightField;
    PxGeometryType::Enum m_Type;
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

struct PxHitFlag
{
    enum Enum
    {
        ePOSITION = 1 << 0,
        eNORMAL = 1 << 1,
        eDISTANCE = 1 << 2,
        eUV = 1 << 3,
    };
};
typedef PxU16 PxHitFlags;

struct PxRaycastHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    PxU32 faceIndex = 0xFFFFFFFF;
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = 3.4028235e38f;
    PxReal u = 0, v = 0;
};

// Queries on one geometry at a pose, with no scene.
struct PxGeometryQuery
{
    // The box around the geometry, its extents scaled by inflation about its centre.
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation = 1.01f);
    // The first hit along a unit direction within maxDistance; 0 or 1 hits. A ray starting inside
    // hits at distance 0 with the normal against the ray.
    static PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry,
                         const PxTransform& pose, PxReal maxDistance, PxHitFlags hitFlags, PxU32 maxHits,
                         PxRaycastHit* hits, bool anyHit = false);
};

struct PxShapeFlag
{
    enum Enum
    {
        eSIMULATION_SHAPE = 1 << 0,
        eSCENE_QUERY_SHAPE = 1 << 1,
        eTRIGGER_SHAPE = 1 << 2,
        eVISUALIZATION = 1 << 3,
    };
};
typedef PxU16 PxShapeFlags;

class PxShape
{
  public:
    virtual ~PxShape() {}
    virtual PxGeometryType::Enum getGeometryType() const = 0;
    virtual void setSimulationFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getSimulationFilterData() const = 0;
    virtual void setQueryFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getQueryFilterData() const = 0;
    virtual void setFlag(PxShapeFlag::Enum flag, bool value) = 0;
    virtual void setFlags(PxShapeFlags flags) = 0;
    virtual PxShapeFlags getFlags() const = 0;
    virtual void setMaterials(PxMaterial* const* materials, PxU16 count) = 0;
    virtual PxU16 getNbMaterials() const = 0;
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const = 0;
    virtual void setLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose() const = 0;
    virtual void setContactOffset(PxReal offset) = 0;
    virtual PxReal getContactOffset() const = 0;
    virtual void setRestOffset(PxReal offset) = 0;
    virtual PxReal getRestOffset() const = 0;
    virtual PxRigidActor* getActor() const = 0;
    virtual PxGeometryHolder getGeometry() const = 0;
    // Of the shape's own kind only; pose, flags, materials and filter data stay.
    virtual void setGeometry(const PxGeometry& geometry) = 0;
    bool getBoxGeometry(PxBoxGeometry& out) const { return Read(PxGeometryType::eBOX, &out); }
    bool getSphereGeometry(PxSphereGeometry& out) const { return Read(PxGeometryType::eSPHERE, &out); }
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const { return Read(PxGeometryType::eCAPSULE, &out); }
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const
    {
        return Read(PxGeometryType::eTRIANGLEMESH, &out);
    }
    bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const { return Read(PxGeometryType::eCONVEXMESH, &out); }
    bool getHeightFieldGeometry(PxHeightFieldGeometry& out) const { return Read(PxGeometryType::eHEIGHTFIELD, &out); }

    void* userData = nullptr;

  private:
    bool Read(PxGeometryType::Enum type, PxGeometry* out) const;
};

struct PxActorType
{
    enum Enum
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1,
        eCLOTH = 2,
    };
};

struct PxActorTypeSelectionFlag
{
    enum Enum
    {
        eRIGID_STATIC = 1 << 0,
        eRIGID_DYNAMIC = 1 << 1,
        eCLOTH = 1 << 2,
    };
};
typedef PxU16 PxActorTypeSelectionFlags;

struct PxActorFlag
{
    enum Enum
    {
        eDISABLE_GRAVITY = 1 << 1,
    };
};
typedef PxU16 PxActorFlags;

class PxActor
{
  public:
    virtual ~PxActor() {}
    // Removes the actor from its scene and frees it with its shapes.
    virtual void release() = 0;
    virtual PxActorType::Enum getType() const = 0;
    virtual PxScene* getScene() const = 0;

    void* userData = nullptr;
};

class PxRigidActor : public PxActor
{
  public:
    // An exclusive shape of this actor, at the identity local pose; null for an unknown geometry.
    virtual PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount,
                                 PxShapeFlags flags) = 0;
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material)
    {
        PxMaterial* one = const_cast<PxMaterial*>(&material);
        return createShape(geometry, &one, 1,
                           PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION);
    }
    // Takes the shape off the actor and frees it.
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
    virtual PxU32 getNbShapes() const = 0;
    virtual PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;
    virtual PxTransform getGlobalPose() const = 0;
};

class PxRigidStatic : public PxRigidActor
{
};

struct PxRigidBodyFlag
{
    enum Enum
    {
        eKINEMATIC = 1 << 0,
        eENABLE_CCD = 1 << 2,
    };
};
typedef PxU16 PxRigidBodyFlags;

struct PxForceMode
{
    enum Enum
    {
        eFORCE = 0,
        eIMPULSE = 1,
        eVELOCITY_CHANGE = 2,
        eACCELERATION = 3,
    };
};

class PxRigidDynamic : public PxRigidActor
{
  public:
    virtual void setMass(PxReal mass) = 0;
    virtual PxReal getMass() const = 0;
    virtual void setLinearVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    // For the next step only; nothing on a kinematic actor or one out of a scene. Acceleration
    // and velocity change ignore the mass (the inertia for torques).
    virtual void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    // The centre of mass in the actor's frame (the kit keeps its rotation the identity).
    virtual PxTransform getCMassLocalPose() const = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;
    // Either of these makes the centre and inertia the caller's: shape changes keep them until
    // PxRigidBodyExt computes them again. A zero inertia component locks that axis.
    virtual void setCMassLocalPose(const PxTransform& pose) = 0;
    virtual void setMassSpaceInertiaTensor(const PxVec3& inertia) = 0;
    virtual void setLinearDamping(PxReal damping) = 0;
    virtual PxReal getLinearDamping() const = 0;
    virtual void setAngularDamping(PxReal damping) = 0;
    virtual PxReal getAngularDamping() const = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual PxActorFlags getActorFlags() const = 0;
    // Kept per actor; Bullet solves the whole scene with one count (the scene's).
    virtual void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations = 1) = 0;
    virtual void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const = 0;
    // Mass-normalised kinetic energy below which the actor may fall asleep.
    virtual void setSleepThreshold(PxReal threshold) = 0;
    virtual PxReal getSleepThreshold() const = 0;
    // A kinematic actor reaches the target in the next step, moving at the velocity that takes.
    virtual void setKinematicTarget(const PxTransform& target) = 0;
    virtual bool getKinematicTarget(PxTransform& target) const = 0;
    virtual void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) = 0;
    virtual PxRigidBodyFlags getRigidBodyFlags() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
    virtual bool isSleeping() const = 0;
    // Times wakeUp was asked for (also by the scene's gravity or the engine).
    virtual PxU32 getWakeUpCount() const = 0;
};

// Scene queries.
struct PxQueryFlag
{
    enum Enum
    {
        eSTATIC = 1 << 0,
        eDYNAMIC = 1 << 1,
        ePREFILTER = 1 << 2,
        ePOSTFILTER = 1 << 3,
        eANY_HIT = 1 << 4,
        eNO_BLOCK = 1 << 5,
    };
};
typedef PxU16 PxQueryFlags;

struct PxQueryHitType
{
    enum Enum
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2,
    };
};

struct PxQueryFilterData
{
    PxQueryFilterData()
        : flags(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)
    {
    }
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f)
        : data(d)
        , flags(f)
    {
    }
    PxFilterData data;
    PxQueryFlags flags;
};

// Asked for each candidate shape (pre) and each exact hit (post) when the query flags say so.
class PxQueryFilterCallback
{
  public:
    virtual ~PxQueryFilterCallback() {}
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxRaycastHit& hit) = 0;
};

// The closest blocking hit and the touches closer than it, at most maxNbTouches, in the order
// the broadphase found them.
struct PxRaycastCallback
{
    PxRaycastCallback(PxRaycastHit* touchBuffer, PxU32 touchCount)
        : touches(touchBuffer)
        , maxNbTouches(touchCount)
    {
    }
    PxRaycastHit block;
    bool hasBlock = false;
    PxRaycastHit* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

// Sweeps report hits as rays do (u and v zero); a shape the geometry overlaps at the start is hit
// at distance 0 with the normal against the sweep.
typedef PxRaycastHit PxSweepHit;
typedef PxRaycastCallback PxSweepCallback;

struct PxOverlapHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
};

struct PxOverlapCallback
{
    PxOverlapCallback(PxOverlapHit* touchBuffer, PxU32 touchCount)
        : touches(touchBuffer)
        , maxNbTouches(touchCount)
    {
    }
    PxOverlapHit block;
    bool hasBlock = false;
    PxOverlapHit* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

struct PxSceneFlag
{
    enum Enum
    {
        eENABLE_CCD = 4,
        eADAPTIVE_FORCE = 16,
    };
};
typedef PxU32 PxSceneFlags;

struct PxFrictionType
{
    enum Enum
    {
        ePATCH = 0,
        eONE_DIRECTIONAL = 1,
        eTWO_DIRECTIONAL = 2,
    };
};

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale);
    // A scene needs a filter shader and a CPU dispatcher.
    bool isValid() const;

    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback;
    PxSimulationFilterShader filterShader;
    const void* filterShaderData;
    PxU32 filterShaderDataSize;
    PxCpuDispatcher* cpuDispatcher;
    PxSceneFlags flags;
    PxFrictionType::Enum frictionType;
    PxReal bounceThresholdVelocity;
    PxReal frictionOffsetThreshold;
    PxReal contactCorrelationDistance;
    PxReal meshContactMargin;
    PxReal wakeCounterResetValue;
    PxU32 ccdMaxPasses;
    PxU32 solverBatchSize;
    PxU32 nbContactDataBlocks;
    PxU32 maxNbContactDataBlocks;
    PxU32 contactReportStreamBufferSize;
    PxU32 dynamicTreeRebuildRateHint;
    void* userData;
};

class PxScene
{
  public:
    virtual ~PxScene() {}
    virtual void release() = 0;
    virtual void setSimulationEventCallback(PxSimulationEventCallback* callback) = 0;
    virtual PxSimulationEventCallback* getSimulationEventCallback() const = 0;
    virtual void setGravity(const PxVec3& gravity) = 0;
    virtual PxVec3 getGravity() const = 0;
    virtual void setBounceThresholdVelocity(PxReal velocity) = 0;
    virtual PxReal getBounceThresholdVelocity() const = 0;
    virtual PxSceneFlags getFlags() const = 0;
    virtual PxCpuDispatcher* getCpuDispatcher() const = 0;
    virtual void addActor(PxActor& actor) = 0;
    virtual void removeActor(PxActor& actor, bool wakeOnLostTouch = true) = 0;
    virtual PxU32 getNbActors(PxActorTypeSelectionFlags types) const = 0;
    virtual PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize,
                            PxU32 startIndex = 0) const = 0;
    // The actor's shape pairs go through the filter shader again at the next step.
    virtual void resetFiltering(PxActor& actor) = 0;
    // Hands one step task to the dispatcher: the step of dt, then the completion task.
    virtual void simulate(PxReal dt, PxBaseTask* completionTask = nullptr, void* scratchBlock = nullptr,
                          PxU32 scratchBlockSize = 0, bool controlSimulation = true) = 0;
    virtual bool checkResults(bool block = false) = 0;
    virtual bool fetchResults(bool block = false, PxU32* errorState = nullptr) = 0;
    // A ray of a unit direction against the scene-query shapes, blocking by default; true when it
    // found a block or a touch. Read-only: several threads may query while no step runs.
    virtual bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hits,
                         PxHitFlags hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;
    // A box, sphere or capsule at pose moved along a unit direction; main thread.
    virtual bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
                       PxSweepCallback& hits, PxHitFlags hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
                       const PxQueryFilterData& filterData = PxQueryFilterData(),
                       PxQueryFilterCallback* filterCall = nullptr) const = 0;
    // The shapes a box, sphere or capsule at pose overlaps; main thread. The post-filter is not run.
    virtual bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hits,
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;

    // Counters of the kit: resetFiltering calls, and filter shader calls.
    virtual PxU32 getFilteringResetCount() const = 0;
    virtual PxU32 getFilterShaderCallCount() const = 0;

    void* userData = nullptr;
};

class PxClothFabric;
class PxCloth;
struct PxClothParticle;

class PxPhysics
{
  public:
    virtual ~PxPhysics() {}
    virtual void release() = 0;
    virtual const PxTolerancesScale& getTolerancesScale() const = 0;
    // Null when the description is not valid.
    virtual PxScene* createScene(const PxSceneDesc& desc) = 0;
    // Null when all 65535 material slots are taken.
    virtual PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) = 0;
    virtual PxU32 getNbMaterials() const = 0;
    // Live materials in index order from the startIndex-th one on.
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const = 0;
    virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
    virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;
    // Cooked meshes alive in the process: made and not yet freed (a shape keeps its mesh alive).
    PxU32 getNbTriangleMeshes() const;
    PxU32 getNbConvexMeshes() const;
    // A cloth of the fabric's particles at pose (PhysicsKitCloth.h); particle i stays point i.
    // Null when the particles or the fabric can't be used. Flags are PxClothFlag bits.
    PxCloth* createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles,
                         PxU16 flags);
};

// Mass properties from the actor's shapes.
struct PxRigidBodyExt
{
    // The mass goes to the simulation shapes by their volume (all shapes with includeNonSimShapes);
    // the centre of mass is their volume-weighted centre, or massLocalPose when given; the inertia
    // is the shapes' own, moved to that centre. False when no shape counts.
    static bool setMassAndUpdateInertia(PxRigidDynamic& body, PxReal mass, const PxVec3* massLocalPose = nullptr,
                                        bool includeNonSimShapes = false);
    // The same with the mass of the counted shapes' total volume at the density; false (nothing
    // changed) when no shape counts or the mass would not be positive.
    static bool updateMassAndInertia(PxRigidDynamic& body, PxReal density, const PxVec3* massLocalPose = nullptr,
                                     bool includeNonSimShapes = false);
    // A force at a world point: the force at the centre of mass and the torque of its lever.
    static void addForceAtPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& position,
                              PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    // The same with force and point in the actor's frame.
    static void addLocalForceAtLocalPos(PxRigidDynamic& body, const PxVec3& force, const PxVec3& position,
                                        PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    // The velocity of the body's material at a world point.
    static PxVec3 getVelocityAtPos(const PxRigidDynamic& body, const PxVec3& position);
    // The body's scene-query shapes swept together in its scene: the closest blocking hit, or up to
    // touchCount touches (their count; -1 when more were found than fit).
    static bool linearSweepSingle(PxRigidDynamic& body, PxScene& scene, const PxVec3& unitDir, PxReal distance,
                                  PxHitFlags flags, PxSweepHit& closestHit, const PxQueryFilterData& filterData,
                                  PxQueryFilterCallback* filterCall);
    static int linearSweepMultiple(PxRigidDynamic& body, PxScene& scene, const PxVec3& unitDir, PxReal distance,
                                   PxHitFlags flags, PxSweepHit* touchHits, PxU32 touchCount,
                                   const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall);
};

struct PxJointActorIndex
{
    enum Enum
    {
        eACTOR0 = 0,
        eACTOR1 = 1,
    };
};

struct PxConstraintFlag
{
    enum Enum
    {
        eBROKEN = 1 << 0,
        ePROJECT_TO_ACTOR0 = 1 << 1,
        ePROJECT_TO_ACTOR1 = 1 << 2,
        ePROJECTION = ePROJECT_TO_ACTOR0 | ePROJECT_TO_ACTOR1,
        eCOLLISION_ENABLED = 1 << 3,
    };
};
typedef PxU16 PxConstraintFlags;

// A joint between two actors, or an actor and the world (a null actor, whose local pose is then a
// world pose). Its frames are given relative to the actors' poses. A joint whose applied force or
// torque, measured after each step at actor 0's frame, exceeds its break values breaks: it stops
// acting and is reported once through onConstraintBreak.
class PxJoint
{
  public:
    virtual ~PxJoint() {}
    virtual void release() = 0;
    virtual void setActors(PxRigidActor* actor0, PxRigidActor* actor1) = 0;
    virtual void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const = 0;
    virtual void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& localPose) = 0;
    virtual PxTransform getLocalPose(PxJointActorIndex::Enum actor) const = 0;
    virtual void setBreakForce(PxReal force, PxReal torque) = 0;
    virtual void getBreakForce(PxReal& force, PxReal& torque) const = 0;
    virtual void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) = 0;
    virtual PxConstraintFlags getConstraintFlags() const = 0;

    void* userData = nullptr;
};

class PxFixedJoint : public PxJoint
{
};

// Null when neither actor is a dynamic one, or when both are the same.
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                 PxRigidActor* actor1, const PxTransform& localFrame1);

struct PxDistanceJointFlag
{
    enum Enum
    {
        eMAX_DISTANCE_ENABLED = 1 << 1,
        eMIN_DISTANCE_ENABLED = 1 << 2,
        eSPRING_ENABLED = 1 << 3,
    };
};
typedef PxU16 PxDistanceJointFlags;

// Keeps the distance between the two joint frames' origins within [min, max] (each end only when
// its flag is on; the maximum's is on at creation). With the spring flag the band's ends pull back
// with the stiffness and damping instead of stopping the bodies. A distance joint breaks on its
// break force alone: the impulse it may apply in a step is that force times the step.
class PxDistanceJoint : public PxJoint
{
  public:
    virtual PxReal getDistance() const = 0;
    virtual void setMinDistance(PxReal distance) = 0;
    virtual PxReal getMinDistance() const = 0;
    virtual void setMaxDistance(PxReal distance) = 0;
    virtual PxReal getMaxDistance() const = 0;
    virtual void setStiffness(PxReal stiffness) = 0;
    virtual PxReal getStiffness() const = 0;
    virtual void setDamping(PxReal damping) = 0;
    virtual PxReal getDamping() const = 0;
    virtual void setDistanceJointFlags(PxDistanceJointFlags flags) = 0;
    virtual void setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value) = 0;
    virtual PxDistanceJointFlags getDistanceJointFlags() const = 0;
};

// Null when neither actor is a dynamic one, or when both are the same.
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);

// Limits of the revolute and D6 joints. A contact distance of -1 is replaced as the constructors
// say; the limits act as hard stops unless a stiffness is given.
struct PxJointLimitParameters
{
    PxReal restitution = 0;
    PxReal bounceThreshold = 0;
    PxReal stiffness = 0;
    PxReal damping = 0;
    PxReal contactDistance = 0;
};

// -1: min(0.1, 0.49 × (upper − lower)); bounce threshold 0.5.
struct PxJointAngularLimitPair : PxJointLimitParameters
{
    PxJointAngularLimitPair(PxReal lowerLimit, PxReal upperLimit, PxReal contactDist = -1);
    PxReal upper, lower;
};

// -1: min(0.1, 0.49 × the smaller angle); bounce threshold 0.5.
struct PxJointLimitCone : PxJointLimitParameters
{
    PxJointLimitCone(PxReal yLimitAngle, PxReal zLimitAngle, PxReal contactDist = -1);
    PxReal yAngle, zAngle;
};

// -1: 0.01; bounce threshold 0.
struct PxJointLinearLimit : PxJointLimitParameters
{
    explicit PxJointLinearLimit(PxReal extent, PxReal contactDist = -1);
    PxReal value;
};

struct PxRevoluteJointFlag
{
    enum Enum
    {
        eLIMIT_ENABLED = 1 << 0,
        eDRIVE_ENABLED = 1 << 1,
        eDRIVE_FREESPIN = 1 << 2,
    };
};
typedef PxU16 PxRevoluteJointFlags;

// Turns about the frames' common x axis. The angle is that of frame 0 relative to frame 1; the
// limit bounds it. The drive makes actor 1's angular velocity relative to actor 0's, about the
// axis, reach the drive velocity with at most the force limit (the impulse limit × the step);
// with free spin it only ever speeds that up.
class PxRevoluteJoint : public PxJoint
{
  public:
    virtual PxReal getAngle() const = 0;
    virtual PxReal getVelocity() const = 0;
    virtual void setLimit(const PxJointAngularLimitPair& limits) = 0;
    virtual PxJointAngularLimitPair getLimit() const = 0;
    virtual void setDriveVelocity(PxReal velocity) = 0;
    virtual PxReal getDriveVelocity() const = 0;
    virtual void setDriveForceLimit(PxReal limit) = 0;
    virtual PxReal getDriveForceLimit() const = 0;
    virtual void setRevoluteJointFlags(PxRevoluteJointFlags flags) = 0;
    virtual void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) = 0;
    virtual PxRevoluteJointFlags getRevoluteJointFlags() const = 0;
};

// Null when neither actor is a dynamic one, or when both are the same.
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);

struct PxD6Axis
{
    enum Enum
    {
        eX = 0,
        eY = 1,
        eZ = 2,
        eTWIST = 3,
        eSWING1 = 4,
        eSWING2 = 5,
    };
};

struct PxD6Motion
{
    enum Enum
    {
        eLOCKED = 0,
        eLIMITED = 1,
        eFREE = 2,
    };
};

struct PxD6Drive
{
    enum Enum
    {
        eX = 0,
        eY = 1,
        eZ = 2,
        eSWING = 3,
        eTWIST = 4,
        eSLERP = 5,
    };
};

struct PxD6JointDriveFlag
{
    enum Enum
    {
        eACCELERATION = 1,
    };
};
typedef PxU32 PxD6JointDriveFlags;

struct PxD6JointDrive
{
    PxD6JointDrive() {}
    PxD6JointDrive(PxReal driveStiffness, PxReal driveDamping, PxReal driveForceLimit, bool isAcceleration = false)
        : stiffness(driveStiffness)
        , damping(driveDamping)
        , forceLimit(driveForceLimit)
        , flags(isAcceleration ? (PxD6JointDriveFlags)PxD6JointDriveFlag::eACCELERATION : 0)
    {
    }
    PxReal stiffness = 0;
    PxReal damping = 0;
    PxReal forceLimit = 3.40282347e38f;
    PxD6JointDriveFlags flags = 0;
};

// Six axes of frame 1 relative to frame 0, each locked, limited or free (all locked at creation):
// the linear ones within the linear limit, the twist within its pair, the two swings within the
// cone's angles. Drives are springs toward the drive pose with damping toward the drive
// velocities; the slerp drive acts on all three angular axes. Projection pulls the frames back
// together after a step once they are further apart than the tolerances. Each setter changes only
// what it names.
class PxD6Joint : public PxJoint
{
  public:
    virtual void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) = 0;
    virtual PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const = 0;
    virtual PxReal getTwist() const = 0;
    virtual void setLinearLimit(const PxJointLinearLimit& limit) = 0;
    virtual PxJointLinearLimit getLinearLimit() const = 0;
    virtual void setTwistLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getTwistLimit() const = 0;
    virtual void setSwingLimit(const PxJointLimitCone& limit) = 0;
    virtual PxJointLimitCone getSwingLimit() const = 0;
    virtual void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) = 0;
    virtual PxD6JointDrive getDrive(PxD6Drive::Enum index) const = 0;
    virtual void setDrivePosition(const PxTransform& pose) = 0;
    virtual PxTransform getDrivePosition() const = 0;
    virtual void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) = 0;
    virtual void getDriveVelocity(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setProjectionLinearTolerance(PxReal tolerance) = 0;
    virtual PxReal getProjectionLinearTolerance() const = 0;
    virtual void setProjectionAngularTolerance(PxReal tolerance) = 0;
    virtual PxReal getProjectionAngularTolerance() const = 0;
};

// Null when neither actor is a dynamic one, or when both are the same.
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1);

// Null, with an error, unless the description has at least 2 rows and 2 columns of 16-bit
// samples whose buffer holds exactly rows × columns samples of 4 bytes.
PxHeightField* PxCreateHeightField(PxPhysics& physics, const PxHeightFieldDesc& desc);

// Cooked collision meshes: points and triangles the kit checked when it read them. Counted
// references: release() gives the maker's up, each shape over the mesh holds one of its own, and
// the mesh is freed with the last.
class PxTriangleMesh
{
  public:
    virtual ~PxTriangleMesh() {}
    virtual void release() = 0;
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual PxU32 getNbTriangles() const = 0;
    // Three 32-bit indices a triangle.
    virtual const PxU32* getTriangles() const = 0;
    virtual PxU32 getReferenceCount() const = 0;
};

class PxConvexMesh
{
  public:
    virtual ~PxConvexMesh() {}
    virtual void release() = 0;
    // The hull's corners and its faces as triangles.
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual PxU32 getNbTriangles() const = 0;
    virtual const PxU32* getTriangles() const = 0;
    virtual PxU32 getReferenceCount() const = 0;
};

class PxOutputStream
{
  public:
    virtual ~PxOutputStream() {}
    virtual PxU32 write(const void* source, PxU32 count) = 0;
};

// Null for bytes that are not the kit's own cooked format (magic, version, counts that fit the
// size, the CRC-32, finite points, indices within the points).
PxTriangleMesh* PxCreateTriangleMesh(PxPhysics& physics, const void* data, PxU32 size);
// The CRC-32 (reflected, polynomial 0xEDB88320) that ends the cooked bytes, over all before it.
PxU32 PxCookedChecksum(const void* data, PxU32 size);
PxConvexMesh* PxCreateConvexMesh(PxPhysics& physics, const void* data, PxU32 size);

class PxProfileZoneManager;
class PxSerializationRegistry;

// Null for any version but PX_PHYSICS_VERSION, or when a foundation already exists.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
// Bullet's allocation hooks are process-wide, and a foundation points them at its allocator. A
// plain Bullet world beside the kit's (a benchmark's peer) turns Bullet's defaults on for its whole
// life and off after; off gives the kit's hooks back once a foundation has set them.
void KitUseBulletDefaultAllocation(bool useDefault);
PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                               bool trackOutstandingAllocations = false,
                               PxProfileZoneManager* profileZoneManager = nullptr);
void PxRegisterArticulations(PxPhysics& physics);
void PxRegisterHeightFields(PxPhysics& physics);
void PxRegisterCloth(PxPhysics& physics);
void PxRegisterParticles(PxPhysics& physics);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale);
    PxU32 targetPlatform;
    PxReal skinWidth;
    PxReal areaTestEpsilon;
    bool suppressTriangleMeshRemapTable;
    PxReal meshSizePerformanceTradeOff;
    PxTolerancesScale scale;
};

// Meshes are cooked through it by the mesh-collider work; here it is made and released.
class PxCooking
{
  public:
    virtual ~PxCooking() {}
    virtual void release() = 0;
    virtual const PxCookingParams& getParams() const = 0;
    // The kit's cooked format (with a CRC-32) of a triangle mesh (three indices a triangle) or of
    // the convex hull of the points (at most 256 corners); false for no points, no triangles, an
    // index past the points or a larger hull.
    virtual bool cookTriangleMesh(const PxVec3* points, PxU32 pointCount, const PxU32* indices,
                                  PxU32 triangleCount, PxOutputStream& stream) const = 0;
    virtual bool cookConvexMesh(const PxVec3* points, PxU32 pointCount, PxOutputStream& stream) const = 0;
};
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

bool PxInitVehicleSDK(PxPhysics& physics, PxSerializationRegistry* registry = nullptr);
void PxCloseVehicleSDK();
} // namespace physx
