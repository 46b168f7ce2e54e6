/*
 * Builds a small mixer constant in memory, streams it out and back in both byte orders, and checks
 * its look-ups and the refusal of inconsistent data. MakeConstant takes its blocks from a
 * CountingAllocator, which reports leaks and double frees. Holder streams the constant with an
 * integer behind it, which shows whether the reader stopped at the right byte. Written turns an
 * edited constant into bytes, and Layout gives the field widths needed to reverse them. A constant
 * must be destroyed with the allocator that made it, before that allocator goes away.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "Runtime/kinetra/memory/Allocator.h"
#include "Tests/Runtime/Animation/ByteReverse.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <zlib.h>

using namespace audio::mixer;

namespace
{
// Hands out malloc blocks and remembers which are out.
class CountingAllocator : public kinetra::memory::Allocator
{
  public:
    // aligned_alloc wants a size that is a multiple of the alignment, so sizes are rounded up to
    // 16: 20 bytes become 32. A null result is not recorded.
    void* Allocate(size_t size, size_t align) override
    {
        void* block = std::aligned_alloc(align < 16 ? 16 : align, (size + 15) / 16 * 16);
        if (block != nullptr)
            m_Out.insert(block);
        return block;
    }
    void Deallocate(void* block) override
    {
        // Erasing gives 1 only for a block that is still out, so a second release, a foreign
        // pointer or null fails the test.
        EXPECT_EQ(m_Out.erase(block), 1u) << "a block given back twice or never handed out";
        std::free(block);
    }
    size_t Outstanding() const { return m_Out.size(); }
    // Blocks still out at this point were leaked.
    ~CountingAllocator() { EXPECT_EQ(m_Out.size(), 0u); }

  private:
    std::set<void*> m_Out;
};

// A mixer's constant as its asset holds it, with an integer stored after it.
struct Holder
{
    CountingAllocator allocator;
    AudioMixerConstant* constant = nullptr;
    // Reads back correctly only if the reader consumed exactly the constant's bytes, even when it
    // refused the constant.
    SInt32 after = 0;

    static const char* GetTypeString() { return "Holder"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferAudioMixerConstant(transfer, constant, allocator);
        transfer.Transfer(after, "m_After");
    }
    // Runs before the members are destroyed, so the blocks are back when the allocator counts
    // them. The constant may be null here, after a refused read or once a test has destroyed it
    // itself.
    ~Holder() { DestroyAudioMixerConstant(constant, allocator); }
};

// Allocates an array, points data at it and returns the plain pointer for filling. T()
// value-initializes each element, so numbers start at zero. The count field beside the array is
// left to the caller.
template <class T> T* Array(kinetra::memory::Allocator& allocator, OffsetPtr<T>& data, UInt32 count)
{
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, 4));
    for (UInt32 i = 0; i < count; ++i)
        new (elements + i) T();
    data = elements;
    return elements;
}

// Packs the names one after another, each with its closing zero, and the length counts those
// zeros: "Master", "Music" and "Drums" give 7 + 6 + 6 = 19.
OffsetPtr<char>& Names(kinetra::memory::Allocator& allocator, OffsetPtr<char>& data, UInt32& length,
                       std::initializer_list<const char*> names)
{
    std::string packed;
    for (const char* name : names)
        packed += std::string(name) + '\0';
    length = UInt32(packed.size());
    std::memcpy(Array(allocator, data, length), packed.data(), length);
    return data;
}

// Master → Music → Drums; a fader on Master, a send on Music into the receive on Drums, a
// plug-in effect on Drums; snapshots "Snapshot" and "Loud" over 8 parameters; two exposed ones.
AudioMixerConstant* MakeConstant(kinetra::memory::Allocator& allocator)
{
    AudioMixerConstant* c = new (allocator.Allocate(sizeof(AudioMixerConstant), 8)) AudioMixerConstant();
    c->numGroups = 3;
    GroupConstant* groups = Array(allocator, c->groups, 3);
    OrvexGUID* groupGUIDs = Array(allocator, c->groupGUIDs, 3);
    for (UInt32 g = 0; g < 3; ++g)
    {
        // Parents come out as -1, 0 and 1, which makes a chain with the master as root. Volume and
        // pitch take the parameter pairs 0 and 1, 2 and 3, 4 and 5.
        groups[g] = GroupConstant{SInt32(g) - 1, g * 2, g * 2 + 1, g == 2, false, g == 1};
        groupGUIDs[g] = OrvexGUID(0x100 + g, 1, 2, 3);
    }
    c->numEffects = 4;
    EffectConstant* effects = Array(allocator, c->effects, 4);
    OrvexGUID* effectGUIDs = Array(allocator, c->effectGUIDs, 4);
    // A plug-in's type minus kEffectFirstPlugin is its place in the plug-in name buffer, so this
    // one is entry 1, "Test Gain".
    const SInt32 types[4] = {kEffectEmbeddedFader, kEffectSend, kEffectReceive, kEffectFirstPlugin + 1};
    const UInt32 owners[4] = {0, 1, 2, 2};
    for (UInt32 e = 0; e < 4; ++e)
    {
        EffectConstant& effect = effects[e];
        effect.type = types[e];
        effect.groupConstantIndex = owners[e];
        // Only the send has a target, effect 2, which is the receive. Its wet level is parameter
        // 6, the first one the groups leave free.
        effect.sendTargetEffectIndex = e == 1 ? 2 : kNoIndex;
        effect.wetMixLevelIndex = e == 1 ? 6 : kNoIndex;
        // Effects 2 and 3 share the Drums group, and the plug-in comes after the receive.
        effect.prevEffectIndex = e == 3 ? 2 : kNoIndex;
        effect.bypass = e == 3;
        effectGUIDs[e] = OrvexGUID(0x200 + e, 4, 5, 6);
    }
    effects[3].numParameters = 2;
    UInt32* indices = Array(allocator, effects[3].parameterIndices, 2);
    // Parameter 7 is the highest valid index, and the pair is out of ascending order, so a reader
    // that sorted or renumbered it would be noticed.
    indices[0] = 7;
    indices[1] = 5;
    c->numSideChainBuffers = 1;
    c->numSnapshots = 2;
    SnapshotConstant* snapshots = Array(allocator, c->snapshots, 2);
    OrvexGUID* snapshotGUIDs = Array(allocator, c->snapshotGUIDs, 2);
    const char* snapshotNames[2] = {"Snapshot", "Loud"};
    for (UInt32 s = 0; s < 2; ++s)
    {
        SnapshotConstant& snapshot = snapshots[s];
        // The hash is the CRC32 of the name without its closing zero.
        snapshot.nameHash = UInt32(
            crc32(0, reinterpret_cast<const Bytef*>(snapshotNames[s]), uInt(std::strlen(snapshotNames[s]))));
        snapshot.numValues = 8;
        float* values = Array(allocator, snapshot.values, 8);
        // Each value differs within and between the snapshots: value 3 of snapshot 1 is 10 + 1.5 =
        // 11.5, which the reading test looks for.
        for (UInt32 v = 0; v < 8; ++v)
            values[v] = float(s) * 10.0f + float(v) * 0.5f;
        snapshot.numTransitions = 1;
        Array(allocator, snapshot.transitionTypes, 1)[0] = 2;
        Array(allocator, snapshot.transitionIndices, 1)[0] = s;
        snapshotGUIDs[s] = OrvexGUID(0x300 + s, 7, 8, 9);
    }
    Names(allocator, c->groupNameBuffer, c->groupNameBufferLength, {"Master", "Music", "Drums"});
    Names(allocator, c->snapshotNameBuffer, c->snapshotNameBufferLength, {"Snapshot", "Loud"});
    Names(allocator, c->pluginEffectNameBuffer, c->pluginEffectNameBufferLength, {"Echo Box", "Test Gain"});
    c->numExposedParameters = 2;
    UInt32* exposedNames = Array(allocator, c->exposedParameterNames, 2);
    exposedNames[0] = HashMixerName("MusicVolume");
    exposedNames[1] = HashMixerName("DrumsPitch");
    UInt32* exposedIndices = Array(allocator, c->exposedParameterIndices, 2);
    exposedIndices[0] = 2;
    exposedIndices[1] = 5;
    return c;
}

// Writes the holder (its constant made with the test constant and then changed by edit) natively.
dynamic_array<UInt8> Written(const std::function<void(AudioMixerConstant&)>& edit)
{
    Holder holder;
    holder.constant = MakeConstant(holder.allocator);
    holder.after = 1234;
    // The edit works on the finished constant, and the result is written as it stands, even if it
    // is inconsistent; the refusal test depends on that.
    if (edit)
        edit(*holder.constant);
    return WriteStreamed<false>(holder);
}

// The field widths of the test constant's stream (with the edits that keep its shape).
FieldLayout Layout()
{
    FieldLayout layout;
    // Each array is preceded by a four-byte count. A group is three four-byte fields and four
    // single bytes, 16 bytes in all.
    layout.Add(4).Add({4, 4, 4, 1, 1, 1, 1}, 3); // groups
    layout.Add(4).Add(4, 12);                    // group GUIDs
    // Three effects end in a parameter count of zero and take 28 bytes each; the last one adds its
    // two indices and takes 36.
    layout.Add(4).Add({4, 4, 4, 4, 4, 1, 1, 1, 1, 4}, 3).Add({4, 4, 4, 4, 4, 1, 1, 1, 1, 4, 4, 4});
    layout.Add(4).Add(4, 16); // effect GUIDs
    layout.Add(4);            // side-chain buffers
    // Fourteen fields per snapshot: the hash, a count and eight values, then a count and one entry
    // for the transition types and the same again for the transition indices.
    layout.Add(4).Add(4, 14 * 2);
    layout.Add(4).Add(4, 8); // snapshot GUIDs
    // Name bytes are filled up to a multiple of four: 19 take 20, and the 14 of the snapshot names
    // take 16.
    layout.Add(4).Add(1, 20);
    layout.Add(4).Add(1, 16);
    layout.Add(4).Add(1, 20);
    // The two exposed arrays with their counts, and lastly the integer that Holder writes after
    // the constant.
    layout.Add(4).Add(4, 2).Add(4).Add(4, 2).Add(4);
    return layout;
}
} // namespace

TEST(AudioMixerConstantTests, AConstantReadsNativeAndSwappedAndWritesBackTheSameBytes)
{
    const dynamic_array<UInt8> bytes = Written(nullptr);
    const FieldLayout layout = Layout();
    // The widths must add up to the stream's size before they are used, or the reversal would cut
    // fields in the wrong places.
    ASSERT_EQ(layout.Size(), bytes.size());
    // Gives the stream a machine of the other byte order would write; single bytes keep their
    // value.
    const dynamic_array<UInt8> reversed = ReverseFields(bytes, layout);
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        Holder read;
        const StreamedReadResult result =
            swapped ? ReadStreamed<true>(read, reversed) : ReadStreamed<false>(read, bytes);
        ASSERT_FALSE(result.failed);
        ASSERT_NE(read.constant, nullptr);
        EXPECT_EQ(read.after, 1234);
        const AudioMixerConstant& c = *read.constant;
        EXPECT_EQ(c.numGroups, 3u);
        EXPECT_EQ(c.groups[2].parentConstantIndex, 1);
        EXPECT_TRUE(c.groups[2].mute);
        EXPECT_EQ(c.effects[3].parameterIndices[0], 7u);
        EXPECT_EQ(c.snapshots[1].values[3], 11.5f);
        EXPECT_EQ(c.GetParameterCount(), 8u);
        EXPECT_EQ(c.snapshotGUIDs[1], OrvexGUID(0x301, 7, 8, 9));
        // Every array is a block of its own.
        // The record; groups and their GUIDs; effects, their GUIDs and one effect's indices; snapshots,
        // their GUIDs and each one's three arrays; three name buffers; two exposed arrays.
        EXPECT_EQ(read.allocator.Outstanding(), 1u + 2 + 3 + 2 + 2 * 3 + 3 + 2);
        // Written in the same byte order as it was read, so the bytes can be compared directly,
        // filler included.
        const dynamic_array<UInt8> again = swapped ? WriteStreamed<true>(read) : WriteStreamed<false>(read);
        const dynamic_array<UInt8>& expected = swapped ? reversed : bytes;
        ASSERT_EQ(again.size(), expected.size());
        EXPECT_EQ(0, std::memcmp(again.data(), expected.data(), again.size()));
        DestroyAudioMixerConstant(read.constant, read.allocator);
        // Cleared because the holder's destructor would otherwise free the same blocks again.
        read.constant = nullptr;
        EXPECT_EQ(read.allocator.Outstanding(), 0u);
    }
}

TEST(AudioMixerConstantTests, LookupsByGUIDHashAndPath)
{
    CountingAllocator allocator;
    AudioMixerConstant* c = MakeConstant(allocator);
    // An empty text means the constant is consistent; otherwise it says what is wrong.
    EXPECT_EQ(ValidateAudioMixerConstant(*c), "");
    EXPECT_EQ(FindGroupIndex(*c, OrvexGUID(0x102, 1, 2, 3)), 2);
    // Differs from a stored GUID in the last word alone, so the match has to cover the whole GUID.
    EXPECT_EQ(FindGroupIndex(*c, OrvexGUID(0x102, 1, 2, 4)), -1);
    EXPECT_EQ(FindEffectIndex(*c, OrvexGUID(0x203, 4, 5, 6)), 3);
    EXPECT_EQ(GetSnapshotIndex(*c, "Loud"), 1);
    EXPECT_EQ(GetSnapshotIndex(*c, "Quiet"), -1);
    EXPECT_TRUE(ValidateSnapshotIndex(*c, 1));
    EXPECT_FALSE(ValidateSnapshotIndex(*c, 2));
    EXPECT_FALSE(ValidateSnapshotIndex(*c, -1));
    EXPECT_EQ(GetExposedPropertyIndex(*c, "DrumsPitch"), 1);
    EXPECT_EQ(GetGroupNameFromGUID(*c, OrvexGUID(0x101, 1, 2, 3)), "Music");
    EXPECT_EQ(GetGroupPathFromGUID(*c, OrvexGUID(0x100, 1, 2, 3)), "/Master");
    // Built by following the parents from group 2 through 1 to 0 and joining the names from the
    // root down.
    EXPECT_EQ(GetGroupPathFromGUID(*c, OrvexGUID(0x102, 1, 2, 3)), "/Master/Music/Drums");
    EXPECT_EQ(GetGroupPathFromGUID(*c, OrvexGUID()), "");
    struct Search
    {
        const char* text;
        std::vector<UInt32> groups;
    };
    // The text is sought in the full path, not in the group's own name. "Mus" therefore also finds
    // Drums, whose path runs through Music, and an empty text finds all three groups.
    for (const Search& s :
         {Search{"Mus", {1, 2}}, Search{"", {0, 1, 2}}, Search{"/Master/Music/D", {2}}, Search{"x", {}}})
    {
        // Starts with a stray GUID to show that the search replaces the list instead of adding to
        // it.
        std::vector<OrvexGUID> guids{OrvexGUID(9, 9, 9, 9)};
        GetGroupGUIDsContainingSubString(*c, s.text, guids);
        ASSERT_EQ(guids.size(), s.groups.size()) << s.text;
        for (size_t i = 0; i < guids.size(); ++i)
            EXPECT_EQ(guids[i], c->groupGUIDs[s.groups[i]]) << s.text;
    }
    // Type 1001 names the second plug-in entry; none is loaded.
    EXPECT_STREQ(GetNameFromBuffer(c->pluginEffectNameBuffer.Get(), c->pluginEffectNameBufferLength, 1),
                 "Test Gain");
    // The buffer holds two names, so index 2 runs off its end and gives null.
    EXPECT_EQ(GetNameFromBuffer(c->pluginEffectNameBuffer.Get(), c->pluginEffectNameBufferLength, 2),
              nullptr);
    EXPECT_EQ(FindAudioEffectDefinition(*c, 1001), nullptr);
    // Two snapshots with one hash: the lower index wins.
    c->snapshots[0].nameHash = c->snapshots[1].nameHash;
    EXPECT_EQ(GetSnapshotIndex(*c, "Loud"), 0);
    DestroyAudioMixerConstant(c, allocator);
}

TEST(AudioMixerConstantTests, AnEmptyEffectsArrayReadsAsNullWithCountZero)
{
    Holder written;
    written.constant = MakeConstant(written.allocator);
    written.after = 1234;
    // The inner array has to go first, since the effects array holds the only pointer to it.
    kinetra::memory::DeallocateArray(written.allocator, written.constant->effects[3].parameterIndices);
    kinetra::memory::DeallocateArray(written.allocator, written.constant->effects);
    kinetra::memory::DeallocateArray(written.allocator, written.constant->effectGUIDs);
    // The count must follow the removed arrays, as the writer goes by it.
    written.constant->numEffects = 0;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    Holder read;
    ASSERT_FALSE(ReadStreamed<false>(read, bytes).failed);
    ASSERT_NE(read.constant, nullptr);
    EXPECT_EQ(read.constant->numEffects, 0u);
    EXPECT_TRUE(read.constant->effects.IsNull());
    EXPECT_TRUE(read.constant->effectGUIDs.IsNull());
    EXPECT_EQ(read.after, 1234);
}

TEST(AudioMixerConstantTests, BrokenConstantsAreRefusedAndTheRestOfTheStreamReads)
{
    struct Case
    {
        const char* what;
        std::function<void(AudioMixerConstant&)> edit;
    };
    // Most index rows use the first value out of range: 3 for groups, 4 for effects, 8 for
    // parameters. The pitch row sets the top bit, which would pass a signed comparison as a
    // negative number. In the cycle, groups 1 and 2 are each other's parent. Length 9 leaves
    // "Snapshot" and its zero, one name for two snapshots. The plug-in row asks for a third name
    // where two exist.
    const Case cases[] = {
        {"parent", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 3; }},
        {"master parent", [](AudioMixerConstant& c) { c.groups[0].parentConstantIndex = 1; }},
        {"cycle", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 2; }},
        {"volume", [](AudioMixerConstant& c) { c.groups[2].volumeIndex = 8; }},
        {"pitch", [](AudioMixerConstant& c) { c.groups[0].pitchIndex = 0x80000000u; }},
        {"group of effect", [](AudioMixerConstant& c) { c.effects[0].groupConstantIndex = 3; }},
        {"send target", [](AudioMixerConstant& c) { c.effects[1].sendTargetEffectIndex = 4; }},
        {"wet level", [](AudioMixerConstant& c) { c.effects[1].wetMixLevelIndex = 8; }},
        {"previous effect", [](AudioMixerConstant& c) { c.effects[3].prevEffectIndex = 9; }},
        {"parameter", [](AudioMixerConstant& c) { c.effects[3].parameterIndices[1] = 8; }},
        {"plug-in name", [](AudioMixerConstant& c) { c.effects[3].type = kEffectFirstPlugin + 2; }},
        {"exposed", [](AudioMixerConstant& c) { c.exposedParameterIndices[1] = 8; }},
        {"transition", [](AudioMixerConstant& c) { c.snapshots[1].transitionIndices[0] = 8; }},
        {"value counts", [](AudioMixerConstant& c) { c.snapshots[1].numValues = 7; }},
        {"unterminated names",
         [](AudioMixerConstant& c) { c.groupNameBuffer[c.groupNameBufferLength - 1] = 'x'; }},
        {"too few names", [](AudioMixerConstant& c) { c.snapshotNameBufferLength = 9; }},
        {"shared count", [](AudioMixerConstant& c) { c.numGroups = 2; }},
    };
    for (const Case& c : cases)
    {
        dynamic_array<UInt8> bytes = Written(c.edit);
        // Unequal arrays under one count: the GUIDs are written with the groups' count, then one more.
        if (std::strcmp(c.what, "shared count") == 0)
        {
            // With two groups of 16 bytes behind a four-byte count, the GUID count lies at 36. The
            // two GUIDs end at 72, where 16 zero bytes are inserted as a third, and the count is
            // then raised to 3 while the groups stay at 2.
            const size_t guids = 4 + 2 * 16;
            const UInt32 three = 3;
            const size_t at = guids + 4 + 2 * 16;
            dynamic_array<UInt8> grown(kMemTempAlloc);
            grown.assign(bytes.begin(), bytes.begin() + at);
            for (int i = 0; i < 16; ++i)
                grown.push_back(0);
            for (size_t i = at; i < bytes.size(); ++i)
                grown.push_back(bytes[i]);
            bytes = grown;
            std::memcpy(bytes.data() + guids, &three, 4);
        }
        // Made after the bytes are written and anew for each case, so the single error expected
        // below belongs to this read.
        ScopedErrorRecorder recorder;
        Holder read;
        const StreamedReadResult result = ReadStreamed<false>(read, bytes);
        // A refused constant is not a stream failure: the reader passes over its data, frees what
        // it had allocated and goes on to the integer behind it.
        EXPECT_FALSE(result.failed) << c.what;
        EXPECT_EQ(read.constant, nullptr) << c.what;
        EXPECT_EQ(read.allocator.Outstanding(), 0u) << c.what;
        EXPECT_EQ(read.after, 1234) << c.what;
        ASSERT_EQ(ScopedErrorRecorder::Errors().size(), 1u) << c.what;
        // A position of 0 means the message begins with this text, whatever detail follows.
        EXPECT_EQ(ScopedErrorRecorder::Errors()[0].find(
                      "Unable to generate valid runtime data for serialization of AudioMixer: "),
                  0u)
            << c.what << ": " << ScopedErrorRecorder::Errors()[0];
    }
}

TEST(AudioMixerConstantTests, AShortStreamFailsWithoutReadingPastItsEnd)
{
    const dynamic_array<UInt8> bytes = Written(nullptr);
    // The full stream is 548 bytes. The cuts fall inside the first count (3), in the first group
    // GUID (60), among the effect GUIDs (274) and between the two exposed indices (540), so the
    // reader has to stop with few and with many blocks already allocated.
    for (size_t size : {size_t(3), size_t(60), bytes.size() / 2, bytes.size() - 8})
    {
        ScopedErrorRecorder recorder;
        Holder read;
        const StreamedReadResult result = ReadStreamed<false>(read, bytes, size);
        EXPECT_TRUE(result.failed) << size;
        EXPECT_EQ(read.constant, nullptr) << size;
        // Arrays read before the cut must be given back as well.
        EXPECT_EQ(read.allocator.Outstanding(), 0u) << size;
    }
}

TEST(AudioMixerConstantTests, AChainAsDeepAsTheStreamAllowsIsCheckedAndSearchedWithoutRecursion)
{
    // 200000 groups, each the child of the one before: a stream of a few megabytes.
    const UInt32 count = 200000;
    CountingAllocator allocator;
    AudioMixerConstant* c = new (allocator.Allocate(sizeof(AudioMixerConstant), 8)) AudioMixerConstant();
    c->numGroups = count;
    GroupConstant* groups = Array(allocator, c->groups, count);
    OrvexGUID* guids = Array(allocator, c->groupGUIDs, count);
    std::string names;
    for (UInt32 g = 0; g < count; ++g)
    {
        groups[g].parentConstantIndex = SInt32(g) - 1;
        guids[g] = OrvexGUID(g, 0, 0, 1);
        // The zero is added as a one-character string, because appending the literal "\0" would
        // add nothing.
        names += (g == count - 1 ? "Deep" : "G") + std::string(1, '\0');
    }
    c->groupNameBufferLength = UInt32(names.size());
    std::memcpy(Array(allocator, c->groupNameBuffer, c->groupNameBufferLength), names.data(), names.size());
    // The group fields not set above keep their defaults, and the check accepts those even without
    // effects or snapshots.
    EXPECT_EQ(ValidateAudioMixerConstant(*c), "");
    std::vector<OrvexGUID> found;
    // The text spans a separator, so it matches the end of the last group's path and no name on
    // its own.
    GetGroupGUIDsContainingSubString(*c, "G/Deep", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], guids[count - 1]);
    // The first path is just "/G"; the second is "/G/G", and the deeper ones all contain it,
    // giving 199999.
    GetGroupGUIDsContainingSubString(*c, "/G/G", found);
    EXPECT_EQ(found.size(), size_t(count - 1)); // every path from the second group down
    // Closing the chain into a ring is refused.
    groups[1].parentConstantIndex = SInt32(count - 1);
    EXPECT_NE(ValidateAudioMixerConstant(*c).find("cycle"), std::string::npos);
    DestroyAudioMixerConstant(c, allocator);
}
