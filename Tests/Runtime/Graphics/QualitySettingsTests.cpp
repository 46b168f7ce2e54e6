#include "Runtime/Graphics/QualitySettings.h"

#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <map>
#include <string>
#include <vector>

namespace
{
// The preferences the manager reads and writes, in memory.
std::map<std::string, int> s_QualityPrefs;

// Records the resolution requests the quality settings make.
struct QualityRequest
{
    int width, height;
    bool fullscreen;
    int refreshRate;
};
std::vector<QualityRequest> s_QualityRequests;
class QualityRecordingScreen : public ScreenManager
{
  public:
    void RequestResolution(int width, int height, bool fullscreen, int refreshRate) override
    {
        s_QualityRequests.push_back({width, height, fullscreen, refreshRate});
        ScreenManager::RequestResolution(width, height, fullscreen, refreshRate);
    }
};
ScreenManager* CreateQualityRecordingScreen()
{
    return new QualityRecordingScreen();
}

class QualitySettingsTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        s_QualityPrefs.clear();
        s_QualityRequests.clear();
        QualitySettingsServices& services = GetQualitySettingsServices();
        m_SavedServices = services;
        services = QualitySettingsServices();
        services.getPreferenceInt = [](const std::string& key, int defaultValue)
        {
            auto found = s_QualityPrefs.find(key);
            return found != s_QualityPrefs.end() ? found->second : defaultValue;
        };
        services.setPreferenceInt = [](const std::string& key, int value) { s_QualityPrefs[key] = value; };
    }
    void TearDown() override
    {
        GetQualitySettingsServices() = m_SavedServices;
        SetIsWorldPlaying(true);
        RegisteredClassesTest::TearDown();
    }
    static QualitySettings& NewReset()
    {
        QualitySettings& settings = *static_cast<QualitySettings*>(ProduceNew(47));
        settings.Reset();
        return settings;
    }
    static TypeTreeIterator Child(const TypeTreeIterator& node, const char* name)
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            if (std::string(child.Name()) == name)
                return child;
        return TypeTreeIterator();
    }
    QualitySettingsServices m_SavedServices;
};

TEST_F(QualitySettingsTest, ResetStreamsTheSixLevelsAndReadsBackByteIdenticalNativeAndSwapped)
{
    QualitySettings& settings = NewReset();
    EXPECT_EQ(5, settings.GetCurrentIndex());
    EXPECT_EQ((std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}),
              settings.GetQualitySettingsNames());
    const dynamic_array<UInt8> native = WriteStreamed<false>(settings);
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(settings);
    ASSERT_EQ(588u, native.size());
    ASSERT_EQ(588u, swapped.size());
    // m_CurrentQuality, the count, then "Fastest": length 7, padded to 8.
    EXPECT_EQ(5, native[0]);
    EXPECT_EQ(6, native[4]);
    EXPECT_EQ(7, native[8]);
    EXPECT_EQ(0, native[0 + 3]);
    EXPECT_EQ(5, swapped[3]);

    QualitySettings& nativeCopy = *static_cast<QualitySettings*>(ProduceNew(47));
    EXPECT_FALSE(ReadStreamed<false>(nativeCopy, native).failed);
    QualitySettings& swappedCopy = *static_cast<QualitySettings*>(ProduceNew(47));
    EXPECT_FALSE(ReadStreamed<true>(swappedCopy, swapped).failed);
    const dynamic_array<UInt8> nativeAgain = WriteStreamed<false>(nativeCopy);
    const dynamic_array<UInt8> swappedAgain = WriteStreamed<true>(swappedCopy);
    EXPECT_TRUE(std::equal(native.begin(), native.end(), nativeAgain.begin(), nativeAgain.end()));
    EXPECT_TRUE(std::equal(swapped.begin(), swapped.end(), swappedAgain.begin(), swappedAgain.end()));
    EXPECT_EQ(4096, swappedCopy.GetLevels()[5].particleRaycastBudget);
    EXPECT_EQ(1, swappedCopy.GetLevels()[3].vSyncCount);
}

