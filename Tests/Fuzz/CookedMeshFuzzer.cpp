// libFuzzer target over the physics kit's reader of cooked collision meshes, which asset files
// feed: both kinds read from an exact-size copy, so any read past the bytes is the sanitizer's to
// see. When the first byte is odd the input's last four bytes are replaced by the checksum of the
// rest, so the reader's checks behind the checksum are reached too.

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace physx;

namespace
{
class Allocator : public PxAllocatorCallback
{
  public:
    void* allocate(size_t size, const char*, const char*, int) override { return aligned_alloc(16, (size + 15) & ~(size_t)15); }
    void deallocate(void* pointer) override { free(pointer); }
};
class Errors : public PxErrorCallback
{
  public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

PxPhysics& Physics()
{
    static Allocator allocator;
    static Errors errors;
    static PxPhysics* physics = [] {
        PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        return PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    }();
    return *physics;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<unsigned char> bytes(data + 1, data + size);
    if ((data[0] & 1) && bytes.size() >= 4)
    {
        const uint32_t crc = PxCookedChecksum(bytes.data(), (PxU32)bytes.size() - 4);
        for (int i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + i] = (unsigned char)(crc >> (8 * i));
    }
    const PxU32 length = (PxU32)bytes.size();
    // An exact-size heap copy, so that a read past it is seen.
    unsigned char* exact = (unsigned char*)malloc(length != 0 ? length : 1);
    if (length != 0)
        memcpy(exact, bytes.data(), length);
    if (PxTriangleMesh* mesh = PxCreateTriangleMesh(Physics(), exact, length))
    {
        if (mesh->getNbVertices() == 0)
            abort();
        mesh->release();
    }
    if (PxConvexMesh* mesh = PxCreateConvexMesh(Physics(), exact, length))
        mesh->release();
    free(exact);
    return 0;
}
