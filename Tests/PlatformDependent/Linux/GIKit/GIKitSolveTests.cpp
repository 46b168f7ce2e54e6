/*
 * Runs whole solves through the update managers and checks the lit values against results worked
 * out by hand. Small systems are described as plain specs, encoded with the kit's writer, read
 * back with its readers, and then handed to a manager as queued commands. An Update or
 * FlushCommands call has to come before a result is read, since adding systems and lights merely
 * queues work. Most solves run on a small thread group whose Run blocks until its workers have
 * drained their processors, so the test thread reads results without further locking. The later
 * tests cover ownership and allocation balance, and compare the wide encoding and gathering
 * kernels with the plain ones.
 */
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "PlatformDependent/Linux/GIKit/KitSolve.h"
#include "PlatformDependent/Linux/GIKit/UpdateManager.h"
#include "Tests/PlatformDependent/Linux/GIKit/GIKitCountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace Enlighten;

namespace
{
// Workers that each drain the processor Run hands them, as the kit expects of a host's group.
class SolveTestThreadGroup : public IThreadGroup
{
  public:
    explicit SolveTestThreadGroup(int threads)
        : m_NumThreads(threads)
    {
    }
    // Joins the workers before the members go: destroying a std::thread that is still joinable
    // ends the program.
    ~SolveTestThreadGroup() override { Shutdown(); }
    // The group has to come from new, and nothing may touch it after this call.
    void Release() override { delete this; }

    void Init() override
    {
        Shutdown();
        ++inits;
        // No worker is running at this point, so the flag can be reset without the mutex.
        m_Quit = false;
        for (int i = 0; i < m_NumThreads; ++i)
            m_Threads.emplace_back([this, i] { Work(i); });
    }
    void Shutdown() override
    {
        // With no threads there is nothing to join. The destructor's call after an explicit
        // Shutdown therefore leaves the shutdowns count as it was.
        if (m_Threads.empty())
            return;
        {
            // The flag is set under the mutex so that a worker cannot test it, find it false and
            // then miss the wake-up. The lock ends before the joins because a waking worker needs
            // the mutex to leave its wait.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_Wake.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
        m_Threads.clear();
        ++shutdowns;
    }
    int GetNumThreads() override { return m_NumThreads; }
    // Publishes one batch and blocks until the workers have finished it. The array needs an entry
    // for each of the m_NumThreads workers and has to stay valid until this returns; worker i
    // takes entry i.
    void Run(TaskProcessor* processors, const wchar_t*) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++runs;
        m_Processors = processors;
        m_Pending = m_NumThreads;
        // A counter rather than a flag: a worker compares it with the last value it saw, so it
        // takes a batch once, even when it finishes before another worker has woken up.
        ++m_Generation;
        m_Wake.notify_all();
        // The wait gives up the mutex, which lets the workers in. Because it ends when the last of
        // them has counted down, a following Run cannot overtake a worker that is still busy with
        // this batch.
        m_Done.wait(lock, [this] { return m_Pending == 0; });
        m_Processors = nullptr;
    }

    int inits = 0, shutdowns = 0, runs = 0;
    // Atomic because the workers increment it outside the mutex.
    std::atomic<int> tasksOnWorkers{0};

  private:
    // A worker's loop: sleep until there is a new generation, copy the processor, drain it without
    // holding the lock, then report back.
    void Work(int index)
    {
        // Equals the initial m_Generation, so a worker that starts before the first Run goes to
        // sleep, and one that is slow to start still sees generation 1 and joins in.
        UInt64 seen = 0;
        for (;;)
        {
            TaskProcessor processor;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Wake.wait(lock, [&] { return m_Quit || m_Generation != seen; });
                // Quit is tested before the batch is taken, so a stopping worker never reads
                // m_Processors.
                if (m_Quit)
                    return;
                seen = m_Generation;
                // Copied under the lock; from here on the worker no longer depends on the shared
                // pointer, which Run sets back to null.
                processor = m_Processors[index];
            }
            for (;;)
            {
                // Counts calls, including the last one that reports no more work, so a value above
                // zero shows that workers took part but is not the number of tasks solved.
                ++tasksOnWorkers;
                const bool more = processor.m_Worker->DoNextTask(processor.m_ThreadIndex);
                // The limiter is optional and is asked after a task, so a worker makes at least
                // one call per batch even if the limiter wants to stop at once.
                if (!more || (processor.m_Limiter != nullptr && processor.m_Limiter->ShouldStop()))
                    break;
            }
            // The countdown shares the mutex with Run's predicate; the worker that brings it to
            // zero wakes Run.
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (--m_Pending == 0)
                m_Done.notify_all();
        }
    }

    const int m_NumThreads;
    std::vector<std::thread> m_Threads;
    // Guards m_Processors, m_Pending, m_Generation and m_Quit while workers exist. m_Threads is
    // not covered: the workers don't touch it.
    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Done;
    TaskProcessor* m_Processors = nullptr;
    // Workers that have not yet finished the current batch.
    int m_Pending = 0;
    UInt64 m_Generation = 0;
    bool m_Quit = false;
};

// The tag goes in the first byte and the kind in the last, so objects of different kinds may share
// a tag without sharing a GUID. The tests use kind 1 for systems, 2 for lights, 3 for probe sets,
// 4 for environments and 5 for cube maps.
Geo::GeoGuid SolveTestGuid(UInt8 tag, UInt8 kind = 1)
{
    Geo::GeoGuid guid;
    guid.bytes[0] = tag;
    guid.bytes[15] = kind;
    return guid;
}