TEST_F(QualitySettingsTest, TheTypeTreeKeepsTheFileOrderAndTheMetaFlags)
{
    QualitySettings& settings = NewReset();
    TypeTree tree;
    BuildTypeTree(settings, tree);
    EXPECT_EQ(5, tree.Root()->m_Version);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ(
        (std::vector<std::string>{"m_CurrentQuality", "m_QualitySettings", "m_StrippedMaximumLODLevel"}),
        names);
    EXPECT_EQ(0x800u, Child(tree.Root(), "m_CurrentQuality")->m_MetaFlag & 0x800u);
    EXPECT_EQ(0u, Child(tree.Root(), "m_StrippedMaximumLODLevel")->m_MetaFlag);
    const TypeTreeIterator level = Child(Child(Child(tree.Root(), "m_QualitySettings"), "Array"), "data");
    ASSERT_FALSE(level.IsNull());
    EXPECT_STREQ("QualitySetting", level.Type());
    EXPECT_EQ(2, level->m_Version);
    names.clear();
    for (TypeTreeIterator child = level.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> tail(names.begin() + 13, names.end());
    EXPECT_EQ((std::vector<std::string>{"antiAliasing", "softParticles", "softVegetation",
                                        "realtimeReflectionProbes", "billboardsFaceCameraPosition",
                                        "vSyncCount", "lodBias", "maximumLODLevel",
                                        "maxRealtimeReflectionBounces", "particleRaycastBudget"}),
              tail);
    EXPECT_EQ(0x801u, Child(level, "softVegetation")->m_MetaFlag & 0x801u);
    EXPECT_EQ(0x200800u, Child(level, "shadowCascade4Split")->m_MetaFlag & 0x200800u);
    // The four flags end in an alignment.
    EXPECT_NE(0u, Child(level, "billboardsFaceCameraPosition")->m_MetaFlag & kMetaAlignBytes);
}

// The stored shapes of older data, written by their own transfer functions.
struct QualityLevelV1
{
    std::string name = "Old";
    bool syncToVBL = true;
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(syncToVBL, "syncToVBL");
        transfer.Align();
    }
};
struct QualitySettingsV2
{
    QualitySetting levels[6];
    int stripped = 3;
    static const char* GetTypeString() { return "QualitySettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        const char* names[6] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(levels[i], names[i]);
        transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};
struct QualitySettingsV4
{
    std::vector<QualityLevelV1> levels = std::vector<QualityLevelV1>(6);
    int editor = 1;
    static const char* GetTypeString() { return "QualitySettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(editor, "m_EditorQuality");
    }
};

template <class T> void ReadOld(QualitySettings& settings, T& old)
{
    TypeTree tree;
    BuildTypeTree(old, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    ASSERT_TRUE(ReadSafe(settings, tree, bytes.data(), bytes.size()));
}

TEST_F(QualitySettingsTest, OlderVersionsConvert)
{
    // Version 2: six named fields over the defaults, all without the sphere projection.
    QualitySettingsV2 v2;
    QualitySettings::InitializeDefaultQualitySettings(v2.levels);
    v2.levels[3].pixelLightCount = 7;
    QualitySettings& fromV2 = *static_cast<QualitySettings*>(ProduceNew(47));
    ReadOld(fromV2, v2);
    ASSERT_EQ(6, fromV2.GetQualitySettingsCount());
    EXPECT_EQ((std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}),
              fromV2.GetQualitySettingsNames());
    for (const QualitySetting& level : fromV2.GetLevels())
        EXPECT_EQ(0, level.shadowProjection);
    EXPECT_EQ(7, fromV2.GetLevels()[3].pixelLightCount);
    EXPECT_EQ(4096, fromV2.GetLevels()[5].particleRaycastBudget);
    EXPECT_EQ(3, fromV2.GetStrippedMaximumLODLevel());

    // Version 4 with version-1 levels: no standalone default selects 3, six levels are renamed,
    // and a true syncToVBL gives one vertical blank.
    QualitySettingsV4 v4;
    QualitySettings& fromV4 = *static_cast<QualitySettings*>(ProduceNew(47));
    ReadOld(fromV4, v4);
    ASSERT_EQ(6, fromV4.GetQualitySettingsCount());
    EXPECT_EQ(3, fromV4.GetCurrentIndex());
    EXPECT_EQ("Beautiful", fromV4.GetLevels()[4].name);
    EXPECT_EQ(1, fromV4.GetLevels()[0].vSyncCount);
}

TEST_F(QualitySettingsTest, CheckConsistencyNormalisesEveryLevel)
{
    QualitySettings& settings = NewReset();
    settings.GetLevelsForEditing().clear();
    settings.CheckConsistency();
    ASSERT_EQ(1, settings.GetQualitySettingsCount());
    EXPECT_EQ("Good", settings.GetCurrent().name);
    EXPECT_EQ(0, settings.GetCurrentIndex());
    EXPECT_EQ(256, settings.GetCurrent().particleRaycastBudget);

    struct Case
    {
        int value, antiAliasing, cascadesAndWeights;
    };
    const Case kCases[] = {{-1, 0, 1}, {1, 0, 1}, {2, 2, 2}, {3, 2, 2},
                           {4, 4, 4},  {7, 4, 4}, {8, 8, 4}, {100, 8, 4}};
    for (const Case& c : kCases)
    {
        QualitySetting& level = settings.GetLevelsForEditing()[0];
        level.antiAliasing = c.value;
        level.shadowCascades = c.value;
        level.blendWeights = c.value;
        level.pixelLightCount = -3;
        level.vSyncCount = c.value;
        settings.CheckConsistency();
        EXPECT_EQ(c.antiAliasing, settings.GetCurrent().antiAliasing) << c.value;
        EXPECT_EQ(c.cascadesAndWeights, settings.GetCurrent().shadowCascades) << c.value;
        EXPECT_EQ(c.cascadesAndWeights, settings.GetCurrent().blendWeights) << c.value;
        EXPECT_EQ(0, settings.GetCurrent().pixelLightCount);
        EXPECT_GE(settings.GetCurrent().vSyncCount, 0);
        EXPECT_LE(settings.GetCurrent().vSyncCount, 2);
    }
}

TEST_F(QualitySettingsTest, ThePreferenceChoosesTheLevelAndSetCurrentIndexAlwaysWritesIt)
{
    QualitySettings& settings = NewReset();
    settings.GetLevelsForEditing().resize(3);
    s_QualityPrefs["OrvexGraphicsQuality"] = 9;
    settings.AwakeFromLoad(kAwakeFromLoadManagersLoaded);
    EXPECT_EQ(2, settings.GetCurrentIndex());
    s_QualityPrefs["OrvexGraphicsQuality"] = -1;
    settings.AwakeFromLoad(kAwakeFromLoadManagersLoaded);
    EXPECT_EQ(0, settings.GetCurrentIndex());

    settings.SetCurrentIndex(100, false);
    EXPECT_EQ(2, settings.GetCurrentIndex());
    EXPECT_EQ(2, s_QualityPrefs["OrvexGraphicsQuality"]);
    settings.SetCurrentIndex(-5, false);
    EXPECT_EQ(0, s_QualityPrefs["OrvexGraphicsQuality"]);
    s_QualityPrefs.clear();
    settings.SetCurrentIndex(0, false);
    EXPECT_EQ(0, s_QualityPrefs.at("OrvexGraphicsQuality"));

    EXPECT_TRUE(settings.SetCurrent("Simple", false));
    EXPECT_EQ(2, settings.GetCurrentIndex());
    EXPECT_FALSE(settings.SetCurrent("Simpl", false));
    EXPECT_EQ(2, settings.GetCurrentIndex());
}

TEST_F(QualitySettingsTest, SettersClampTheCurrentLevel)
{
    QualitySettings& settings = NewReset();
    const int kCascades[][2] = {{3, 2}, {0, 1}, {9, 4}};
    for (const auto& c : kCascades)
    {
        settings.SetShadowCascades(c[0]);
        EXPECT_EQ(c[1], settings.GetCurrent().shadowCascades);
    }
    settings.SetPixelLightCount(-3);
    EXPECT_EQ(-3, settings.GetCurrent().pixelLightCount);
    settings.SetShadowCascade4Split(Vector3f(-1.0f, 0.5f, 2.0f));
    EXPECT_EQ(0.0f, settings.GetCurrent().shadowCascade4Split.x);
    EXPECT_EQ(1.0f, settings.GetCurrent().shadowCascade4Split.z);
    settings.SetShadowDistance(-4.0f);
    EXPECT_EQ(0.0f, settings.GetShadowDistanceForRendering());
}

class QualitySettingsScreenTest : public QualitySettingsTest
{
  protected:
    void SetUp() override
    {
        QualitySettingsTest::SetUp();
        SetScreenManagerCreator(CreateQualityRecordingScreen);
        InitScreenManager();
        InitializeLODGroupManager();
        GetQualitySettingsServices().setLODBias = [](float bias) { GetLODGroupManager().lodBias = bias; };
        GetQualitySettingsServices().setMaximumLODLevel = [](int level)
        { GetLODGroupManager().maximumLODLevel = level; };
    }
    void TearDown() override
    {
        CleanupLODGroupManager();
        ReleaseScreenManager();
        SetScreenManagerCreator(nullptr);
        QualitySettingsTest::TearDown();
    }
};

TEST_F(QualitySettingsScreenTest, OnlyAnAntiAliasingOrVSyncChangeReRequestsThePendingResolution)
{
    QualitySettings& settings = NewReset();
    // Levels 4 and 5 differ in neither: only the LOD bias changes.
    settings.SetCurrentIndex(4, true);
    settings.SetCurrentIndex(5, true);
    EXPECT_EQ(2.0f, GetLODGroupManager().lodBias);
    EXPECT_TRUE(s_QualityRequests.empty());

    ScreenManager& screen = GetScreenManager();
    screen.RequestResolution(800, 600, true, -1);
    s_QualityRequests.clear();
    settings.SetCurrentIndex(2, true); // vsync 1 -> 0
    ASSERT_EQ(1u, s_QualityRequests.size());
    EXPECT_EQ(800, s_QualityRequests[0].width);
    EXPECT_EQ(600, s_QualityRequests[0].height);
    EXPECT_TRUE(s_QualityRequests[0].fullscreen);
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, s_QualityRequests[0].refreshRate);

    // Cheap switches never touch the screen; an index outside the list counts as a change.
    s_QualityRequests.clear();
    settings.SetCurrentIndex(4, false);
    EXPECT_TRUE(s_QualityRequests.empty());
    settings.ApplySettings(99, true);
    settings.ApplySettings(-1, true);
    EXPECT_EQ(2u, s_QualityRequests.size());

    // The setter re-requests even when consistency undoes the value.
    s_QualityRequests.clear();
    settings.SetAntiAliasing(3);
    EXPECT_EQ(2, settings.GetCurrent().antiAliasing);
    EXPECT_EQ(1u, s_QualityRequests.size());
}

TEST_F(QualitySettingsScreenTest, WhilePlayingTheStrippedLevelIsTheFloorOfTheMaximumLOD)
{
    QualitySettings& settings = NewReset();
    settings.SetStrippedMaximumLODLevel(2);
    settings.SetCurrentIndex(3, false);
    EXPECT_EQ(2, GetLODGroupManager().maximumLODLevel);
    SetIsWorldPlaying(false);
    settings.ApplySettings(-1, false);
    EXPECT_EQ(0, GetLODGroupManager().maximumLODLevel);
}
} // namespace
