#pragma once

// The kit's types by name only, for headers that hold pointers to them.

namespace Geo
{
class IGeoStream;
struct GeoGuid;
struct Matrix;
} // namespace Geo

namespace Enlighten
{
struct KitBlock;
struct RadSystemCore;
struct InputWorkspace;
struct RadProbeSetCore;
struct RadCubeMapCore;
struct TextureAlbedoWorkspaceMaterialData;
struct PrecomputedVisibilityData;
struct InputLight;
struct InputLightFalloffTable;
struct InputLightingBuffer;
struct SystemAlbedoData;
struct TaskProcessor;
struct UpdateManagerProperties;
struct UpdateManagerWorkerProperties;
class BaseSystem;
class CpuSystem;
class BaseProbeSet;
class BaseCubeMap;
class IThreadGroup;
class ILimiter;
class TaskWorker;
class IUpdateManager;
class BaseUpdateManager;
class MultithreadCpuUpdateManager;
} // namespace Enlighten
