#include "PlatformDependent/Linux/GameKit/GameKit.h"

#include <atomic>

namespace
{
std::atomic<GKLocalPlayerService*> s_LocalPlayerService{nullptr};
}

GKLocalPlayerService* GKGetLocalPlayerService()
{
    return s_LocalPlayerService.load(std::memory_order_acquire);
}

void GKSetLocalPlayerService(GKLocalPlayerService* service)
{
    s_LocalPlayerService.store(service, std::memory_order_release);
}
