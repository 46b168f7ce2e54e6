/*
 * Writes values through BitstreamPacker into a RakNet bit stream, reads them back and compares
 * values, bit counts and state bytes. In delta mode a packer compares each value with the previous
 * state, sends a change bit plus the value if it differs, and fills the next state; sender and
 * receiver must therefore start from equal states and serialize in the same order. Without a next
 * state it works in plain mode. The transform, animation and rigid body helpers are tested on top
 * of this, the last two with fakes installed in place of the engine's interfaces.
 */
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/PackStateSpecialized.h"

#include "RakNet/Sources/BitStream.h"
#include "Runtime/Interfaces/IAnimationStateNetworkProvider.h"
#include "Tests/Runtime/Interfaces/NullPhysics.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
typedef BitstreamPacker::State State;

std::vector<UInt8> Bytes(const State& state)
{
    return std::vector<UInt8>(state.begin(), state.end());
}

// Every kind of value the packer carries, serialized in one fixed order.
struct Values
{
    bool flag = false;
    unsigned char byte = 0;
    short small = 0;
    unsigned int word = 0;
    float number = 0.0f;
    Vector3f vector;
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    NetworkViewID id;
    std::string text;
    char buffer[6] = {};

    // Serves both directions: the packer's constructor decides whether the members are written or
    // overwritten. The order is the wire format, so it must be the same on both sides. In delta
    // mode it costs at least 15 bits: one for each of the eight floats and one for each of the
    // seven other values.
    void Serialize(BitstreamPacker& packer)
    {
        packer.Serialize(flag);
        packer.Serialize(byte);
        packer.Serialize(small);
        packer.Serialize(word);
        packer.Serialize(number, 0.001f);
        packer.Serialize(vector, 0.001f);
        packer.Serialize(rotation, 0.001f);
        packer.Serialize(id);
        packer.Serialize(text);
        int length = sizeof(buffer);
        packer.Serialize(buffer, length);
    }
    bool operator==(const Values& o) const
    {
        // The buffer is compared by memcmp because its six characters leave no room for a
        // terminator. Floats can be compared directly since they travel as full 32-bit values.
        return flag == o.flag && byte == o.byte && small == o.small && word == o.word && number == o.number &&
               vector == o.vector && rotation == o.rotation && id == o.id && text == o.text &&
               memcmp(buffer, o.buffer, sizeof(buffer)) == 0;
    }
};

// Different seeds change every member except the rotation, and the flag and buffer alternate
// between odd and even. Seed 0 gives flag false, byte 200 and a zero z, seed 1 gives true, 201 and
// 1, so a delta between them mixes changed and unchanged values.
Values Sample(int seed)
{
    Values values;
    values.flag = seed % 2 == 1;
    values.byte = (unsigned char)(200 + seed);
    values.small = (short)(-1234 - seed);
    values.word = 0xDEADBEEFu + (unsigned)seed;
    values.number = 3.5f + (float)seed;
    values.vector = Vector3f(1.0f, -2.0f, (float)seed);
    // The squares of the four components add up to 1, so this is a valid unit rotation.
    values.rotation = Quaternionf(0.5f, 0.5f, -0.5f, 0.5f);
    values.id.SetAllocatedID(40000u + (unsigned)seed);
    values.text = "player " + std::to_string(seed);
    memcpy(values.buffer, seed % 2 ? "abcdef" : "uvwxyz", 6);
    return values;
}

