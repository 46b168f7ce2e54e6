#pragma once

// Every class registered, the procedural ones among them (the archive's class set-up makes the
// generation system), and helpers that make packages, materials and textures the way loaded data
// and the dependency step leave them.

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstancePackage.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceArchive.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <string>
#include <vector>

class ProceduralTestFixture : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        // The player runs the class post-initialisation after its managers; the system is all this needs.
        SubstanceArchive::PostInitializeClass();
        s_Warnings.clear();
        RegisterLogCallback(CaptureWarningsAndErrors, true);
    }
    static bool Warned(const std::string& text)
    {
        for (const std::string& warning : s_Warnings)
            if (warning.find(text) != std::string::npos)
                return true;
        return false;
    }
    static inline std::vector<std::string> s_Warnings;

    static SubstanceArchive* NewPackage(const std::vector<substancekit::PackageGraph>& graphs)
    {
        SubstanceArchive* package = static_cast<SubstanceArchive*>(ProduceNew(184));
        const std::vector<unsigned char> bytes = substancekit::WritePackage(graphs);
        package->GetPackageData().assign(bytes.begin(), bytes.end());
        return package;
    }
    static ProceduralTexture* NewTexture()
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(ProduceNew(186));
        texture->Reset();
        return texture;
    }
    static ProceduralMaterial* NewMaterial(const std::string& name = "Bricks")
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(ProduceNew(185));
        material->Reset();
        material->SetName(name.c_str());
        return material;
    }
    // A material of the graph as the stored data and the dependency step leave it: one input per
    // graph input with the package's UID, one texture per graph output of the format.
    static ProceduralMaterial* NewMaterialOf(SubstanceArchive* package, const substancekit::PackageGraph& graph,
                                             int substanceFormat = 0)
    {
        ProceduralMaterial* material = NewMaterial(graph.prototypeName);
        material->SetPrototypeName(graph.prototypeName);
        material->GetSubstancePackage() = PPtr<SubstanceArchive>(package);
        material->SetCachedPackage(package);
        for (const substancekit::PackageInput& input : graph.inputs)
        {
            SubstanceInput made;
            made.name = input.name;
            made.internalType = (int)input.type;
            made.internalIdentifier = input.uid;
            for (int i = 0; i < 4; ++i)
                made.value.scalar[i] = input.defaults[i];
            material->GetSubstanceInputs().push_back(made);
        }
        for (const substancekit::PackageOutput& output : graph.outputs)
        {
            ProceduralTexture* texture = NewTexture();
            texture->SetSubstanceTextureUID(((UInt64)output.uid << 32) | output.uid);
            texture->SetSubstanceFormat(substanceFormat);
            texture->FixNormalUsageAndFormatAtRuntime();
            texture->SetOwner(material);
            material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
            material->GetTexturePointers().push_back(texture);
        }
        return material;
    }

    // Sets up the generation pieces the blend tests share: a recording device, the sample's 64 x 64
    // "Blend" of red and blue at a quarter in a package, the kit's counters at zero.
    void SetUpBlend()
    {
        SetGfxDevice(ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)());
        const float red[4] = {1, 0, 0, 1};
        const float blue[4] = {0, 0, 1, 1};
        m_Graph = substancekit::MakeBlendGraph("Blend", 1, red, blue, 0.25f);
        m_Graph.inputs[0].defaults[0] = m_Graph.inputs[0].defaults[1] = 6;
        m_Package = NewPackage({m_Graph});
        substanceKitResetCounters();
    }
    // Nothing may still be generating when the objects go.
    void TearDownBlend()
    {
        GetSubstanceSystem().WaitFinished();
        ProceduralTestFixture::TearDown();
        DestroyGfxDevice();
    }

    substancekit::PackageGraph m_Graph;
    SubstanceArchive* m_Package = nullptr;

  private:
    static void CaptureWarningsAndErrors(const std::string& message, const std::string&, int logType)
    {
        if (logType == kLogTypeWarning)
            s_Warnings.push_back(message);
        else if (logType == kLogTypeError || logType == kLogTypeAssert)
            s_Errors.push_back(message);
    }
};
