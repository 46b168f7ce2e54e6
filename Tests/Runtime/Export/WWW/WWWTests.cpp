#include "Runtime/Export/WWW/WWW.h"

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/File/File.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/GameTime.h"
#include "Tests/Common/LoopbackServer.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <cstdio>
#include <limits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The tests' server: argv[1] is its folder (containers to serve), argv[2] "tls" serves HTTPS with
// the certificate and key in the folder.
const char kWWWServer[] = R"(
import http.server, os, ssl, sys, time
folder = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def reply(self, code, body, extra=()):
        self.send_response(code)
        for k, v in extra:
            self.send_header(k, v)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def seen(self):
        return [('Seen-Version', self.headers.get('X-Orvex-Version', '-')),
                ('Seen-Agent', self.headers.get('User-Agent', '-')),
                ('Seen-Injected', self.headers.get('Injected', '-'))]
    def container(self, code):
        data = open(os.path.join(folder, self.path.split('/')[-1]), 'rb').read()
        self.send_response(code)
        self.send_header('Transfer-Encoding', 'chunked')
        self.end_headers()
        for i in range(0, len(data), 40000):
            piece = data[i:i + 40000]
            self.wfile.write(b'%x\r\n' % len(piece) + piece + b'\r\n')
            self.wfile.flush()
            time.sleep(0.005)
        self.wfile.write(b'0\r\n\r\n')
    def do_GET(self):
        p = self.path
        if p == '/get':
            self.reply(200, b'hello world', self.seen())
        elif p == '/404':
            self.reply(404, b'missing')
        elif p == '/redirect404':
            self.reply(302, b'', [('Location', '/404')])
        elif p.startswith('/hops/'):
            left = int(p.split('/')[-1])
            if left == 0:
                self.reply(200, b'arrived')
            else:
                self.reply(302, b'', [('Location', '/hops/%d' % (left - 1))])
        elif p == '/toFile':
            self.reply(302, b'', [('Location', 'file:///etc/hostname')])
        elif p == '/toFtp':
            self.reply(302, b'', [('Location', 'ftp://127.0.0.1/x')])
        elif p == '/continue404':
            self.wfile.write(b'HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop')
        elif p == '/slow':
            self.send_response(200)
            self.send_header('Content-Length', '1000000')
            self.end_headers()
            for i in range(200):
                self.wfile.write(b'x' * 100)
                self.wfile.flush()
                time.sleep(0.05)
        elif p == '/liar':
            self.send_response(200)
            self.send_header('Content-Length', '100000000000')
            self.end_headers()
            self.wfile.write(b'12345')
            self.wfile.flush()
            self.close_connection = True
        elif p.startswith('/container/'):
            self.container(200)
        elif p.startswith('/container404/'):
            self.container(404)
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        self.reply(200, b'echo:' + body, self.seen())
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
if len(sys.argv) > 2 and sys.argv[2] == 'tls':
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, 'cert.pem'), os.path.join(folder, 'key.pem'))
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

class WWWTest : public FileSystemTest
{
  protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Server.Start(kWWWServer, {Path("")});
    }
    void TearDown() override
    {
        for (WWW* www : m_Requests)
            www->Release();
        m_Server.Stop();
        FileSystemTest::TearDown();
    }
    std::string URL(const char* path, const char* scheme = "http") const
    {
        return Format("%s://127.0.0.1:%d%s", scheme, m_Server.GetPort(), path);
    }
    WWW* Get(const std::string& url, const WWW::Headers& headers = WWW::Headers())
    {
        return Track(WWW::Create(url.c_str(), nullptr, -1, headers, true, false, Hash128(), 0));
    }
    WWW* Post(const std::string& url, const char* data, int length)
    {
        return Track(WWW::Create(url.c_str(), data, length, WWW::Headers(), true, false, Hash128(), 0));
    }
    WWW* Track(WWW* www)
    {
        m_Requests.push_back(www);
        return www;
    }
    // Bounded: a request that never finishes fails the test instead of hanging it.
    static bool WaitDone(WWW* www, double seconds = 20)
    {
        for (int i = 0; i < seconds * 100 && !www->IsDone(); ++i)
        {
            Thread::Sleep(0.01);
            if (www->GetOrvexWebStream() != nullptr)
                www->GetOrvexWebStream()->UpdateProgress();
        }
        return www->IsDone();
    }
    static std::string Body(WWW* www) { return std::string((const char*)www->GetData(), www->GetSize()); }
    static std::string Error(WWW* www)
    {
        const char* error = www->GetError();
        return error != nullptr ? error : "";
    }

    LoopbackServer m_Server;
    std::vector<WWW*> m_Requests;
};
} // namespace