KitVec3 SolveTestVec(float x, float y, float z)
{
    KitVec3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// One inner list per receiver, holding pairs of source index and weight.
typedef std::vector<std::vector<std::pair<UInt32, float>>> SolveTestRows;

// Flattens the rows into one run of sources and weights, with offsets marking where each row
// starts and ends. The rows {{1, 0.5}} and {} give offsets 0, 1, 1, sources 1 and weights 0.5.
// There is one more offset than there are rows, so no rows at all still give the single offset 0.
Transport SolveTestTransport(const SolveTestRows& rows)
{
    Transport transport;
    transport.offsets.push_back(0);
    for (const auto& row : rows)
    {
        for (const auto& entry : row)
        {
            transport.sources.push_back(entry.first);
            transport.weights.push_back(entry.second);
        }
        // Pushed after the row's entries, so it is both the end of this row and the start of the
        // next. An empty row repeats the previous offset.
        transport.offsets.push_back((UInt32)transport.sources.size());
    }
    return transport;
}

// What a precomputed system holds, written and read back through the kit's own writer and readers.
struct SolveTestSystemSpec
{
    Geo::GeoGuid guid = SolveTestGuid(1);
    std::vector<InputPoint> points;
    SolveTestRows pointTransport; // empty: no transport section
    std::vector<float> pointSky;
    int width = 1, height = 1;
    std::vector<RadTexel> texels;
    SolveTestRows texelTransport;
    int albedoWidth = 1, albedoHeight = 1;
    // One byte for each input point: 255 lets the light through in full, 51 a fifth of it.
    std::vector<UInt8> visibility; // empty: none
};

// Owns what was read back for one system. The manager is handed raw pointers into it, so the tests
// create it before the manager and let it go after the manager has been released.
struct SolveTestSystemData
{
    std::unique_ptr<RadSystemCore> core;
    std::unique_ptr<InputWorkspace> workspace;
    // Stays null for a spec without visibility, and is passed to the manager as null then.
    PrecomputedVisibilityData* visibility = nullptr;
    ~SolveTestSystemData() { DeleteVisibilityData(visibility); }
};

// The albedo column tells points apart in an albedo texture wider than one texel; the row keeps
// its default.
InputPoint SolveTestPoint(KitVec3 position, KitVec3 normal, UInt16 albedoX = 0)
{
    InputPoint point;
    point.position = position;
    point.normal = normal;
    point.albedoTexel.x = albedoX;
    return point;
}

RadTexel SolveTestTexel(KitVec3 position, KitVec3 normal, float sky = 0.0f)
{
    RadTexel texel;
    texel.position = position;
    texel.normal = normal;
    texel.skyVisibility = sky;
    return texel;
}

// Builds a core and a workspace from the spec, encodes both and fills data with what the readers
// return, so the solver works on decoded input rather than on the structures built here. It
// returns void because the fatal ASSERT macros require that; such a failure leaves this function
// but does not stop the calling test.
void SolveTestLoad(const SolveTestSystemSpec& spec, SolveTestSystemData& data)
{
    RadSystemCore core;
    core.guid = spec.guid;
    // The same resolution as the 8 × 8 faces that the environment tests upload.
    core.environmentResolution = 8;
    // Core and workspace take their point count from the same list, so one spec always gives a
    // matching pair. The test for refused inputs gets a mismatch by mixing two specs.
    core.pointCount = (UInt32)spec.points.size();
    core.outputWidth = spec.width;
    core.outputHeight = spec.height;
    core.albedoWidth = spec.albedoWidth;
    core.albedoHeight = spec.albedoHeight;
    core.texels = spec.texels;
    core.texelTransport = SolveTestTransport(spec.texelTransport);
    InputWorkspace workspace;
    workspace.guid = spec.guid;
    workspace.points = spec.points;
    // The section is written when there is at least one row, even an empty one: a spec of {{}} has
    // the section, with a point that gathers nothing from other points but still has a sky
    // visibility.
    if (!spec.pointTransport.empty())
    {
        workspace.loadedSections = kInputWorkspaceTransportSection;
        workspace.pointTransport = SolveTestTransport(spec.pointTransport);
        workspace.pointSkyVisibility = spec.pointSky;
    }
    // Kept in named locals so that the bytes outlive the streams that read them.
    const std::vector<UInt8> coreBytes = GIBlockWriter::Encode(core);
    const std::vector<UInt8> workspaceBytes = GIBlockWriter::Encode(workspace);
    Geo::MemoryGeoStream coreStream(coreBytes.data(), coreBytes.size());
    Geo::MemoryGeoStream workspaceStream(workspaceBytes.data(), workspaceBytes.size());
    data.core.reset(ReadRadSystemCore(coreStream, 0xFFFFFFFFu));
    data.workspace.reset(ReadInputWorkspace(workspaceStream, 0xFFFFFFFFu));
    ASSERT_NE(nullptr, data.core);
    ASSERT_NE(nullptr, data.workspace);
    if (!spec.visibility.empty())
    {
        const std::vector<UInt8> bytes = GIBlockWriter::EncodeVisibilityData(spec.visibility);
        Geo::MemoryGeoStream stream(bytes.data(), bytes.size());
        data.visibility = ReadPrecomputedVisibilityData(stream);
        ASSERT_NE(nullptr, data.visibility);
    }
}

// One point under one texel that gathers half of it: the smallest system with an output.
SolveTestSystemSpec SolveTestOnePointSystem()
{
    SolveTestSystemSpec spec;
    spec.points.push_back(SolveTestPoint(SolveTestVec(0, 0, 1), SolveTestVec(0, 0, 1)));
    spec.texels.push_back(SolveTestTexel(SolveTestVec(0, 0, 0), SolveTestVec(0, 0, 1)));
    spec.texelTransport = {{{0, 0.5f}}};
    return spec;
}

// The direction is the way the light travels, so (0, 0, -1) shines down and lights a point whose
// normal is +z in full.
InputLight SolveTestDirectional(float x, float y, float z, float r, float g, float b)
{
    InputLight light;
    light.m_Type = LIGHT_TYPE_DIRECTIONAL_LIGHT;
    light.m_Direction = Geo::v128{x, y, z, 0};
    light.m_Colour = Geo::v128{r, g, b, 1};
    return light;
}

// A manager with its own thread group, released together at the end of a test.
struct SolveTestManager
{
    SolveTestThreadGroup* group;
    MultithreadCpuUpdateManager* manager;
    explicit SolveTestManager(int threads = 2)
        : group(new SolveTestThreadGroup(threads))
    {
        UpdateManagerProperties properties;
        properties.m_ThreadGroup = group;
        manager = MultithreadCpuUpdateManager::Create(properties);
    }
    ~SolveTestManager()
    {
        // The manager goes first: its release shuts the group down, so the group has to exist
        // until then.
        manager->Release();
        group->Release();
    }
    // Allocates a system over the data and queues its addition; the manager holds it once Update
    // or FlushCommands has run. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value, so callers test the result for null themselves.
    BaseSystem* Add(const SolveTestSystemData& data)
    {
        BaseSystem* system =
            manager->AllocateSystem(data.core.get(), data.workspace.get(), data.visibility, 1);
        EXPECT_NE(nullptr, system);
        if (system != nullptr)
        {
            EXPECT_TRUE(manager->EnqueueAddSystem(system));
        }
        return system;
    }
    // The system's solved point values, through the worker call the host uses.
    std::vector<float> Lighting(const Geo::GeoGuid& system)
    {
        InputLightingBuffer* copy = nullptr;
        CopyInputLightingBufferInfo info;
        info.m_SystemId = system;
        // The queued call gets the address of a local, so the flush below has to run before this
        // function returns.
        info.m_Buffer = &copy;
        manager->EnqueueWorkerFunctionCall(&CopyInputLightingBuffer, info);
        manager->FlushCommands();
        // Four floats per point: three colour channels and a fourth that reads 1. The result is
        // empty when the call left no copy, which the callers catch by asserting the size.
        std::vector<float> values;
        if (copy != nullptr)
            values.assign(copy->GetValues(), copy->GetValues() + copy->GetNumPoints() * 4);
        // The copy belongs to the caller and goes back through the kit's allocator.
        Geo::AlignedFree(copy);
        return values;
    }
};

// Texels are four bytes wide and rows are a pitch apart, in bytes: with a pitch of 16, texel (2,
// 1) starts at byte 16 + 8 = 24.
const UInt8* SolveTestTexelBytes(const BaseSystem* system, OutputTextureType type, int x, int y)
{
    const UInt8* base = static_cast<const UInt8*>(system->GetOutputPointer(type));
    return base + y * system->GetOutputPitchInBytes(type) + 4 * x;
}

// RGBM stores colour / 8 as a colour byte times a shared multiplier byte. Colour 254 with
// multiplier 16 reads back as 254/255 × 16/255 × 8, about 0.5.
float SolveTestDecodeRGBM(const UInt8* texel, int channel)
{
    return texel[channel] / 255.0f * texel[3] / 255.0f * 8.0f;
}
} // namespace

