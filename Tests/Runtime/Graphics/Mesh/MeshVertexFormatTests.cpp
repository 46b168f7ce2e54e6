/*
 * Checks how a vertex format turns a mask of requested channels into a vertex declaration, using a
 * graphics device that records each declaration it is asked to create. A helper builds packed
 * layouts; a request is trimmed to what the layout can feed, looked up in the format's cache, and
 * reaches the device on a miss. The last recorded entry is therefore the most recent new
 * declaration, not the most recent request. The device and the capabilities are global, so the
 * fixture sets them before each test and undoes them after. The last test covers the conversion to
 * and from scripting type numbers, which needs no declaration.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/Graphics/Mesh/DeclarationRecordingDevice.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

namespace
{
// Records of channels in the given streams, packed in channel order per stream; dimension 0 is absent.
VertexChannelsInfo VertexFormatLayout(std::initializer_list<std::pair<int, int>> channelAndStream)
{
    // Zeroed, so that channels not listed have dimension 0 and count as absent.
    VertexChannelsInfo info{};
    // Next free byte of each stream. Offsets follow the order of the list, so callers name the
    // channels of a stream in channel order.
    int offsets[kMaxVertexStreams] = {};
    for (const auto& entry : channelAndStream)
    {
        const ChannelFormatDimension& fd = VertexLayouts::kVertexChannelsDefault.channels[entry.first];
        ChannelInfo& channel = info.channels[entry.first];
        channel.stream = (UInt8)entry.second;
        channel.offset = (UInt8)offsets[entry.second];
        channel.format = fd.format;
        channel.dimension = fd.dimension;
        // A position of three floats moves the offset on by 12, so a second channel in the same
        // stream starts at byte 12.
        offsets[entry.second] += GetChannelFormatSize(fd.format) * fd.dimension;
    }
    return info;
}

class MeshVertexFormatTest : public ErrorRecordingTest
{
  protected:
    void SetUp() override
    {
        ErrorRecordingTest::SetUp();
        // A borrowed pointer for reading the recordings: DestroyGfxDevice ends the device in
        // TearDown, and the pointer must not be used after that.
        m_Device = ORVEX_NEW(DeclarationRecordingDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        // No channel is required by default; the test of the extra colour stream turns its bit on
        // itself.
        gGraphicsCaps.vertexStreamCapsMask = 0;
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        gGraphicsCaps = GraphicsCaps();
        ErrorRecordingTest::TearDown();
    }
    // Needs at least one recorded declaration, as back() on an empty vector is undefined.
    const VertexChannelsInfo& LastDeclaration() const { return m_Device->declarations.back(); }

    DeclarationRecordingDevice* m_Device = nullptr;
};

TEST_F(MeshVertexFormatTest, RequestsAreTrimmedToWhatTheLayoutCanFeed)
{
    const MeshVertexFormat uv1Only(
        1, VertexFormatLayout({{kShaderChannelVertex, 0}, {kShaderChannelTexCoord1, 0}}), false);
    const MeshVertexFormat positions(2, VertexFormatLayout({{kShaderChannelVertex, 0}}), false);
    const MeshVertexFormat uv2Only(
        3, VertexFormatLayout({{kShaderChannelVertex, 0}, {kShaderChannelTexCoord2, 0}}), false);
    const MeshVertexFormat uv3Only(
        4, VertexFormatLayout({{kShaderChannelVertex, 0}, {kShaderChannelTexCoord3, 0}}), false);
    struct Case
    {
        const MeshVertexFormat* format;
        UInt32 requested, trimmed;
    };
    // Bit 0 is position, 1 normal, 2 colour, 3 to 6 texture coordinate sets 0 to 3, and 7 tangent.
    // So 0x3B asks for position, normal and sets 0 to 2, and a layout whose first set is 2 leaves
    // 0x21. Colour survives without being in the layout because the device may need it from an
    // extra stream.
    const Case cases[] = {
        {&uv1Only, 0x19, 0x11},   // set 0 is dropped below the first present set
        {&uv1Only, 0x21, 0x21},   // set 2 is kept (fed from set 1)
        {&positions, 0xFF, 0x05}, // normal, tangent and every set dropped; colour kept
        {&uv2Only, 0x3B, 0x21},   // sets 0 and 1 dropped, normal too
        {&uv3Only, 0x79, 0x41},   // only set 3 stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.trimmed, c.format->RemoveUnusedChannels(c.requested)) << std::hex << c.requested;
}

TEST_F(MeshVertexFormatTest, AMissingTexCoordSetReadsTheLastSetBelowIt)
{
    MeshVertexFormat format(1, VertexFormatLayout({{kShaderChannelVertex, 0}, {kShaderChannelTexCoord1, 0}}),
                            false);
    // Asks for position and set 2. The layout has set 1 but not set 2, so set 2's record becomes a
    // copy of set 1's, with the same stream, offset and format.
    format.GetVertexDeclaration(0x21);
    const VertexChannelsInfo& records = LastDeclaration();
    EXPECT_EQ(format.GetChannels().channels[kShaderChannelTexCoord1],
              records.channels[kShaderChannelTexCoord2]);
    EXPECT_EQ(format.GetChannels().channels[kShaderChannelVertex], records.channels[kShaderChannelVertex]);
    EXPECT_FALSE(records.channels[kShaderChannelTexCoord1].IsValid()); // not requested
}

TEST_F(MeshVertexFormatTest, RequiredColourComesFromTheStreamAfterTheMeshes)
{
    gGraphicsCaps.vertexStreamCapsMask = 1 << kShaderChannelColor;
    // This layout fills streams 0 and 1, so the first free stream is 2. Its set 0 is what later
    // keeps a request for set 1 from being trimmed.
    MeshVertexFormat first(
        1,
        VertexFormatLayout(
            {{kShaderChannelVertex, 0}, {kShaderChannelTexCoord0, 0}, {kShaderChannelNormal, 1}}),
        false);
    MeshVertexFormat second(2, VertexFormatLayout({{kShaderChannelTexCoord1, 0}}), false);
    // The fields are stream, offset, format and dimension.
    const ChannelInfo expectedAlone = {2, 0, kChannelFormatColor, 4};
    first.GetVertexDeclaration(0x07);
    EXPECT_EQ(expectedAlone, LastDeclaration().channels[kShaderChannelColor]);
    // With a second format the extra stream follows its streams too, which are shifted by the first's.
    first.GetVertexDeclaration(0x17, &second);
    const ChannelInfo expectedAfterSecond = {3, 0, kChannelFormatColor, 4};
    EXPECT_EQ(expectedAfterSecond, LastDeclaration().channels[kShaderChannelColor]);
    EXPECT_EQ(2, LastDeclaration().channels[kShaderChannelTexCoord1].stream);
    // Only the first format's channels decide the trimming: without a set of its own, the second's
    // set 1 is not requested.
    MeshVertexFormat positions(3, VertexFormatLayout({{kShaderChannelVertex, 0}}), false);
    positions.GetVertexDeclaration(0x11, &second);
    EXPECT_FALSE(LastDeclaration().channels[kShaderChannelTexCoord1].IsValid());
    // Without the capability an absent colour stays absent.
    gGraphicsCaps.vertexStreamCapsMask = 0;
    // This mask has not been asked of this format before, so the declaration is built anew with
    // the capability off. Asking for 0x07 again would find the cached one from above.
    first.GetVertexDeclaration(0x05);
    EXPECT_FALSE(LastDeclaration().channels[kShaderChannelColor].IsValid());
}

TEST_F(MeshVertexFormatTest, TheSecondFormatsColourWins)
{
    MeshVertexFormat first(1, VertexFormatLayout({{kShaderChannelVertex, 0}, {kShaderChannelColor, 0}}),
                           false);
    MeshVertexFormat second(2, VertexFormatLayout({{kShaderChannelColor, 0}}), false);
    // Both formats have colour. The first's would be stream 0, offset 12; the second's starts its
    // own stream, shifted by one to stream 1, offset 0.
    first.GetVertexDeclaration(0x05, &second);
    const ChannelInfo expected = {1, 0, kChannelFormatColor, 4};
    EXPECT_EQ(expected, LastDeclaration().channels[kShaderChannelColor]);
}

TEST_F(MeshVertexFormatTest, DeclarationsAreCachedByTrimmedMaskAndSecondFormat)
{
    MeshVertexFormatManager manager;
    MeshVertexFormat* format = manager.GetMeshVertexFormat(VertexFormatLayout({{kShaderChannelVertex, 0}}));
    MeshVertexFormat* extraA = manager.GetMeshVertexFormat(VertexFormatLayout({{kShaderChannelColor, 0}}));
    MeshVertexFormat* extraB =
        manager.GetMeshVertexFormat(VertexFormatLayout({{kShaderChannelTexCoord0, 0}}));
    // Ids count up from 1 in the order the layouts were first seen. Asking again for a known
    // layout returns the same format and makes no new one.
    EXPECT_EQ(1u, format->GetFormatID());
    EXPECT_EQ(3u, extraB->GetFormatID());
    EXPECT_EQ(format, manager.GetMeshVertexFormat(VertexFormatLayout({{kShaderChannelVertex, 0}})));

    VertexDeclaration* plain = format->GetVertexDeclaration(0x01);
    EXPECT_EQ(plain, format->GetVertexDeclaration(0x03)); // the normal request trims away
    VertexDeclaration* withA = format->GetVertexDeclaration(0x05, extraA);
    // The second format here has no colour or position to add, yet it gets its own entry, because
    // the key holds the format itself and not what it contributes.
    VertexDeclaration* withB = format->GetVertexDeclaration(0x05, extraB);
    EXPECT_NE(withA, withB);
    EXPECT_EQ(withA, format->GetVertexDeclaration(0x05, extraA));
    // Five requests so far but three declarations: the 0x03 request and the repeat with extraA
    // were answered from the cache.
    EXPECT_EQ(3u, m_Device->declarations.size());

    // Drops the cached declarations, so the three pointers taken above must not be used after
    // this. The next request for 0x01 goes to the device again.
    manager.ReleaseAll();
    EXPECT_EQ(0u, format->GetCachedDeclarationCount());
    format->GetVertexDeclaration(0x01);
    EXPECT_EQ(4u, m_Device->declarations.size());
    // Formats survive the release: meshes keep pointing at them.
    EXPECT_EQ(format, manager.GetMeshVertexFormat(VertexFormatLayout({{kShaderChannelVertex, 0}})));
}

TEST_F(MeshVertexFormatTest, UsedStreamsCountUpToTheHighestStream)
{
    const MeshVertexFormat format(
        1, VertexFormatLayout({{kShaderChannelVertex, 0}, {kShaderChannelColor, 2}}), false);
    // The count is the highest stream plus one, so the unused stream 1 is included. A layout with
    // no channels still counts as one stream.
    EXPECT_EQ(3, format.GetUsedStreamCount());
    EXPECT_EQ(1, MeshVertexFormat(2, VertexChannelsInfo{}, false).GetUsedStreamCount());
}

TEST_F(MeshVertexFormatTest, ScriptingTypesConvertBothWays)
{
    // Type 0 makes the round trip too, as an absent channel, and logs nothing.
    for (int type = 0; type <= 7; ++type)
    {
        const ChannelFormatDimension fd = ScriptingToNativeVertexDataType(type);
        EXPECT_EQ(type, NativeToScriptingVertexDataType(fd)) << type;
    }
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_EQ(7, NativeToScriptingVertexDataType({kChannelFormatColor, 4}));
    // Three half floats have no scripting type. The result is 0, the same as for an absent
    // channel, so the logged error is what tells the two apart.
    EXPECT_EQ(0, NativeToScriptingVertexDataType({kChannelFormatFloat16, 3}));
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Format does not match a VertexDataType", s_Errors[0]);
    const ChannelFormatDimension unknown = ScriptingToNativeVertexDataType(8);
    // Neither value can be negative, so a sum of 0 means that both are 0.
    EXPECT_EQ(0, unknown.format + unknown.dimension);
    ASSERT_EQ(2u, s_Errors.size());
    EXPECT_EQ("Unknown VertexDataType", s_Errors[1]);

    // One entry for each stream up to the highest: the colour in stream 2 makes that three.
    ScriptingVertexDataLayout layouts[3];
    // Starts at -1 to show that the call writes the count here as well as returning it.
    int streams = -1;
    EXPECT_EQ(
        3, NativeToScriptingVertexLayout(
               VertexFormatLayout({{kShaderChannelVertex, 0}, {kShaderChannelColor, 2}}), layouts, streams));
    EXPECT_EQ(3, streams);
    EXPECT_EQ(3, layouts[0].types[kShaderChannelVertex]);
    EXPECT_EQ(7, layouts[2].types[kShaderChannelColor]);
    // Stream 1 lies in the gap and is filled with absent types, not skipped.
    EXPECT_EQ(0, layouts[1].types[kShaderChannelColor]);
}
} // namespace
