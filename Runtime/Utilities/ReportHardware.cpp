/*
 * Posts a one-time form of hardware facts and keeps the running request. ReportHardwareInfo fills
 * a HardwareSurveySources through the installed query, passes a chain of conditions, sets the done
 * flag, builds the body with BuildHardwareSurveyForm and stores the new WWW in the reporter. The
 * query therefore has to be installed before the report is made. Shutdown gives the request back.
 */
#include "Runtime/Utilities/ReportHardware.h"

#include "PlatformDependent/Linux/PlatformUtilities/HashFunctions.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/Misc/CPUInfo.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/GlobalPreferences.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/PersistentDataPath.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
const char kDoneKey[] = "StandaloneStatsDone";
const char kURLKey[] = "HardwareSurveyURL";
const char kSaltKey[] = "HardwareSurveySalt";

HardwareSurveySourcesQuery s_SourcesQuery = nullptr;

int SurveyFlags(const HardwareSurveySources& sources)
{
    // Bits 6 and 7 are set on every machine. With build settings and SSE4.1 as the only other
    // facts, the result is 64 + 128 + 2 + 256 = 450.
    int flags = (1 << 6) | (1 << 7);
    struct Bit
    {
        bool set;
        int bit;
    };
    const Bit bits[] = {
        {sources.hasBuildSettings, 1},
        {CPUInfo::m_IsSSE41Supported, 8},
        {CPUInfo::m_IsSSE42Supported, 9},
        {CPUInfo::m_IsAVXSupported, 10},
        {CPUInfo::m_IsSSE3Supported, 12},
        {CPUInfo::m_IsSupplementalSSE3Supported, 13},
        {CPUInfo::m_IsAVX2Supported, 14},
        {CPUInfo::m_IsAVX512Supported, 15},
        {CPUInfo::m_IsFP16CSupported, 16},
        {CPUInfo::m_IsFMASupported, 17},
        {sources.supportsDepthRenderTexture, 24},
        {sources.supportsShadowMapRenderTexture, 25},
    };
    for (const Bit& b : bits)
        if (b.set)
            flags |= 1 << b.bit;
    return flags;
}

// Hashes the raw bytes of text with MD5 and returns the 16 digest bytes as hexadecimal text, which
// needs no form escaping.
std::string Digest(const std::string& text)
{
    unsigned char digest[16] = {};
    ComputeMD5Hash((const unsigned char*)text.data(), text.size(), digest);
    return BytesToHexString(digest, sizeof(digest));
}
} // namespace

void SetHardwareSurveySourcesQuery(HardwareSurveySourcesQuery query)
{
    // A later call replaces the earlier query, and null removes it. Without a query the sources
    // keep their defaults, so ReportHardwareInfo returns before it touches the done flag.
    s_SourcesQuery = query;
}

HardwareInfoReporter& GetHardwareInfoReporter()
{
    static HardwareInfoReporter s_Reporter;
    return s_Reporter;
}

std::string EscapeFieldString(const std::string& text)
{
    static const char kReserved[] = "@&;:<>=?\"'/\\!#%+";
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
    {
        // The unsigned value keeps bytes from 0x80 up positive, so they format as two digits and
        // not as a sign-extended number.
        const unsigned char byte = (unsigned char)c;
        // Because a space becomes '+', a literal '+' has to be escaped: "a b+c" becomes "a+b%2bc".
        if (c == ' ')
            escaped += '+';
        else if (byte < 0x20 || byte > 0x7E || strchr(kReserved, c) != nullptr)
            escaped += Format("%%%02x", byte);
        else
            escaped += c;
    }
    return escaped;
}

std::string BuildHardwareSurveyForm(const HardwareSurveySources& sources, const std::string& salt)
{
    const std::string os = systeminfo::GetOperatingSystem();
    const std::string cpu = systeminfo::GetProcessorType();
    // The digest takes the unescaped strings, joined without separators, so their order is part of
    // its definition. The driver string is left out: a change in that field alone keeps the digest
    // the same.
    const std::string hash =
        Digest(salt + os + cpu + sources.gfxName + sources.gfxVendor + sources.gfxVersion);
    std::string form;
    form += "os=" + EscapeFieldString(os);
    form += "&cpu=" + EscapeFieldString(cpu);
    form += "&gfxname=" + EscapeFieldString(sources.gfxName);
    form += "&gfxvendor=" + EscapeFieldString(sources.gfxVendor);
    form += "&gfxversion=" + EscapeFieldString(sources.gfxVersion);
    form += "&gfxdriver=" + EscapeFieldString(sources.gfxDriver);
    form += Format("&cpucount=%d", systeminfo::GetProcessorCount());
    form += Format("&ram=%d", systeminfo::GetPhysicalMemoryMB());
    // The cast drops the fraction and supplies the int that %d needs.
    form += Format("&vram=%d", (int)sources.videoMemoryMB);
    // The spaces around the x are escaped as well: 1920 by 1080 is sent as "1920+x+1080".
    form += "&screen=" + EscapeFieldString(Format("%i x %i", sources.screenWidth, sources.screenHeight));
    form += Format("&platform=%d", (int)systeminfo::GetRuntimePlatform());
    form += Format("&flags=%d", SurveyFlags(sources));
    form += "&hash=" + hash;
    form +=
        "&appId=" + EscapeFieldString(GetPlayerSettingsCompanyName() + "." + GetPlayerSettingsProductName());
    form += std::string("&orvex=") + kEngineVersionNumber;
    form += "&build=" + (sources.hasBuildSettings ? sources.buildVersion : std::string("0.0.0"));
    return form;
}

void HardwareInfoReporter::ReportHardwareInfo()
{
    if (!IsHumanControllingUs())
        return;
    HardwareSurveySources sources;
    if (s_SourcesQuery != nullptr)
        s_SourcesQuery(sources);
    // Default-constructed sources fail this test, as do games that do not allow analytics.
    // Returning here leaves the done flag unwritten, so a later start can still report.
    if (!sources.hasPlayerSettings || !sources.submitAnalytics)
        return;
    if (GetGlobalBoolPreference(kDoneKey, false))
        return;
    // Nothing leaves the machine until the service is configured; the flag stays unwritten so that
    // a later configuration still reports.
    const std::string url = GetGlobalPreference(kURLKey);
    const std::string salt = GetGlobalPreference(kSaltKey);
    if (url.empty() || salt.empty())
        return;
    // Written before anything is sent: a failed post is not repeated.
    SetGlobalBoolPreference(kDoneKey, true);
    const std::string form = BuildHardwareSurveyForm(sources, salt);
    WWW::Headers headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    Hash128 noHash;
    // The reporter holds one request at a time, so an earlier one is released before its pointer
    // is overwritten.
    if (m_WWW != nullptr)
        m_WWW->Release();
    m_WWW = WWW::Create(url.c_str(), form.data(), (int)form.size(), headers, true, false, noHash, 0);
}

void HardwareInfoReporter::Shutdown()
{
    if (m_WWW == nullptr)
        return;
    m_WWW->Release();
    // Clearing the pointer makes a second Shutdown do nothing and lets GetRequest return null.
    m_WWW = nullptr;
}