TEST(GIKitSolve, DirectionalLightOnWhitePointLightsTexelAsRGBMAndTurnsStatic)
{
    SolveTestSystemData data;
    SolveTestSystemSpec spec = SolveTestOnePointSystem();
    spec.visibility = {255};
    SolveTestLoad(spec, data);
    SolveTestManager test;
    BaseSystem* system = test.Add(data);
    ASSERT_NE(nullptr, system);
    // n·l = 0.8 for a light shining down and along -x.
    test.manager->EnqueueUpdateLight(SolveTestGuid(9, 2), SolveTestDirectional(-0.6f, 0, -0.8f, 1, 1, 1),
                                     true, false, 0, 1);
    // A counter of -1 keeps a system solving until its lighting turns static, at which point the
    // counter becomes 0.
    test.manager->EnqueueSetAllUpdateCounters(-1);

    EXPECT_TRUE(test.manager->Update());
    const UInt8* irradiance = SolveTestTexelBytes(system, ENLIGHTEN_OUTPUT_IRRADIANCE, 0, 0);
    // The point receives 0.8 and the texel gathers half of it, 0.4. That is 0.05 of the range of
    // 8, so the multiplier is ceil(12.75) = 13 and the colour 0.05 × 255 × 255 / 13 = 250.1,
    // stored as 250.
    EXPECT_EQ(250, irradiance[0]);
    EXPECT_EQ(250, irradiance[1]);
    EXPECT_EQ(250, irradiance[2]);
    EXPECT_EQ(13, irradiance[3]);
    // The light arrives from the point straight above the texel.
    const UInt8* directional = SolveTestTexelBytes(system, ENLIGHTEN_OUTPUT_DIRECTIONAL, 0, 0);
    // Components from -1 to 1 are spread over a byte: 0 becomes 128 and 1 becomes 255, so this
    // reads (0, 0, 1).
    EXPECT_EQ(128, directional[0]);
    EXPECT_EQ(128, directional[1]);
    EXPECT_EQ(255, directional[2]);
    EXPECT_EQ(255, directional[3]);
    // The first solve changed the values, so it takes a second one with the same result before the
    // lighting counts as static.
    EXPECT_FALSE(system->GetInputLightingBuffer()->IsStatic());
    EXPECT_EQ(-1, system->GetUpdateCounter());
    std::vector<float> lighting = test.Lighting(system->GetId());
    ASSERT_EQ(4u, lighting.size());
    EXPECT_NEAR(0.8f, lighting[0], 1e-6f);
    InputWorkspaceDebugPoint debugPoint;
    EXPECT_TRUE(GetInputWorkspaceLitDebugPoint(data.workspace.get(), &debugPoint, 0,
                                               system->GetInputLightingBuffer()));
    EXPECT_NEAR(0.8f, debugPoint.m_Colour[0], 1e-6f);
    EXPECT_EQ(1.0f, debugPoint.m_Position[2]);
    // Index 1 is past the one point of this workspace and is refused.
    EXPECT_FALSE(GetInputWorkspaceLitDebugPoint(data.workspace.get(), &debugPoint, 1,
                                                system->GetInputLightingBuffer()));

    EXPECT_TRUE(test.manager->Update());
    EXPECT_TRUE(system->GetInputLightingBuffer()->IsStatic());
    EXPECT_TRUE(system->IsStatic());
    EXPECT_EQ(0, system->GetUpdateCounter());
    // Static with nothing new: the next update solves nothing.
    EXPECT_FALSE(test.manager->Update());
    // One solve produced the values and one confirmed them; the third update added none.
    EXPECT_EQ(2u, system->GetInputLightingBuffer()->m_SolveCount);
    // The solves ran on the group's workers.
    EXPECT_GT(test.group->tasksOnWorkers.load(), 0);
}

TEST(GIKitSolve, LightKindsFalloffConeAndVisibility)
{
    // The table equals the normalized distance, so the falloff reads back as d / range; at and
    // past the range it is entry 0.
    InputLightFalloffTable table;
    for (int i = 0; i < InputLightFalloffTable::kTableSize; ++i)
        table.m_Table[i] = InputLightFalloffTable::g_TableSampleIndices[i];
    table.m_Table[0] = table.m_Table[1] = 0.0f;
    const float kPi = 3.14159265f;
    // The light hangs 2 above the lit point and is tilted towards +x, so the tilt is the angle
    // between the cone's axis and the point. At distance 2 of range 4 the falloff is 0.5, which is
    // the most any tilt can give.
    auto spot = [&](float tiltDegrees)
    {
        InputLight light;
        light.m_Type = LIGHT_TYPE_SPOT_LIGHT;
        const float tilt = tiltDegrees * kPi / 180.0f;
        light.m_Position = Geo::v128{0, 0, 2, 1};
        light.m_Direction = Geo::v128{std::sin(tilt), 0, -std::cos(tilt), 0};
        light.m_Colour = Geo::v128{1, 1, 1, 1};
        light.m_Range = 4;
        light.m_ConeAngle = kPi / 2;   // 45° each side
        light.m_SecondAngle = kPi / 3; // full strength within 30°
        light.m_FalloffTable = &table;
        return light;
    };
    // Straight above a point that faces up, so the cosine is 1 and the falloff alone decides the
    // result: height 2 with range 4 gives 0.5.
    auto point = [&](float height, float range)
    {
        InputLight light;
        light.m_Type = LIGHT_TYPE_POINT_LIGHT;
        light.m_Position = Geo::v128{0, 0, height, 1};
        light.m_Colour = Geo::v128{1, 1, 1, 1};
        light.m_Range = range;
        light.m_FalloffTable = &table;
        return light;
    };
    struct Case
    {
        const char* name;
        InputLight light;
        UInt8 visibility; // of the lit point
        float expected[3];
    };
    // Expected values are colour × cosine × visibility × falloff × cone. A visibility byte of 51
    // is 51/255 = 0.2. A tilt of 37.5° lies midway between 30° and 45°, so half of the 0.5 falloff
    // is left, 0.25. The zero range has to come out dark rather than as a division by zero.
    const Case cases[] = {
        {"directional from above", SolveTestDirectional(0, 0, -1, 2, 1, 0.5f), 255, {2, 1, 0.5f}},
        {"directional from below", SolveTestDirectional(0, 0, 1, 1, 1, 1), 255, {0, 0, 0}},
        {"directional, a fifth visible", SolveTestDirectional(0, 0, -1, 1, 1, 1), 51, {0.2f, 0.2f, 0.2f}},
        {"point halfway along its range", point(2, 4), 255, {0.5f, 0.5f, 0.5f}},
        {"point past its range", point(2, 1.5f), 255, {0, 0, 0}},
        {"point, zero range", point(2, 0), 255, {0, 0, 0}},
        {"spot, inside the second angle", spot(20), 255, {0.5f, 0.5f, 0.5f}},
        {"spot, halfway between the angles", spot(37.5f), 255, {0.25f, 0.25f, 0.25f}},
        {"spot, past the cone", spot(50), 255, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SolveTestSystemSpec spec;
        spec.points.push_back(SolveTestPoint(SolveTestVec(0, 0, 0), SolveTestVec(0, 0, 1)));
        spec.texels.push_back(SolveTestTexel(SolveTestVec(0, 0, -1), SolveTestVec(0, 0, 1)));
        spec.texelTransport = {{{0, 1.0f}}};
        spec.visibility = {c.visibility};
        SolveTestSystemData data;
        SolveTestLoad(spec, data);
        // A new manager for each case, so no light from an earlier case is left in the sum.
        SolveTestManager test(1);
        BaseSystem* system = test.Add(data);
        ASSERT_NE(nullptr, system);
        test.manager->EnqueueUpdateLight(SolveTestGuid(3, 2), c.light, true, false, 0, 1);
        // The counters are not set here: a newly added system with a new light is solved without
        // them.
        test.manager->Update();
        const std::vector<float> lighting = test.Lighting(system->GetId());
        ASSERT_EQ(4u, lighting.size());
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c.expected[k], lighting[k], 2e-4f) << "channel " << k;
    }
}