TEST_F(WWWTest, GetGivesBodyHeadersAndProgressAndSendsOurHeaders)
{
    WWW* www = Get(URL("/get"));
    ASSERT_TRUE(WaitDone(www));
    EXPECT_EQ("", Error(www));
    EXPECT_EQ("hello world", Body(www));
    EXPECT_EQ(1.0f, www->GetProgress());
    EXPECT_EQ(0.0, www->GetETA());
    EXPECT_EQ(nullptr, www->GetOrvexWebStream());
    const std::string headers = www->GetResponseHeaders();
    EXPECT_EQ(0u, headers.find("HTTP/1.1 200 OK\r\n\r\n"));
    EXPECT_NE(std::string::npos, headers.find("Seen-Version: 5.0.0b18\r"));
    EXPECT_NE(std::string::npos, headers.find("Seen-Agent: OrvexPlayer/5.0.0b18 ("));
    EXPECT_NE(std::string::npos, headers.find("Seen-Injected: -\r"));

    // Only a URL starting exactly "http" gets the version header; a refused header is not sent.
    WWW::Headers bad;
    bad["X-Bad"] = "a\r\nInjected: 1";
    WWW* upper = Get(URL("/get", "HTTP"), bad);
    ASSERT_TRUE(WaitDone(upper));
    EXPECT_NE(std::string::npos, upper->GetResponseHeaders().find("Seen-Version: -\r"));
    EXPECT_NE(std::string::npos, upper->GetResponseHeaders().find("Seen-Injected: -\r"));
}

TEST_F(WWWTest, PostsEchoAndBadPostArgumentsFailAtOnce)
{
    WWW* www = Post(URL("/echo"), "a=1&b=2", 7);
    ASSERT_TRUE(WaitDone(www));
    EXPECT_EQ("", Error(www));
    EXPECT_EQ("echo:a=1&b=2", Body(www));
    EXPECT_EQ(1.0f, www->GetUploadProgress());

    struct Case
    {
        const char* data;
        int length;
        const char* error;
    };
    const Case cases[] = {{"", 0, kWWWErrZeroPostData}, {nullptr, 5, kWWWErrNULLPostDataWithPositiveLength}};
    for (const Case& c : cases)
    {
        WWW* refused = Post(URL("/echo"), c.data, c.length);
        EXPECT_TRUE(refused->IsDone());
        EXPECT_EQ(c.error, Error(refused));
        EXPECT_EQ(1.0f, refused->GetProgress());
        EXPECT_EQ(0, refused->GetSize());
    }
}

TEST_F(WWWTest, ErrorStatusesJudgeTheLastResponseAndKeepTheBody)
{
    struct Case
    {
        const char* path;
        const char* body;
    };
    const Case cases[] = {{"/404", "missing"}, {"/redirect404", "missing"}, {"/continue404", "nop"}};
    for (const Case& c : cases)
    {
        WWW* www = Get(URL(c.path));
        ASSERT_TRUE(WaitDone(www)) << c.path;
        EXPECT_EQ("404 Not Found\r", Error(www)) << c.path;
        EXPECT_EQ(c.body, Body(www)) << c.path;
    }
}

TEST_F(WWWTest, RedirectsStayOnTheWebAndEndAfterThirty)
{
    struct Case
    {
        const char* path;
        const char* body;  // null: the request ends in an error
        const char* error; // part of the error text
    };
    const Case cases[] = {
        {"/hops/30", "arrived", nullptr},
        {"/hops/31", nullptr, "Maximum (30) redirects followed"},
        {"/toFile", nullptr, "Protocol \"file\" not supported or disabled in libcurl"},
        {"/toFtp", nullptr, "Protocol \"ftp\" not supported or disabled in libcurl"},
    };
    for (const Case& c : cases)
    {
        WWW* www = Get(URL(c.path));
        ASSERT_TRUE(WaitDone(www)) << c.path;
        if (c.body != nullptr)
        {
            EXPECT_EQ("", Error(www)) << c.path;
            EXPECT_EQ(c.body, Body(www)) << c.path;
        }
        else
        {
            EXPECT_NE(std::string::npos, Error(www).find(c.error)) << c.path << ": " << Error(www);
            EXPECT_EQ(0, www->GetSize()) << c.path;
        }
    }
}

