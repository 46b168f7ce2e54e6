/*
 * Builds the update manager and its systems by placement new in blocks from the kit's allocator,
 * so a failed allocation returns null before any constructor runs.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include "Runtime/GI/Enlighten/AtlasedSystem.h"

#include <new>

HLRTManager::HLRTManager(const Enlighten::UpdateManagerProperties& properties)
    : Enlighten::MultithreadCpuUpdateManager(properties, nullptr)
{
}

HLRTManager::~HLRTManager()
{
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    void* memory = Geo::AlignedMalloc(sizeof(HLRTManager), alignof(HLRTManager) > 4 ? alignof(HLRTManager) : 4,
                                        "HLRTManager (properties)");
    if (memory == nullptr)
        return nullptr;
    return new (memory) HLRTManager(properties);
}

bool HLRTManager::Update()
{
    // The qualified name calls the common version directly; a plain virtual call would come
    // straight back into this override.
    return Enlighten::CpuUpdateManagerCommon::Update();
}

Enlighten::BaseSystem* HLRTManager::AllocateSystemInternal()
{
    void* memory = Geo::AlignedMalloc(sizeof(AtlasedSystem), alignof(AtlasedSystem) > 4 ? alignof(AtlasedSystem) : 4,
                                        "AtlasedSystem");
    if (memory == nullptr)
        return nullptr;
    return new (memory) AtlasedSystem();
}
