/*
 * Puts one user-made clip on a channel, captures a profiler frame and reads the group tree back
 * out of it. A capture fills two vectors, the records and a byte buffer of names, and the records
 * refer to names by offset into that buffer. Records are linked through parentId and uniqueId, so
 * the test finds the clip's record by its asset and then checks that its parent is the listener.
 */
#include "Runtime/Audio/AudioProfiler.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Tests/Runtime/Audio/SoundTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
class AudioProfilerTests : public SoundTest
{
  protected:
    // An offset counts bytes to the start of a zero-terminated name. One outside the buffer gives
    // "?", so a bad record fails the comparison instead of reading past the end.
    static std::string NameAt(const std::vector<char>& names, SInt32 offset)
    {
        return offset >= 0 && size_t(offset) < names.size() ? std::string(names.data() + offset) : std::string("?");
    }
};

TEST_F(AudioProfilerTests, TheTreeIsRecordedUnderTheListenerWithTheClipsChannels)
{
    AudioClip* clip =
        static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    clip->Reset();
    ASSERT_TRUE(clip->CreateUserSound("Hum", 4410, 1, 44100, true));
    SoundChannel channel = clip->AllocateChannel(true, 0);
    ASSERT_TRUE(channel.IsValid());
    ASSERT_NE(channel->GetFMODChannel(), nullptr);

    std::vector<AudioProfilerInfo> infos;
    std::vector<char> names;
    AudioProfiler::CaptureFrame(infos, names);
    // Nine bytes hold the two fixed names: the lone terminator of the empty one at offset 0, then
    // UNKNOWN and its terminator at 1 to 8.
    ASSERT_GE(names.size(), 9u);
    EXPECT_EQ(names.size() % 4, 0u);
    EXPECT_EQ(NameAt(names, 0), "");
    EXPECT_EQ(NameAt(names, 1), "UNKNOWN");

    // The master group is the listener; the engine's own groups leave no record, so the clip's
    // channel hangs under the listener.
    ASSERT_GE(infos.size(), 2u);
    EXPECT_EQ(NameAt(names, infos[0].objectNameOffset), "Audio Listener");
    EXPECT_EQ(infos[0].parentId, 0u);
    EXPECT_EQ(infos[0].flags, 0x40u);
    const AudioProfilerInfo* voice = nullptr;
    std::set<UInt32> ids;
    for (const AudioProfilerInfo& info : infos)
    {
        EXPECT_TRUE(ids.insert(info.uniqueId).second) << info.uniqueId;
        const std::string group = NameAt(names, info.objectNameOffset);
        EXPECT_NE(group, "FX_UseVol");
        EXPECT_NE(group, "NoFX_IgnoreVol");
        if (info.assetInstanceId == clip->GetInstanceID())
            voice = &info;
    }
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(NameAt(names, voice->assetNameOffset), "Hum");
    EXPECT_EQ(voice->objectNameOffset, 1);
    EXPECT_EQ(voice->parentId, infos[0].uniqueId);
    // The low four bits differ by kind of record: 2 on this channel, 1 on the listener's group.
    EXPECT_EQ(voice->uniqueId & 0xF, 2u);
    EXPECT_EQ(infos[0].uniqueId & 0xF, 1u);
    EXPECT_NE(voice->flags & 0x4, 0u);    // paused
    EXPECT_NE(voice->flags & 0x1000, 0u); // user-created
    // 4410 samples at 44100 per second last 0.1 s.
    EXPECT_NEAR(voice->duration, 0.1f, 0.001f);

    // The identifiers count within a capture: the same tree gives the same identifiers.
    std::vector<AudioProfilerInfo> again;
    AudioProfiler::CaptureFrame(again, names);
    ASSERT_EQ(again.size(), infos.size());
    for (size_t i = 0; i < infos.size(); ++i)
        EXPECT_EQ(again[i].uniqueId, infos[i].uniqueId);

    // The channel plays the clip's sound, so it is stopped while the clip still exists.
    channel->Stop();
    DestroySingleObject(clip);
}
} // namespace
