// Script RPCs on the real managed runtime: arguments packed against the [RPC] method, decoded and
// invoked, the refusals, and calls between a server and two clients on 127.0.0.1.

#include "Runtime/Network/ScriptRPC.h"

#include "RakNet/Sources/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Runtime/Network/NetworkViewFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using nettest::Logged;
using nettest::WasLogged;

class ScriptRPCTests : public nettest::NetworkViewTest
{
  protected:
    MonoArray* Args(const char* factory) { return reinterpret_cast<MonoArray*>(CallStatic("RPCSample", factory)); }

    // A view's game object with the sample script and no manager behind it.
    Orvex::GameObject& Target()
    {
        Orvex::GameObject& gameObject = NewGameObject();
        gameObject.SetName("Target");
        std::string error;
        m_View = static_cast<NetworkView*>(AddComponent(gameObject, NetworkView::GetClassIDStatic(), nullptr, &error));
        AddScript(gameObject, "RPCSample");
        return gameObject;
    }

    // Packed, then decoded and invoked on the same object; what the scripts logged.
    std::string RoundTrip(Orvex::GameObject& gameObject, const char* method, const char* factory,
                          RakNet::BitSize_t* bits = nullptr)
    {
        RakNet::BitStream stream;
        EXPECT_TRUE(PackRPCParameters(gameObject, method, stream, Args(factory), m_View)) << method;
        if (bits != nullptr)
            *bits = stream.GetNumberOfBitsUsed();
        Take();
        UnpackAndInvokeRPCMethod(gameObject, method, stream, RakNet::UNASSIGNED_SYSTEM_ADDRESS, NetworkViewID(), 2500,
                                 m_View);
        return Take();
    }

    NetworkView* m_View = nullptr;
};