TEST(GIKitSolve, SeveralLightsAddUpPointByPoint)
{
    // Points facing every way (five, so the four-point steps leave one over), under a point light
    // and two directional lights of other colours: each point gets the sum of what each light
    // alone gives it.
    SolveTestSystemSpec spec;
    const float normals[5][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0.6f, 0, 0.8f}, {0, 1, 0}};
    for (int i = 0; i < 5; ++i)
        spec.points.push_back(SolveTestPoint(SolveTestVec(0.5f * (float)i, 0, 0),
                                             SolveTestVec(normals[i][0], normals[i][1], normals[i][2])));
    spec.texels.push_back(SolveTestTexel(SolveTestVec(0, 0, -1), SolveTestVec(0, 0, 1)));
    // The texel just completes the system; this test looks at the point values alone.
    spec.texelTransport = {{{0, 1.0f}}};
    SolveTestSystemData data;
    SolveTestLoad(spec, data);
    InputLight point;
    point.m_Type = LIGHT_TYPE_POINT_LIGHT;
    point.m_Position = Geo::v128{1, 0.5f, 2, 1};
    point.m_Colour = Geo::v128{0.3f, 0.6f, 0.9f, 1};
    point.m_Range = 6;
    const InputLight lights[3] = {point, SolveTestDirectional(0, 0, -1, 1, 0.5f, 0.25f),
                                  SolveTestDirectional(-1, 0, 0, 0.2f, 0.4f, 0.8f)};
    // Five points of four floats each.
    std::vector<float> sum(20, 0.0f), together;
    // Rounds 0 to 2 switch on one light each and add up the results; round 3 has all three lights
    // and is kept for the comparison.
    for (int alone = 0; alone <= 3; ++alone)
    {
        SolveTestManager test(1);
        BaseSystem* system = test.Add(data);
        ASSERT_NE(nullptr, system);
        for (int l = 0; l < 3; ++l)
            if (alone == 3 || alone == l)
                test.manager->EnqueueUpdateLight(SolveTestGuid((UInt8)(l + 1), 2), lights[l], true, false, 0,
                                                 1);
        test.manager->Update();
        const std::vector<float> lighting = test.Lighting(system->GetId());
        ASSERT_EQ(20u, lighting.size());
        if (alone == 3)
            together = lighting;
        else
            for (int k = 0; k < 20; ++k)
                sum[k] += k % 4 == 3 ? 0.0f : lighting[k];
    }
    for (int k = 0; k < 20; ++k)
        EXPECT_NEAR(k % 4 == 3 ? 1.0f : sum[k], together[k], 1e-6f)
            << "point " << k / 4 << " channel " << k % 4;
    // The point facing down is dark; the one facing +x sees only the second directional light.
    EXPECT_EQ(0.0f, together[4]);
    EXPECT_NEAR(0.2f, together[8], 1e-6f);
}

TEST(GIKitSolve, AlbedoEmissionAndBounceFromTheLastSolve)
{
    SolveTestSystemSpec spec;
    spec.points.push_back(SolveTestPoint(SolveTestVec(0, 0, 0), SolveTestVec(0, 0, 1), 0));
    spec.points.push_back(SolveTestPoint(SolveTestVec(1, 0, 0), SolveTestVec(0, 0, 1), 1));
    // Point 0 gathers half of point 1, and point 1 gathers nothing. The bounce thus goes one way
    // and settles after a single further solve.
    spec.pointTransport = {{{1, 0.5f}}, {}};
    spec.pointSky = {0, 0};
    spec.albedoWidth = 2;
    spec.texels.push_back(SolveTestTexel(SolveTestVec(0, 0, -1), SolveTestVec(0, 0, 1)));
    spec.texelTransport = {{{0, 1.0f}}};
    SolveTestSystemData data;
    SolveTestLoad(spec, data);
    SolveTestManager test;
    BaseSystem* system = test.Add(data);
    ASSERT_NE(nullptr, system);

    // Point 0 reflects (1, 0.2, 0); point 1 is white and emits RGBM (255, 0, 0, 51) × 8 = 1.6 red.
    const UInt8 albedo[8] = {255, 51, 0, 255, 255, 255, 255, 255};
    // Both texel arrays are locals of the test, so the pointers stay valid through the updates
    // below.
    const UInt8 emissive[8] = {0, 0, 0, 0, 255, 0, 0, 51};
    SystemAlbedoData albedoData;
    albedoData.m_AlbedoTexels = albedo;
    albedoData.m_EmissiveTexels = emissive;
    albedoData.m_EmissiveRange = 8.0f;
    test.manager->EnqueueSetObjectParameter(system->GetId(), &BaseSystem::SetAlbedoData, albedoData);
    UpdateManagerWorkerProperties properties;
    properties.m_BounceScale = 0.5f;
    EXPECT_TRUE(test.manager->EnqueueSetWorkerProperties(properties));
    test.manager->EnqueueUpdateLight(SolveTestGuid(4, 2), SolveTestDirectional(0, 0, -1, 1, 1, 1), true,
                                     false, 0, 1);
    test.manager->EnqueueSetAllUpdateCounters(-1);

    test.manager->Update();
    std::vector<float> lighting = test.Lighting(system->GetId());
    ASSERT_EQ(8u, lighting.size());
    // There is no earlier solve to bounce from yet. Point 0 shows light × albedo, (1, 0.2, 0);
    // point 1 shows its white albedo plus the emission, 1 + 1.6 = 2.6 in red.
    const float first[8] = {1, 0.2f, 0, 1, 2.6f, 1, 1, 1};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(first[k], lighting[k], 1e-5f) << k;

    // Point 0 now gathers 0.5 (bounce) × 0.5 (transport) of point 1's first solve.
    test.manager->Update();
    lighting = test.Lighting(system->GetId());
    // Red is 1 + 1 × 0.25 × 2.6 = 1.65 and green 0.2 + 0.2 × 0.25 × 1 = 0.25. Blue stays 0 because
    // point 0 reflects none, whatever it gathers.
    EXPECT_NEAR(1.65f, lighting[0], 1e-5f);
    EXPECT_NEAR(0.25f, lighting[1], 1e-5f);
    EXPECT_NEAR(0.0f, lighting[2], 1e-6f);
    // The bounce has changed point 0, so the system is not static yet; the third solve gives the
    // same values again and settles it.
    EXPECT_FALSE(system->IsStatic());
    EXPECT_EQ(-1, system->GetUpdateCounter());
    test.manager->Update();
    EXPECT_TRUE(system->IsStatic());
    EXPECT_EQ(0, system->GetUpdateCounter());

    // A counter of n solves n times more.
    system->SetUpdateCounter(2);
    EXPECT_TRUE(test.manager->Update());
    EXPECT_EQ(1, system->GetUpdateCounter());
    EXPECT_TRUE(test.manager->Update());
    EXPECT_FALSE(test.manager->Update());
}

