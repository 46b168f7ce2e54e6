/*
 * Runs jobs that fill mapped vertex buffer ranges, with a slot chosen by job id. Scheduling maps a
 * range, notes it in the slot and hands over the job; syncing waits for the slot's fence and
 * unmaps the range. The end of a frame syncs the slots that still hold a buffer.
 */
#include "Runtime/GfxDevice/GeometryJobTasks.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/JobBatchDispatcher.h"

#include <cstring>

GeometryJobTasks::GeometryJobTasks()
    : m_Slots(kMemGfxDevice)
{
    m_Slots.reserve(64);
}

void GeometryJobTasks::ScheduleGeometryJobs(GfxDevice& device, void (*jobFunction)(void*),
                                            const GeometryJobInstruction* instructions, unsigned count,
                                            bool threaded)
{
    // The threaded client's buffers arrive with the worker; until then every buffer is the
    // device's own.
    (void)threaded;
    JobBatchDispatcher dispatcher(kNormalJobPriority, 64);
    if (m_Slots.capacity() < 128)
        m_Slots.reserve(128);
    for (unsigned i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        // The low 24 bits pick the slot, so id 0x01000005 uses slot 5.
        const unsigned slot = instruction.jobID & 0x00FFFFFFu;
        if (slot >= m_Slots.size())
        {
            const size_t needed = (size_t)slot + 1;
            // Grows at least twofold: at capacity 128, slot 128 reserves 256 entries, not 129.
            if (needed > m_Slots.capacity())
                m_Slots.reserve(needed > m_Slots.capacity() * 2 ? needed : m_Slots.capacity() * 2);
            Slot empty;
            empty.buffer = nullptr;
            empty.mappedSize = 0;
            m_Slots.resize_initialized(needed, empty);
        }
        // Taken after the resize, which may move the slots.
        Slot& entry = m_Slots[slot];
        void* mapped =
            device.BeginWriteVertices(instruction.vertexBuffer, instruction.offset, instruction.size);
        if (mapped != nullptr)
        {
            entry.buffer = instruction.vertexBuffer;
            entry.mappedSize = instruction.size;
        }
        // A range that could not be mapped still runs its job, with a null pointer to fill.
        memcpy(instruction.jobData, &mapped, sizeof(mapped));
        // The job may start at once, so the mapped address is already in the first bytes of its
        // data.
        dispatcher.ScheduleJobDepends(entry.fence, jobFunction, instruction.jobData, JobFence());
    }
    // The dispatcher kicks what it still holds when it goes.
}

void GeometryJobTasks::SyncGeometryJob(GfxDevice& device, unsigned slot)
{
    if (slot >= m_Slots.size())
        return;
    Slot& entry = m_Slots[slot];
    if (entry.buffer == nullptr)
        return;
    // The job writes into the mapped range, so it must finish before the unmap. Clearing the
    // buffer then makes a repeated sync do nothing.
    SyncFence(entry.fence);
    device.EndWriteVertices(entry.buffer, entry.mappedSize);
    entry.buffer = nullptr;
}

void GeometryJobTasks::EndGeometryJobFrame(GfxDevice& device)
{
    for (size_t i = 0; i < m_Slots.size(); ++i)
        SyncGeometryJob(device, (unsigned)i);
}