class FakeAnimationProvider : public IAnimationStateNetworkProvider
{
  public:
    // Both sides ask for this count, as the message does not carry it. The receiver must hold as
    // many states as the sender before reading.
    int GetNetworkAnimationStateCount(Animation&) override { return (int)states.size(); }
    void GetNetworkAnimationState(Animation&, AnimationStateForNetwork* out, int count) override
    {
        // The count must not exceed states.size(), or the copy runs past the end of the vector.
        std::copy(states.begin(), states.begin() + count, out);
    }
    void SetNetworkAnimationState(Animation&, const AnimationStateForNetwork* in, int count) override
    {
        // Replaces the whole list, so after a read the test sees exactly what was delivered.
        states.assign(in, in + count);
    }
    std::vector<AnimationStateForNetwork> states;
};
// Keeps one body's state.
class FakePhysics : public NullPhysics
{
  public:
    void SetRigidBodyState(Rigidbody&, const RigidBodyState& value) override { state = value; }
    void GetRigidBodyState(const Rigidbody&, RigidBodyState* out) override { *out = state; }

    RigidBodyState state;
};
} // namespace

// Game objects with transforms, as the engine makes them.
class BitstreamPackerTests : public ScriptComponentTest
{
  protected:
    static Transform& NewTransform() { return *NewGameObject().QueryComponent<Transform>(); }
};

TEST_F(BitstreamPackerTests, DeltaTransformSendsOnlyWhatChanged)
{
    Transform& sender = NewTransform();
    sender.SetLocalTRS(Vector3f(1.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                       Vector3f(1.0f, 1.0f, 1.0f));

    // Against an empty state every nonzero float is sent: x of the position, w, the three scales.
    RakNet::BitStream first;
    State sent;
    BitstreamPacker writer(first, &sent, nullptr, 0, false);
    EXPECT_TRUE(PackTransform(sender, writer));
    // Five of the ten floats are nonzero at 33 bits each, a change bit and 32 bits of value, and
    // five are zero at one bit: 165 + 5 = 170.
    EXPECT_EQ(170u, first.GetNumberOfBitsUsed());
    // The state holds all ten floats at four bytes each, including those that were not sent.
    EXPECT_EQ(40u, sent.size());

    // The same transform against that state: ten unchanged bits.
    RakNet::BitStream second;
    State resent;
    BitstreamPacker again(second, &resent, sent.data(), (int)sent.size(), false);
    EXPECT_FALSE(PackTransform(sender, again));
    EXPECT_EQ(10u, second.GetNumberOfBitsUsed());
    EXPECT_EQ(0, second.GetData()[0]);
    // RakNet fills each byte from its high bit, so bits nine and ten are the top two of the second
    // byte.
    EXPECT_EQ(0, second.GetData()[1] & 0xC0);
    EXPECT_EQ(Bytes(sent), Bytes(resent));

    // The receiver builds the same state and applies the values in one call.
    Transform& receiver = NewTransform();
    State received;
    // Reading uses the stream's own read offset, so the written stream needs no rewinding. The
    // previous state is empty here because the sender's was.
    BitstreamPacker reader(first, &received, nullptr, 0, true);
    UnpackTransform(receiver, reader);
    EXPECT_TRUE(reader.HasNoErrorOccurred());
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), receiver.GetLocalPosition());
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), receiver.GetLocalRotation());
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), receiver.GetLocalScale());
    EXPECT_EQ(Bytes(sent), Bytes(received));
}

TEST_F(BitstreamPackerTests, FloatsDriftUntilTheyPassMaxDelta)
{
    const float maxDelta = 0.01f;
    struct Case
    {
        std::vector<float> steps;  // successive values written, each against the last state
        std::vector<bool> changed; // whether each was sent
    };
    // The first list sends 0.012, which is 0.012 away from the assumed 0, but not 0.018, which is
    // 0.006 away from the 0.012 sent. The second shows that a difference of exactly maxDelta is
    // not enough. In the third, NaN counts as different both as the new value and as the previous
    // one.
    const Case cases[] = {
        // 0.6 of maxDelta each: the state keeps the last value sent.
        {{0.006f, 0.012f, 0.018f, 0.024f}, {false, true, false, true}},
        {{0.01f, 0.0200001f}, {false, true}},
        {{NAN, 1.0f}, {true, true}},
    };
    for (const Case& c : cases)
    {
        State previous;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            RakNet::BitStream stream;
            State next;
            BitstreamPacker packer(stream, &next, previous.data(), (int)previous.size(), false);
            // A copy, because Serialize needs a variable it could also read into.
            float value = c.steps[i];
            packer.Serialize(value, maxDelta);
            EXPECT_EQ(c.changed[i], packer.IsDifferent()) << "step " << i << " value " << c.steps[i];
            EXPECT_EQ(c.changed[i] ? 33u : 1u, stream.GetNumberOfBitsUsed());
            // Carried over even when nothing was sent. The state then still holds the last sent
            // value, which lets small steps add up until they pass the limit.
            previous = next;
        }
    }
}