TEST(GIKitSolve, EnvironmentLightsPointsTexelsAndProbes)
{
    SolveTestSystemSpec spec;
    spec.points.push_back(SolveTestPoint(SolveTestVec(0, 0, 0), SolveTestVec(0, 0, 1)));
    // One empty row: the point gathers from no other point, so its light comes from the sky alone.
    spec.pointTransport = {{}};
    spec.pointSky = {0.5f};
    spec.texels.push_back(SolveTestTexel(SolveTestVec(0, 0, 0), SolveTestVec(0, 1, 0), 0.25f));
    spec.texelTransport = {{}};
    SolveTestSystemData data;
    SolveTestLoad(spec, data);

    RadProbeSetCore probes;
    probes.guid = SolveTestGuid(7, 3);
    probes.environmentResolution = 8;
    probes.probes.resize(2);
    probes.probes[0].skyVisibility = 0.0f;
    probes.probes[1].skyVisibility = 1.0f;
    probes.systems.push_back(spec.guid);
    probes.loadedSections = kProbeSetSystemsSection | kProbeSetTransportSection;
    // Probe 0 has entry 0 and probe 1 has none, so the probes separate the light gathered from
    // points from the light of the sky.
    probes.probeTransport.offsets = {0, 1, 1};
    ProbeTransportEntry entry;
    // An index into the probe set's own list of systems, which has one entry here.
    entry.system = 0;
    entry.point = 0;
    entry.weights[0] = 1.0f;
    entry.weights[2] = 0.5f;
    probes.probeTransport.entries.push_back(entry);

    SolveTestManager test;
    BaseSystem* system = test.Add(data);
    ASSERT_NE(nullptr, system);
    // Two probes × three colours × four coefficients. The -1 fill shows up if a value is never
    // written.
    std::vector<float> output(24, -1.0f);
    // A 3 in this argument is refused and a 4 accepted, in line with the four coefficients per
    // colour that are read back below.
    EXPECT_EQ(nullptr, test.manager->AllocateProbeSet(&probes, false, nullptr, 3, output.data()));
    BaseProbeSet* probeSet = test.manager->AllocateProbeSet(&probes, false, nullptr, 4, output.data());
    ASSERT_NE(nullptr, probeSet);
    EXPECT_TRUE(test.manager->EnqueueAddProbeSet(probeSet));

    const Geo::GeoGuid environment = SolveTestGuid(0xEE, 4);
    const float sky[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    // Six faces of 8 × 8 texels with four floats each, filled with one colour, so the direction of
    // a lookup does not matter.
    std::vector<float> texels(6 * 8 * 8 * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = sky[i % 4];
    test.manager->EnqueueUpdateEmissiveEnvironment(environment, 8, texels.data());
    test.manager->EnqueueSetObjectParameter(system->GetId(), &BaseSystem::SetEmissiveEnvironment,
                                            environment);
    test.manager->EnqueueSetObjectParameter(probeSet->GetId(), &BaseProbeSet::SetEmissiveEnvironment,
                                            environment);
    // A GUID the manager does not hold: nothing happens.
    test.manager->EnqueueSetObjectParameter(SolveTestGuid(0x55), &BaseSystem::SetEmissiveEnvironment,
                                            environment);
    test.manager->EnqueueSetAllUpdateCounters(-1);
    test.manager->Update();
    EXPECT_TRUE(test.manager->HasProbeSet(probeSet->GetId()));
    // The probe set reads the system's own lighting buffer, found through the system's GUID. The
    // binding goes back to null when the system is removed, as checked at the end.
    ASSERT_EQ(probeSet->GetInputLightingBuffer(0), system->GetInputLightingBuffer());

    // A uniform sky: the point gets s × sky, the texel its own s × sky.
    const std::vector<float> lighting = test.Lighting(system->GetId());
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(0.5f * sky[k], lighting[k], 1e-5f);
    const UInt8* irradiance = SolveTestTexelBytes(system, ENLIGHTEN_OUTPUT_IRRADIANCE, 0, 0);
    // The tolerance is wider than for the point values because the output has been rounded to RGBM
    // bytes.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(0.25f * sky[k], SolveTestDecodeRGBM(irradiance, k), 0.01f * sky[k] + 2e-3f);

    // Probe 0 gathers the point with weights (1, 0, 0.5, 0); probe 1 sees the sky's L1, which for
    // a uniform sky is the colour in coefficient 0 alone.
    EXPECT_TRUE(probeSet->GetAndClearUpdated());
    // The first call cleared the flag, so a second one without an update in between reports
    // nothing.
    EXPECT_FALSE(probeSet->GetAndClearUpdated());
    for (int c = 0; c < 3; ++c)
    {
        // The lit point's value in this channel; it shows up in the coefficients scaled by 1, 0
        // and 0.5. Probe 1 begins at float 12, after probe 0's three colours.
        const float b = 0.5f * sky[c];
        EXPECT_NEAR(b, output[c * 4 + 0], 1e-5f);
        EXPECT_NEAR(0.0f, output[c * 4 + 1], 1e-6f);
        EXPECT_NEAR(0.5f * b, output[c * 4 + 2], 1e-5f);
        EXPECT_NEAR(sky[c], output[12 + c * 4 + 0], 1e-4f);
        for (int k = 1; k < 4; ++k)
            EXPECT_NEAR(0.0f, output[12 + c * 4 + k], 1e-4f);
    }

    // Without the environment the sky light is gone.
    test.manager->EnqueueRemoveEmissiveEnvironment(environment);
    // With the counters set, the system and the probes are solved again and their values fall to
    // zero.
    test.manager->EnqueueSetAllUpdateCounters(-1);
    test.manager->Update();
    EXPECT_NEAR(0.0f, test.Lighting(system->GetId())[0], 1e-7f);
    EXPECT_NEAR(0.0f, output[12], 1e-7f);

    // Removing the system unbinds it from the probe set.
    test.manager->EnqueueRemoveSystem(system->GetId(), 0);
    test.manager->FlushCommands();
    EXPECT_FALSE(test.manager->HasSystem(spec.guid));
    EXPECT_EQ(nullptr, probeSet->GetInputLightingBuffer(0));
    test.manager->EnqueueRemoveProbeSet(probes.guid, 0);
    test.manager->FlushCommands();
    EXPECT_FALSE(test.manager->HasProbeSet(probes.guid));
}

namespace
{
// A cube texture in memory, as a host's allocator would hand out.
class SolveTestCubeUpdater : public IGpuTextureUpdater
{
  public:
    explicit SolveTestCubeUpdater(int size)
        : m_Size(size)
        , pixels(6, std::vector<UInt8>((size_t)size * size * 4))
    {
    }
    void Release() override { delete this; }
    void* GetCpuAccessiblePointer(int face) override { return pixels[face].data(); }
    int GetRowPitch() override { return m_Size * 4; }
    int GetSlicePitch() override { return -1; }
    int GetNumMipLevels() override { return 1; }
    // Both forms of Update are counted alike, so the test can tell how many uploads a solve makes.
    void Update() override { ++updates; }
    void Update(const TextureSubSection&) override { ++updates; }
    bool IsFormat(TextureFormat) override { return true; }

    int m_Size;
    std::vector<std::vector<UInt8>> pixels;
    int updates = 0;
};

class SolveTestCubeTexture : public IGpuTexture
{
  public:
    explicit SolveTestCubeTexture(SolveTestCubeUpdater* updater)
        : m_Updater(updater)
    {
    }
    // Deletes the texture but not its updater, which the allocator keeps; the pixels can be read
    // however long the texture lives.
    void Release() override { delete this; }
    IGpuTextureUpdater* GetUpdater() override { return m_Updater; }
    SolveTestCubeUpdater* m_Updater;
};

// Serves cube maps alone and returns null for the other kinds. It owns the updaters, so it has to
// outlive the manager that uses them.
class SolveTestAllocator : public IGpuTextureAllocator
{
  public:
    IGpuTexture* CreateRenderable(int, int, TextureFormat) override { return nullptr; }
    IGpuTexture* Create(int, int, TextureFormat) override { return nullptr; }
    IGpuTexture* CreateCubeMap(int resolution, TextureFormat) override
    {
        // Held by pointer so that an updater keeps its address when the list grows; textures refer
        // to it directly.
        updaters.push_back(std::unique_ptr<SolveTestCubeUpdater>(new SolveTestCubeUpdater(resolution)));
        return new SolveTestCubeTexture(updaters.back().get());
    }
    IGpuTexture* Create3D(int, int, int, TextureFormat) override { return nullptr; }
    std::vector<std::unique_ptr<SolveTestCubeUpdater>> updaters;
};
} // namespace

TEST(GIKitSolve, CubeMapFacesAreWrittenAsRGBMThenUploaded)
{
    SolveTestAllocator allocator;
    UpdateManagerProperties properties;
    properties.m_TextureAllocator = &allocator;
    // A plain manager without a thread group, so the solve needs no workers. The test deletes it
    // itself at the end.
    CpuUpdateManager* manager = new CpuUpdateManager(properties);

    RadCubeMapCore core;
    core.guid = SolveTestGuid(5, 5);
    core.environmentResolution = 8;
    core.faceSize = 2;
    // One value for each of the 2 × 2 texels on six faces, all seeing the whole sky.
    core.skyVisibility.assign(6 * 2 * 2, 1.0f);
    Geo::Matrix identity;
    memset(&identity, 0, sizeof(identity));
    BaseCubeMap* cubeMap = manager->AllocateCubeMap(&core, nullptr, 1, identity);
    ASSERT_NE(nullptr, cubeMap);
    ASSERT_NE(nullptr, cubeMap->GetGpuTexture());
    EXPECT_TRUE(manager->EnqueueAddCubeMap(cubeMap));
    const Geo::GeoGuid environment = SolveTestGuid(0xEE, 4);
    std::vector<float> texels(6 * 8 * 8 * 4, 0.5f);
    manager->EnqueueUpdateEmissiveEnvironment(environment, 8, texels.data());
    manager->EnqueueSetObjectParameter(core.guid, &BaseCubeMap::SetEmissiveEnvironment, environment);
    manager->Update();
    EXPECT_TRUE(manager->HasCubeMap(core.guid));

    // 0.5 × 0.125 = 0.0625: multiplier ceil(15.94) = 16, colour 0.0625 × 255 / 16 → 254.
    SolveTestCubeUpdater& updater = *allocator.updaters[0];
    // One upload covers the six faces, made after their pixels were written.
    EXPECT_EQ(1, updater.updates);
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 4; ++i)
        {
            const UInt8* texel = updater.pixels[face].data() + 4 * i;
            EXPECT_EQ(254, texel[0]);
            EXPECT_EQ(254, texel[2]);
            EXPECT_EQ(16, texel[3]);
        }
    delete manager;
}

TEST(GIKitSolve, FullQueueRunsBeforeTakingMore)
{
    SolveTestManager test;
    // Enough to fill the queue once and leave 904 commands over. The enqueue that finds it full
    // runs the waiting commands first and then takes the new one, so afterwards the manager holds
    // kMaxQueuedCommands lights and 904 are still queued.
    const int total = BaseUpdateManager::kMaxQueuedCommands + 904;
    for (int i = 0; i < total; ++i)
    {
        Geo::GeoGuid light;
        // The loop index makes each GUID different, so each command adds a light of its own. It
        // fills the first bytes and stays clear of the kind in the last one.
        memcpy(light.bytes, &i, sizeof(i));
        light.bytes[15] = 2;
        test.manager->EnqueueUpdateLight(light, SolveTestDirectional(0, 0, -1, 1, 1, 1), true, false, 0, 1);
    }
    EXPECT_EQ(BaseUpdateManager::kMaxQueuedCommands, test.manager->GetNumLights());
    EXPECT_EQ(904, test.manager->GetNumQueuedCommands());
    test.manager->FlushCommands();
    EXPECT_EQ(total, test.manager->GetNumLights());
    EXPECT_EQ(0, test.manager->GetNumQueuedCommands());
}

TEST(GIKitSolve, ThreadGroupStartsWithTheManagerAndSolvesEverySystem)
{
    // Three workers for seven systems, so the work cannot be split one system per worker.
    SolveTestThreadGroup* group = new SolveTestThreadGroup(3);
    UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    EXPECT_EQ(0, group->inits);
    MultithreadCpuUpdateManager* manager = MultithreadCpuUpdateManager::Create(properties);
    ASSERT_NE(nullptr, manager);
    // Creating the manager starts the group; the test never calls Init itself.
    EXPECT_EQ(1, group->inits);

    // Held by pointer: the data cannot be copied or moved, and the manager needs its parts to stay
    // where they are as the list grows.
    std::vector<std::unique_ptr<SolveTestSystemData>> systems;
    std::vector<BaseSystem*> added;
    for (int i = 0; i < 7; ++i)
    {
        SolveTestSystemSpec spec = SolveTestOnePointSystem();
        spec.guid = SolveTestGuid((UInt8)(10 + i));
        systems.emplace_back(new SolveTestSystemData());
        SolveTestLoad(spec, *systems.back());
        BaseSystem* system =
            manager->AllocateSystem(systems.back()->core.get(), systems.back()->workspace.get(), nullptr, 1);
        ASSERT_NE(nullptr, system);
        EXPECT_TRUE(manager->EnqueueAddSystem(system));
        added.push_back(system);
    }
    manager->EnqueueUpdateLight(SolveTestGuid(1, 2), SolveTestDirectional(0, 0, -1, 1, 1, 1), true, false, 0,
                                1);
    EXPECT_TRUE(manager->Update());
    EXPECT_EQ(1, group->runs); // no probe sets: one pass
    for (BaseSystem* system : added)
    {
        // Exactly one solve each: no system was skipped and none was taken by two workers.
        EXPECT_EQ(1u, system->GetInputLightingBuffer()->m_SolveCount);
        // Light from straight above: 0.5 × 1 = 0.5, encoded as 254 with multiplier 16.
        EXPECT_EQ(254, SolveTestTexelBytes(system, ENLIGHTEN_OUTPUT_IRRADIANCE, 0, 0)[0]);
    }
    // Written outputs were handed on in the update: nothing waits any more.
    for (BaseSystem* system : added)
        EXPECT_FALSE(system->IsUpdatePending(ENLIGHTEN_OUTPUT_IRRADIANCE));
    EXPECT_EQ(0, group->shutdowns);
    // Releasing the manager shuts the group down but does not delete it, which is why its counter
    // can still be read and it is released separately.
    manager->Release();
    EXPECT_EQ(1, group->shutdowns);
    group->Release();
}

TEST(GIKitSolve, RefusedInputsAndReleaseFreeEverything)
{
    SolveTestSystemData good;
    SolveTestLoad(SolveTestOnePointSystem(), good);
    SolveTestSystemData badVisibility;
    SolveTestSystemSpec spec = SolveTestOnePointSystem();
    // Two visibility values for a system with a single point.
    spec.visibility = {255, 255};
    SolveTestLoad(spec, badVisibility);
    SolveTestSystemData otherPoints;
    spec = SolveTestOnePointSystem();
    // Makes a workspace of two points, to be paired below with the core of one point.
    spec.points.push_back(spec.points[0]);
    SolveTestLoad(spec, otherPoints);

    GIKitCountingAllocator counting;
    // Installed after the inputs were loaded, so the count covers the manager's own blocks. The
    // inputs came from the default allocator and are freed after it is back in place.
    Geo::SetMemoryAllocator(&counting);
    {
        UpdateManagerProperties properties;
        MultithreadCpuUpdateManager* manager = MultithreadCpuUpdateManager::Create(properties);
        ASSERT_NE(nullptr, manager);
        // The manager already holds blocks here; the refused calls have to leave the count at this
        // level, with no partly built system left behind.
        const int before = counting.live;
        EXPECT_EQ(nullptr, manager->AllocateSystem(nullptr, good.workspace.get(), nullptr, 1));
        EXPECT_EQ(nullptr, manager->AllocateSystem(good.core.get(), good.workspace.get(),
                                                   badVisibility.visibility, 1));
        // A workspace of another point count than the core's.
        EXPECT_EQ(nullptr, manager->AllocateSystem(good.core.get(), otherPoints.workspace.get(), nullptr, 1));
        EXPECT_EQ(before, counting.live);
        EXPECT_FALSE(manager->EnqueueAddSystem(nullptr));
        UpdateManagerWorkerProperties properties2;
        // NaN is not equal to itself and fails ordinary range comparisons, so refusing it needs a
        // check that takes this into account.
        properties2.m_BounceScale = std::nanf("");
        EXPECT_FALSE(manager->EnqueueSetWorkerProperties(properties2));
        RadProbeSetCore probes;
        probes.guid = SolveTestGuid(2, 3);
        EXPECT_EQ(nullptr, manager->AllocateProbeSet(&probes, false, nullptr, 4, nullptr));

        // Accepted but never run: the manager's release frees the system with its commands.
        BaseSystem* system = manager->AllocateSystem(good.core.get(), good.workspace.get(), nullptr, 1);
        ASSERT_NE(nullptr, system);
        EXPECT_TRUE(manager->EnqueueAddSystem(system));
        // A second system of the same GUID replaces the first when both ran.
        BaseSystem* again = manager->AllocateSystem(good.core.get(), good.workspace.get(), nullptr, 1);
        ASSERT_NE(nullptr, again);
        // Runs the first addition before the second is queued, so the manager really holds the
        // first system when the replacement arrives.
        manager->FlushCommands();
        EXPECT_TRUE(manager->EnqueueAddSystem(again));
        manager->FlushCommands();
        EXPECT_EQ(1, manager->GetNumSystems());
        EXPECT_EQ(again, manager->FindSystem(good.core->guid));
        // This one stays in the queue: after StopWorking, Update does nothing, so releasing the
        // manager is what has to free it.
        BaseSystem* pending = manager->AllocateSystem(good.core.get(), good.workspace.get(), nullptr, 1);
        EXPECT_TRUE(manager->EnqueueAddSystem(pending));
        manager->StopWorking();
        EXPECT_FALSE(manager->Update());
        manager->Release();
    }
    // Zero means that the replaced system, its replacement, the queued one and the manager itself
    // have all been freed.
    EXPECT_EQ(0, counting.live);
    // The counting allocator is a local and must not stay installed beyond this test.
    Geo::SetMemoryAllocator(nullptr);
}

TEST(GIKitSolve, VectorKernelsMatchThePlainOnes)
{
    // RGBM: zero, negatives, the 0.02 floor, multiplier steps, past 8, huge and NaN channels.
    const float nan = std::nanf("");
    const Geo::v128 colours[] = {
        {0, 0, 0, 1},
        {-1, 0.5f, 2, 1},
        {0.16f, 0.1599f, 0.0001f, 0},
        {0.4f, 0.4f, 0.4f, 1},
        {1, 2, 3, 4},
        {8, 7.99f, 0.001f, 1},
        {9, 100, 1e30f, 1},
        {nan, 1, 0.25f, 1},
        {0.1275f, 1e-6f, 5, 0},
        {3.1f, 3.2f, 3.3f, 0},
        {0.0392f, 0.0784f, 0.1176f, 1},
    };
    // Eleven colours, 22 texels in all: the second copy starts at texel 11, lane 3 of the second
    // 8-texel step, so a colour is met in two different lanes.
    const int count = (int)(sizeof(colours) / sizeof(colours[0]));
    // Twice over, so the second copy starts in the middle of an 8-texel step.
    std::vector<Geo::v128> pairs(4 * count, Geo::v128{0, 0, 0, 0});
    const std::vector<float> zeros(2 * count, 0.0f);
    // EncodeRow takes the texel positions as one array per axis. With no directional output asked
    // for here, zeros will do.
    const float* positions[3] = {zeros.data(), zeros.data(), zeros.data()};
    // A texel takes two records, the colour and then the arrival, hence the step of two.
    for (int i = 0; i < 2 * count; ++i)
        pairs[2 * i] = colours[i % count];
    for (bool wide : {false, true})
    {
        std::vector<UInt8> row(2 * count * 4);
        EncodeRow(pairs.data(), positions, 2 * count, row.data(), nullptr, wide);
        for (int i = 0; i < 2 * count; ++i)
        {
            UInt8 plain[4];
            EncodeRGBM(colours[i % count], plain);
            // Compared byte for byte: both forms have to round, clamp and treat NaN exactly as the
            // scalar function does.
            EXPECT_EQ(0, memcmp(plain, row.data() + 4 * i, 4)) << "colour " << i << (wide ? " wide" : "");
        }
    }

    // Gather: rows of 0, 1, 3, 4 and 7 entries over random records, plain against 8-wide.
    std::vector<UInt32> offsets = {0, 0, 1, 4, 8, 15}, sources;
    std::vector<float> weights;
    std::vector<Geo::v128> gathered(2 * 9), sky(5);
    for (int k = 0; k < 15; ++k)
    {
        // 5 and 9 share no factor, so the first nine entries visit nine different records, and the
        // sources are not in ascending order.
        sources.push_back((UInt32)((k * 5) % 9));
        weights.push_back(0.1f + 0.07f * (float)k);
    }
    // Two records per source, 18 for nine sources, with negative values so that a lost sign would
    // show.
    for (size_t i = 0; i < gathered.size(); ++i)
        gathered[i] = Geo::v128{0.3f * (float)i, 1.0f / (float)(i + 1), -0.25f * (float)i, 0.5f};
    for (int x = 0; x < 5; ++x)
        sky[x] = Geo::v128{0.01f * (float)x, 0, 0.02f, 0};
    std::vector<Geo::v128> plain(10), wide(10);
    GatherRow(offsets.data(), sources.data(), weights.data(), gathered.data(), sky.data(), plain.data(), 5,
              false);
    GatherRow(offsets.data(), sources.data(), weights.data(), gathered.data(), sky.data(), wide.data(), 5,
              true);
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(plain[i][c], wide[i][c], 1e-5f * (1.0f + std::fabs(plain[i][c]))) << i << " " << c;

    // Without sky light both forms start from zero, as from a sky of zeros.
    const std::vector<Geo::v128> dark(5, Geo::v128{0, 0, 0, 0});
    for (bool form : {false, true})
    {
        std::vector<Geo::v128> unlit(10), zeros(10);
        GatherRow(offsets.data(), sources.data(), weights.data(), gathered.data(), nullptr, unlit.data(), 5,
                  form);
        GatherRow(offsets.data(), sources.data(), weights.data(), gathered.data(), dark.data(), zeros.data(),
                  5, form);
        // Here one form is compared with itself, so the additions run in the same order and the
        // bits have to match.
        EXPECT_EQ(0, memcmp(unlit.data(), zeros.data(), sizeof(Geo::v128) * 10)) << (form ? "wide" : "plain");
    }
}

TEST(GIKitSolve, EncodedRowsMatchTheScalarRuleOverRandomTexels)
{
    // Rows of 47 texels take the 8-wide, 4-wide and one-texel steps. Channels spread from far below
    // the RGBM floor to past its range, with exact multiplier steps (k / 255 × 8), where the rounding
    // up decides, zeros and negatives; arrivals point every way, some from the texel itself.
    const int width = 47, rows = 1 << 14;
    // The fixed seed gives the same texels on each run with a given standard library, so a failure
    // can be repeated.
    std::mt19937 random(108);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), centred(-1.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 7), step(0, 2100);
    // Out of eight equal chances one each goes to exact steps, negatives and zero, and five to
    // magnitudes from 2^-16 up to 2^10. Steps run to 2100/255 × 8, about 66, while 255 already
    // gives the limit of 8.
    auto channel = [&]() -> float
    {
        switch (kind(random))
        {
        case 0:
            return (float)step(random) / 255.0f * 8.0f;
        case 1:
            return -unit(random);
        case 2:
            return 0.0f;
        default:
            return std::exp2(unit(random) * 26.0f - 16.0f);
        }
    };
    std::vector<Geo::v128> pairs(2 * width);
    std::vector<float> axes[3] = {std::vector<float>(width), std::vector<float>(width),
                                  std::vector<float>(width)};
    const float* positions[3] = {axes[0].data(), axes[1].data(), axes[2].data()};
    std::vector<UInt8> irradiance[2] = {std::vector<UInt8>(4 * width), std::vector<UInt8>(4 * width)};
    std::vector<UInt8> directional[2] = {std::vector<UInt8>(4 * width), std::vector<UInt8>(4 * width)};
    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Braced initialisers are evaluated from left to right, so the order of the random
            // draws is fixed.
            pairs[2 * x] = Geo::v128{channel(), channel(), channel(), 1.0f};
            const Geo::v128 position = {16.0f * centred(random), 16.0f * centred(random),
                                        16.0f * centred(random), 1};
            // One time in eight the spread is zero and the light arrives from the texel's own
            // position, which leaves no direction to encode.
            const float spread = kind(random) == 0 ? 0.0f : std::exp2(8.0f * centred(random));
            const Geo::v128 offset = {spread * centred(random), spread * centred(random),
                                      spread * centred(random), 0};
            const float luminance = kind(random) == 0 ? 0.0f : std::exp2(8.0f * centred(random));
            // The arrival is stored as position × luminance with the luminance in the fourth lane,
            // so dividing by it gives the position back. A luminance of zero makes the whole
            // record zero.
            pairs[2 * x + 1] = (position + offset) * luminance;
            pairs[2 * x + 1][3] = luminance;
            for (int c = 0; c < 3; ++c)
                axes[c][x] = position[c];
        }
        for (int wide = 0; wide < 2; ++wide)
            EncodeRow(pairs.data(), positions, width, irradiance[wide].data(), directional[wide].data(),
                      wide != 0);
        for (int x = 0; x < width; ++x)
        {
            UInt8 rgbm[4], direction[4];
            EncodeRGBM(pairs[2 * x], rgbm);
            EncodeDirection(pairs[2 * x + 1], Geo::v128{axes[0][x], axes[1][x], axes[2][x], 1}, direction);
            // Both forms are held to the scalar result rather than to each other, so an error
            // common to the two cannot hide.
            for (int wide = 0; wide < 2; ++wide)
                if (memcmp(rgbm, &irradiance[wide][4 * x], 4) != 0 ||
                    memcmp(direction, &directional[wide][4 * x], 4) != 0)
                {
                    const Geo::v128 &c = pairs[2 * x], &a = pairs[2 * x + 1];
                    // Stops at the first mismatch and prints the inputs, enough to replay that
                    // texel alone.
                    FAIL() << (wide ? "wide" : "narrow") << " texel " << x << " of row " << y << ": colour "
                           << c[0] << " " << c[1] << " " << c[2] << ", arrival " << a[0] << " " << a[1] << " "
                           << a[2] << " " << a[3];
                }
        }
    }
}

