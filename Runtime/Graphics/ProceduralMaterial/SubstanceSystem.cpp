#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

SubstanceSystem::SubstanceSystem()
{
    SubstanceDevice_ device = {0};
    if (substanceContextInitImpl(&m_Context, &device, kSubstanceApiVersion, nullptr) != 0)
    {
        ErrorString("Failed to initialize substance context");
        m_Context = nullptr;
        return;
    }
    substanceContextSetCallback(m_Context, kSubstanceCallbackMalloc, reinterpret_cast<void*>(&OnMalloc));
    substanceContextSetCallback(m_Context, kSubstanceCallbackFree, reinterpret_cast<void*>(&OnFree));
}

SubstanceSystem::~SubstanceSystem()
{
    if (m_Context != nullptr)
        substanceContextRelease(m_Context);
}

void* SubstanceSystem::OnMalloc(size_t bytes, size_t alignment)
{
    return malloc_internal(bytes, (int)std::max<size_t>(alignment, 16), kMemSubstance,
                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void SubstanceSystem::OnFree(void* memory)
{
    free_alloc_internal(memory, kMemSubstance);
}
