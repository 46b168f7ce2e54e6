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

std::vector<uint8_t> GKImagePNGRepresentation(const GKImage& image)
{
    return image.encoded;
}

GKDialogController& GKDialogController::sharedDialogController()
{
    static GKDialogController s_Shared;
    return s_Shared;
}

void GKDialogController::presentViewController(GKViewController* controller)
{
    m_Presented = controller;
    GKLocalPlayerService* service = GKGetLocalPlayerService();
    const auto closed = [controller]
    {
        if (controller->delegate != nullptr)
            controller->delegate->viewControllerDidFinish(controller);
    };
    if (service == nullptr || !service->PresentView(*controller, m_ParentWindow, closed))
        closed();
}

void GKDialogController::dismiss()
{
    if (m_Presented.exchange(nullptr) == nullptr)
        return;
    if (GKLocalPlayerService* service = GKGetLocalPlayerService())
        service->DismissView();
}