TEST_F(ScriptRPCTests, ArgumentsOfEveryKindArriveAsTheyWereSent)
{
    Orvex::GameObject& target = Target();
    // The message info is left out by the caller and filled in by the receiver.
    EXPECT_EQ("hit 7 from -1", RoundTrip(target, "Hit", "HitArgs"));
    EXPECT_EQ("stamp 2.5", RoundTrip(target, "Stamp", "Nothing"));
    RakNet::BitSize_t bits = 0;
    EXPECT_EQ("floats 1.5 -2 3.25 4", RoundTrip(target, "Floats", "FloatArgs", &bits));
    EXPECT_EQ(160u, bits); // the count, then four floats as they lie in memory
    EXPECT_EQ("texts [] 3 [one||three]", RoundTrip(target, "Texts", "TextArgs"));
    EXPECT_EQ("mixed True -12 0.5 1,2,3 1 0 0 3:250", RoundTrip(target, "Mixed", "MixedArgs"));

    // The floats of an array travel in little-endian order.
    RakNet::BitStream stream;
    ASSERT_TRUE(PackRPCParameters(target, "Floats", stream, Args("FloatArgs"), m_View));
    const unsigned char oneAndAHalf[4] = {0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(0, memcmp(stream.GetData() + 4, oneAndAHalf, 4));
}

TEST_F(ScriptRPCTests, RefusedCallsAreLoggedAgainstTheView)
{
    Orvex::GameObject& target = Target();
    struct Case
    {
        const char* method;
        const char* factory;
        const char* message;
    };
    const Case cases[] = {
        {"Plain", "OneInt", "RPC call failed because the function 'Plain' in 'RPCSample' does not have the RPC attribute"},
        {"Missing", "OneInt", "RPC call failed because the function 'Missing' does not exist in the any script attached to'Target'"},
        {"Three", "TwoInts", "doesn't match the RPC declaration. Expected 3 but got 2 parameters."},
        {"Three", "OneInt", "doesn't match the rpc declaration. Expected 3 but got 1 parameters."},
        {"Hit", "NullArg", "Sending RPC failed because 'Hit' parameter 0 was null"},
        {"Hit", "FloatForInt",
         "Sending RPC failed because 'Hit' parameter 0 didn't match the RPC declaration. Expected 'System.Int32' but got "
         "'System.Single'"},
        {"Wide", "ADouble", "Sending RPC failed because 'Wide' parameter 0 (System.Double) is not supported."},
    };
    for (const Case& c : cases)
    {
        Logged().clear();
        RakNet::BitStream stream;
        EXPECT_FALSE(PackRPCParameters(target, c.method, stream, Args(c.factory), m_View)) << c.method;
        EXPECT_TRUE(WasLogged(c.message)) << c.message;
    }

    // A long string is reported and still sent, cut to the compressor's length.
    Logged().clear();
    EXPECT_EQ("texts [" + std::string(4095, 'x') + "] 0 []", RoundTrip(target, "Texts", "LongText"));
    EXPECT_TRUE(WasLogged("Strings sent via RPC calls may not be larger than 4096 UTF8 characters"));

    // The receiver refuses the same way, and a thrown exception fails the call.
    Logged().clear();
    RakNet::BitStream empty;
    EXPECT_FALSE(UnpackAndInvokeRPCMethod(target, "Plain", empty, RakNet::UNASSIGNED_SYSTEM_ADDRESS, NetworkViewID(), 0,
                                          m_View));
    EXPECT_TRUE(WasLogged("does not have the RPC attribute"));
    EXPECT_FALSE(UnpackAndInvokeRPCMethod(target, "Gone", empty, RakNet::UNASSIGNED_SYSTEM_ADDRESS, NetworkViewID(), 0,
                                          m_View));
    EXPECT_TRUE(WasLogged("RPC call failed because the function 'Gone' does not exist in any script attached to'Target'"));
    Logged().clear();
    EXPECT_FALSE(UnpackAndInvokeRPCMethod(target, "Throws", empty, RakNet::UNASSIGNED_SYSTEM_ADDRESS, NetworkViewID(),
                                          0, m_View));
    EXPECT_TRUE(WasLogged("thrown by an RPC"));
}

TEST_F(ScriptRPCTests, TwoScriptsWithTheMethodAreCheckedAndTheFirstRuns)
{
    Orvex::GameObject& target = Target();
    AddScript(target, "RPCSecondSample");
    RakNet::BitSize_t bits = 0;
    EXPECT_EQ("hit 7 from -1", RoundTrip(target, "Hit", "HitArgs", &bits));
    EXPECT_EQ(32u, bits); // written once
}

TEST_F(ScriptRPCTests, ArgumentsTheMessageCannotHoldAreAMismatch)
{
    Orvex::GameObject& target = Target();
    struct Case
    {
        const char* method;
        uint32_t count;
        int extraBytes;
    };
    // Array counts past what is left, and a message cut inside its floats.
    const Case cases[] = {{"Floats", 0xFFFFFFFFu, 0}, {"Floats", 0x40000001u, 64}, {"Floats", 4, 12},
                          {"Texts", 0, 0}};
    for (const Case& c : cases)
    {
        Logged().clear();
        RakNet::BitStream stream;
        stream.Write(c.count);
        for (int i = 0; i < c.extraBytes; ++i)
            stream.Write((unsigned char)0);
        EXPECT_FALSE(UnpackAndInvokeRPCMethod(target, c.method, stream, RakNet::UNASSIGNED_SYSTEM_ADDRESS,
                                              NetworkViewID(), 0, m_View));
        EXPECT_TRUE(WasLogged("Failed to invoke arriving RPC method because the parameters didn't match the function "
                              "declaration. '" + std::string(c.method) + "' of 'OrvexTests.RPCSample'."))
            << c.method << " " << c.count;
        EXPECT_EQ("", Take());
    }
}

TEST_F(ScriptRPCTests, ACallToAllRunsLocallyFirstThenOnTheServerWithItsSender)
{
    NetworkManager& server = NewManager();
    NetworkManager& first = NewManager();
    NetworkManager& second = NewManager();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    ASSERT_EQ(0, first.Connect("127.0.0.1", server.GetPort(), 0, ""));
    ASSERT_TRUE(Pump({&server, &first}, [&] { return first.IsClient(); }));
    ASSERT_EQ(0, second.Connect("127.0.0.1", server.GetPort(), 0, ""));
    ASSERT_TRUE(Pump({&server, &first, &second}, [&] { return second.IsClient() && server.GetConnectionCount() == 2; }));
    ASSERT_EQ(1, first.GetPlayerID());
    ASSERT_EQ(2, second.GetPlayerID());

    NetworkView* views[3];
    NetworkManager* managers[3] = {&server, &first, &second};
    for (int i = 0; i < 3; ++i)
    {
        views[i] = &NewView(*managers[i], 1, 0, false);
        AddScript(views[i]->GetGameObject(), "RPCSample");
    }
    Take();

    views[1]->RPCCall("Hit", 2, Args("HitArgs"));
    EXPECT_EQ("hit 7 from 1", Take()); // before anything was sent
    std::string log;
    ASSERT_TRUE(Pump({&server, &first, &second}, [&] {
        log += Take();
        return log.size() >= std::string("hit 7 from 1hit 7 from 0").size();
    }));
    // The server runs it with the caller as sender and relays it; the relayed call comes from it.
    EXPECT_EQ("hit 7 from 1hit 7 from 0", log);

    // A call for one other client goes through the server, which relays it without running it.
    views[1]->RPCCall("Hit", 0, Args("HitArgs"));
    views[1]->RPCCallSpecificTarget("Hit", 2, Args("HitArgs"));
    log.clear();
    ASSERT_TRUE(Pump({&server, &first, &second}, [&] {
        log += Take();
        return log.size() >= std::string("hit 7 from 1hit 7 from 0").size();
    }));
    EXPECT_EQ("hit 7 from 1hit 7 from 0", log);
    EXPECT_TRUE(WasLogged("Relay RPC to specifc target - player ID 2"));

    // A method without the attribute is refused before anything is sent.
    Logged().clear();
    views[1]->RPCCall("Plain", 1, Args("OneInt"));
    EXPECT_TRUE(WasLogged("does not have the RPC attribute"));
    for (NetworkManager* manager : managers)
        manager->Disconnect(0);
    views[0]->RPCCall("Hit", 1, Args("HitArgs"));
    EXPECT_TRUE(WasLogged("Can't send RPC function since no connection was started."));
}
} // namespace
