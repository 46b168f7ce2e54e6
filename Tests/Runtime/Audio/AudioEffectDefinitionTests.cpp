/*
 * Checks how effect definitions become mixer units, for the kit's own effect types and for effects
 * that a plug-in supplies. The recording callbacks write into one shared record, so a test can run
 * a unit's read callback by hand and then see which flags, length and side-chain sample the effect
 * received. The fixture resets that record and the clock flags before a test starts. The last test
 * loads a shared library instead and reads the counters kept inside it.
 */
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Misc/Plugins.h"
#include "Tests/Runtime/Audio/SoundTestFixture.h"

#include <dlfcn.h>
#include <filesystem>

namespace
{
// Carries data both ways: the callbacks store what they saw last and how often they ran, while
// processResult is set by a test and returned by RecordProcess.
struct Calls
{
    int created = 0, released = 0, processed = 0, lastLength = 0;
    UInt32 flagsAtCreate = 0, flagsAtProcess = 0;
    float sideChainSeen = 0;
    int processResult = 0;
};
// Global because the callbacks are plain functions with no test object to write to.
Calls s_Calls;

int RecordCreate(OrvexAudioEffectState* state)
{
    ++s_Calls.created;
    // Kept apart from flagsAtProcess because the state's flags are rewritten for processing: one
    // test sees 3 | 8 here and 1 | 8 later.
    s_Calls.flagsAtCreate = state->flags;
    return 0;
}
int RecordRelease(OrvexAudioEffectState*)
{
    ++s_Calls.released;
    return 0;
}
int RecordProcess(OrvexAudioEffectState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    ++s_Calls.processed;
    s_Calls.flagsAtProcess = state->flags;
    s_Calls.lastLength = int(length);
    // The sample must be copied now, since the buffer is cleared by the time the read callback
    // returns. A unit without a side chain records 0.
    s_Calls.sideChainSeen = state->sidechainbuffer != nullptr ? state->sidechainbuffer[0] : 0;
    // Passes the input through. Length counts frames, so 256 frames of 2 channels copy 512 floats,
    // and the output must have room for as many channels as the input.
    std::copy(in, in + length * unsigned(inChannels), out);
    return s_Calls.processResult;
}

// Value-initialising the definition leaves its parameter count at 0 and the callbacks not set here
// null. The name copy stops one byte short of the field, so the last zero byte ends the string.
OrvexAudioEffectDefinition Recording(const char* name, bool sideChainTarget)
{
    OrvexAudioEffectDefinition definition{};
    definition.structsize = sizeof(definition);
    definition.paramstructsize = sizeof(OrvexAudioParameterDefinition);
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.flags = sideChainTarget ? OrvexAudioEffectDefinitionFlags_IsSideChainTarget : 0;
    definition.create = RecordCreate;
    definition.release = RecordRelease;
    definition.process = RecordProcess;
    return definition;
}

class AudioEffectDefinitionTests : public SoundTest
{
  protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        s_Calls = Calls();
        g_AudioMasterDSPInternal.flags.store(0);
    }
    void TearDown() override
    {
        // Must come before the plug-ins are unloaded: destroying a definition releases its live
        // units, and that runs the plug-in's release callback.
        ClearAudioEffectDefinitions();
        UnloadAllPlugins();
        // The path is set through a static call and would otherwise carry over into the next test.
        LocalFileSystemHandler::SetApplicationPath("");
        SoundTest::TearDown();
    }
    FMOD::System* Kit() { return m_Manager->GetFMODSystem(); }
    // Runs the unit's read callback as the mixer would, on a block of frames × 2 floats.
    static FMOD::Result Read(AudioEffectInternalDescription& description, FMOD::DSP* unit, unsigned frames,
                             std::vector<float>& block)
    {
        FMOD::DSPState state{unit, nullptr};
        block.resize(size_t(frames) * 2);
        // A constant input makes the pass-through visible: the output block holds 0.25 only if the
        // effect's process callback has run.
        std::vector<float> in(block.size(), 0.25f);
        return description.kitDescription.read(&state, in.data(), block.data(), frames, 2, 2);
    }
};
} // namespace