TEST_F(BitstreamPackerTests, BoolsAreOneBitInBothModes)
{
    for (bool delta : {false, true})
    {
        const UInt8 previousTrue = 1;
        RakNet::BitStream stream;
        State next;
        // A null next state selects plain mode, where the previous bytes have no influence.
        BitstreamPacker packer(stream, delta ? &next : nullptr, &previousTrue, 1, false);
        bool value = true;
        packer.Serialize(value);
        EXPECT_EQ(1u, stream.GetNumberOfBitsUsed());
        // In delta mode the previous value only decides whether the state changed.
        EXPECT_EQ(!delta, packer.IsDifferent());
    }
}

TEST_F(BitstreamPackerTests, EveryValueRoundTripsPlainAndDelta)
{
    for (bool delta : {false, true})
    {
        SCOPED_TRACE(delta ? "delta" : "plain");
        // Declared outside the rounds so that each message is a delta against the one before. In
        // plain mode both stay empty.
        State writerState, readerState;
        for (int round = 0; round < 3; ++round)
        {
            // Round 1 repeats round 0, so delta mode sends only the bools.
            Values sent = Sample(round == 2 ? 1 : 0);
            RakNet::BitStream stream;
            State writerNext, readerNext;
            BitstreamPacker writer(stream, delta ? &writerNext : nullptr, writerState.data(),
                                   (int)writerState.size(), false);
            sent.Serialize(writer);
            EXPECT_TRUE(writer.HasNoErrorOccurred());
            if (delta && round == 1)
            {
                EXPECT_EQ(15u, stream.GetNumberOfBitsUsed()); // one bit per float, bool and other value
            }

            // Starts from defaults in each round, so in round 1 the unsent values can come just
            // from readerState.
            Values read;
            BitstreamPacker reader(stream, delta ? &readerNext : nullptr, readerState.data(),
                                   (int)readerState.size(), true);
            read.Serialize(reader);
            EXPECT_TRUE(reader.HasNoErrorOccurred());
            // The reader must consume exactly what was written; leftover bits would shift whatever
            // follows in the stream.
            EXPECT_EQ(0u, stream.GetNumberOfUnreadBits());
            EXPECT_TRUE(sent == read) << "round " << round;
            // If the two states differed here, the next delta would be decoded against the wrong
            // base.
            EXPECT_EQ(Bytes(writerNext), Bytes(readerNext));
            writerState = writerNext;
            readerState = readerNext;
        }
    }
}

TEST_F(BitstreamPackerTests, ZeroAgainstAnEmptyStateIsUnchanged)
{
    RakNet::BitStream stream;
    State next;
    BitstreamPacker packer(stream, &next, nullptr, 0, false);
    unsigned int zero = 0;
    std::string empty;
    NetworkViewID none;
    packer.Serialize(zero);
    packer.Serialize(empty);
    packer.Serialize(none);
    EXPECT_FALSE(packer.IsDifferent());
    // One unchanged bit per value: missing previous bytes count as zero, which equals a zero
    // number, an empty string and a default view ID.
    EXPECT_EQ(3u, stream.GetNumberOfBitsUsed());
    // The new state is filled even though nothing was sent, so the next message has a complete
    // base.
    EXPECT_EQ(20u, next.size());
}

