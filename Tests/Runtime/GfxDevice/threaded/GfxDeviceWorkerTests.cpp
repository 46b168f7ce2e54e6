/*
 * Drives a threaded client device whose worker replays the command ring onto a recording device,
 * and checks what arrives there, in which order and on which thread. A test calls the client,
 * waits with Sync or a blocking command, and then reads the recording device's log and captured
 * arguments, which the worker fills as it executes. Service hooks stand in for the shader system's
 * property lookups, so recorded display lists can be replayed with changed values. The last test
 * uses a worker object by itself to check the timing of its present event.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/GfxDevice/threaded/ClientDeviceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/GfxDevice/threaded/ThreadedTestSupport.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <pthread.h>

namespace
{
// The recording device also notes when the device changes hands.
class HandOverDevice : public RecordingGfxDevice
{
  public:
    // Both ownership calls write to the log directly and bypass Note, so taking the device over on
    // the client's thread leaves ranOnCreator alone.
    void AcquireThreadOwnership() override { log.push_back("AcquireThreadOwnership"); }
    void ReleaseThreadOwnership() override { log.push_back("ReleaseThreadOwnership"); }
    void EnableFFFog(const GfxFogParams& fog) override { lastFog = fog; }
    void SetFFColor(const ColorRGBAf& color) override { lastColor = color; }
    bool HandleInvalidState() override
    {
        Note("HandleInvalidState");
        return invalidStateAnswer;
    }

    // Keeps a copy of the bytes and also the address they came from. The address tells an upload
    // by pointer from one that was copied on the way.
    void UploadTextureCube(TextureID, const unsigned char* data, int dataSize, int, int, TextureFormat, int,
                           unsigned, TextureColorSpace) override
    {
        uploaded.assign(data, data + dataSize);
        uploadedFrom = data;
    }
    GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput&) override
    {
        programSource = source;
        // The returned address serves purely as an identity that the test compares; nothing calls
        // through it.
        return reinterpret_cast<GpuProgram*>(&programSource);
    }

    // The commands below also note whether they ran on the thread that made the device.
    void SetFFMaterial(const GfxMaterialParams& params) override
    {
        Note("SetFFMaterial");
        lastMaterial = params;
    }
    void SetMaterialProperties(const MaterialPropertyBlock& block) override
    {
        Note("SetMaterialProperties");
        // Both arrays are copied out, so they can be compared after the command's own memory has
        // been reused.
        properties.assign(block.GetPropertiesBegin(), block.GetPropertiesEnd());
        propertyValues.assign(block.GetBufferBegin(), block.GetBufferBegin() + block.GetBufferSize());
    }
    // Turns down exactly one combiner value, 0xDEAD. The query skips Note, so it adds nothing to
    // the log and does not count as a command run on the wrong thread.
    int IsCombineModeSupported(unsigned combiner) override { return combiner != 0xDEADu; }
    TextureCombinersHandle CreateTextureCombiners(int count, const Glintwork::TextureBinding* bindings,
                                                  const Glintwork::PropertySheet*, bool, bool) override
    {
        Note("CreateTextureCombiners");
        combinerCount = count;
        // Keeps the address and not the contents, so the test can tell whether the client passed
        // the caller's array or a copy.
        combinerBindings = bindings;
        return TextureCombinersHandle(&combinerCount);
    }
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override
    {
        Note("DeleteTextureCombiners");
        combiners.Reset();
    }
    // The arrays carry no length of their own: combinerCount from the latest
    // CreateTextureCombiners supplies it, so creation must have been replayed first.
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const TexEnvData* texEnvs,
                                       const Vector4f* scaleOffsets, const ColorRGBAf* colors) override
    {
        Note("SetTextureCombinersThreadable");
        EXPECT_EQ(combiners.object, &combinerCount);
        stageTexEnvs.assign(texEnvs, texEnvs + combinerCount);
        stageScaleOffsets.assign(scaleOffsets, scaleOffsets + combinerCount);
        stageColors.assign(colors, colors + combinerCount);
    }
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                              const unsigned char* const* buffers) override
    {
        Note("SetShadersThreadable");
        for (int type = 0; type < kShaderTypeCount; ++type)
        {
            shaderPrograms[type] = programs[type];
            // Cleared before the null check, so a stage that arrives without a buffer ends up
            // empty instead of keeping the values of an earlier call.
            shaderValues[type].clear();
            if (buffers[type] != nullptr)
                shaderValues[type].assign(buffers[type], buffers[type] + params[type]->GetValuesSize());
        }
    }
    void DestroySubProgram(Glintwork::SubProgram*) override { Note("DestroySubProgram"); }
    void SetConstantBufferInfo(int id, int size) override
    {
        Note("SetConstantBufferInfo");
        constantBufferInfo[0] = id;
        constantBufferInfo[1] = size;
    }
    bool BeginDynamicBatching(const ChannelAssigns&, unsigned, unsigned stride,
                              VertexDeclaration* declaration, unsigned long maxVertices, unsigned long,
                              GfxPrimitiveType) override
    {
        Note("BeginDynamicBatching");
        batchDeclaration = declaration;
        batchStride = stride;
        batchMaxVertices = maxVertices;
        // The test chooses this answer through batchGetsChunk; false plays a device that cannot
        // start the batch.
        return batchGetsChunk;
    }
    // Vertex and index data are kept as addresses, which lets the test prove that the caller's own
    // arrays got here uncopied. Element (0, 3) of the matrix is its x translation.
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, unsigned, unsigned,
                          const unsigned short* indices, unsigned indexCount,
                          GfxTransformVerticesFlags) override
    {
        Note("DynamicBatchMesh");
        batchMatrixX = matrix.Get(0, 3);
        batchVertexData = vertices.buffer;
        batchIndices = indices;
        batchIndexCount = indexCount;
    }
    void DynamicBatchSprite(const Matrix4x4f*, const SpriteVertex* vertices, unsigned, const unsigned short*,
                            unsigned, ColorRGBA32 color) override
    {
        Note("DynamicBatchSprite");
        spriteVertices = vertices;
        spriteColor = color;
    }
    void EndDynamicBatching(TransformType) override { Note("EndDynamicBatching"); }
    void DynamicBatchBillboards(const Billboard* const* shapes, int count, float* words,
                                int wordCount) override
    {
        Note("DynamicBatchBillboards");
        // The shape pointers and the words are both copied, unlike the addresses kept for meshes
        // and sprites, because the billboard test overwrites its words right after the call.
        billboardShapes.assign(shapes, shapes + count);
        billboardWords.assign(words, words + wordCount);
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo&) override
    {
        // The same made-up address whatever the channels are. It must not be dereferenced as a
        // declaration; the test compares it with the one that reaches BeginDynamicBatching.
        return reinterpret_cast<VertexDeclaration*>(&declarationTag);
    }
    void ReleaseSharedMeshData(SharedMeshData* data) override
    {
        Note("ReleaseSharedMeshData");
        // The base class does the actual release, so the mesh's reference count really falls and
        // the test can read it.
        GfxDevice::ReleaseSharedMeshData(data);
    }
    class PoseBuffer : public GPUSkinPoseBuffer
    {
      public:
        int GetBoneCount() const override { return (int)poses.size(); }
        std::vector<Matrix4x4f> poses;
    };
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        Note("CreateGPUSkinPoseBuffer");
        return new PoseBuffer();
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override
    {
        Note("DeleteGPUSkinPoseBuffer");
        // Cast back to the type CreateGPUSkinPoseBuffer allocated, so that its matrices are
        // destroyed with it.
        delete static_cast<PoseBuffer*>(buffer);
    }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int count) override
    {
        Note("UpdateSkinPoseBuffer");
        static_cast<PoseBuffer*>(buffer)->poses.assign(poses, poses + count);
        lastPoseBones = buffer->GetBoneCount();
        // The last matrix is the one a truncated upload would lose. The count check keeps an empty
        // update from reading poses[-1].
        lastPoseX = count > 0 ? poses[count - 1].Get(0, 3) : 0.0f;
    }
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* sourceBuffer, GPUSkinPoseBuffer* poses,
                   VertexBuffer* destination, int vertexCount, int, unsigned, bool lastThisFrame) override
    {
        Note("SkinOnGPU");
        skinnedSource = source.buffer;
        skinnedDestination = destination;
        skinnedPoses = poses;
        skinnedVertices = vertexCount;
        skinnedLast = lastThisFrame;
        (void)sourceBuffer;
    }
    RectT<int> CreateSparseTexture(TextureID, int width, int, TextureFormat, int, TextureColorSpace) override
    {
        Note("CreateSparseTexture");
        // A width derived from the request, so 256 gives 32 and 64 gives 8. The tests can thus
        // tell a real answer from an untouched result.
        return RectT<int>(0, 0, width / 8, 32);
    }
    void UploadSparseTextureTile(TextureID, int tileX, int, int, const unsigned char* data, int dataSize,
                                 int) override
    {
        Note("UploadSparseTextureTile");
        // Null data stands for a tile without contents and leaves tileBytes empty whatever
        // dataSize says.
        tileBytes.assign(data, data + (data != nullptr ? dataSize : 0));
        lastTileX = tileX;
    }
    void SetComputeBufferData(ComputeBufferID, const void* data, unsigned long size) override
    {
        Note("SetComputeBufferData");
        computeData.assign(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size);
    }
    void GetComputeBufferData(ComputeBufferID, void* dest, unsigned long size) override
    {
        Note("GetComputeBufferData");
        // A fixed byte that the test's zeroed buffer does not contain, so finding it there shows
        // the worker wrote through the pointer.
        memset(dest, 0x3C, size);
    }
    ComputeProgramHandle CreateComputeProgram(const unsigned char* code, unsigned long size) override
    {
        Note("CreateComputeProgram");
        computeCode.assign(code, code + size);
        // The handle points at the stored code, which gives later commands an address to be
        // checked against.
        return ComputeProgramHandle(&computeCode);
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        Note("DestroyComputeProgram");
        program.Reset();
    }
    void SetComputeProgram(ComputeProgramHandle program) override
    {
        Note("SetComputeProgram");
        lastComputeProgram = program.object;
    }
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned x, unsigned y, unsigned z) override
    {
        Note("DispatchComputeProgram");
        lastComputeProgram = program.object;
        // Packs the three group counts into one decimal number, so a swapped pair shows up: 1, 2,
        // 3 gives 123.
        dispatched = x * 100 + y * 10 + z;
    }
    // Each handle is sixteen times the requested size, so sizes 16 and 32 come back as 256 and
    // 512. The values are identities and are not dereferenced.
    void CreateComputeConstantBuffers(unsigned count, const unsigned* sizes,
                                      ConstantBufferHandle* out) override
    {
        Note("CreateComputeConstantBuffers");
        for (unsigned i = 0; i < count; ++i)
            out[i] = ConstantBufferHandle(reinterpret_cast<void*>((uintptr_t)(sizes[i] * 16)));
    }
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override
    {
        Note("DestroyComputeConstantBuffers");
        // The handles are noted but not reset here, so a cleared handle on the caller's side is
        // the client's own work.
        destroyedConstantBuffers.assign(buffers, buffers + count);
    }
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, unsigned,
                                      unsigned long size, const unsigned char* data, const unsigned*,
                                      const unsigned*, const int*) override
    {
        Note("UpdateComputeConstantBuffers");
        updatedConstantBuffers.assign(buffers, buffers + count);
        constantData.assign(data, data + size);
    }
    void UpdateComputeResources(unsigned textureCount, const TextureID*, const int* textureBindPoints,
                                unsigned, const unsigned*, unsigned, const ComputeBufferID*, const int*,
                                unsigned outputCount, const ComputeBufferID*, const TextureID*,
                                const unsigned* outputBindPoints) override
    {
        Note("UpdateComputeResources");
        // One number for three facts: the texture count in thousands, the last texture's bind
        // point in tens and the first output's bind point in units. Empty arrays contribute 0 and
        // are not read.
        resourceBinds = textureCount * 1000 +
                        (textureCount > 0 ? textureBindPoints[textureCount - 1] : 0) * 10 +
                        (outputCount > 0 ? (int)outputBindPoints[0] : 0);
    }
    void DrawNullGeometry(GfxPrimitiveType, int vertexCount, int instanceCount) override
    {
        Note("DrawNullGeometry");
        nullGeometry = vertexCount * 1000 + instanceCount;
    }
    void* BeginWriteVertices(VertexBuffer* buffer, unsigned long offset, unsigned long size) override
    {
        // Noted before the base class maps the buffer, to show whether writers get the device's
        // buffer or the client's record.
        mappedBuffers.push_back(buffer);
        return RecordingGfxDevice::BeginWriteVertices(buffer, offset, size);
    }

    // Initialised during construction, which happens inside CreateClientGfxDevice in SetUp.
    const pthread_t creator = pthread_self();
    // Sticky: once a noted command has run on the creating thread it stays true until a test
    // resets it.
    bool ranOnCreator = false;
    GfxMaterialParams lastMaterial = {};
    std::vector<MaterialPropertyBlock::Property> properties;
    std::vector<float> propertyValues;
    int combinerCount = -1;
    const Glintwork::TextureBinding* combinerBindings = nullptr;
    std::vector<TexEnvData> stageTexEnvs;
    std::vector<Vector4f> stageScaleOffsets;
    std::vector<ColorRGBAf> stageColors;
    GpuProgram* shaderPrograms[kShaderTypeCount] = {};
    std::vector<UInt8> shaderValues[kShaderTypeCount];
    int constantBufferInfo[2] = {};
    bool batchGetsChunk = true;
    std::vector<const Billboard*> billboardShapes;
    std::vector<float> billboardWords;
    VertexDeclaration* batchDeclaration = nullptr;
    unsigned batchStride = 0;
    unsigned long batchMaxVertices = 0;
    float batchMatrixX = 0.0f;
    const UInt8* batchVertexData = nullptr;
    const unsigned short* batchIndices = nullptr;
    unsigned batchIndexCount = 0;
    const SpriteVertex* spriteVertices = nullptr;
    ColorRGBA32 spriteColor;
    std::vector<VertexBuffer*> mappedBuffers;
    // Only its address matters; GetVertexDeclaration hands it out as a declaration.
    int declarationTag = 0;
    std::vector<UInt8> computeData;
    std::vector<UInt8> computeCode;
    const void* lastComputeProgram = nullptr;
    unsigned dispatched = 0;
    std::vector<ConstantBufferHandle> destroyedConstantBuffers, updatedConstantBuffers;
    std::vector<UInt8> constantData;
    int resourceBinds = 0;
    int nullGeometry = 0;
    std::vector<UInt8> tileBytes;
    int lastTileX = -1;
    int lastPoseBones = 0;
    float lastPoseX = 0.0f;
    VertexBuffer* skinnedSource = nullptr;
    VertexBuffer* skinnedDestination = nullptr;
    GPUSkinPoseBuffer* skinnedPoses = nullptr;
    int skinnedVertices = 0;
    bool skinnedLast = false;

    bool invalidStateAnswer = true;
    std::vector<UInt8> uploaded;
    const unsigned char* uploadedFrom = nullptr;
    std::string programSource;
    GfxFogParams lastFog = {};
    ColorRGBAf lastColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);

  private:
    // Adds to the log on whichever thread executes the command. The log has no lock of its own, so
    // a test reads it only after a hand-shake with the worker such as Sync.
    void Note(const char* name)
    {
        log.push_back(name);
        ranOnCreator |= pthread_equal(pthread_self(), creator) != 0;
    }
};

// Ignores both parameters, so a recording device results whatever renderer the client asks for.
GfxDevice* MakeHandOverDevice(GfxDeviceRenderer, bool)
{
    return ORVEX_NEW(HandOverDevice, kMemGfxDevice)();
}

// A threaded client whose worker thread replays onto a recording device.
class GfxDeviceWorkerTest : public ErrorRecordingTest
{
  protected:
    void SetUp() override
    {
        ErrorRecordingTest::SetUp();
        // The worker reports from its own thread; each report is read after a hand-shake.
        RegisterLogCallback(RecordFromAnyThread, true);
        // Has to be installed before CreateClientGfxDevice, because that call creates the real
        // device.
        SetRealGfxDeviceFactory(MakeHandOverDevice);
        m_Client =
            static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGL, kGfxCreateThreaded));
        ASSERT_NE(m_Client, nullptr);
        ASSERT_TRUE(m_Client->IsThreaded());
        // Made the current device, so DestroyGfxDevice in TearDown finds it and takes the client
        // down.
        SetGfxDevice(m_Client);
        m_Real = static_cast<HandOverDevice*>(m_Client->GetRealDevice());
        // Waits until the start-up commands have run and then drops their entries, so a test's log
        // begins with its own first command. Clearing without the wait could leave late entries
        // behind.
        Sync();
        m_Real->log.clear();
    }
    void TearDown() override
    {
        // The device goes first, as its worker may report errors for as long as it exists and the
        // base fixture collects them.
        DestroyGfxDevice();
        SetRealGfxDeviceFactory(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        ErrorRecordingTest::TearDown();
    }
    // Keeps errors and drops other kinds of message, so tests can compare s_Errors as a whole.
    static void RecordFromAnyThread(const std::string& message, const std::string&, int logType)
    {
        if (logType == kLogTypeError)
            s_Errors.push_back(message);
    }
    // Everything written so far has run once this returns.
    void Sync() { m_Client->FinishRendering(); }
    // Matches whole names. Commands still waiting in the ring are not counted, so callers normally
    // run Sync first.
    int Count(const char* name) const
    {
        return (int)std::count(m_Real->log.begin(), m_Real->log.end(), name);
    }

    Watchdog m_Watchdog{60};
    GfxDeviceClient* m_Client = nullptr;
    HandOverDevice* m_Real = nullptr;
};

// Ownership is counted: the first acquire takes the device from the worker, the matching last
// release gives it back, and the inner pair leaves no trace in the log.
TEST_F(GfxDeviceWorkerTest, NestedOwnershipPairsHandTheDeviceOverOnce)
{
    m_Client->AcquireThreadOwnership();
    m_Client->AcquireThreadOwnership();
    // While this thread owns the device the client stops writing commands to the ring and calls
    // the device itself.
    EXPECT_FALSE(m_Client->IsSerializing());
    m_Client->SetWireframe(true); // straight to the device on this thread
    m_Client->ReleaseThreadOwnership();
    m_Client->ReleaseThreadOwnership();
    EXPECT_TRUE(m_Client->IsSerializing());
    Sync();
    // Worker lends, client takes, client gives back, worker takes back.
    EXPECT_EQ(m_Real->log, (std::vector<std::string>{"ReleaseThreadOwnership", "AcquireThreadOwnership",
                                                     "SetWireframe", "ReleaseThreadOwnership",
                                                     "AcquireThreadOwnership", "FinishRendering"}));
}

// An unknown id is consumed alone, with no payload. The worker therefore stays in step with the
// ring, and the unknown id becomes the "last command" of the next report.
TEST_F(GfxDeviceWorkerTest, AnUnhandledIdIsReportedOnceWithThePreviousOne)
{
    m_Client->SetWireframe(true);
    ThreadedStreamBuffer& ring = *m_Client->GetMainQueue();
    // Raw ids go into the ring past the client's own methods, with the four-byte alignment that
    // its commands use. The report shows that 10104 is the id of the SetWireframe before them.
    ring.WriteValueType<UInt32>(10002, 4);
    ring.WriteValueType<UInt32>(10157, 4);
    Sync();
    EXPECT_EQ(s_Errors, (std::vector<std::string>{"Gfx command not handled: 10002 (Last command: 10104)",
                                                  "Gfx command not handled: 10157 (Last command: 10002)"}));
    EXPECT_EQ(Count("SetWireframe"), 1);
}

TEST_F(GfxDeviceWorkerTest, TheInvalidStateCommandRunsOnTheWorkerAndBlocksForItsAnswer)
{
    ThreadedStreamBuffer& ring = *m_Client->GetMainQueue();
    for (bool answer : {false, true})
    {
        m_Real->invalidStateAnswer = answer;
        m_Real->ranOnCreator = false;
        // Starts as the opposite of the expected answer, so a match proves that the worker stored
        // it.
        bool result = !answer;
        ring.WriteValueType<UInt32>(kGfxCmd_HandleInvalidState, 4);
        // The worker writes through the address of a local variable, so this loop must not move on
        // before the reply has come.
        ring.WriteValueType<bool*>(&result, 4);
        // Hands the written commands over to the worker; without it the wait below could have
        // nothing to wait for.
        ring.WriteSubmitData();
        // Blocking: the reply comes only after the answer is stored.
        m_Client->WaitForSignal();
        EXPECT_EQ(result, answer);
        EXPECT_FALSE(m_Real->ranOnCreator);
    }
    EXPECT_EQ(Count("HandleInvalidState"), 2);
    EXPECT_TRUE(s_Errors.empty());
}

// The first fence is number 1, and waiting on it returns once the worker's count has reached it.
TEST_F(GfxDeviceWorkerTest, FencesCountExecutedCommands)
{
    const UInt32 fence = m_Client->InsertCPUFence();
    EXPECT_EQ(fence, 1u);
    m_Client->WaitOnCPUFence(fence);
    EXPECT_GE(m_Client->GetWorker()->GetCPUFenceCount(), 1u);
    EXPECT_TRUE(s_Errors.empty());
    // This fence was never inserted, so no command would ever satisfy the wait. It is reported as
    // an error and the call returns instead of blocking.
    m_Client->WaitOnCPUFence(m_Client->GetNextCPUFence());
    EXPECT_EQ(s_Errors, (std::vector<std::string>{"CPU fence is invalid or very old!"}));
}

// The client looks a description up before creating anything: two equal ones give the same pointer
// and one device object, and the changed dstBlend gives a second. Three calls thus make two states
// on the device.
TEST_F(GfxDeviceWorkerTest, EqualStateDescriptionsShareOneRecord)
{
    GfxBlendState blend = {};
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = 1;
    DeviceBlendState* first = m_Client->CreateBlendState(blend);
    DeviceBlendState* second = m_Client->CreateBlendState(blend);
    blend.dstBlend = 2;
    DeviceBlendState* third = m_Client->CreateBlendState(blend);
    m_Client->SetBlendState(first, 0.5f);
    Sync();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    EXPECT_EQ(Count("CreateBlendState"), 2);
    EXPECT_EQ(Count("SetBlendState"), 1);
}

TEST_F(GfxDeviceWorkerTest, BufferWritesAreCheckedAgainstTheDeviceBuffer)
{
    VertexBuffer* buffer = m_Client->CreateVertexBuffer();
    std::vector<UInt8> initial(64, 0);
    m_Client->UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 64, initial.data(),
                                 0);
    // A write is accepted when offset plus size stays within the 64 bytes, so 60 + 4 passes and 61
    // + 4 fails. Offset 65 is refused even for an empty write. In the last row the sum wraps in 32
    // bits, 0xFFFFFFF0 + 0x20 giving 0x10, so a plain comparison of the sum would let it through.
    struct Case
    {
        UInt32 offset, size;
        bool accepted;
    } cases[] = {{0, 64, true}, {60, 4, true}, {61, 4, false}, {65, 0, false}, {0xFFFFFFF0u, 0x20, false}};
    for (const Case& c : cases)
    {
        s_Errors.clear();
        UInt8* data = static_cast<UInt8*>(m_Client->BeginWriteVertices(buffer, c.offset, c.size));
        // Even a refused range yields memory to write to, because the check takes place on the
        // worker when the command is replayed. The error therefore appears only after Sync.
        ASSERT_NE(data, nullptr);
        memset(data, 0xAB, c.size);
        m_Client->EndWriteVertices(buffer, c.size == 0 ? 1 : c.size);
        Sync();
        EXPECT_EQ(s_Errors.size(), c.accepted ? 0u : 1u) << c.offset << "+" << c.size;
        if (!c.accepted && !s_Errors.empty())
        {
            EXPECT_EQ(s_Errors[0], "Illegal offset/size in BeginWriteVertices()");
        }
    }
    // The client's buffer is a record; its real member is the buffer the device made.
    const TestVertexBuffer* real =
        static_cast<const TestVertexBuffer*>(static_cast<ThreadedVertexBuffer*>(buffer)->real);
    // Byte 63 is the last one that the accepted ranges cover.
    EXPECT_EQ(real->data[63], 0xAB);
    m_Client->DeleteVertexBuffer(buffer);
}

TEST_F(GfxDeviceWorkerTest, DisplayListsNestFourDeepAndAFifthCallIsRefused)
{
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
    std::vector<GfxDisplayList*> lists;
    // The first list holds the SetWireframe and each later one calls the list before it. Levels
    // one to four thus reach the device once each, while the fifth calls through five lists and is
    // refused.
    for (int level = 0; level < 5; ++level)
    {
        ASSERT_TRUE(m_Client->BeginRecording());
        if (lists.empty())
            m_Client->SetWireframe(true);
        else
            lists.back()->Call(context);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(m_Client->EndRecording(&list, context));
        ASSERT_NE(list, nullptr);
        lists.push_back(list);
        // Runs the level before the next is recorded, so the counts and the single error below are
        // final.
        Sync();
    }
    // Each list ran once when recorded; the fifth level was refused.
    EXPECT_EQ(Count("SetWireframe"), 4);
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_NE(s_Errors[0].find("nest deeper than 4"), std::string::npos);
    s_Errors.clear();
    // Releasing the owners' references while a replay is queued keeps the lists alive.
    lists[3]->Call(context);
    for (GfxDisplayList* list : lists)
        list->Release();
    Sync();
    EXPECT_EQ(Count("SetWireframe"), 5);
    EXPECT_TRUE(s_Errors.empty());
}

// The upload makes the recording unfit for replay. EndRecording then returns false and a null
// list, yet both commands have still been carried out once.
TEST_F(GfxDeviceWorkerTest, AnUploadInsideARecordingRunsOnceButGivesNoList)
{
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
    const UInt8 pixels[16] = {};
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetWireframe(true);
    m_Client->UploadTexture2D(TextureID(), (TextureDimension)2, pixels, 16, 2, 2, (TextureFormat)4, 1, 0,
                              (TextureUsageMode)0, (TextureColorSpace)0);
    // Starts as a pointer that is not null and not a list, so the null check below shows that
    // EndRecording wrote to it. It must not be used as a list.
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(&m_Real);
    EXPECT_FALSE(m_Client->EndRecording(&list, context));
    EXPECT_EQ(list, nullptr);
    Sync();
    EXPECT_EQ(Count("SetWireframe"), 1);
    EXPECT_EQ(Count("UploadTexture2D"), 1);
}

TEST_F(GfxDeviceWorkerTest, ReplayedFogAndColourFollowTheirProperties)
{
    // Static, because the hook functions have no captures and reach the values by name.
    static Vector4f s_Color;
    static float s_Density;
    s_Color = Vector4f(0.25f, 0.5f, 0.75f, 1.0f);
    s_Density = 0.5f;
    GfxDeviceServiceHooks hooks = {};
    // Reporting the location as global marks the value as one that can change between replays, so
    // the list looks it up again on each Call.
    hooks.getVector = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                         Glintwork::PropertyLocation& location) -> const Vector4f*
    {
        location = Glintwork::kGlobalProperty;
        return &s_Color;
    };
    hooks.getFloat = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                        Glintwork::PropertyLocation& location) -> const float*
    {
        location = Glintwork::kGlobalProperty;
        return &s_Density;
    };
    SetGfxDeviceServiceHooks(&hooks);
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
    Glintwork::FloatVal density;
    // An index of 0 or above names a property and an index of -1 means that val itself is used.
    // The 0 in val must therefore lose to the hook's 0.5, while fixed stays at 2 throughout.
    density.name.index = 1;
    density.val = 0.0f;
    Glintwork::FloatVal fixed;
    fixed.name.index = -1;
    fixed.val = 2.0f;
    Glintwork::VectorVal color = {};
    color.name.index = 2;

    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->RecordEnableFFFog((FogMode)3, fixed, fixed, density, color, nullptr, context);
    m_Client->RecordSetFFColor(color, nullptr, context);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, context));
    ASSERT_NE(list, nullptr);
    Sync();
    EXPECT_EQ(m_Real->lastFog.color[2], 0.75f);
    EXPECT_EQ(m_Real->lastFog.density, 0.5f);

    // Changed after the recording ended, so the list can show the new values only by asking the
    // hooks again.
    s_Color = Vector4f(1.0f, 0.0f, 0.5f, 1.0f);
    s_Density = 0.125f;
    list->Call(context);
    // The client's mirror follows at once, the device once the worker has replayed.
    EXPECT_EQ(m_Client->GetFogParams().color[0], 1.0f);
    EXPECT_EQ(m_Client->GetFogParams().density, 0.125f);
    Sync();
    // The mode and the fixed start distance were stored with the recording and are unchanged by
    // the replay; colour and density follow the hooks.
    EXPECT_EQ(m_Real->lastFog.mode, 3);
    EXPECT_EQ(m_Real->lastFog.color[0], 1.0f);
    EXPECT_EQ(m_Real->lastFog.color[2], 0.5f);
    EXPECT_EQ(m_Real->lastFog.start, 2.0f);
    EXPECT_EQ(m_Real->lastFog.density, 0.125f);
    EXPECT_EQ(m_Real->lastColor.r, 1.0f);
    EXPECT_EQ(m_Real->lastColor.b, 0.5f);
    list->Release();
    // The hooks table is a local variable registered by address, so it is removed before the
    // function returns.
    SetGfxDeviceServiceHooks(nullptr);
}

// A failed allocation spoils the whole recording: nothing of it is replayed, no list results, and
// the client goes back to writing to the ring.
TEST_F(GfxDeviceWorkerTest, ARecordingWhoseBufferCannotGrowGivesNoList)
{
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetWireframe(true);
    // Asks the recording buffer for 2 GiB in one piece. The request returns null, and the
    // recording remembers the failure until EndRecording.
    EXPECT_EQ(m_Client->GetCommandQueue()->GetWriteDataPointer(0x80000000u, 4), nullptr);
    GfxDisplayList* list = nullptr;
    EXPECT_FALSE(m_Client->EndRecording(&list, context));
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(m_Client->IsSerializing());
    // The next recording starts afresh.
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetWireframe(true);
    EXPECT_TRUE(m_Client->EndRecording(&list, context));
    ASSERT_NE(list, nullptr);
    list->Release();
    Sync();
    // One call, from the second recording; the first one's SetWireframe was discarded with it.
    EXPECT_EQ(Count("SetWireframe"), 1);
}

// Follows two surfaces through a frame with statistics on. Colour goes from none to drawn to kept,
// and depth from cleared to kept; with statistics off nothing changes.
TEST_F(GfxDeviceWorkerTest, TargetsAreCheckedAndTheirContentsTrackedWhileStatisticsCollect)
{
    RenderSurfaceHandle color = m_Client->CreateRenderColorSurface(TextureID(), 512, 512, 1, 1,
                                                                   (TextureDimension)2, kRTFormatARGB32, 0);
    RenderSurfaceHandle depth =
        m_Client->CreateRenderDepthSurface(TextureID(), 256, 256, 1, (TextureDimension)2, kDepthFormat24, 0);
    GfxRenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    m_Client->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); // not collecting: nothing tracked
    m_Client->SetRenderTargets(setup);
    // The size mismatch, 512 against 256, is reported but does not stop the change, as the active
    // surfaces below show.
    EXPECT_EQ(s_Errors, (std::vector<std::string>{"Dimensions of color surface does not match dimensions of "
                                                  "depth surface"}));
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(m_Client->GetActiveRenderDepthSurface(), depth);
    m_Client->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(ToClientSurface(color)->contents, kSurfaceContentsNone);

    m_Client->BeginFrameStats();
    // Flag 2 touches depth alone, so the colour surface stays without contents.
    m_Client->Clear(2, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(ToClientSurface(color)->contents, kSurfaceContentsNone);
    EXPECT_EQ(ToClientSurface(depth)->contents, kSurfaceContentsCleared);
    m_Client->BeforeDrawCall();
    EXPECT_EQ(ToClientSurface(color)->contents, kSurfaceContentsDrawn);
    GfxRenderTargetSetup back;
    back.color[0] = m_Client->GetBackBufferColorSurface();
    back.depth = m_Client->GetBackBufferDepthSurface();
    // Switching to other targets is what turns cleared or drawn contents into kept ones, for both
    // surfaces being left.
    m_Client->SetRenderTargets(back);
    EXPECT_EQ(ToClientSurface(color)->contents, kSurfaceContentsKept);
    EXPECT_EQ(ToClientSurface(depth)->contents, kSurfaceContentsKept);
    m_Client->EndFrameStats();

    m_Client->DestroyRenderSurface(color);
    m_Client->DestroyRenderSurface(depth);
    EXPECT_FALSE(color.IsValid());
    m_Client->DestroyRenderSurface(depth); // empty: nothing
    Sync();
    EXPECT_EQ(Count("DestroyRenderSurface"), 2);
    // Still the size mismatch from above; destroying the empty handle reported nothing.
    EXPECT_EQ(s_Errors.size(), 1u);
}

TEST_F(GfxDeviceWorkerTest, DynamicChunksAreStreamedIntoTheRealBuffer)
{
    DynamicVBO& vbo = m_Client->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Reserves room for 100 vertices of 8 bytes and 6 indices, more than is used. The real device
    // must see the amounts given to ReleaseChunk and not these.
    ASSERT_TRUE(vbo.GetChunk(8, 100, 6, kPrimitiveTriangles, &vertices, &indices));
    for (int i = 0; i < 8 * 3; ++i)
        static_cast<UInt8*>(vertices)[i] = (UInt8)(i + 1);
    const UInt16 triangle[3] = {0, 1, 2};
    memcpy(indices, triangle, sizeof(triangle));
    // Three vertices and three indices were used, so 24 vertex bytes are valid. They hold 1 to 24,
    // which makes byte 23 equal 24 on the device.
    vbo.ReleaseChunk(3, 3);
    ChannelAssigns channels;
    vbo.DrawChunk(channels, nullptr);
    Sync();
    TestDynamicVBO& real = m_Real->GetTestDynamicVBO();
    EXPECT_EQ(real.stride, 8u);
    EXPECT_EQ(real.releasedVertices, 3u);
    EXPECT_EQ(real.releasedIndices, 3u);
    EXPECT_EQ(real.vertices[23], 24);
    EXPECT_EQ(real.indices[2], 2);
    EXPECT_EQ(real.draws, 1);
}

// The second present has to use up the signal of the first. A leftover signal would let a later
// wait return too early, and a missing one would block BeginFrame for good.
TEST_F(GfxDeviceWorkerTest, PresentsWithoutAFrameBetweenThemLeaveOneSignalToWaitFor)
{
    m_Client->PresentFrame();
    m_Client->PresentFrame();
    m_Client->BeginFrame(); // waits for exactly one signal
    m_Client->EndFrame();
    // No present lies between this frame and the last, so it must start without waiting for a
    // signal.
    m_Client->BeginFrame();
    m_Client->EndFrame();
    Sync();
    EXPECT_TRUE(m_Client->GetWorker()->DidPresentFrame(2));
    EXPECT_EQ(Count("PresentFrame"), 2);
    EXPECT_EQ(Count("BeginFrame"), 2);
}

TEST_F(GfxDeviceWorkerTest, UploadsArriveWholeInEveryForm)
{
    // The sizes cover the ways data can travel: 6 bytes fit easily, 4194304 is exactly half the
    // ring, and 5242880 is above it. The last row passes the caller's pointer instead of the
    // bytes.
    struct Case
    {
        int size;       // bytes of face data
        unsigned flags; // upload flags: bit 0 by pointer
    } cases[] = {{6, 0}, {4194304, 0}, {5242880, 0}, {5242880, kGfxUploadByPointer}};
    for (const Case& c : cases)
    {
        std::vector<UInt8> data((size_t)c.size);
        // The i / 4096 term makes neighbouring blocks differ. 13 * 4096 is a multiple of 256, so
        // with i * 13 alone every 4096-byte block would be equal and a swapped or repeated block
        // would go unnoticed.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (UInt8)(i * 13 + i / 4096);
        m_Client->UploadTextureCube(TextureID(), data.data(), c.size, c.size / 6, 16, (TextureFormat)4, 1,
                                    c.flags, (TextureColorSpace)0);
        // Also keeps data alive long enough: in the by-pointer row the worker reads this vector
        // directly, and it is destroyed at the end of the iteration.
        Sync();
        EXPECT_TRUE(m_Real->uploaded == data) << c.size;
        if (c.flags & kGfxUploadByPointer)
        {
            EXPECT_EQ(m_Real->uploadedFrom, data.data());
        }
    }
}

TEST_F(GfxDeviceWorkerTest, ProgramsAreMadeOnTheWorkerAndHandedBack)
{
    const std::string source = "void main() {}";
    // There is no Sync before the checks because the call itself blocks until the worker has made
    // the program. What comes back is the device's own pointer and not a client record.
    GpuProgram* program = m_Client->CreateGpuProgram(source, OpaqueRecord<CreateGpuProgramOutput>());
    EXPECT_EQ(m_Real->programSource, source);
    EXPECT_EQ(program, reinterpret_cast<GpuProgram*>(&m_Real->programSource));
}

// Stand-ins for the shader system's objects the commands below carry.
class CombinedProgram : public GpuProgram
{
  public:
    // The kind for which the client reports both the vertex and the fragment stage as active,
    // although the program is set for the vertex stage alone.
    CombinedProgram() { m_ProgramKind = 6; }
    void ApplyGpuProgram(const GpuProgramParameters&, const UInt8*) override {}
};
// Passed around as a Glintwork::SubProgram pointer and cast back in the hooks below. With such
// pointers those hooks must be installed, since nothing else knows this layout.
struct FakeSubProgram
{
    CombinedProgram program;
    GpuProgramParameters params;
};
// Shared by the tests that use WorkerCommandHooks. One of them changes it, so a test relying on
// certain values sets them first.
Vector4f s_WorkerVector(1.0f, 2.0f, 3.0f, 4.0f);
UInt8 s_TexEnvTag;

// Builds a hooks table that answers any property name with the same fixed vector and texture. The
// caller keeps the returned table alive while it is registered, because SetGfxDeviceServiceHooks
// takes its address.
GfxDeviceServiceHooks WorkerCommandHooks()
{
    GfxDeviceServiceHooks hooks = {};
    hooks.getVector = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                         Glintwork::PropertyLocation& location) -> const Vector4f*
    {
        location = Glintwork::kGlobalProperty;
        return &s_WorkerVector;
    };
    hooks.getTexEnv = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                         TextureDimension, Glintwork::PropertyLocation& location)
    {
        location = Glintwork::kGlobalProperty;
        // The address of a one-byte tag stands for the texture environment; the hooks that receive
        // it leave their parameter unread.
        return reinterpret_cast<Glintwork::TexEnv*>(&s_TexEnvTag);
    };
    hooks.prepareTexEnvData = [](const Glintwork::TexEnv&, TexEnvData* out)
    {
        out->textureID.m_ID = 77;
        out->mipBias = 0.5f;
        out->dimension = 2;
    };
    // The last two outputs multiply the scale and leave the offset alone: (2, 3, 0.25, 0.75) with
    // factors 0.5 and 2 reaches the device as (1, 6, 0.25, 0.75).
    hooks.getTexEnvScaleOffset = [](const Glintwork::TexEnv&, Vector4f& scaleOffset, float& x, float& y)
    {
        scaleOffset = Vector4f(2.0f, 3.0f, 0.25f, 0.75f);
        x = 0.5f;
        y = 2.0f;
    };
    hooks.getSubProgramGpuProgram = [](Glintwork::SubProgram* sub) -> GpuProgram*
    { return &reinterpret_cast<FakeSubProgram*>(sub)->program; };
    hooks.getSubProgramParams = [](Glintwork::SubProgram* sub) -> const GpuProgramParameters*
    { return &reinterpret_cast<FakeSubProgram*>(sub)->params; };
    return hooks;
}

// Makes a texture stage whose texture comes from property 5 and whose colour is a literal, as
// every colour index is -1. The red value differs between stages, so a mixed-up order can be seen.
Glintwork::TextureBinding Binding(UInt32 combColor, float red)
{
    Glintwork::TextureBinding binding = {};
    binding.texName.index = 5;
    binding.combColor = combColor;
    binding.constantColor.name.index = -1;
    for (int i = 0; i < 4; ++i)
    {
        binding.constantColor.val[i].name.index = -1;
        binding.constantColor.val[i].val = i == 0 ? red : 1.0f;
    }
    return binding;
}

// Sends a long run of different commands through the ring, syncs once near the end, and compares
// the order of execution, the thread and the arguments that arrived. Objects passed by address,
// such as sub, meshBytes, indices and sprite, have to stay alive and unchanged until that Sync.
TEST_F(GfxDeviceWorkerTest, CommandsOfTheirOwnRunOnTheWorkerInOrder)
{
    const GfxDeviceServiceHooks hooks = WorkerCommandHooks();
    SetGfxDeviceServiceHooks(&hooks);
    // The geometry job below needs the queue, which exists until the last command has run.
    CreateJobQueue();
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();

    GfxMaterialParams material = {};
    material.diffuse[1] = 0.25f;
    material.shininess = 0.75f;
    m_Client->SetFFMaterial(material);

    // Property name 9, one row of four columns, with its values starting at offset 0.
    MaterialPropertyBlock::Property property = {{9}, 1, 4, 0, 1, 0};
    float propertyValue[4] = {0.5f, 1.5f, 2.5f, 3.5f};
    MaterialPropertyBlock block(&property, 1, propertyValue, 4);
    m_Client->SetMaterialProperties(block);

    const int texUnits = gGraphicsCaps.maxTexUnits;
    // Lowered to three for this stretch, so that four bindings are one too many and three just
    // fit; the saved value is put back afterwards.
    gGraphicsCaps.maxTexUnits = 3;
    const Glintwork::TextureBinding refused[1] = {Binding(0xDEADu, 0.0f)};
    // The client refuses both this one and the oversized set by itself. That is why the log holds
    // a single CreateTextureCombiners.
    EXPECT_FALSE(m_Client->CreateTextureCombiners(1, refused, nullptr, false, false).IsValid());
    const Glintwork::TextureBinding bindings[3] = {Binding(1, 0.1f), Binding(2, 0.2f), Binding(3, 0.3f)};
    const Glintwork::TextureBinding tooMany[4] = {bindings[0], bindings[1], bindings[2], bindings[0]};
    EXPECT_FALSE(m_Client->CreateTextureCombiners(4, tooMany, nullptr, false, false).IsValid());
    TextureCombinersHandle combiners = m_Client->CreateTextureCombiners(3, bindings, nullptr, false, false);
    gGraphicsCaps.maxTexUnits = texUnits;
    ASSERT_TRUE(combiners.IsValid());
    m_Client->SetTextureCombiners(combiners, nullptr, context);

    FakeSubProgram sub;
    sub.params.AddVectorParam(1, kShaderParamFloat, 4, "_WorkerVector", 1, nullptr);
    Glintwork::SubProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = reinterpret_cast<Glintwork::SubProgram*>(&sub);
    m_Client->SetShadersMainThread(programs, nullptr, context);
    // Answered by the client at once: a combined program is both stages.
    EXPECT_TRUE(m_Client->IsShaderActive(kShaderVertex));
    EXPECT_TRUE(m_Client->IsShaderActive(kShaderFragment));
    EXPECT_FALSE(m_Client->IsShaderActive(kShaderGeometry));
    // Queued behind SetShaders, so the worker uses the program before it is told to destroy it.
    m_Client->DestroySubProgram(programs[kShaderVertex]);
    m_Client->SetConstantBufferInfo(3, 64);

    VertexChannelsInfo info;
    memset(&info, 0, sizeof(info));
    info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexDeclaration* declaration = m_Client->GetVertexDeclaration(info);
    ChannelAssigns channels;
    // The client answers true without waiting for the worker, so this does not yet say that the
    // device started the batch.
    EXPECT_TRUE(m_Client->BeginDynamicBatching(channels, 1, 12, declaration, 100, 300, kPrimitiveTriangles));
    Matrix4x4f matrix = Matrix4x4f::CreateIdentity();
    matrix.Get(0, 3) = 5.0f;
    UInt8 meshBytes[36] = {};
    VertexBufferData vertices = {};
    vertices.buffer = meshBytes;
    const UInt16 indices[3] = {0, 1, 2};
    m_Client->DynamicBatchMesh(matrix, vertices, 0, 3, indices, 3, (GfxTransformVerticesFlags)0);
    const SpriteVertex sprite[3] = {};
    m_Client->DynamicBatchSprite(nullptr, sprite, 3, indices, 3, ColorRGBA32(1, 2, 3, 4));
    m_Client->EndDynamicBatching((TransformType)0);

    VertexBuffer* target = m_Client->CreateVertexBuffer();
    m_Client->UpdateVertexBuffer(target, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 64, nullptr, 0);
    // The job is to fill 16 bytes at offset 16 of the target. Bytes 16 to 31 become 0xCD and byte
    // 15 keeps its value, which the checks on bytes 15 and 31 rely on.
    FillJob job = {nullptr, 0xCD, 16};
    const GeometryJobInstruction instruction = {m_Client->CreateGeometryJobID(), &job, target, 16, 16};
    m_Client->ScheduleGeometryJobs(RunFillJob, &instruction, 1);
    m_Client->EndGeometryJobFrame();

    GPUSkinPoseBuffer* poses = m_Client->CreateGPUSkinPoseBuffer();
    ASSERT_NE(poses, nullptr);
    // 70000 matrices of 64 bytes are 4480000 bytes, above the 4194304 that make up half the ring.
    std::vector<Matrix4x4f> bones(70000, Matrix4x4f::CreateIdentity()); // more than half the ring: streamed
    bones.back().Get(0, 3) = 7.0f;
    m_Client->UpdateSkinPoseBuffer(poses, bones.data(), (int)bones.size());
    // Asked before any Sync: the client's record keeps its own count and does not depend on the
    // worker's progress.
    EXPECT_EQ(poses->GetBoneCount(), 70000);
    const VertexStreamSource skinSource = {target, 12};
    m_Client->SkinOnGPU(skinSource, target, poses, target, 3, 2, 1, true);
    // Deleted right after use. The commands run in order, so the device skins with the buffer
    // before it goes.
    m_Client->DeleteGPUSkinPoseBuffer(poses);

    const RectT<int> tile =
        m_Client->CreateSparseTexture(TextureID(), 256, 256, (TextureFormat)4, 1, (TextureColorSpace)0);
    EXPECT_EQ(tile.width, 32); // answered by the worker before the call returns
    // 12294 bytes, deliberately not a multiple of 4096, so a lost remainder would show in the
    // comparison.
    const std::vector<UInt8> tileData(4096 * 3 + 6, 0x5A);
    m_Client->UploadSparseTextureTile(TextureID(), 2, 3, 0, tileData.data(), (int)tileData.size(), 64);

    std::vector<UInt8> computeBytes(4096 * 2 + 10);
    for (size_t i = 0; i < computeBytes.size(); ++i)
        computeBytes[i] = (UInt8)(i * 7);
    m_Client->SetComputeBufferData(ComputeBufferID(), computeBytes.data(), computeBytes.size());
    UInt8 readBack[12] = {};
    m_Client->GetComputeBufferData(ComputeBufferID(), readBack, sizeof(readBack));
    EXPECT_EQ(readBack[11], 0x3C); // written by the worker before the call returns
    m_Client->DrawNullGeometry(kPrimitiveTriangles, 6, 2);
    const std::vector<UInt8> code(5000, 0x11);
    ComputeProgramHandle program = m_Client->CreateComputeProgram(code.data(), code.size());
    ASSERT_TRUE(program.IsValid());
    m_Client->SetComputeProgram(program);
    m_Client->DispatchComputeProgram(program, 1, 2, 3);
    m_Client->DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());
    const unsigned constantSizes[2] = {16, 32};
    ConstantBufferHandle constants[2];
    m_Client->CreateComputeConstantBuffers(2, constantSizes, constants);
    // 48 bytes cover both buffers: 16 at offset 0 and 32 at offset 16.
    const UInt8 constantBytes[48] = {1, 2, 3};
    const unsigned offsets[2] = {0, 16};
    const int binds[2] = {0, 1};
    m_Client->UpdateComputeConstantBuffers(2, constants, 3, sizeof(constantBytes), constantBytes,
                                           constantSizes, offsets, binds);
    const TextureID computeTextures[2] = {};
    const int textureBinds[2] = {4, 5};
    const ComputeBufferID outputs[1] = {};
    const TextureID outputTextures[1] = {};
    const unsigned outputBinds[1] = {7};
    m_Client->UpdateComputeResources(2, computeTextures, textureBinds, 0, nullptr, 0, nullptr, nullptr, 1,
                                     outputs, outputTextures, outputBinds);
    m_Client->DestroyComputeConstantBuffers(2, constants);
    // The client clears the caller's handles although the device has yet to run the destruction.
    EXPECT_FALSE(constants[1].IsValid());

    SharedMeshData* mesh = ORVEX_NEW(SharedMeshData, kMemVertexData)();
    // A second reference, so that the mesh survives the queued release and its count can still be
    // read afterwards.
    mesh->AddRef();
    m_Client->ReleaseSharedMeshData(mesh);
    m_Client->DeleteTextureCombiners(combiners);
    EXPECT_FALSE(combiners.IsValid());
    Sync();

    std::vector<std::string> seen;
    // Leaves out vertex buffer and declaration calls, so the expected list holds just the commands
    // under test. The mapped buffers and the declaration are checked on their own further down.
    for (const std::string& name : m_Real->log)
        if (name != "CreateVertexBuffer" && name != "UpdateVertexBuffer" && name != "BeginWriteVertices" &&
            name != "EndWriteVertices" && name != "GetVertexDeclaration")
            seen.push_back(name);
    // There are no ownership entries in this list, so the device stayed with the worker from the
    // first command to the last.
    EXPECT_EQ(seen, (std::vector<std::string>{"SetFFMaterial",
                                              "SetMaterialProperties",
                                              "CreateTextureCombiners",
                                              "SetTextureCombinersThreadable",
                                              "SetShadersThreadable",
                                              "DestroySubProgram",
                                              "SetConstantBufferInfo",
                                              "BeginDynamicBatching",
                                              "DynamicBatchMesh",
                                              "DynamicBatchSprite",
                                              "EndDynamicBatching",
                                              "CreateGPUSkinPoseBuffer",
                                              "UpdateSkinPoseBuffer",
                                              "SkinOnGPU",
                                              "DeleteGPUSkinPoseBuffer",
                                              "CreateSparseTexture",
                                              "UploadSparseTextureTile",
                                              "SetComputeBufferData",
                                              "GetComputeBufferData",
                                              "DrawNullGeometry",
                                              "CreateComputeProgram",
                                              "SetComputeProgram",
                                              "DispatchComputeProgram",
                                              "DestroyComputeProgram",
                                              "CreateComputeConstantBuffers",
                                              "UpdateComputeConstantBuffers",
                                              "UpdateComputeResources",
                                              "DestroyComputeConstantBuffers",
                                              "ReleaseSharedMeshData",
                                              "DeleteTextureCombiners",
                                              "FinishRendering"}));
    EXPECT_FALSE(m_Real->ranOnCreator);

    EXPECT_EQ(m_Real->lastMaterial.diffuse[1], 0.25f);
    EXPECT_EQ(m_Real->lastMaterial.shininess, 0.75f);
    ASSERT_EQ(m_Real->properties.size(), 1u);
    EXPECT_EQ(m_Real->properties[0].name.index, 9);
    EXPECT_EQ(m_Real->propertyValues, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));

    // Combiners: made from the client's own copy of the bindings, then all three arrays.
    EXPECT_EQ(m_Real->combinerCount, 3);
    ASSERT_NE(m_Real->combinerBindings, nullptr);
    // A different address shows that the device was given a copy and does not depend on the
    // caller's array.
    EXPECT_NE(m_Real->combinerBindings, bindings);
    ASSERT_EQ(m_Real->stageColors.size(), 3u);
    EXPECT_EQ(m_Real->stageTexEnvs[2].textureID.m_ID, 77);
    EXPECT_EQ(m_Real->stageTexEnvs[2].mipBias, 0.5f);
    EXPECT_EQ(m_Real->stageScaleOffsets[1].x, 1.0f);
    EXPECT_EQ(m_Real->stageScaleOffsets[1].y, 6.0f);
    EXPECT_EQ(m_Real->stageScaleOffsets[1].w, 0.75f);
    EXPECT_EQ(m_Real->stageColors[2].r, 0.3f);

    EXPECT_EQ(m_Real->shaderPrograms[kShaderVertex], &sub.program);
    // One vector of four floats makes 16 bytes.
    ASSERT_EQ(m_Real->shaderValues[kShaderVertex].size(), 16u);
    EXPECT_EQ(0, memcmp(m_Real->shaderValues[kShaderVertex].data(), &s_WorkerVector, 16));
    EXPECT_EQ(m_Real->constantBufferInfo[0], 3);
    EXPECT_EQ(m_Real->constantBufferInfo[1], 64);

    // Batching gets the real declaration and the caller's own data.
    EXPECT_EQ(m_Real->batchDeclaration, static_cast<ThreadedVertexDeclaration*>(declaration)->real);
    EXPECT_EQ(m_Real->batchDeclaration, reinterpret_cast<VertexDeclaration*>(&m_Real->declarationTag));
    EXPECT_EQ(m_Real->batchStride, 12u);
    EXPECT_EQ(m_Real->batchMaxVertices, 100u);
    EXPECT_EQ(m_Real->batchMatrixX, 5.0f);
    EXPECT_EQ(m_Real->batchVertexData, meshBytes);
    EXPECT_EQ(m_Real->batchIndices, indices);
    EXPECT_EQ(m_Real->spriteVertices, sprite);
    EXPECT_EQ(m_Real->spriteColor.GetUInt32(), ColorRGBA32(1, 2, 3, 4).GetUInt32());

    // The job filled the device's buffer, not the client's record.
    VertexBuffer* real = static_cast<ThreadedVertexBuffer*>(target)->real;
    // One mapping, for the one job, and of the buffer behind the client's record.
    EXPECT_EQ(m_Real->mappedBuffers, (std::vector<VertexBuffer*>{real}));
    EXPECT_EQ(static_cast<const TestVertexBuffer*>(real)->data[31], 0xCD);
    EXPECT_EQ(static_cast<const TestVertexBuffer*>(real)->data[15], 0);

    // Skinning: the streamed poses arrive whole; every buffer is the device's own.
    EXPECT_EQ(m_Real->lastPoseBones, 70000);
    EXPECT_EQ(m_Real->lastPoseX, 7.0f);
    EXPECT_EQ(m_Real->skinnedSource, real);
    EXPECT_EQ(m_Real->skinnedDestination, real);
    EXPECT_NE(m_Real->skinnedPoses, nullptr);
    // The client's pose buffer is a record as well, so the device must see a different pointer
    // from the one the test holds.
    EXPECT_NE(m_Real->skinnedPoses, poses);
    EXPECT_EQ(m_Real->skinnedVertices, 3);
    EXPECT_TRUE(m_Real->skinnedLast);

    EXPECT_EQ(m_Real->tileBytes, tileData);
    EXPECT_EQ(m_Real->computeData, computeBytes);
    EXPECT_EQ(m_Real->nullGeometry, 6002);
    // Compute objects: the device's own handles reach it, made from the client's records.
    EXPECT_EQ(m_Real->computeCode, code);
    EXPECT_EQ(m_Real->lastComputeProgram, &m_Real->computeCode);
    EXPECT_EQ(m_Real->dispatched, 123u);
    ASSERT_EQ(m_Real->updatedConstantBuffers.size(), 2u);
    // The second buffer asked for 32 bytes, and 32 * 16 is 512.
    EXPECT_EQ(m_Real->updatedConstantBuffers[1].object, reinterpret_cast<void*>((uintptr_t)512));
    EXPECT_EQ(m_Real->constantData.size(), 48u);
    EXPECT_EQ(m_Real->constantData[2], 3);
    ASSERT_EQ(m_Real->destroyedConstantBuffers.size(), 2u);
    EXPECT_EQ(m_Real->destroyedConstantBuffers[0].object, reinterpret_cast<void*>((uintptr_t)256));
    // Two textures, the last bound at 5, and the output bound at 7: 2000 + 50 + 7.
    EXPECT_EQ(m_Real->resourceBinds, 2057);
    EXPECT_EQ(m_Real->lastTileX, 2);

    EXPECT_EQ(mesh->GetRefCount(), 1);
    // Gives back the test's own reference, the last one.
    m_Client->ReleaseSharedMeshData(mesh);
    m_Client->DeleteVertexBuffer(target);
    // The queue, the hooks and the local objects may go only once the remaining commands have run.
    Sync();
    DestroyJobQueue();
    SetGfxDeviceServiceHooks(nullptr);
}

// The client cannot know of the failure, because it answered true at once. The worker remembers it
// instead and skips everything up to the end of the batch, including the call to end it.
TEST_F(GfxDeviceWorkerTest, ABatchTheWorkerCannotBeginDropsItsMeshes)
{
    m_Real->batchGetsChunk = false;
    ChannelAssigns channels;
    const UInt16 indices[3] = {0, 1, 2};
    VertexBufferData vertices = {};
    EXPECT_TRUE(m_Client->BeginDynamicBatching(channels, 1, 12, nullptr, 100, 300, kPrimitiveTriangles));
    m_Client->DynamicBatchMesh(Matrix4x4f::CreateIdentity(), vertices, 0, 3, indices, 3,
                               (GfxTransformVerticesFlags)0);
    m_Client->EndDynamicBatching((TransformType)0);
    Sync();
    EXPECT_EQ(Count("BeginDynamicBatching"), 1);
    EXPECT_EQ(Count("DynamicBatchMesh"), 0);
    EXPECT_EQ(Count("EndDynamicBatching"), 0);
}

// Arrays above half the ring (4 MiB) are streamed; the worker still gets them whole, and
// the main thread never takes the device for them.
const int kStreamedFloats = (4 << 20) / (int)sizeof(float) + 5;

TEST_F(GfxDeviceWorkerTest, BillboardBatchesGetTheirShapesAndACopyOfTheWords)
{
    // The second count is 1048581 floats or 4194324 bytes, 20 bytes above half the ring.
    const int wordCounts[] = {16, kStreamedFloats}; // two instances; a streamed block of words
    const int shapeTags[4] = {};
    // The tags only lend their addresses. The null entry must arrive as null at the same place, so
    // the worker may not drop or read shapes on the way.
    const Billboard* shapes[4] = {reinterpret_cast<const Billboard*>(&shapeTags[0]), nullptr,
                                  reinterpret_cast<const Billboard*>(&shapeTags[2]),
                                  reinterpret_cast<const Billboard*>(&shapeTags[3])};
    ChannelAssigns channels;
    for (const int wordCount : wordCounts)
    {
        std::vector<float> words((size_t)wordCount);
        for (int i = 0; i < wordCount; ++i)
            words[(size_t)i] = (float)i * 0.5f;
        const std::vector<float> sent = words;
        // Emptied so that the second round cannot pass on the words of the first.
        m_Real->billboardWords.clear();
        EXPECT_TRUE(m_Client->BeginDynamicBatching(channels, 0x1d, 40, nullptr, 8, 12, kPrimitiveTriangles));
        // The words are copied or streamed before this returns, whereas mesh vertices stay with
        // the caller, so callers may reuse the array immediately.
        m_Client->DynamicBatchBillboards(shapes, 4, words.data(), wordCount);
        // The caller releases its words at once.
        std::fill(words.begin(), words.end(), -1.0f);
        m_Client->EndDynamicBatching((TransformType)0);
        Sync();
        EXPECT_EQ(m_Real->billboardShapes, std::vector<const Billboard*>(shapes, shapes + 4));
        // A plain comparison, so a mismatch does not print a million floats.
        EXPECT_TRUE(m_Real->billboardWords == sent) << wordCount << " words";
    }
    EXPECT_EQ(Count("DynamicBatchBillboards"), 2);
    EXPECT_EQ(Count("AcquireThreadOwnership"), 0);
    EXPECT_FALSE(m_Real->ranOnCreator);

    // A batch the worker could not begin drops its billboards too.
    m_Real->batchGetsChunk = false;
    float words[8] = {};
    // Nothing of this batch reaches the device after its begin, so the count below stays at the
    // two from the loop.
    m_Client->BeginDynamicBatching(channels, 0x1d, 40, nullptr, 4, 6, kPrimitiveTriangles);
    m_Client->DynamicBatchBillboards(shapes, 4, words, 8);
    m_Client->EndDynamicBatching((TransformType)0);
    Sync();
    EXPECT_EQ(Count("DynamicBatchBillboards"), 2);
}

TEST_F(GfxDeviceWorkerTest, MaterialPropertiesAboveHalfTheRingAreStreamed)
{
    typedef MaterialPropertyBlock::Property Property;
    // Rounding down and adding one gives the smallest count whose bytes exceed half the ring,
    // whatever the size of a descriptor.
    const int streamedProperties = (4 << 20) / (int)sizeof(Property) + 1;
    struct Case
    {
        int properties; // property descriptors
        int values;     // floats
    };
    // The two arrays cross the limit separately and then together. The last row checks that the
    // worker reads two streams back in the order in which they were written.
    const Case cases[] = {
        {streamedProperties, 8},                   // the descriptors streamed
        {2, kStreamedFloats},                      // the values streamed
        {streamedProperties + 2, kStreamedFloats}, // both, one after the other
    };
    for (const Case& c : cases)
    {
        std::vector<Property> descs((size_t)c.properties);
        // Fields vary with the index so that shifted or repeated parts are noticed: descriptor 5
        // gets texDim 1 and offset 20. The offsets may run past the values, as the recording
        // device copies them without following them.
        for (int i = 0; i < c.properties; ++i)
            descs[(size_t)i] = Property{{i}, 1, 4, (UInt8)(i & 3), 1, (UInt32)i * 4};
        std::vector<float> values((size_t)c.values);
        for (int i = 0; i < c.values; ++i)
            values[(size_t)i] = (float)i + 0.25f;
        MaterialPropertyBlock block(descs.data(), descs.size(), values.data(), values.size());
        m_Client->SetMaterialProperties(block);
        Sync();
        ASSERT_EQ(m_Real->properties.size(), (size_t)c.properties);
        // Counted instead of checked one by one, so a broken transfer gives one failure and not
        // hundreds of thousands.
        int mismatches = 0;
        for (int i = 0; i < c.properties; ++i)
        {
            const Property& p = m_Real->properties[(size_t)i];
            mismatches += p.name.index != i || p.rows != 1 || p.cols != 4 || p.texDim != (i & 3) ||
                          p.arraySize != 1 || p.offset != (UInt32)i * 4;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_TRUE(m_Real->propertyValues == values);
    }
    EXPECT_EQ(Count("SetMaterialProperties"), 3);
    EXPECT_EQ(Count("AcquireThreadOwnership"), 0);
    EXPECT_FALSE(m_Real->ranOnCreator);
}

// Recorded material, combiner and shader commands have to store where a value comes from and not
// just the value, so that a later Call picks up changes. The second half covers commands that a
// list cannot hold at all.
TEST_F(GfxDeviceWorkerTest, RecordedMaterialCombinersAndShaderValuesFollowTheirProperties)
{
    const GfxDeviceServiceHooks hooks = WorkerCommandHooks();
    SetGfxDeviceServiceHooks(&hooks);
    // The vector is shared between tests and altered further down, so the starting value is set
    // here.
    s_WorkerVector = Vector4f(1.0f, 2.0f, 3.0f, 4.0f);
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
    const Glintwork::TextureBinding bindings[1] = {Binding(1, 0.5f)};
    TextureCombinersHandle combiners = m_Client->CreateTextureCombiners(1, bindings, nullptr, false, false);
    Glintwork::VectorVal diffuse = {};
    // Diffuse refers to a property and so follows the hook. The other colours and the shininess
    // have index -1 and keep their literal values across replays.
    diffuse.name.index = 4;
    Glintwork::VectorVal fixed = {};
    fixed.name.index = -1;
    for (int i = 0; i < 4; ++i)
        fixed.val[i].name.index = -1;
    Glintwork::FloatVal shininess;
    shininess.name.index = -1;
    shininess.val = 0.25f;

    FakeSubProgram sub;
    sub.params.AddVectorParam(1, kShaderParamFloat, 4, "_WorkerVector", 1, nullptr);
    Glintwork::SubProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = reinterpret_cast<Glintwork::SubProgram*>(&sub);

    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->RecordSetFFMaterial(fixed, diffuse, fixed, fixed, shininess, nullptr, context);
    m_Client->SetTextureCombiners(combiners, nullptr, context);
    m_Client->SetShadersMainThread(programs, nullptr, context);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, context));
    ASSERT_NE(list, nullptr);
    Sync();
    EXPECT_EQ(m_Real->lastMaterial.diffuse[2], 3.0f);
    // Still the literal 0.25, although the hooks are installed.
    EXPECT_EQ(m_Real->lastMaterial.shininess, 0.25f);
    ASSERT_EQ(m_Real->stageTexEnvs.size(), 1u);
    EXPECT_EQ(m_Real->stageTexEnvs[0].textureID.m_ID, 77);

    s_WorkerVector = Vector4f(9.0f, 8.0f, 7.0f, 6.0f);
    // Emptied so that the entry checked below must come from the replay and not from the
    // recording.
    m_Real->stageTexEnvs.clear();
    list->Call(context);
    Sync();
    EXPECT_EQ(m_Real->lastMaterial.diffuse[0], 9.0f);
    EXPECT_EQ(m_Real->lastMaterial.diffuse[3], 6.0f);
    EXPECT_EQ(m_Real->lastMaterial.shininess, 0.25f);
    ASSERT_EQ(m_Real->stageTexEnvs.size(), 1u);
    EXPECT_EQ(m_Real->stageTexEnvs[0].textureID.m_ID, 77);
    // The shader's constants were also fetched again: the 16 bytes equal the new vector and not
    // the one seen while recording.
    ASSERT_EQ(m_Real->shaderValues[kShaderVertex].size(), 16u);
    EXPECT_EQ(0, memcmp(m_Real->shaderValues[kShaderVertex].data(), &s_WorkerVector, 16));
    // Once at the end of the recording and once for the Call.
    EXPECT_EQ(Count("SetFFMaterial"), 2);
    EXPECT_EQ(Count("SetTextureCombinersThreadable"), 2);
    list->Release();

    // Made or destroyed on the render thread: a list cannot hold them, yet they run once.
    ASSERT_TRUE(m_Client->BeginRecording());
    // The handle is usable although its recording gives no list, so it has to be deleted like the
    // other one.
    TextureCombinersHandle inside = m_Client->CreateTextureCombiners(1, bindings, nullptr, false, false);
    // The command counts as executed even though no list results; the totals at the end confirm
    // that it ran once.
    EXPECT_FALSE(m_Client->EndRecording(&list, context));
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->DestroySubProgram(programs[kShaderVertex]);
    EXPECT_FALSE(m_Client->EndRecording(&list, context));
    // A blocking creation inside a recording is answered at once, not when the list runs.
    ASSERT_TRUE(m_Client->BeginRecording());
    // 64 / 8 is 8. Comparing the result while the recording is still open shows that the worker
    // answered without waiting for EndRecording.
    EXPECT_EQ(
        m_Client->CreateSparseTexture(TextureID(), 64, 64, (TextureFormat)4, 1, (TextureColorSpace)0).width,
        8);
    EXPECT_FALSE(m_Client->EndRecording(&list, context));
    m_Client->DeleteTextureCombiners(inside);
    m_Client->DeleteTextureCombiners(combiners);
    Sync();
    // The set made before the recordings and the one made inside.
    EXPECT_EQ(Count("CreateTextureCombiners"), 2);
    EXPECT_EQ(Count("DestroySubProgram"), 1);
    EXPECT_EQ(Count("DeleteTextureCombiners"), 2);
    SetGfxDeviceServiceHooks(nullptr);
}

TEST_F(GfxDeviceWorkerTest, TheWorkerThreadIsNamed)
{
    // Linux keeps the first 15 characters of a thread's name.
    bool found = false;
    // Linux lists the process's threads here, one directory for each, with the thread's name in
    // its comm file.
    DIR* tasks = opendir("/proc/self/task");
    ASSERT_NE(tasks, nullptr);
    while (dirent* entry = readdir(tasks))
    {
        std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
        // Opening can fail, for the "." entry or for a thread that has just ended, and such
        // entries are passed over.
        if (FILE* file = fopen(path.c_str(), "r"))
        {
            char name[32] = {};
            // Compares 15 characters because the kernel cuts the name there and comm adds a
            // newline after it.
            if (fgets(name, sizeof(name), file) != nullptr && strncmp(name, "OrvexGfxDeviceW", 15) == 0)
                found = true;
            fclose(file);
        }
    }
    closedir(tasks);
    EXPECT_TRUE(found);
}
} // namespace

// The present wait sleeps as long as the previous one took before it polls. Signals that come
// before that, during the sleep, during the poll or after it are each taken by their own wait,
// and no wait returns before its signal was given.
TEST(GfxDeviceWorkerEvents, EachWaitTakesItsOwnSignalWhateverItsTiming)
{
    Watchdog watchdog{60};
    // Used for its event alone; the signals come from this test and not from replayed commands.
    GfxDeviceWorker worker;
    // Seconds after each wait starts; below 0: given before it. The first sets a long prediction,
    // the later ones come well before, around and well after the time it predicts.
    const double signalAt[] = {0.03, -1.0, 0.001, 0.06, 0.0295, 0.0, -1.0, 0.004, 0.002};
    // Three rounds: a signal that outlasts a poll makes the next waits block without polling.
    for (int round = 0; round < 27; ++round)
    {
        const double at = signalAt[round % 9];
        SCOPED_TRACE(testing::Message() << "signal at " << at);
        // Set just before the signal is given. A wait that returns while it is still 0 has
        // returned early or taken a signal left over from another round.
        int given = 0;
        std::thread signaller;
        if (at < 0.0)
        {
            // The signal is already pending when the wait starts and must be used up by it;
            // otherwise the next round would return before its own signal.
            __atomic_store_n(&given, 1, __ATOMIC_SEQ_CST);
            worker.SignalEvent(GfxDeviceWorker::kEventPresentDone);
        }
        else
            signaller = std::thread(
                [&worker, &given, at]
                {
                    // Measured from the start of the thread, so a delay of 0 races with the
                    // beginning of the wait and may fall on either side of it.
                    std::this_thread::sleep_for(std::chrono::duration<double>(at));
                    __atomic_store_n(&given, 1, __ATOMIC_SEQ_CST);
                    worker.SignalEvent(GfxDeviceWorker::kEventPresentDone);
                });
        worker.WaitForEvent(GfxDeviceWorker::kEventPresentDone);
        EXPECT_EQ(__atomic_load_n(&given, __ATOMIC_SEQ_CST), 1);
        // The thread holds references to given and to the worker, so it has to finish before this
        // round's variables go out of scope.
        if (signaller.joinable())
            signaller.join();
    }
}
