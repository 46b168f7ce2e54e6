/*
 * Tests the input, preference, crash report and cursor bindings through the managed class
 * InputSamples, whose methods return one "name=value" line per call, with exceptions written into
 * the text. The fixture puts a newly reset InputManager into the context for each test, and tests
 * feed it keys, axes and mouse values directly before the sample reads them. Log handler, HOME and
 * screen manager are process-wide, so the test that changes one also puts it back.
 */
#include "PlatformDependent/Common/Cursor.h"
#include "PlatformDependent/Common/PlayerPrefs.h"
#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// A platform manager that refuses to hide the cursor and confines a locked one, so that a read
// shows the manager's answer rather than what the binding was given.
class RecordingScreenManager : public ScreenManager
{
  public:
    bool GetShowCursor() const override { return true; }
    void SetShowCursor(bool show) override { s_LastShow = show ? 1 : 0; }
    int GetLockCursor() const override { return m_Lock; }
    // Mode 1 is stored as 2 and other modes as given, so a caller that asks for 1 reads back 2.
    void SetLockCursor(int mode) override { m_Lock = mode == 1 ? 2 : mode; }
    int m_Lock = 0;
    // Static, so the test can read it without a pointer to the manager; -1 means that
    // SetShowCursor was never called.
    static inline int s_LastShow = -1;
};

std::string s_InputConsole;
// Appends each formatted message to one string, cut to 1023 characters, so tests search it for a
// fragment.
bool CaptureInputConsole(LogType, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    s_InputConsole += text;
    return false;
}

class InputBindingsTest : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Input = static_cast<InputManager*>(ProduceNew(InputManager::GetClassIDStatic()));
        m_Input->Reset();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
    }
    void TearDown() override
    {
        // Cleared before the object is destroyed, so the context does not point at a dead manager.
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(m_Input);
        ScriptComponentTest::TearDown();
    }

    static std::string Sample(const char* method) { return CallStaticForString("InputSamples", method); }

    InputManager* m_Input = nullptr;
};

TEST_F(InputBindingsTest, KeyCodesAndNamesAreCheckedAndAPressWithinOneFrameReadsHeld)
{
    const int space = StringToKey("space");
    m_Input->SetKeyState(space, true);
    m_Input->SetKeyState(space, false); // down and up within this frame
    m_Input->SetKeyState(kMouseButtonCode, true);
    // The accepted key codes run from 0 to 569: both ends read False, while 570 and -1 raise.
    // Space reads held, down and up together, because both changes fell within one frame.
    EXPECT_EQ("key 0=False\n"
              "key 569=False\n"
              "key 570=ArgumentException: Invalid KeyCode enum.\n"
              "key -1=ArgumentException: Invalid KeyCode enum.\n"
              "key space=True\n"
              "down space=True\n"
              "up space=True\n"
              "key nokey=ArgumentException: Input Key named: nokey is unknown\n"
              "mouse 0=True\n"
              "mouse 7=ArgumentException: Invalid mouse button index.\n"
              "mouse -1=ArgumentException: Invalid mouse button index.\n"
              "any=True\n"
              "any down=True",
              Sample("Keys"));
}

TEST_F(InputBindingsTest, AxesTakeTheStrongestOfTheirNameAndTheMouseReadsFromTheManager)
{
    // The stronger axis is second and negative, so taking the first match or the largest signed
    // value would give 0.3; only comparing magnitudes, 0.7 against 0.3, gives -0.7.
    InputAxis weak("Twin"), strong("Twin");
    weak.value = weak.rawValue = 0.3f;
    strong.value = strong.rawValue = -0.7f;
    m_Input->GetAxes().push_back(weak);
    m_Input->GetAxes().push_back(strong);
    m_Input->SetKeyState(StringToKey("left ctrl"), true); // "Fire1"
    m_Input->SetMousePosition(Vector2f(12, 34));
    // Components 2 and 3 of the delta are the ones read back as the scroll pair 0.5,-1.
    m_Input->SetMouseDelta(2, 0.5f);
    m_Input->SetMouseDelta(3, -1.0f);
    m_Input->m_InputString = "ab";
    EXPECT_EQ("twin=-0.7\n"
              "twin raw=-0.7\n"
              "none=0\n"
              "fire1=True\n"
              "fire1 down=True\n"
              "nobutton=False\n"
              "mouse=12,34,0\n"
              "scroll=0.5,-1\n"
              "text=ab\n"
              "joysticks=0",
              Sample("Axes"));
}

