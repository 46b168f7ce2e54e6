/*
 * Chooses and creates the device the engine runs on. ParseGfxDeviceArgs stores the forced options
 * in two globals, and InitializeGfxDevice turns them, the processor count and the presence of a
 * person into flags for CreateClientGfxDevice. That returns either the real device or a client
 * joined to a worker that owns the real one. The arguments must be parsed before initialization to
 * have an effect.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"

#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDevicePlugins.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/LogAssert.h"

int g_ForcedGfxThreadingMode = 3;
int g_ForcedGfxRenderer = -1;

namespace
{
RealGfxDeviceFactoryFunc s_RealFactory = nullptr;
}

void SetRealGfxDeviceFactory(RealGfxDeviceFactoryFunc factory)
{
    s_RealFactory = factory;
}

void ParseGfxDeviceArgs()
{
    if (HasARGV("force-gfx-direct"))
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    else if (HasARGV("force-gfx-st"))
        g_ForcedGfxThreadingMode = kGfxThreadingModeNonThreaded;
    else if (HasARGV("force-gfx-mt"))
        g_ForcedGfxThreadingMode = kGfxThreadingModeThreaded;
    if (HasARGV("force-opengl"))
        g_ForcedGfxRenderer = kGfxRendererOpenGL;
}

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool forceRef)
{
    if (s_RealFactory != nullptr)
        return s_RealFactory(renderer, forceRef);
    if (renderer != kGfxRendererOpenGL)
        return nullptr;
    return CreateGLGfxDevice();
}

GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, unsigned int flags)
{
    const bool forceRef = (flags & kGfxCreateForceRef) != 0;
    if (flags & kGfxCreateDirect)
        return CreateRealGfxDevice(renderer, forceRef);

    // Replaying commands on a render thread is not available: a threaded request gets the
    // client without a render thread.
    const bool threaded = false;
    printf_console("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded);
    const bool noWorker = (flags & kGfxCreateNoWorker) != 0;
    GfxDeviceClient* client = ORVEX_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(threaded, noWorker);
    // Such a client goes back with neither a worker nor a real device attached here.
    if (noWorker)
        return client;

    if (renderer == 11)
        SetGfxDevice(client);
    GfxDeviceWorker* worker = ORVEX_NEW(GfxDeviceWorker, kMemGfxDevice)();
    if (!worker->Startup(renderer, threaded && !(flags & kGfxCreateWorkerWithoutThread), forceRef))
    {
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        ORVEX_DELETE(worker, kMemGfxDevice);
        // The global pointer may already name this client, set above for one renderer, so it is
        // cleared before the client is deleted.
        if (GetUncheckedGfxDevice() == client)
            SetGfxDevice(nullptr);
        ORVEX_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    client->SetWorker(worker);
    client->SetRealGfxDevice(worker->GetRealDevice());
    // Without a render thread, this thread reports the creation to the real device, so it holds
    // ownership for just that call.
    client->AcquireThreadOwnership();
    worker->GetRealDevice()->OnDeviceCreated(false);
    client->ReleaseThreadOwnership();
    return client;
}

bool InitializeGfxDevice()
{
    InstallGfxDevicePluginHooks();
    GetManagerPtrFromContext(ManagerContext::kPlayerSettings);
    const int processors = systeminfo::GetProcessorCount();
    const bool human = IsHumanControllingUs();

    bool threaded;
    // Forcing threads skips the tests. Otherwise a person, two processors and no "force-gfx-st"
    // are needed.
    if (g_ForcedGfxThreadingMode == kGfxThreadingModeThreaded)
        threaded = true;
    else
        threaded = human && processors >= 2 && g_ForcedGfxThreadingMode != kGfxThreadingModeNonThreaded;
    unsigned int flags = threaded ? kGfxCreateThreaded : 0;
    // The direct bit is added to the threaded one: forced direct on a 4-processor machine with a
    // person gives 1 | 4 = 5. CreateClientGfxDevice tests the direct bit first, so it wins.
    if (g_ForcedGfxThreadingMode == kGfxThreadingModeDirect)
        flags |= kGfxCreateDirect;

    GfxDevice* device = nullptr;
    if (g_ForcedGfxRenderer == -1)
        device = CreateClientGfxDevice(kGfxRendererOpenGL, flags);
    else
    {
        const GfxDeviceRenderer renderer = (GfxDeviceRenderer)g_ForcedGfxRenderer;
        printf_console("Forcing GfxDevice: %d\n", g_ForcedGfxRenderer);
        // A worker casts its device to the threadable type, so other renderers must be made
        // directly.
        if (!IsThreadableGfxDevice(renderer))
            flags = (threaded ? kGfxCreateThreaded : 0) | kGfxCreateDirect;
        device = CreateClientGfxDevice(renderer, flags);
        // The OpenGL fallback keeps the flags, so after a renderer that can't be threaded it is
        // created directly as well.
        if (device == nullptr)
            device = CreateClientGfxDevice(kGfxRendererOpenGL, flags);
    }
    SetGfxDevice(device);
    gGraphicsCaps.SharedCapsPostInitialize();
    return device != nullptr;
}
