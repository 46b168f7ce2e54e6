/*
 * Checks the script calls that the networking bindings add to the registry: how many there are, in
 * which order, under which full names and with a function behind each. InstallNetworkClasses has
 * to leave the registrar slot filled, ExportNetworking then appends the entries, and the test
 * compares just the tail that this call added. The expected table is matched by position, so
 * adding, dropping or moving a binding means changing the table, and the count of 114 with it, in
 * the same edit.
 */
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(NetworkBindingsTests, TheCallsRegisterInTheirOrderThroughTheCoreRegistrarsSlot)
{
    // Comes first because the next check needs the slot filled; a null slot ends the test before
    // ExportNetworking is called.
    InstallNetworkClasses();
    ASSERT_NE(nullptr, g_RegisterNetworkingBindings);
    // The registry may already hold entries, so its size becomes the base offset. With 10 present,
    // expected[0] is compared with calls[10] and expected[113] with calls[123].
    const size_t before = GetRegisteredInternalCalls().size();
    ExportNetworking();
    const std::vector<RegisteredInternalCall>& calls = GetRegisteredInternalCalls();
    // Has to be an ASSERT: the loop reads up to calls[before + 113] and would run past the end of
    // a shorter list.
    ASSERT_EQ(before + 114, calls.size());
    // Names are given without the namespace prefix, which the loop adds. They are grouped by
    // script class, and the order inside a group counts too.
    const char* const expected[] = {
        "NetworkPlayer::Internal_GetIPAddress", "NetworkPlayer::Internal_GetPort",
        "NetworkPlayer::Internal_GetExternalIP", "NetworkPlayer::Internal_GetExternalPort",
        "NetworkPlayer::Internal_GetLocalIP", "NetworkPlayer::Internal_GetLocalPort",
        "NetworkPlayer::Internal_GetPlayerIndex", "NetworkPlayer::Internal_GetGUID",
        "NetworkPlayer::Internal_GetLocalGUID", "NetworkViewID::get_unassigned",
        "NetworkViewID::INTERNAL_CALL_Internal_IsMine", "NetworkViewID::INTERNAL_CALL_Internal_GetOwner",
        "NetworkViewID::INTERNAL_CALL_Internal_GetString", "NetworkViewID::INTERNAL_CALL_Internal_Compare",
        "Ping::.ctor", "Ping::DestroyPing", "Ping::get_isDone", "Ping::get_time", "Ping::get_ip",
        "NetworkView::Internal_RPC", "NetworkView::Internal_RPC_Target", "NetworkView::get_observed",
        "NetworkView::set_observed", "NetworkView::get_stateSynchronization", "NetworkView::set_stateSynchronization",
        "NetworkView::Internal_GetViewID", "NetworkView::INTERNAL_CALL_Internal_SetViewID", "NetworkView::get_group",
        "NetworkView::set_group", "NetworkView::SetScope", "NetworkView::INTERNAL_CALL_Find",
        "Network::InitializeServer",
        "Network::Internal_InitializeServerDeprecated", "Network::get_incomingPassword",
        "Network::set_incomingPassword", "Network::get_logLevel", "Network::set_logLevel",
        "Network::InitializeSecurity", "Network::Internal_ConnectToSingleIP", "Network::Internal_ConnectToGuid",
        "Network::Internal_ConnectToIPs",
        "Network::Disconnect", "Network::CloseConnection", "Network::get_connections", "Network::Internal_GetPlayer",
        "Network::Internal_AllocateViewID", "Network::INTERNAL_CALL_Instantiate", "Network::INTERNAL_CALL_Destroy",
        "Network::DestroyPlayerObjects", "Network::INTERNAL_CALL_Internal_RemoveRPCs", "Network::get_isClient",
        "Network::get_isServer", "Network::get_peerType", "Network::SetLevelPrefix", "Network::GetLastPing",
        "Network::GetAveragePing", "Network::get_sendRate", "Network::set_sendRate",
        "Network::get_isMessageQueueRunning", "Network::set_isMessageQueueRunning", "Network::SetReceivingEnabled",
        "Network::Internal_SetSendingGlobal", "Network::Internal_SetSendingSpecific", "Network::Internal_GetTime",
        "Network::get_minimumAllocatableViewIDs", "Network::set_minimumAllocatableViewIDs", "Network::get_useNat",
        "Network::set_useNat", "Network::get_natFacilitatorIP", "Network::set_natFacilitatorIP",
        "Network::get_natFacilitatorPort", "Network::set_natFacilitatorPort", "Network::TestConnection", "Network::TestConnectionNAT",
        "Network::get_connectionTesterIP", "Network::set_connectionTesterIP", "Network::get_connectionTesterPort",
        "Network::set_connectionTesterPort", "Network::HavePublicAddress",
        "Network::get_maxConnections", "Network::set_maxConnections", "Network::get_proxyIP", "Network::set_proxyIP",
        "Network::get_proxyPort", "Network::set_proxyPort", "Network::get_useProxy", "Network::set_useProxy",
        "Network::get_proxyPassword", "Network::set_proxyPassword", "BitStream::Serializeb", "BitStream::Serializec",
        "BitStream::Serializes", "BitStream::Serializei", "BitStream::Serializef", "BitStream::INTERNAL_CALL_Serializeq",
        "BitStream::INTERNAL_CALL_Serializev", "BitStream::INTERNAL_CALL_Serializen", "BitStream::get_isReading",
        "BitStream::get_isWriting", "BitStream::Serialize", "MasterServer::get_ipAddress",
        "MasterServer::set_ipAddress", "MasterServer::get_port", "MasterServer::set_port",
        "MasterServer::RequestHostList", "MasterServer::PollHostList", "MasterServer::RegisterHost",
        "MasterServer::UnregisterHost", "MasterServer::ClearHostList", "MasterServer::get_updateRate",
        "MasterServer::set_updateRate", "MasterServer::get_dedicatedServer", "MasterServer::set_dedicatedServer",
        "NetworkMessageInfo::NullNetworkView",
    };
    // Ties the literal 114 to the table: a name added or removed stops the build until the number
    // is revised, so the loop can neither skip the last entry nor read past the array.
    static_assert(sizeof(expected) / sizeof(expected[0]) == 114, "the table");
    for (size_t i = 0; i < 114; ++i)
    {
        // The std::string on the left makes this a comparison of text rather than of pointers. As
        // an EXPECT it lets the loop go on, so two swapped entries show up as two failures in one
        // run.
        EXPECT_EQ(std::string("OrvexEngine.") + expected[i], calls[before + i].name);
        EXPECT_NE(nullptr, calls[before + i].function) << expected[i];
    }
}
} // namespace