TEST_F(InputBindingsTest, SensorsAndTouchesGiveTheDesktopAnswers)
{
    s_InputConsole.clear();
    SetLogEntryHandler(CaptureInputConsole);
    EXPECT_EQ("touch 0=ArgumentException: Index out of bounds.\n"
              "touches=0 0\n"
              "acceleration event 0=ArgumentException: Index out of bounds.\n"
              "acceleration=0,0,0\n"
              "gyro=1 False False\n"
              "location=True Stopped 0\n"
              "compass=0 False\n"
              "multitouch=False\n"
              "orientation=Unknown\n"
              "ime=On\n"
              "cursor pos=3,4",
              Sample("Fixed"));
    // The handler is removed before the checks, so later messages no longer land in the captured
    // string.
    SetLogEntryHandler(nullptr);
    EXPECT_NE(std::string::npos, s_InputConsole.find("Location service updates are not enabled. Check "
                                                "LocationService.status before querying last location.\n"));
    // The sample's "ime=On" must have reached the manager as mode 1, not just been echoed by the
    // binding.
    EXPECT_EQ(1, m_Input->m_IMECompositionMode);
}

TEST_F(InputBindingsTest, PreferencesStoreAtSignsAsUnderscoresAndKeepTheirKinds)
{
    const std::string home = MakeTemporaryFolder("orvex-prefs");
    const char* previous = getenv("HOME");
    // Copied at once, because the pointer from getenv may not stay valid after setenv changes the
    // variable.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("HOME", home.c_str(), 1);
    // Comes after HOME points at the temporary folder, so the sample starts without values from
    // earlier use; the second reset keeps its values from later tests.
    UserDefaults::Standard().Reset();
    // The stored int 7 reads as -1 when asked for as a float: a value of another kind is not
    // converted.
    EXPECT_EQ("int=7\n"
              "int as float=-1\n"
              "float=0.5\n"
              "string=Orvex\n"
              "missing=fallback\n"
              "has=True\n"
              "deleted=False",
              Sample("Prefs"));
    // Reads natively what the sample stored, showing that both sides share one store.
    EXPECT_EQ("Orvex", PlayerPrefs::GetString("name"));
    UserDefaults::Standard().Reset();
    setenv("HOME", saved.c_str(), 1);
    RemoveTemporaryFolder(home);
}

TEST_F(InputBindingsTest, CrashReportsAreEmptyAndTheCursorFollowsThePlatformManager)
{
    EXPECT_EQ("reports=0\nlast=True\ndata=0 '' True", Sample("CrashReports"));

    // The creator has to be in place before InitScreenManager, and it is withdrawn only after the
    // manager has been released.
    SetScreenManagerCreator([]() -> ScreenManager* { return new RecordingScreenManager; });
    InitScreenManager();
    EXPECT_EQ("set null=ok\nvisible=True\nlock=Confined", Sample("Cursors"));
    // The request to hide did reach the manager, yet the sample read visible=True, so the property
    // asks the manager and does not remember what was set.
    EXPECT_EQ(0, RecordingScreenManager::s_LastShow);
    EXPECT_EQ(nullptr, Cursors::GetSoftwareCursor());
    ReleaseScreenManager();
    SetScreenManagerCreator(nullptr);
    Cursors::CleanupCursors();
}
} // namespace