TEST_F(BitstreamPackerTests, ShortMessagesKeepThePreviousState)
{
    // A full state, then a message cut after its first value.
    Values previous = Sample(3);
    RakNet::BitStream full;
    State state;
    BitstreamPacker first(full, &state, nullptr, 0, false);
    previous.Serialize(first);

    Values changed = Sample(4);
    RakNet::BitStream cut;
    State unused;
    BitstreamPacker writer(cut, &unused, state.data(), (int)state.size(), false);
    changed.Serialize(writer);
    // Moves the end of the stream back to bit 0, so the reader finds no data at all and has to
    // take its values from the previous state.
    cut.SetWriteOffset(0);

    Values read;
    read.flag = false; // a missing bit leaves the caller's bool
    State readerNext;
    BitstreamPacker reader(cut, &readerNext, state.data(), (int)state.size(), true);
    read.Serialize(reader);
    EXPECT_FALSE(reader.HasNoErrorOccurred());
    EXPECT_FALSE(read.flag);
    // Sample(3) has the flag set, but a missing bool is not restored from the state. Setting it by
    // hand lets the comparison cover the other members.
    read.flag = previous.flag;
    EXPECT_TRUE(previous == read);
    // Even a failed read must leave a state of full length.
    EXPECT_EQ(Bytes(state).size(), readerNext.size());

    // Plain mode: the reads that found no data fail and keep what the caller held.
    RakNet::BitStream plainCut;
    BitstreamPacker plainWriter(plainCut, false);
    changed.Serialize(plainWriter);
    // Nine bits are the flag's one and the byte's eight, so those two arrive and every later read
    // fails.
    plainCut.SetWriteOffset(9);
    Values plainRead;
    BitstreamPacker plainReader(plainCut, true);
    plainRead.Serialize(plainReader);
    EXPECT_FALSE(plainReader.HasNoErrorOccurred());
    // Sample(4) holds 204 here, while word and text keep the defaults of plainRead.
    EXPECT_EQ(changed.byte, plainRead.byte);
    EXPECT_EQ(0u, plainRead.word);
    EXPECT_EQ("", plainRead.text);
}

TEST_F(BitstreamPackerTests, ViewIDsWithoutAWireFormRefuseTheMessage)
{
    // A scene ID together with this level prefix is what the packer has to refuse.
    NetworkViewID bad;
    bad.SetSceneID(5);
    bad.ReplaceLevelPrefix(40000);
    for (bool delta : {false, true})
    {
        RakNet::BitStream stream;
        State next;
        BitstreamPacker packer(stream, delta ? &next : nullptr, nullptr, 0, false);
        packer.Serialize(bad);
        EXPECT_FALSE(packer.HasNoErrorOccurred());
        // Not even a change bit may be written in delta mode, so the stream stays as it was.
        EXPECT_EQ(0u, stream.GetNumberOfBitsUsed());
    }
    EXPECT_TRUE(LoggedErrorContaining("SceneID: 5 Level Prefix: 40000"));
}

TEST_F(BitstreamPackerTests, LongStringsAreCutToWhatTravels)
{
    std::string text(5000, 'a');
    RakNet::BitStream stream;
    BitstreamPacker writer(stream, false);
    writer.Serialize(text);
    std::string read;
    BitstreamPacker reader(stream, true);
    reader.Serialize(read);
    EXPECT_TRUE(reader.HasNoErrorOccurred());
    // The writer shortens the text and the reader still succeeds. The two bounds accept 4095 or
    // 4096 characters.
    EXPECT_LE(read.size(), 4096u);
    EXPECT_GE(read.size(), 4095u);
    EXPECT_EQ(std::string(read.size(), 'a'), read);
}