TEST_F(WWWTest, HttpsToASelfSignedServerFailsWithTheCertificateError)
{
    const std::string command =
        Format("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '%s' -out '%s' "
               ">/dev/null 2>&1",
               Path("key.pem").c_str(), Path("cert.pem").c_str());
    ASSERT_EQ(0, system(command.c_str()));
    LoopbackServer tls;
    tls.Start(kWWWServer, {Path(""), "tls"});
    WWW* www = Get(Format("https://127.0.0.1:%d/get", tls.GetPort()));
    ASSERT_TRUE(WaitDone(www));
    EXPECT_NE(std::string::npos, Error(www).find("certificate")) << Error(www);
    EXPECT_EQ(0, www->GetSize());
}

TEST_F(WWWTest, CancelEndsASlowTransferAndALyingLengthOnlySizesACappedBuffer)
{
    WWW* www = Get(URL("/slow"));
    for (int i = 0; i < 500 && www->GetPartialSize() == 0; ++i)
        Thread::Sleep(0.01);
    EXPECT_FALSE(www->IsDone());
    EXPECT_GT(www->GetETA(), 0.0);
    www->Cancel();
    ASSERT_TRUE(WaitDone(www, 5));
    EXPECT_EQ(kWWWErrCancelled, Error(www));

    WWW* liar = Get(URL("/liar"));
    ASSERT_TRUE(WaitDone(liar));
    EXPECT_NE("", Error(liar));
    EXPECT_EQ("12345", Body(liar));
}