TEST_F(AudioEffectDefinitionTests, KitTypesAreDescribedWithTheirParametersAndDisplayRules)
{
    // Starts as true, so the assertion below passes only if Create itself clears it.
    bool failed = true;
    AudioEffectInternalDescription* lowPass =
        AudioEffectInternalDescription::Create(FMOD::kDSPTypeLowPass, Kit(), failed);
    ASSERT_FALSE(failed);
    EXPECT_STREQ(lowPass->definition.name, "Lowpass");
    EXPECT_EQ(lowPass->definition.structsize, sizeof(OrvexAudioEffectDefinition));
    ASSERT_EQ(lowPass->definition.numparameters, 2u);
    const OrvexAudioParameterDefinition& cutoff = lowPass->definition.paramdefs[0];
    EXPECT_STREQ(cutoff.name, "Cutoff freq");
    EXPECT_STREQ(cutoff.unit, "Hz"); // the kit's "hz"
    EXPECT_EQ(cutoff.defaultval, 5000.0f);
    EXPECT_EQ(cutoff.displayexponent, 3.0f);
    EXPECT_STREQ(lowPass->kitParameters[0].description, "Cutoff frequency");
    lowPass->Release();

    struct Case
    {
        const char* unit;
        float max, scale, exponent;
    };
    // A percentage with maximum 1 is shown times 100, so 0.5 reads as 50, while one with maximum
    // 100 already has the right size and keeps scale 1. Times and frequencies get exponent 3
    // whatever the case of their unit, and whatever the maximum: hz has only 10 here.
    for (const Case& c : {Case{"%", 1, 100, 1}, Case{"%", 100, 1, 1}, Case{"MS", 5000, 1, 3},
                          Case{"hz", 10, 1, 3}, Case{"dB", 1, 1, 1}})
    {
        OrvexAudioParameterDefinition parameter{};
        std::strncpy(parameter.unit, c.unit, sizeof(parameter.unit));
        parameter.max = c.max;
        FillParameterDisplay(parameter);
        EXPECT_EQ(parameter.displayscale, c.scale) << c.unit << " " << c.max;
        EXPECT_EQ(parameter.displayexponent, c.exponent) << c.unit;
    }

    // A failed Create still returns a description, without parameters, which the caller has to
    // release like a good one.
    AudioEffectInternalDescription* missing = AudioEffectInternalDescription::Create(99, Kit(), failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(missing->definition.numparameters, 0u);
    EXPECT_EQ(CountLogsContaining("Instantiation of FMOD effect type 99 failed"), 1);
    missing->Release();
}

TEST_F(AudioEffectDefinitionTests, InstancesGetTheirStateAndTheForwardersMapResults)
{
    // The extra 16 must not reach the effect: its flags are 3 | 8 = 11, not 27.
    g_AudioMasterDSPInternal.flags.store(kAudioMasterDSPUpdated | kAudioMasterDSPPlayerPaused | 16);
    const OrvexAudioEffectDefinition recording = Recording("Recorder", true);
    AudioEffectInternalDefinition definition(&recording, true);
    std::vector<float> sideChain(kAudioSideChainBufferFloats, 0.0f);
    int data = 7;
    FMOD::DSP* unit = definition.CreateDSP(Kit(), &data, sideChain.data());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(definition.CountInstances(), 1);
    void* userData = nullptr;
    // The unit carries its effect state as user data, which gives the test the same object that
    // the effect callbacks receive.
    unit->getUserData(&userData);
    OrvexAudioEffectState& state = *static_cast<OrvexAudioEffectState*>(userData);
    // A literal rather than sizeof, so that a change in the size of the state fails here.
    EXPECT_EQ(state.structsize, 64u);
    EXPECT_EQ(state.effectdata, &data);
    EXPECT_EQ(state.sidechainbuffer, sideChain.data());
    EXPECT_EQ(state.internal, &g_AudioMasterDSPInternal);
    // Bits 0 and 1 come from the clock record; bit 3 marks the side-chain target.
    EXPECT_EQ(s_Calls.created, 1);
    EXPECT_EQ(s_Calls.flagsAtCreate, 3u | 8u);

    AudioEffectInternalDescription& description = *definition.GetDescription();
    std::vector<float> block;
    // The tick advanced by exactly one block: the buffer is read, then cleared for the senders.
    g_AudioMasterDSPInternal.flags.store(kAudioMasterDSPUpdated);
    state.prevdsptick = 0;
    g_AudioMasterDSPInternal.dspTick.store(256);
    sideChain[0] = 0.5f;
    EXPECT_EQ(Read(description, unit, 256, block), FMOD::kOK);
    EXPECT_EQ(s_Calls.sideChainSeen, 0.5f);
    EXPECT_EQ(s_Calls.flagsAtProcess, 1u | 8u);
    EXPECT_EQ(sideChain[0], 0.0f);
    EXPECT_EQ(block[0], 0.25f);
    // Blocks were missed (the unit was bypassed): the stale buffer is cleared before processing.
    g_AudioMasterDSPInternal.dspTick.store(256 * 4);
    // The first read left prevdsptick at 256, so the clock has moved 1024 - 256 = 768 frames,
    // three blocks instead of one.
    sideChain[0] = 0.5f;
    Read(description, unit, 256, block);
    EXPECT_EQ(s_Calls.sideChainSeen, 0.0f);
    // The tick is stored after a gap too, so the next block in sequence counts as consecutive
    // again.
    EXPECT_EQ(state.prevdsptick, 1024u);

    // The effect's own code is not handed to the kit: a result of 3 comes back as the unsupported
    // error.
    s_Calls.processResult = 3;
    EXPECT_EQ(Read(description, unit, 256, block), FMOD::kErrUnsupported);
    // A unit without a state is an invalid handle.
    FMOD::DSP* plain = nullptr;
    FMOD::DSPDescription bare{};
    ASSERT_EQ(Kit()->createDSP(&bare, &plain), FMOD::kOK);
    EXPECT_EQ(Read(description, plain, 256, block), FMOD::kErrInvalidHandle);
    // No definition tracks this unit, so the test has to release it.
    plain->release();

    // Releasing the unit runs the plug-in's release and takes the state out of the ring.
    unit->release();
    EXPECT_EQ(s_Calls.released, 1);
    EXPECT_EQ(definition.CountInstances(), 0);
}

TEST_F(AudioEffectDefinitionTests, DestroyingADefinitionReleasesItsLiveUnitsAndAFailedCreateLeavesNothing)
{
    const OrvexAudioEffectDefinition recording = Recording("Recorder", false);
    {
        // The inner scope ends the definition while both units are live. The test keeps no pointer
        // to them, so the two releases counted below come from the destructor.
        AudioEffectInternalDefinition definition(&recording, true);
        ASSERT_NE(definition.CreateDSP(Kit(), nullptr, nullptr), nullptr);
        ASSERT_NE(definition.CreateDSP(Kit(), nullptr, nullptr), nullptr);
        EXPECT_EQ(definition.CountInstances(), 2);
    }
    EXPECT_EQ(s_Calls.released, 2);

    OrvexAudioEffectDefinition refusing = Recording("Refuser", false);
    // A nonzero result from create refuses the instance, and CreateDSP then returns null.
    refusing.create = [](OrvexAudioEffectState*) { return 1; };
    AudioEffectInternalDefinition definition(&refusing, true);
    EXPECT_EQ(definition.CreateDSP(Kit(), nullptr, nullptr), nullptr);
    EXPECT_EQ(definition.CountInstances(), 0);
    // Only the definition's own reference is left.
    EXPECT_EQ(definition.GetDescription()->refCount, 1);
}

TEST_F(AudioEffectDefinitionTests, APluginsEffectsAreListedThroughItsEntryPointAndLeaveWithIt)
{
    namespace fs = std::filesystem;
    const fs::path plugins = fs::path(m_Folder) / "Game.app/Contents/Plugins";
    fs::create_directories(plugins);
    fs::copy_file(ORVEX_TEST_AUDIO_PLUGIN_PATH, plugins / "AudioFx.so", fs::copy_options::overwrite_existing);
    LocalFileSystemHandler::SetApplicationPath((fs::path(m_Folder) / "Game.app").string());
    OrvexPluginRegistry::StaticInitialize();
    PluginPathNameContainer::StaticInitialize();
    // Without a loaded plug-in the list is null, and the count pointer may be null as well.
    EXPECT_EQ(GetAudioEffectDefinitions(nullptr), nullptr);
    const std::string path = FindAndLoadOrvexPlugin("AudioFx");
    // RTLD_NOLOAD yields a handle only for a library that is already loaded, so this proves that
    // the call above loaded it and reaches the same counters.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto exportCount = reinterpret_cast<void (*)(int)>(dlsym(handle, "OrvexTestAudioExport"));
    auto counts = reinterpret_cast<void (*)(int*, int*, int*)>(dlsym(handle, "OrvexTestAudioCounts"));
    // Gives back only the reference taken by dlopen above. The plug-in stays loaded, so both
    // function pointers remain usable until it is unloaded in TearDown.
    dlclose(handle);

    int count = 0;
    AudioEffectInternalDefinition** listed = GetAudioEffectDefinitions(&count);
    ASSERT_EQ(count, 2);
    AudioEffectInternalDefinition* gain = GetAudioEffectDefinition("Test Gain", nullptr, 0);
    ASSERT_NE(gain, nullptr);
    ASSERT_EQ(gain->GetDefinition().numparameters, 1u);
    EXPECT_STREQ(gain->GetDescription()->kitParameters[0].description, "Linear gain");
    // The 32-character name has no terminator; it is still found and cut for the kit.
    AudioEffectInternalDefinition* named =
        GetAudioEffectDefinition("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", nullptr, 0);
    ASSERT_NE(named, nullptr);
    // One character makes way for the terminator: 32 become 31.
    EXPECT_EQ(std::strlen(named->GetDescription()->kitDescription.name), 31u);
    EXPECT_EQ(named->CreateDSP(Kit(), nullptr, nullptr), nullptr);
    // A second refresh keeps the same objects.
    AudioEffectInternalDefinition* first = listed[0];
    listed = GetAudioEffectDefinitions(&count);
    EXPECT_EQ(count, 2);
    // Either place will do, because the check is about keeping the object and not about its order.
    EXPECT_TRUE(listed[0] == first || listed[1] == first);

    FMOD::DSP* unit = gain->CreateDSP(Kit(), nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->setParameter(0, 2.0f), FMOD::kOK);
    // The gain has one parameter, so index 0 is its last valid one.
    EXPECT_EQ(unit->setParameter(3, 2.0f), FMOD::kErrInvalidParam);
    int created = 0, released = 0, processed = 0;
    counts(&created, &released, &processed);
    EXPECT_EQ(created, 1);
    // The plug-in stops exporting its gain: the definition goes and releases its live unit.
    exportCount(0);
    // Asking for the list is what refreshes it. The gain is destroyed inside this call, so gain,
    // unit and the old list must not be used afterwards.
    EXPECT_EQ(GetAudioEffectDefinitions(&count), nullptr);
    EXPECT_EQ(count, 0);
    counts(&created, &released, &processed);
    EXPECT_EQ(released, 1);
    // Puts back the two exports that the first listing found.
    exportCount(2);
}
