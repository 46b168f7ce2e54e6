#include "Runtime/Utilities/ReportHardware.h"

#include "PlatformDependent/Linux/PlatformUtilities/HashFunctions.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/GlobalPreferences.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PersistentDataPath.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Common/LoopbackServer.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{
TEST(EscapeFieldStringTest, FormEscaping)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"Acme Games.Rock & Roll", "Acme+Games.Rock+%26+Roll"},
        {"GeForce/100%", "GeForce%2f100%25"},
        {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {"Caf\xc3\xa9\t~", "Caf%c3%a9%09~"},
        {"AZaz09-_.,()[]*$", "AZaz09-_.,()[]*$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.escaped, EscapeFieldString(c.text)) << c.text;
}

// A loopback server started by the test: it writes each POST's path, content type and body to
// "post<N>" in its folder and answers 200.
const char kSurveyServer[] = R"(
import http.server, os, sys
folder = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        name = os.path.join(folder, 'post%d' % len(os.listdir(folder)))
        with open(name + '.tmp', 'wb') as f:
            f.write(self.path.encode() + b'\n' + self.headers.get('Content-Type', '').encode() + b'\n' + body)
        os.rename(name + '.tmp', name)
        self.send_response(200)
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

HardwareSurveySources s_Sources;

class HardwareSurveyTest : public FileSystemTest
{
  protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        MakeDir(Path("home/.config"));
        MakeDir(Path("posts"));
        StartServer();
        m_SavedArgc = GetArgc();
        m_SavedArgv = GetArgv();
        SetArguments({"OrvexPlayer"});
        SetPlayerSettingsCompanyAndProductName("Acme Games", "Rock & Roll");
        s_Sources = HardwareSurveySources();
        s_Sources.hasPlayerSettings = true;
        s_Sources.submitAnalytics = true;
        s_Sources.hasBuildSettings = true;
        s_Sources.buildVersion = "1.2.3";
        s_Sources.gfxName = "Soft/100%";
        s_Sources.gfxVendor = "Mesa";
        s_Sources.gfxVersion = "OpenGL 4.5 [4.5 Mesa]";
        s_Sources.gfxDriver = "llvmpipe";
        s_Sources.videoMemoryMB = 511.9f;
        s_Sources.supportsDepthRenderTexture = true;
        s_Sources.screenWidth = 1920;
        s_Sources.screenHeight = 1080;
        SetHardwareSurveySourcesQuery([](HardwareSurveySources& sources) { sources = s_Sources; });
    }
    void TearDown() override
    {
        m_Reporter.Shutdown();
        SetHardwareSurveySourcesQuery(nullptr);
        SetPlayerSettingsCompanyAndProductName("", "");
        SetupArgv(m_SavedArgc, m_SavedArgv);
        m_Server.Stop();
        FileSystemTest::TearDown();
    }

    void StartServer()
    {
        m_Server.Start(kSurveyServer, {Path("posts")});
        m_Port = m_Server.GetPort();
    }
    void Configure()
    {
        SetGlobalPreference("HardwareSurveyURL", Format("http://127.0.0.1:%d/HWStats.cgi", m_Port));
        SetGlobalPreference("HardwareSurveySalt", "0123456789abcdefghijklmnopqr");
    }
    void SetArguments(std::vector<const char*> arguments)
    {
        m_Arguments = arguments;
        SetupArgv((int)m_Arguments.size(), m_Arguments.data());
    }
    // Waits for the started request to finish.
    void WaitForRequest()
    {
        ASSERT_NE(nullptr, m_Reporter.GetRequest());
        for (int i = 0; i < 1000 && !m_Reporter.GetRequest()->IsDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(m_Reporter.GetRequest()->IsDone());
        EXPECT_EQ(nullptr, m_Reporter.GetRequest()->GetError());
        EXPECT_EQ(0u, m_Reporter.GetRequest()->GetResponseHeaders().find("HTTP/1.0 200"));
    }
    std::vector<std::string> Posts()
    {
        std::vector<std::string> posts;
        for (int i = 0;; ++i)
        {
            std::ifstream file(Path("posts/post" + std::to_string(i)));
            if (!file)
                return posts;
            std::stringstream text;
            text << file.rdbuf();
            posts.push_back(text.str());
        }
    }

    HardwareInfoReporter m_Reporter;
    LoopbackServer m_Server;
    int m_Port = 0;
    int m_SavedArgc = 0;
    const char** m_SavedArgv = nullptr;
    std::vector<const char*> m_Arguments;
};

TEST_F(HardwareSurveyTest, PostsTheFormOnceAndRemembers)
{
    Configure();
    m_Reporter.ReportHardwareInfo();
    WaitForRequest();
    const std::vector<std::string> posts = Posts();
    ASSERT_EQ(1u, posts.size());
    std::istringstream post(posts[0]);
    std::string path, type, body;
    std::getline(post, path);
    std::getline(post, type);
    std::getline(post, body);
    EXPECT_EQ("/HWStats.cgi", path);
    EXPECT_EQ("application/x-www-form-urlencoded", type);

    std::vector<std::string> keys, values;
    for (const std::string& field : FindSeparatedPathComponents(body.c_str(), body.size(), '&'))
    {
        keys.push_back(field.substr(0, field.find('=')));
        values.push_back(field.substr(field.find('=') + 1));
    }
    EXPECT_EQ(std::vector<std::string>({"os", "cpu", "gfxname", "gfxvendor", "gfxversion", "gfxdriver",
                                        "cpucount", "ram", "vram", "screen", "platform", "flags", "hash",
                                        "appId", "orvex", "build"}),
              keys);
    ASSERT_EQ(16u, values.size());
    EXPECT_EQ(EscapeFieldString(systeminfo::GetOperatingSystem()), values[0]);
    EXPECT_EQ("Soft%2f100%25", values[2]);
    EXPECT_EQ("OpenGL+4.5+[4.5+Mesa]", values[4]);
    EXPECT_EQ(std::to_string(systeminfo::GetProcessorCount()), values[6]);
    EXPECT_EQ("511", values[8]);
    EXPECT_EQ("1920+x+1080", values[9]);
    EXPECT_EQ("1", values[10]);
    const int flags = std::stoi(values[11]);
    EXPECT_EQ(2 | 64 | 128 | (1 << 24), flags & (2 | 64 | 128 | (1 << 24) | (1 << 25)));
    // The digest is over the salt and the raw values of the first five fields.
    const std::string digested = "0123456789abcdefghijklmnopqr" + systeminfo::GetOperatingSystem() +
                                 systeminfo::GetProcessorType() + "Soft/100%" + "Mesa" +
                                 "OpenGL 4.5 [4.5 Mesa]";
    unsigned char digest[16];
    ComputeMD5Hash((const unsigned char*)digested.data(), digested.size(), digest);
    EXPECT_EQ(BytesToHexString(digest, 16), values[12]);
    EXPECT_EQ("Acme+Games.Rock+%26+Roll", values[13]);
    EXPECT_EQ("5.0.0b18", values[14]);
    EXPECT_EQ("1.2.3", values[15]);

    EXPECT_EQ("yes", GetGlobalPreference("StandaloneStatsDone"));
    WWW* first = m_Reporter.GetRequest();
    m_Reporter.ReportHardwareInfo();
    EXPECT_EQ(first, m_Reporter.GetRequest());
    EXPECT_EQ(1u, Posts().size());
}

TEST_F(HardwareSurveyTest, NothingIsSentOrWrittenWhenNotAllowed)
{
    struct Case
    {
        const char* option; // an extra command-line option, or null
        bool submitAnalytics;
        bool configured;        // the service's address and salt are set
        const char* doneBefore; // the stored flag, or null
    };
    const Case cases[] = {
        {"-batchmode", true, true, nullptr}, {"-automated", true, true, nullptr},
        {nullptr, false, true, nullptr},     {nullptr, true, false, nullptr},
        {nullptr, true, true, "yes"},
    };
    for (const Case& c : cases)
    {
        unlink(GetGlobalPreferencesPath().c_str());
        if (c.configured)
            Configure();
        if (c.doneBefore != nullptr)
            SetGlobalPreference("StandaloneStatsDone", c.doneBefore);
        const std::string before = GetGlobalPreference("StandaloneStatsDone");
        if (c.option != nullptr)
            SetArguments({"OrvexPlayer", c.option});
        else
            SetArguments({"OrvexPlayer"});
        s_Sources.submitAnalytics = c.submitAnalytics;
        m_Reporter.ReportHardwareInfo();
        EXPECT_EQ(nullptr, m_Reporter.GetRequest()) << (c.option ? c.option : "");
        EXPECT_EQ(before, GetGlobalPreference("StandaloneStatsDone"));
    }
    EXPECT_TRUE(Posts().empty());
}

TEST_F(HardwareSurveyTest, AnyOtherStoredValueStillReports)
{
    Configure();
    SetGlobalPreference("StandaloneStatsDone", "maybe");
    m_Reporter.ReportHardwareInfo();
    WaitForRequest();
    EXPECT_EQ(1u, Posts().size());
    EXPECT_EQ("yes", GetGlobalPreference("StandaloneStatsDone"));
}
} // namespace