TEST_F(WWWTest, AContainerServedInChunksIsDecompressedWhileItDownloads)
{
    const std::vector<WebContainerFile> files = {{"CAB-test", WebContainerBytes(400000, 9)},
                                                 {"CAB-test.resource", WebContainerBytes(1000, 5)}};
    const std::vector<UInt8> container = WriteWebContainer(files);
    FILE* f = fopen(Path("web.orvex3d").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(container.data(), 1, container.size(), f);
    fclose(f);

    WWW* www = Get(URL("/container/web.orvex3d"));
    ASSERT_TRUE(WaitDone(www));
    EXPECT_EQ("", Error(www));
    OrvexWebStream* stream = www->GetOrvexWebStream();
    ASSERT_NE(nullptr, stream);
    EXPECT_TRUE(stream->IsReadyToPlay());
    EXPECT_EQ((int)container.size(), www->GetSize());
    for (const WebContainerFile& file : files)
        EXPECT_TRUE(ReadMemFile("mem:/CAB-test/" + file.name) == file.bytes) << file.name;

    // A stream handed the request holds one reference to it until the stream goes.
    OrvexWebStream* holder = ORVEX_NEW(OrvexWebStream, kMemFile)(nullptr, Hash128(), 0);
    holder->Retain();
    holder->RetainDownload(www);
    EXPECT_EQ(2, www->GetRefCount());
    holder->Release();
    EXPECT_EQ(1, www->GetRefCount());

    // An error status ends the stream too, with the request's error.
    WWW* failed = Get(URL("/container404/web.orvex3d"));
    ASSERT_TRUE(WaitDone(failed));
    EXPECT_EQ("404 Not Found\r", Error(failed));
}

TEST(WWWHelpers, EscapesEtaAndProxyMasking)
{
    struct Case
    {
        const char* url;
        std::string decoded;
    };
    const Case cases[] = {{"a%41b", "aAb"}, {"a%4", "a4"}, {"%", ""}, {"%zz1", std::string(1, '\0') + "1"},
                          {"plain", "plain"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.decoded, DecodeEscapedURL(c.url)) << c.url;

    EXPECT_TRUE(std::isinf(CalculateEta(0, 100, 0.0)));
    EXPECT_EQ(0.0, CalculateEta(100, 100, 0.0));
    EXPECT_EQ("http://***@proxy:8080", MaskProxyUserInformation("http://user:secret@proxy:8080"));
    EXPECT_EQ("***@proxy:8080", MaskProxyUserInformation("user:secret@proxy:8080"));
    EXPECT_EQ("proxy:8080", MaskProxyUserInformation("proxy:8080"));
}

namespace
{
// A loopback port that accepts connections (the kernel completes them) and never answers, so a
// request to it runs until it is cancelled.
class SilentListener
{
  public:
    SilentListener()
    {
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_Socket < 0 || bind(m_Socket, (sockaddr*)&address, size) != 0 || listen(m_Socket, 4) != 0 ||
            getsockname(m_Socket, (sockaddr*)&address, &size) != 0)
            return;
        m_Port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (m_Socket >= 0)
            close(m_Socket);
    }
    int GetPort() const { return m_Port; }

  private:
    int m_Socket = -1;
    int m_Port = 0;
};

std::vector<std::string> s_DoneCalls; // "name" per callback, "~name" per clean-up

void RecordDone(Object*, void* userData)
{
    s_DoneCalls.push_back((const char*)userData);
}

void RecordCleanup(void* userData)
{
    s_DoneCalls.push_back(std::string("~") + (const char*)userData);
}

class WWWCallWhenDoneTest : public RegisteredClassesTest
{
  protected:
    typedef DelayedCallManager DCM;
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        s_DoneCalls.clear();
        // The settable clock, whatever a time manager of an earlier test installed.
        SetGameTimeQuery(nullptr);
        GetManualGameTime().ResetTime(1.0);
        m_Manager = static_cast<DCM*>(ProduceNew(DCM::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Manager);
        m_Owner = ProduceNew(DCM::GetClassIDStatic()); // any live object owns the calls
    }
    void TearDown() override
    {
        m_Manager->ClearAll();
        RegisteredClassesTest::TearDown();
    }
    // The passes of one frame: a fixed pass, then the pass after the scripts.
    void Frame()
    {
        ManualGameTime& time = GetManualGameTime();
        time.SetFrameCount(time.GetFrameCount() + 1);
        time.SetFrameTime(time.GetFrameTime() + 0.02);
        time.SetFixedTime(time.GetFrameTime());
        m_Manager->Update(DCM::kDelayedCallFixedPass);
        m_Manager->Update(DCM::kDelayedCallFramePass);
    }

    DCM* m_Manager;
    Object* m_Owner;
};
} // namespace

TEST_F(WWWCallWhenDoneTest, CallsBackOnceInTheFramePassAfterTheRequestIsDone)
{
    SilentListener listener;
    ASSERT_NE(0, listener.GetPort());
    const std::string url = Format("http://127.0.0.1:%d/never", listener.GetPort());
    WWW* running = WWW::Create(url.c_str(), nullptr, -1, WWW::Headers(), true, false, Hash128(), 0);
    running->CallWhenDone(RecordDone, m_Owner, (void*)"running", RecordCleanup);
    // Never in the frame it was registered in, and not while the transfer runs.
    m_Manager->Update(DCM::kDelayedCallFramePass);
    Frame();
    Frame();
    EXPECT_TRUE(s_DoneCalls.empty());
    EXPECT_EQ(1u, m_Manager->GetCallCount());

    running->Cancel();
    for (int i = 0; i < 500 && !running->IsDone(); ++i)
        Thread::Sleep(0.01);
    ASSERT_TRUE(running->IsDone());
    // The fixed pass does not run it; the frame pass runs it once and removes it.
    Frame();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"running", "~running"}), s_DoneCalls);
    EXPECT_EQ(0u, m_Manager->GetCallCount());

    // A request that is done at once still waits for the next frame. Without an object the call
    // is dropped at its first pass: only the clean-up runs.
    s_DoneCalls.clear();
    WWW* refused = WWW::Create(url.c_str(), "", 0, WWW::Headers(), true, false, Hash128(), 0);
    ASSERT_TRUE(refused->IsDone());
    refused->CallWhenDone(RecordDone, m_Owner, (void*)"refused", RecordCleanup);
    refused->CallWhenDone(RecordDone, nullptr, (void*)"orphan", RecordCleanup);
    m_Manager->Update(DCM::kDelayedCallFramePass);
    EXPECT_TRUE(s_DoneCalls.empty());
    Frame();
    std::sort(s_DoneCalls.begin(), s_DoneCalls.end());
    EXPECT_EQ((std::vector<std::string>{"refused", "~orphan", "~refused"}), s_DoneCalls);
    running->Release();
    refused->Release();
}
