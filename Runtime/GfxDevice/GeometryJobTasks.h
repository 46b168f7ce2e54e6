#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;

// Lets job threads fill vertex buffer ranges directly: the device maps each range, one job per
// range fills it, and the range is unmapped when its job is synchronised or the frame ends. Used
// by the thread that drives the device.
class GeometryJobTasks
{
  public:
    GeometryJobTasks();

    void ScheduleGeometryJobs(GfxDevice& device, void (*jobFunction)(void*),
                              const GeometryJobInstruction* instructions, unsigned count, bool threaded);
    // Waits for the job of that slot and unmaps its range; a slot that holds no job is ignored.
    void SyncGeometryJob(GfxDevice& device, unsigned slot);
    void EndGeometryJobFrame(GfxDevice& device);

  private:
    struct Slot
    {
        VertexBuffer* buffer; // mapped; null when the slot is free
        UInt32 mappedSize;
        JobFence fence;
    };
    dynamic_array<Slot> m_Slots;
};
