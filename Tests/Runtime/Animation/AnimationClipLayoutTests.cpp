/*
 * Pins down the serialized form of animation clips, from exact byte offsets to the upgrade of
 * older data. Current clips are written as a stream, read back both directly and through a type
 * tree, and written again for a byte comparison. Older data is imitated by OldClip, which writes a
 * reduced set of fields, while ReadOld stamps a chosen version on its type tree and reads the
 * bytes into a real clip. The upgrade tests then look at the resulting curves, flags and bindings.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/kinetra/generic/Keywords.h"
#include "Tests/Runtime/Animation/AnimationClipFixture.h"
#include "Tests/Runtime/Animation/ByteReverse.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cstring>

namespace
{
using AnimationClipLayoutTests = AnimationClipTest;

// There is no bounds check, so at + 4 must not exceed the size. memcpy allows any alignment and
// reads in the byte order of the host.
UInt32 WordAt(const dynamic_array<UInt8>& bytes, size_t at)
{
    UInt32 word;
    memcpy(&word, bytes.data() + at, 4);
    return word;
}

// Puts at least one record into each editable curve list and the event list, with header values
// that differ from an empty clip, so that a field lost on the way shows up in the comparison.
void Fill(AnimationClip& clip)
{
    AnimationClip::QuaternionCurve rotation;
    rotation.path = "Spinner";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 1, 0, 0)));
    clip.GetRotationCurves().push_back(rotation);
    AnimationClip::Vector3Curve position;
    position.path = "Body";
    position.curve.AddKey(KeyframeTpl<Vector3f>(0.25f, Vector3f(1, 2, 3)));
    clip.GetPositionCurves().push_back(position);
    clip.GetScaleCurves().push_back(position);
    AnimationClip::FloatCurve property;
    property.path = "Body";
    property.attribute = "m_Intensity";
    property.classID = 108;
    property.curve.AddKey(KeyframeTpl<float>(1, 0.5f));
    clip.GetFloatCurves().push_back(property);
    AnimationClip::PPtrCurve references;
    references.attribute = "m_Sprite";
    references.classID = 212;
    references.curve = {PPtrKeyframe{0, PPtr<Object>(5)}, PPtrKeyframe{0.5f, PPtr<Object>(6)}};
    clip.GetPPtrCurves().push_back(references);
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "OnSpin";
    event.data = "half";
    event.intParameter = 7;
    clip.GetEvents().push_back(event);
    clip.SetSampleRate(30);
    clip.SetWrapMode(2);
    clip.SetLegacy(true);
}

TEST_F(AnimationClipLayoutTests, AnEmptyClipWritesItsFieldsInOrder)
{
    AnimationClip* clip = New<AnimationClip>();
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*clip);
    // The terms follow the order of the fields and add up to 1764 bytes. The blob starts at 68,
    // the sum of the terms before it, and the last 12 bytes start at 1752.
    ASSERT_EQ(4u + 4u + 24u + 4u + 4u + 24u + 4u + 1684u + 8u + 4u, bytes.size());
    EXPECT_EQ(0u, WordAt(bytes, 0));                 // the name
    // The four bytes are 0, 0, 1, 0, read as a little-endian word: just the high quality flag is
    // set.
    EXPECT_EQ(0x00010000u, WordAt(bytes, 4));        // legacy, compressed, high quality, padding
    for (size_t at = 8; at < 32; at += 4)
        EXPECT_EQ(0u, WordAt(bytes, at)) << at;      // six empty curve arrays
    EXPECT_EQ(0x42700000u, WordAt(bytes, 32));       // 60 frames a second
    // The blob size at offset 64 is 0 although 1684 bytes of default blob follow, so it cannot be
    // used to step over the blob.
    for (size_t at = 36; at < 68; at += 4)
        EXPECT_EQ(0u, WordAt(bytes, at)) << at;      // wrap mode, bounds, blob size
    EXPECT_EQ(0x3f800000u, WordAt(bytes, 68 + 1096)); // the default blob's stop time
    const size_t tail = 68 + 1684;
    for (size_t at = tail; at < bytes.size(); at += 4)
        EXPECT_EQ(0u, WordAt(bytes, at)) << at;      // two binding counts, no events
}

TEST_F(AnimationClipLayoutTests, EveryRecordKindWritesBackByteForByte)
{
    for (bool compressed : {false, true})
    {
        AnimationClip* clip = New<AnimationClip>("Spin");
        Fill(*clip);
        clip->SetCompressed(compressed);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(*clip);
        AnimationClip* read = New<AnimationClip>();
        ASSERT_FALSE(ReadStreamed<false>(*read, bytes).failed) << compressed;
        const dynamic_array<UInt8> again = WriteStreamed<false>(*read);
        ASSERT_EQ(bytes.size(), again.size()) << compressed;
        // For the compressed clip this also means that packing curves that were already unpacked
        // once yields the same bytes again.
        EXPECT_EQ(0, memcmp(bytes.data(), again.data(), bytes.size())) << compressed;
        ASSERT_EQ(1u, read->GetRotationCurves().size());
        EXPECT_EQ("Spinner", read->GetRotationCurves()[0].path);
        // The tolerance is for the compressed pass, where key times go through a packed form and
        // need not come back exactly.
        EXPECT_NEAR(0.5f, read->GetRotationCurves()[0].curve.GetKey(1).time, 0.01f);
        EXPECT_EQ(2, read->GetWrapMode());
        EXPECT_TRUE(read->IsLegacy());
        ASSERT_EQ(1u, read->GetEvents().size());
        EXPECT_EQ("half", read->GetEvents()[0].data);

        // The type tree reads the same stream.
        TypeTree tree;
        // The tree is built from the clip that wrote the bytes, with the same compressed setting,
        // so it describes this very stream.
        BuildTypeTree(*clip, tree);
        AnimationClip* safe = New<AnimationClip>();
        ASSERT_TRUE(ReadSafe(*safe, tree, bytes.data(), bytes.size())) << compressed;
        const dynamic_array<UInt8> fromSafe = WriteStreamed<false>(*safe);
        ASSERT_EQ(bytes.size(), fromSafe.size()) << compressed;
        EXPECT_EQ(0, memcmp(bytes.data(), fromSafe.data(), bytes.size())) << compressed;
    }
}

TEST_F(AnimationClipLayoutTests, AWriterWithoutPackedCurvesLeavesTheReadersCurves)
{
    const int kSkipPacked = 0x02000000;
    AnimationClip* clip = New<AnimationClip>("Spin");
    Fill(*clip);
    clip->SetCompressed(true);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*clip, kSkipPacked);
    EXPECT_LT(bytes.size(), WriteStreamed<false>(*clip).size());
    AnimationClip* read = New<AnimationClip>();
    read->SetCompressed(true);
    // The reader gets the same flag as the writer. A plain stream carries no field names, so a
    // reader that expected the packed curves would take the following bytes for them.
    ASSERT_FALSE(ReadStreamed<false>(*read, bytes, (size_t)-1, kSkipPacked).failed);
    // Rotation curves are the ones a compressed clip stores packed, so they are missing here while
    // the position curve survives.
    EXPECT_TRUE(read->GetRotationCurves().empty());
    EXPECT_EQ(1u, read->GetPositionCurves().size());
}

// A clip of an older layout: the name, the fields a test gives, and the muscle clip.
struct OldClip
{
    std::string m_Name;
    std::vector<AnimationClip::FloatCurve> m_FloatCurves;
    // Decides whether the animation type appears at all. The tree and the bytes both come from
    // Transfer, so they always agree on it.
    bool withAnimationType = false;
    SInt32 m_AnimationType = 0;
    // Owns the memory of the blob behind root, so the struct must live until the data has been
    // written.
    kinetra::memory::ChainedAllocator allocator{4096};
    // While this is null the muscle clip is left out of the data altogether.
    kinetra::animation::ClipMuscleConstant* root = nullptr;
    UInt32 size = 1728;

    // Makes the type tree carry the name of the real class, since the data is read into an
    // AnimationClip.
    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_FloatCurves, "m_FloatCurves");
        if (withAnimationType)
            transfer.Transfer(m_AnimationType, "m_AnimationType");
        // The allocator has to be handed over before the blob is transferred.
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        if (root != nullptr)
            TransferBlobSerialize(root, "m_MuscleClip", size, "m_MuscleClipSize", transfer);
    }
};

// Writes old, marks its type tree with the given version and reads the bytes into the clip passed
// in, which is also returned. The version is held only in the tree, so the bytes are the same for
// any version.
AnimationClip* ReadOld(OldClip& old, int version, AnimationClip* into)
{
    TypeTree tree;
    BuildTypeTree(old, tree);
    // The tree gives const access to its nodes, and the version must be in place before ReadSafe
    // looks at it.
    const_cast<TypeTreeNode&>(tree.Root().GetNode()).m_Version = (UInt16)version;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    EXPECT_TRUE(ReadSafe(*into, tree, bytes.data(), bytes.size()));
    return into;
}

TEST_F(AnimationClipLayoutTests, OlderDataIsUpgraded)
{
    struct Case
    {
        int version;
        int classID;
        const char* stored;
        bool human; // a muscle curve beside it
        const char* read;
    };
    // The rename applies to version 4 data of class 95 with an exact, case-sensitive name. The
    // other rows each break one condition: another class, a lower-case name, an extra character, a
    // muscle curve in the same clip, or version 5.
    const Case renames[] = {
        {4, 95, "MotionQ.w", false, "RootQ.w"}, {4, 95, "MotionT.x", false, "RootT.x"},
        {4, 114, "MotionQ.w", false, "MotionQ.w"}, {4, 95, "motionq.w", false, "motionq.w"},
        {4, 95, "MotionQ.w2", false, "MotionQ.w2"}, {4, 95, "MotionQ.w", true, "MotionQ.w"},
        {5, 95, "MotionQ.w", false, "MotionQ.w"},
    };
    for (const Case& c : renames)
    {
        OldClip old;
        AnimationClip::FloatCurve record;
        record.classID = c.classID;
        record.attribute = c.stored;
        old.m_FloatCurves.push_back(record);
        if (c.human)
        {
            record.attribute = "Spine Front-Back";
            record.classID = 95;
            // The muscle curve goes in second, so index 0 is still the curve whose name is
            // checked.
            old.m_FloatCurves.push_back(record);
        }
        AnimationClip* clip = ReadOld(old, c.version, New<AnimationClip>());
        ASSERT_FALSE(clip->GetFloatCurves().empty());
        EXPECT_EQ(c.read, clip->GetFloatCurves()[0].attribute) << c.version << " " << c.classID << " " << c.stored;
    }

    // Version 5 and older: legacy unless the stored animation type says otherwise.
    struct TypeCase
    {
        int version;
        bool stored;
        SInt32 type;
        bool legacy;
    };
    // The first and last rows store no type and differ only in version, which shows that the
    // legacy default ends after version 5. The middle rows show a stored type deciding: 0 is not
    // legacy, 1 is.
    for (const TypeCase& c : {TypeCase{5, false, 0, true}, TypeCase{5, true, 0, false}, TypeCase{5, true, 1, true},
                              TypeCase{6, false, 0, false}})
    {
        OldClip old;
        old.withAnimationType = c.stored;
        old.m_AnimationType = c.type;
        AnimationClip* clip = ReadOld(old, c.version, New<AnimationClip>());
        EXPECT_EQ(c.legacy, clip->IsLegacy()) << c.version << " " << c.stored << " " << c.type;
    }
}

TEST_F(AnimationClipLayoutTests, ValueBindingsOfAnOlderMuscleClipBecomeGenericBindings)
{
    OldClip old;
    old.root = MakeTestMuscleClip(old.allocator);
    kinetra::ValueArrayConstant& values = *old.root->m_Clip->m_Binding;
    // Builds one entry per scalar value; entries that share an id belong to the same target.
    auto value = [](UInt32 id, kinetra::eString key) {
        kinetra::ValueConstant v;
        v.m_ID = id;
        v.m_TypeID = kinetra::CRCKey(key);
        return v;
    };
    const UInt32 A = 0xA, B = 0xB, C = 0xC;
    // Eight entries should become three bindings: three position components for A, four quaternion
    // components for B and a single curve value for C.
    const std::vector<kinetra::ValueConstant> records = {
        value(A, kinetra::ePositionX),   value(A, kinetra::ePositionY),   value(A, kinetra::ePositionZ),
        value(B, kinetra::eQuaternionX), value(B, kinetra::eQuaternionY), value(B, kinetra::eQuaternionZ),
        value(B, kinetra::eQuaternionW), value(C, kinetra::eDynamicCurve)};
    values.m_ValueArray = BlobArray(old.allocator, records);
    // The count is a separate field and has to be set along with the array.
    values.m_Count = (UInt32)records.size();
    AnimationClip* clip = New<AnimationClip>();
    ReadOld(old, 6, clip);
    const dynamic_array<GenericBinding, 4>& bindings = clip->GetBindingConstant().genericBindings;
    ASSERT_EQ(3u, bindings.size());
    EXPECT_EQ(A, bindings[0].path);
    EXPECT_EQ(1u, bindings[0].attribute);
    EXPECT_EQ(4, bindings[0].classID);
    EXPECT_EQ(B, bindings[1].path);
    EXPECT_EQ(2u, bindings[1].attribute);
    EXPECT_EQ(4, bindings[1].classID);
    // For a dynamic curve the id ends up in attribute and path is 0, whereas the transform
    // bindings above keep the id in path.
    EXPECT_EQ(0u, bindings[2].path);
    EXPECT_EQ(C, bindings[2].attribute);
    EXPECT_EQ(95, bindings[2].classID);
}
} // namespace
