#pragma once

#include <string>

class WWW;

// The hardware survey: once per user account, when a person runs the player and the game allows
// it, a form of hardware facts with a salted digest is posted to the statistics service. The
// service's address and the salt are the player-wide preferences "HardwareSurveyURL" and
// "HardwareSurveySalt"; while either is empty nothing is sent. Main thread only.
class HardwareInfoReporter
{
  public:
    // Checks the conditions; when they hold, writes the done flag and starts the post.
    void ReportHardwareInfo();
    // Releases the request started, if any.
    void Shutdown();
    WWW* GetRequest() const { return m_WWW; }

  private:
    WWW* m_WWW = nullptr;
};

// The reporter that start-up uses and shutdown releases.
HardwareInfoReporter& GetHardwareInfoReporter();

// What the survey reads of the settings and of the graphics device, which sit above or load later
// and install the query; without one, no settings exist and the graphics fields are empty.
struct HardwareSurveySources
{
    bool hasPlayerSettings = false;
    bool submitAnalytics = false; // of the player settings
    bool hasBuildSettings = false;
    std::string buildVersion; // the build settings' version
    std::string gfxName, gfxVendor, gfxVersion, gfxDriver;
    float videoMemoryMB = 0.0f;
    bool supportsDepthRenderTexture = false;
    bool supportsShadowMapRenderTexture = false;
    int screenWidth = 0, screenHeight = 0; // the main display's current mode
};
typedef void (*HardwareSurveySourcesQuery)(HardwareSurveySources& sources);
void SetHardwareSurveySourcesQuery(HardwareSurveySourcesQuery query);

// The form's escaping: a space becomes "+", control and non-ASCII bytes and @&;:<>=?"'/\!#%+ become
// "%" and two lowercase hexadecimal digits.
std::string EscapeFieldString(const std::string& text);
// The form's body and the digest input, in the order and with the escaping the service expects.
std::string BuildHardwareSurveyForm(const HardwareSurveySources& sources, const std::string& salt);
