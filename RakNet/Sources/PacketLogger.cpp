/*
 * Turns network events into comma-separated lines in the column order that LogHeader writes. Most
 * events pass through FormatLine, which picks the text for the message identifier and adds the
 * prefix and suffix; acknowledgements, pushed-back packets and miscellaneous notes build their own
 * lines and leave unused columns empty. Finished lines go through AddToLog to WriteLog, which a
 * derived logger overrides to send them elsewhere. The peer pointer is optional: without it local
 * addresses are logged as unassigned and RPC names stay empty.
 */
#include "RakNet/Sources/PacketLogger.h"

#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/InternalPacket.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/RakPeerInterface.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace RakNet
{
namespace
{
// A message that starts with a time stamp has its real identifier after the stamp.
const unsigned kTimestampedIdentifierByte = 1 + sizeof(uint64_t);

// Gives the enumerator's own spelling as a string literal, which the caller may keep and must not
// free. Null means the value has no entry here.
const char* NameOf(unsigned char id)
{
// The # operator turns the argument into text, so the label and the logged name come from one
// token and cannot differ.
#define ORVEX_ID_NAME(name)                                                                                  \
    case name:                                                                                               \
        return #name;
    switch (id)
    {
        ORVEX_ID_NAME(ID_INTERNAL_PING)
        ORVEX_ID_NAME(ID_PING)
        ORVEX_ID_NAME(ID_PING_OPEN_CONNECTIONS)
        ORVEX_ID_NAME(ID_CONNECTED_PONG)
        ORVEX_ID_NAME(ID_CONNECTION_REQUEST)
        ORVEX_ID_NAME(ID_SECURED_CONNECTION_RESPONSE)
        ORVEX_ID_NAME(ID_SECURED_CONNECTION_CONFIRMATION)
        ORVEX_ID_NAME(ID_RPC_MAPPING)
        ORVEX_ID_NAME(ID_DETECT_LOST_CONNECTIONS)
        ORVEX_ID_NAME(ID_OPEN_CONNECTION_REQUEST)
        ORVEX_ID_NAME(ID_OPEN_CONNECTION_REPLY)
        ORVEX_ID_NAME(ID_RPC)
        ORVEX_ID_NAME(ID_RPC_REPLY)
        ORVEX_ID_NAME(ID_OUT_OF_BAND_INTERNAL)
        ORVEX_ID_NAME(ID_CONNECTION_REQUEST_ACCEPTED)
        ORVEX_ID_NAME(ID_CONNECTION_ATTEMPT_FAILED)
        ORVEX_ID_NAME(ID_ALREADY_CONNECTED)
        ORVEX_ID_NAME(ID_NEW_INCOMING_CONNECTION)
        ORVEX_ID_NAME(ID_NO_FREE_INCOMING_CONNECTIONS)
        ORVEX_ID_NAME(ID_DISCONNECTION_NOTIFICATION)
        ORVEX_ID_NAME(ID_CONNECTION_LOST)
        ORVEX_ID_NAME(ID_RSA_PUBLIC_KEY_MISMATCH)
        ORVEX_ID_NAME(ID_CONNECTION_BANNED)
        ORVEX_ID_NAME(ID_INVALID_PASSWORD)
        ORVEX_ID_NAME(ID_INCOMPATIBLE_PROTOCOL_VERSION)
        ORVEX_ID_NAME(ID_IP_RECENTLY_CONNECTED)
        ORVEX_ID_NAME(ID_MODIFIED_PACKET)
        ORVEX_ID_NAME(ID_TIMESTAMP)
        ORVEX_ID_NAME(ID_PONG)
        ORVEX_ID_NAME(ID_ADVERTISE_SYSTEM)
        ORVEX_ID_NAME(ID_REMOTE_DISCONNECTION_NOTIFICATION)
        ORVEX_ID_NAME(ID_REMOTE_CONNECTION_LOST)
        ORVEX_ID_NAME(ID_REMOTE_NEW_INCOMING_CONNECTION)
        ORVEX_ID_NAME(ID_DOWNLOAD_PROGRESS)
        ORVEX_ID_NAME(ID_FILE_LIST_TRANSFER_HEADER)
        ORVEX_ID_NAME(ID_FILE_LIST_TRANSFER_FILE)
        ORVEX_ID_NAME(ID_FILE_LIST_REFERENCE_PUSH_ACK)
        ORVEX_ID_NAME(ID_DDT_DOWNLOAD_REQUEST)
        ORVEX_ID_NAME(ID_TRANSPORT_STRING)
        ORVEX_ID_NAME(ID_REPLICA_MANAGER_CONSTRUCTION)
        ORVEX_ID_NAME(ID_REPLICA_MANAGER_DESTRUCTION)
        ORVEX_ID_NAME(ID_REPLICA_MANAGER_SCOPE_CHANGE)
        ORVEX_ID_NAME(ID_REPLICA_MANAGER_SERIALIZE)
        ORVEX_ID_NAME(ID_REPLICA_MANAGER_DOWNLOAD_STARTED)
        ORVEX_ID_NAME(ID_REPLICA_MANAGER_DOWNLOAD_COMPLETE)
        ORVEX_ID_NAME(ID_CONNECTION_GRAPH_REQUEST)
        ORVEX_ID_NAME(ID_CONNECTION_GRAPH_REPLY)
        ORVEX_ID_NAME(ID_CONNECTION_GRAPH_UPDATE)
        ORVEX_ID_NAME(ID_CONNECTION_GRAPH_NEW_CONNECTION)
        ORVEX_ID_NAME(ID_CONNECTION_GRAPH_CONNECTION_LOST)
        ORVEX_ID_NAME(ID_CONNECTION_GRAPH_DISCONNECTION_NOTIFICATION)
        ORVEX_ID_NAME(ID_ROUTE_AND_MULTICAST)
        ORVEX_ID_NAME(ID_RAKVOICE_OPEN_CHANNEL_REQUEST)
        ORVEX_ID_NAME(ID_RAKVOICE_OPEN_CHANNEL_REPLY)
        ORVEX_ID_NAME(ID_RAKVOICE_CLOSE_CHANNEL)
        ORVEX_ID_NAME(ID_RAKVOICE_DATA)
        ORVEX_ID_NAME(ID_AUTOPATCHER_GET_CHANGELIST_SINCE_DATE)
        ORVEX_ID_NAME(ID_AUTOPATCHER_CREATION_LIST)
        ORVEX_ID_NAME(ID_AUTOPATCHER_DELETION_LIST)
        ORVEX_ID_NAME(ID_AUTOPATCHER_GET_PATCH)
        ORVEX_ID_NAME(ID_AUTOPATCHER_PATCH_LIST)
        ORVEX_ID_NAME(ID_AUTOPATCHER_REPOSITORY_FATAL_ERROR)
        ORVEX_ID_NAME(ID_AUTOPATCHER_FINISHED_INTERNAL)
        ORVEX_ID_NAME(ID_AUTOPATCHER_FINISHED)
        ORVEX_ID_NAME(ID_AUTOPATCHER_RESTART_APPLICATION)
        ORVEX_ID_NAME(ID_NAT_PUNCHTHROUGH_REQUEST)
        ORVEX_ID_NAME(ID_NAT_CONNECT_AT_TIME)
        ORVEX_ID_NAME(ID_NAT_GET_MOST_RECENT_PORT)
        ORVEX_ID_NAME(ID_NAT_CLIENT_READY)
        ORVEX_ID_NAME(ID_NAT_TARGET_NOT_CONNECTED)
        ORVEX_ID_NAME(ID_NAT_TARGET_UNRESPONSIVE)
        ORVEX_ID_NAME(ID_NAT_CONNECTION_TO_TARGET_LOST)
        ORVEX_ID_NAME(ID_NAT_ALREADY_IN_PROGRESS)
        ORVEX_ID_NAME(ID_NAT_PUNCHTHROUGH_FAILED)
        ORVEX_ID_NAME(ID_NAT_PUNCHTHROUGH_SUCCEEDED)
        ORVEX_ID_NAME(ID_DATABASE_QUERY_REQUEST)
        ORVEX_ID_NAME(ID_DATABASE_UPDATE_ROW)
        ORVEX_ID_NAME(ID_DATABASE_REMOVE_ROW)
        ORVEX_ID_NAME(ID_DATABASE_QUERY_REPLY)
        ORVEX_ID_NAME(ID_DATABASE_UNKNOWN_TABLE)
        ORVEX_ID_NAME(ID_DATABASE_INCORRECT_PASSWORD)
        ORVEX_ID_NAME(ID_READY_EVENT_SET)
        ORVEX_ID_NAME(ID_READY_EVENT_UNSET)
        ORVEX_ID_NAME(ID_READY_EVENT_ALL_SET)
        ORVEX_ID_NAME(ID_READY_EVENT_QUERY)
        ORVEX_ID_NAME(ID_LOBBY_GENERAL)
        ORVEX_ID_NAME(ID_AUTO_RPC_CALL)
        ORVEX_ID_NAME(ID_AUTO_RPC_REMOTE_INDEX)
        ORVEX_ID_NAME(ID_AUTO_RPC_UNKNOWN_REMOTE_INDEX)
        ORVEX_ID_NAME(ID_RPC_REMOTE_ERROR)
        ORVEX_ID_NAME(ID_FILE_LIST_REFERENCE_PUSH)
        ORVEX_ID_NAME(ID_READY_EVENT_FORCE_ALL_SET)
        ORVEX_ID_NAME(ID_ROOMS_EXECUTE_FUNC)
        ORVEX_ID_NAME(ID_ROOMS_LOGON_STATUS)
        ORVEX_ID_NAME(ID_ROOMS_HANDLE_CHANGE)
        ORVEX_ID_NAME(ID_LOBBY2_SEND_MESSAGE)
        ORVEX_ID_NAME(ID_LOBBY2_SERVER_ERROR)
        ORVEX_ID_NAME(ID_FCM2_NEW_HOST)
        ORVEX_ID_NAME(ID_FCM2_REQUEST_FCMGUID)
        ORVEX_ID_NAME(ID_FCM2_RESPOND_CONNECTION_COUNT)
        ORVEX_ID_NAME(ID_FCM2_INFORM_FCMGUID)
        ORVEX_ID_NAME(ID_UDP_PROXY_GENERAL)
        ORVEX_ID_NAME(ID_SQLite3_EXEC)
        ORVEX_ID_NAME(ID_SQLite3_UNKNOWN_DB)
        ORVEX_ID_NAME(ID_REPLICA_MANAGER_3_SERIALIZE_CONSTRUCTION_EXISTING)
        ORVEX_ID_NAME(ID_REPLICA_MANAGER_3_LOCAL_CONSTRUCTION_REJECTED)
        ORVEX_ID_NAME(ID_REPLICA_MANAGER_3_LOCAL_CONSTRUCTION_ACCEPTED)
        ORVEX_ID_NAME(ID_NAT_TYPE_DETECTION_REQUEST)
        ORVEX_ID_NAME(ID_NAT_TYPE_DETECTION_RESULT)
        ORVEX_ID_NAME(ID_SQLLITE_LOGGER)
        ORVEX_ID_NAME(ID_ROUTER_2_INTERNAL)
        ORVEX_ID_NAME(ID_ROUTER_2_FORWARDING_NO_PATH)
        ORVEX_ID_NAME(ID_ROUTER_2_REROUTED)
        ORVEX_ID_NAME(ID_TEAM_BALANCER_INTERNAL)
        ORVEX_ID_NAME(ID_TEAM_BALANCER_REQUESTED_TEAM_CHANGE_PENDING)
        ORVEX_ID_NAME(ID_TEAM_BALANCER_TEAMS_LOCKED)
        ORVEX_ID_NAME(ID_TEAM_BALANCER_TEAM_ASSIGNED)
        ORVEX_ID_NAME(ID_LIGHTSPEED_INTEGRATION)
        ORVEX_ID_NAME(ID_RPC_4_PLUGIN)
        ORVEX_ID_NAME(ID_SND_RECEIPT_ACKED)
        ORVEX_ID_NAME(ID_SND_RECEIPT_LOSS)
        ORVEX_ID_NAME(ID_RESERVED_5)
        ORVEX_ID_NAME(ID_RESERVED_6)
        ORVEX_ID_NAME(ID_RESERVED_7)
        ORVEX_ID_NAME(ID_RESERVED_8)
        ORVEX_ID_NAME(ID_RESERVED_9)
    default:
        return nullptr;
    }
#undef ORVEX_ID_NAME
}

// Null text becomes an empty string. Longer text is cut to intoLength - 1 characters, and the
// result is terminated either way.
void CopyText(char* into, size_t intoLength, const char* text)
{
    snprintf(into, intoLength, "%s", text != nullptr ? text : "");
}
} // namespace

// Everything is logged by default, and the empty prefix and suffix add no text to a line.
PacketLogger::PacketLogger()
    : logDirectMessages(true)
    , printId(true)
    , printAcks(true)
{
    prefix[0] = 0;
    suffix[0] = 0;
}

PacketLogger::~PacketLogger() {}

// Values from ID_USER_PACKET_ENUM upward belong to the application, so they are not looked up and
// give null.
const char* PacketLogger::BaseIDTOString(unsigned char id)
{
    return id < ID_USER_PACKET_ENUM ? NameOf(id) : nullptr;
}

// Does not return null with the UserIDTOString below, since an identifier without a name falls
// back to its decimal number. The formatting code relies on this and hands the result straight to
// %s.
const char* PacketLogger::IDTOString(unsigned char id)
{
    const char* name = BaseIDTOString(id);
    return name != nullptr ? name : UserIDTOString(id);
}

// The text lives in one buffer per thread, and the next call on the same thread overwrites it. A
// caller that needs two such texts at once must copy the first. Eight bytes are ample, as the
// longest value is "255".
const char* PacketLogger::UserIDTOString(unsigned char id)
{
    static thread_local char s_Text[8];
    snprintf(s_Text, sizeof(s_Text), "%u", (unsigned)id);
    return s_Text;
}

// An empty string leaves the Clock column blank. Callers provide 128 bytes.
void PacketLogger::GetLocalTime(char* buffer)
{
    buffer[0] = 0;
}

// Fills the three texts for the lines that do not go through FormatLine. The address buffers must
// hold 32 bytes, the length passed to ToString.
void PacketLogger::LineColumns(const SystemAddress& remote, char localTime[128], char localText[32],
                               char remoteText[32])
{
    GetLocalTime(localTime);
    LocalAddressFor(remote).ToString(true, localText, 32);
    remote.ToString(true, remoteText, 32);
}

// The answer depends on the remote system, because the peer is asked for its own address as that
// system sees it.
SystemAddress PacketLogger::LocalAddressFor(const SystemAddress& remote) const
{
    return rakPeerInterface != nullptr ? rakPeerInterface->GetExternalID(remote) : UNASSIGNED_SYSTEM_ADDRESS;
}

// Chooses the text for the PktID column and passes the rest on to the overload below. With printId
// off the column holds a number padded to five places, so 7 becomes four spaces and a 7, even for
// a split packet.
void PacketLogger::FormatLine(char* into, size_t intoLength, const char* dir, const char* type,
                              unsigned int packet, unsigned int frame, unsigned char id,
                              const BitSize_t bitLen, uint64_t time, const SystemAddress& local,
                              const SystemAddress& remote, int splitPacketId, int splitPacketIndex,
                              int splitPacketCount, int orderingIndex)
{
    char numberText[16];
    const char* idToPrint;
    // One piece of a split message need not start with the identifier, so its first byte is not
    // turned into a name. Callers without split data pass -1 as the count and get the normal name.
    if (printId)
        idToPrint = splitPacketCount > 0 ? "(SPLIT PACKET)" : IDTOString(id);
    else
    {
        snprintf(numberText, sizeof(numberText), "%5u", (unsigned)id);
        idToPrint = numberText;
    }
    FormatLine(into, intoLength, dir, type, packet, frame, idToPrint, bitLen, time, local, remote,
               splitPacketId, splitPacketIndex, splitPacketCount, orderingIndex);
}

// Builds the full line from a ready identifier text. With no clock, prefix or suffix, a raw send
// of 72 bits at time 1000 begins ",Snd,Raw,    0,    0," followed by the identifier, "72,1000,"
// and the two addresses, and ends "-1,-1,-1,-1,,". The last comma opens the Miscellaneous column,
// which stays empty here.
void PacketLogger::FormatLine(char* into, size_t intoLength, const char* dir, const char* type,
                              unsigned int packet, unsigned int frame, const char* idToPrint,
                              const BitSize_t bitLen, uint64_t time, const SystemAddress& local,
                              const SystemAddress& remote, int splitPacketId, int splitPacketIndex,
                              int splitPacketCount, int orderingIndex)
{
    char localTime[128];
    GetLocalTime(localTime);
    char localText[32];
    char remoteText[32];
    local.ToString(true, localText, sizeof(localText));
    remote.ToString(true, remoteText, sizeof(remoteText));
    // Lines are cut to the buffer.
    if (snprintf(into, intoLength, "%s,%s%s,%s,%5u,%5u,%s,%u,%" PRIu64 ",%s,%s,%i,%i,%i,%i,%s,", localTime,
                 prefix, dir, type, packet, frame, idToPrint, (unsigned)bitLen, time, localText, remoteText,
                 (int)splitPacketId, (int)splitPacketIndex, (int)splitPacketCount, (int)orderingIndex,
                 suffix) < 0)
        into[0] = 0;
}

// Logs a datagram sent directly on the socket. It has no message or frame number and no split or
// ordering data, hence the zeros and the -1 values.
void PacketLogger::OnDirectSocketSend(const char* data, const BitSize_t bitsUsed,
                                      SystemAddress remoteSystemAddress)
{
    if (!logDirectMessages)
        return;
    char line[256];
    // The first byte is read only when there is data of at least 8 bits; otherwise the identifier
    // is taken as 0.
    const unsigned char id = data != nullptr && bitsUsed >= 8 ? (unsigned char)data[0] : 0;
    FormatLine(line, sizeof(line), "Snd", "Raw", 0, 0, id, bitsUsed, GetTime(),
               LocalAddressFor(remoteSystemAddress), remoteSystemAddress, -1, -1, -1, -1);
    AddToLog(line);
}

// The counterpart of OnDirectSocketSend, governed by the same logDirectMessages switch and
// differing only in the "Rcv" direction.
void PacketLogger::OnDirectSocketReceive(const char* data, const BitSize_t bitsUsed,
                                         SystemAddress remoteSystemAddress)
{
    if (!logDirectMessages)
        return;
    char line[256];
    const unsigned char id = data != nullptr && bitsUsed >= 8 ? (unsigned char)data[0] : 0;
    FormatLine(line, sizeof(line), "Rcv", "Raw", 0, 0, id, bitsUsed, GetTime(),
               LocalAddressFor(remoteSystemAddress), remoteSystemAddress, -1, -1, -1, -1);
    AddToLog(line);
}

// The error text takes the place of the type, and the identifier column stays empty. The
// logDirectMessages switch does not apply here. The buffer is larger than for other packet lines
// because the message can be long.
void PacketLogger::OnReliabilityLayerPacketError(const char* errorMessage, const BitSize_t bitsUsed,
                                                 SystemAddress remoteSystemAddress)
{
    char line[1024];
    FormatLine(line, sizeof(line), "RcvErr", errorMessage != nullptr ? errorMessage : "", 0, 0, "", bitsUsed,
               GetTime(), LocalAddressFor(remoteSystemAddress), remoteSystemAddress, -1, -1, -1, -1);
    AddToLog(line);
}

// Logs one message of the reliability layer as "Tms" (time-stamped), "Rpc", "RpT" (time-stamped
// RPC) or "Nrm" for the rest. The time comes from the caller, unlike in the direct socket lines,
// which ask the clock themselves.
void PacketLogger::OnInternalPacket(InternalPacket* internalPacket, unsigned frameNumber,
                                    SystemAddress remoteSystemAddress, uint64_t time, int isSend)
{
    static const char* const kDirections[] = {"Rcv", "Snd", "Err1", "Err2", "Err3", "Err4", "Err5", "Err6"};
    // 0 is a receive, 1 a send, and 2 to 7 are error kinds, so 3 gives "Err2". A value outside the
    // array shows as "Err6" instead of indexing past its end.
    const char* dir = isSend >= 0 && isSend < 8 ? kDirections[isSend] : "Err6";
    const SystemAddress local = LocalAddressFor(remoteSystemAddress);
    const unsigned char* data = internalPacket->data;
    // Null data counts as zero bits, which keeps every read below from touching it. The logged
    // length is still dataBitLength.
    const BitSize_t bits = data != nullptr ? internalPacket->dataBitLength : 0;
    const unsigned char first = bits >= 8 ? data[0] : 0;
    // Byte 9 is read only when the message holds it.
    const bool hasStampedId = bits > kTimestampedIdentifierByte * 8;
    // The identifier's index is 1 + 8 = 9. A message of 72 bits ends right after the stamp, so 73
    // bits is the least that reaches byte 9.
    const unsigned char stampedId = hasStampedId ? data[kTimestampedIdentifierByte] : 0;
    char line[256];
    // RPCs are left to the next branch so that they get their procedure name. A message marked
    // ID_TIMESTAMP but too short to hold a second identifier matches neither branch and is logged
    // as "Nrm" under ID_TIMESTAMP.
    if (first == ID_TIMESTAMP && hasStampedId && stampedId != ID_RPC)
    {
        // Shows the identifier behind the stamp, since ID_TIMESTAMP would say nothing about the
        // content.
        FormatLine(line, sizeof(line), dir, "Tms", internalPacket->messageNumber, frameNumber, stampedId,
                   internalPacket->dataBitLength, time, local, remoteSystemAddress,
                   internalPacket->splitPacketId, internalPacket->splitPacketIndex,
                   internalPacket->splitPacketCount, internalPacket->orderingIndex);
    }
    else if ((bits >= 8 && first == ID_RPC) || (first == ID_TIMESTAMP && hasStampedId && stampedId == ID_RPC))
    {
        const char* name = "";
        if (rakPeerInterface != nullptr)
        {
            // For a receive the unassigned address is passed, and for any other direction the
            // remote one. A null answer is replaced because the name goes to %s.
            name =
                rakPeerInterface->GetRPCString((const char*)data, internalPacket->dataBitLength,
                                               isSend != 0 ? remoteSystemAddress : UNASSIGNED_SYSTEM_ADDRESS);
            if (name == nullptr)
                name = "";
        }
        // Passes a text, so it reaches the second FormatLine directly. An RPC therefore shows its
        // name whatever printId says, and a split one is not marked "(SPLIT PACKET)".
        FormatLine(line, sizeof(line), dir, first == ID_TIMESTAMP ? "RpT" : "Rpc",
                   internalPacket->messageNumber, frameNumber, name, internalPacket->dataBitLength, time,
                   local, remoteSystemAddress, internalPacket->splitPacketId,
                   internalPacket->splitPacketIndex, internalPacket->splitPacketCount,
                   internalPacket->orderingIndex);
    }
    else
    {
        FormatLine(line, sizeof(line), dir, "Nrm", internalPacket->messageNumber, frameNumber, first,
                   internalPacket->dataBitLength, time, local, remoteSystemAddress,
                   internalPacket->splitPacketId, internalPacket->splitPacketIndex,
                   internalPacket->splitPacketCount, internalPacket->orderingIndex);
    }
    AddToLog(line);
}

// Logs a received acknowledgement under the time the caller gives. Neither prefix nor suffix is
// applied.
void PacketLogger::OnAck(unsigned int messageNumber, SystemAddress remoteSystemAddress, uint64_t time)
{
    if (!printAcks)
        return;
    char localTime[128];
    char localText[32];
    char remoteText[32];
    LineColumns(remoteSystemAddress, localTime, localText, remoteText);
    char line[256];
    // The number of commas keeps the columns aligned with the header: three empty fields for
    // frame, identifier and length, then six after the remote address. Message 12 gives
    // ",Rcv,Ack,12,,,," before the time.
    snprintf(line, sizeof(line), "%s,Rcv,Ack,%i,,,,%" PRIu64 ",%s,%s,,,,,,", localTime, (int)messageNumber,
             time, localText, remoteText);
    AddToLog(line);
}

// Logs a packet put back into the local queue, hence the direction "Lcl". No message or frame
// number applies, so both columns are empty.
void PacketLogger::OnPushBackPacket(const char* data, const BitSize_t bitsUsed,
                                    SystemAddress remoteSystemAddress)
{
    char localTime[128];
    char localText[32];
    char remoteText[32];
    LineColumns(remoteSystemAddress, localTime, localText, remoteText);
    const unsigned char id = data != nullptr && bitsUsed >= 8 ? (unsigned char)data[0] : 0;
    char line[256];
    // IDTOString is called whatever printId says, so this line shows a name where one exists. Its
    // per-thread buffer is used up within this call, before another identifier can overwrite it.
    snprintf(line, sizeof(line), "%s,Lcl,PBP,,,%s,%i,%" PRIu64 ",%s,%s,,,,,,", localTime, IDTOString(id),
             (int)bitsUsed, (uint64_t)GetTime(), localText, remoteText);
    AddToLog(line);
}

// Any change to these columns must be matched in FormatLine and in the three functions that build
// lines by hand. The text ends in a newline and WriteLog adds another, so an empty line follows
// the header.
void PacketLogger::LogHeader()
{
    WriteLog(
        "Clock,S|R,Typ,Pckt#,Frm #,PktID,BitLn,Time     ,Local IP:Port   ,RemoteIP:Port,SPID,SPIN,SPCO,OI,"
        "Suffix,Miscellaneous\n");
}

// The default destination is standard output. The newline is added here, so callers pass lines
// without one.
void PacketLogger::WriteLog(const char* str)
{
    printf("%s\n", str);
}

// Logs a free-form note with its own type text. The message is the last column, so commas inside
// it do not shift the others. Null type or message is written as empty.
void PacketLogger::WriteMiscellaneous(const char* type, const char* msg)
{
    char localTime[128];
    GetLocalTime(localTime);
    // No remote system is involved, so the peer's first internal address is used and the remote
    // column stays empty.
    const SystemAddress own = rakPeerInterface != nullptr
                                  ? rakPeerInterface->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, 0)
                                  : UNASSIGNED_SYSTEM_ADDRESS;
    char ownText[32];
    own.ToString(true, ownText, sizeof(ownText));
    char line[1024];
    snprintf(line, sizeof(line), "%s,Lcl,%s,,,,,%" PRIu64 ",%s,,,,,,,%s", localTime,
             type != nullptr ? type : "", (uint64_t)GetTime(), ownText, msg != nullptr ? msg : "");
    AddToLog(line);
}

// Switches FormatLine between names and numbers; RPC and pushed-back lines keep their text.
void PacketLogger::SetPrintID(bool print)
{
    printId = print;
}

// Turning this off drops acknowledgement lines entirely and leaves the other events alone.
void PacketLogger::SetPrintAcks(bool print)
{
    printAcks = print;
}

// The text is copied, so the caller's buffer need not outlive the call. It appears only in lines
// built by FormatLine.
void PacketLogger::SetPrefix(const char* text)
{
    CopyText(prefix, sizeof(prefix), text);
}

// Follows the same copying and cutting as the prefix, but has a column of its own before
// Miscellaneous.
void PacketLogger::SetSuffix(const char* text)
{
    CopyText(suffix, sizeof(suffix), text);
}

// Every event line passes through here, while the header goes straight to WriteLog.
void PacketLogger::AddToLog(const char* str)
{
    WriteLog(str);
}
} // namespace RakNet