TEST_F(BitstreamPackerTests, AnimationStatesTravelThroughTheInstalledProvider)
{
    Animation& animation = *reinterpret_cast<Animation*>(this); // never looked into by the fake
    // Without a provider first: another suite of this process may have installed the engine's.
    IAnimationStateNetworkProvider* const installed = GetIAnimationStateNetworkProvider();
    SetIAnimationStateNetworkProvider(nullptr);
    RakNet::BitStream stream;
    BitstreamPacker packer(stream, false);
    EXPECT_FALSE(SerializeAnimation(animation, packer));
    // Nothing was written, which is why the same stream can be used again below.
    EXPECT_EQ(0u, stream.GetNumberOfBitsUsed());

    FakeAnimationProvider provider;
    provider.states = {{true, 0.5f, 1.25f}, {false, 0.0f, 3.0f}};
    SetIAnimationStateNetworkProvider(&provider);
    State sent;
    BitstreamPacker writer(stream, &sent, nullptr, 0, false);
    EXPECT_TRUE(SerializeAnimation(animation, writer));
    // The first state costs 1 bit for its bool and 33 for each nonzero float. The second costs 1
    // for its bool, 1 for the zero weight and 33 for the time, 102 bits together.
    EXPECT_EQ(1u + 33 + 33 + 1 + 1 + 33, stream.GetNumberOfBitsUsed());

    const std::vector<AnimationStateForNetwork> expected = provider.states;
    // Two blank states: the reader needs the right count, and the values must come from the
    // stream.
    provider.states.assign(2, AnimationStateForNetwork());
    State received;
    BitstreamPacker reader(stream, &received, nullptr, 0, true);
    SerializeAnimation(animation, reader);
    // Put back before the ASSERT below, which would leave the function and keep a pointer to the
    // local provider installed.
    SetIAnimationStateNetworkProvider(installed);
    ASSERT_EQ(2u, provider.states.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].enabled, provider.states[i].enabled);
        EXPECT_EQ(expected[i].weight, provider.states[i].weight);
        EXPECT_EQ(expected[i].time, provider.states[i].time);
    }
    EXPECT_EQ(Bytes(sent), Bytes(received));
}

TEST_F(BitstreamPackerTests, RigidBodyStateTravelsThroughThePhysicsInterface)
{
    IPhysics* installed = GetIPhysics();
    FakePhysics physics;
    SetIPhysics(&physics);
    Rigidbody& body = *reinterpret_cast<Rigidbody*>(this); // never looked into by the fake
    physics.state.position = Vector3f(1.0f, 2.0f, 3.0f);
    physics.state.rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    physics.state.velocity = Vector3f(0.0f, -9.81f, 0.0f);
    physics.state.angularVelocity = Vector3f(0.5f, 0.0f, 0.0f);
    // A copy, because the fake's state is cleared and then overwritten by the reader.
    const IPhysics::RigidBodyState expected = physics.state;

    RakNet::BitStream stream;
    State sent;
    BitstreamPacker writer(stream, &sent, nullptr, 0, false);
    EXPECT_TRUE(SerializeRigidbody(body, writer));
    // Position, rotation, velocity and angular velocity: 13 floats, 6 of them nonzero.
    EXPECT_EQ(6u * 33 + 7, stream.GetNumberOfBitsUsed());

    physics.state = IPhysics::RigidBodyState();
    State received;
    BitstreamPacker reader(stream, &received, nullptr, 0, true);
    SerializeRigidbody(body, reader);
    // No ASSERT stands between installing the fake and this line, so the old interface is restored
    // even if an expectation fails.
    SetIPhysics(installed);
    EXPECT_EQ(expected.position, physics.state.position);
    EXPECT_EQ(expected.rotation, physics.state.rotation);
    EXPECT_EQ(expected.velocity, physics.state.velocity);
    EXPECT_EQ(expected.angularVelocity, physics.state.angularVelocity);
    EXPECT_EQ(Bytes(sent), Bytes(received));
}