TEST(GIKitSolve, ProbeSetsUpdateOnNewInputsAndWhenCountersAreSet)
{
    // A probe set without systems or transport: its light is the sky's alone.
    RadProbeSetCore probes;
    probes.guid = SolveTestGuid(8, 3);
    probes.environmentResolution = 8;
    probes.probes.resize(1);
    probes.probes[0].skyVisibility = 0.5f;
    SolveTestManager test;
    std::vector<float> output(12, -1.0f);
    BaseProbeSet* probeSet = test.manager->AllocateProbeSet(&probes, false, nullptr, 4, output.data());
    ASSERT_NE(nullptr, probeSet);
    EXPECT_TRUE(test.manager->EnqueueAddProbeSet(probeSet));
    const Geo::GeoGuid environment = SolveTestGuid(0xEE, 4);
    std::vector<float> texels(6 * 8 * 8 * 4, 2.0f);
    test.manager->EnqueueUpdateEmissiveEnvironment(environment, 8, texels.data());
    test.manager->EnqueueSetObjectParameter(probes.guid, &BaseProbeSet::SetEmissiveEnvironment, environment);

    // No system was added, so the true result comes from the probe set itself.
    EXPECT_TRUE(test.manager->Update());
    EXPECT_TRUE(probeSet->GetAndClearUpdated());
    EXPECT_NEAR(1.0f, output[0], 1e-5f); // s × the sky's constant coefficient
    // With no new input the probes are left alone and the update reports no work.
    EXPECT_FALSE(test.manager->Update());
    EXPECT_FALSE(probeSet->GetAndClearUpdated());
    // Setting the counters makes the probe set solve again although its inputs are the same.
    test.manager->EnqueueSetAllUpdateCounters(-1);
    EXPECT_TRUE(test.manager->Update());
    EXPECT_TRUE(probeSet->GetAndClearUpdated());
}
