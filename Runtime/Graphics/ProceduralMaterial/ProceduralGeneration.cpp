// One generation pass of a procedural material on the system's thread, the image inputs the kit
// asks for while it renders, and the input values the system applies before a pass.

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// Attaches the message to the material by its instance ID. Logging does not end a pass, so callers
// decide for themselves whether to go on or return.
void LogMaterialError(const char* message, const ProceduralMaterial& material)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, material.GetInstanceID());
}
} // namespace

// Runs one pass: take what the disk cache holds, push values and outputs, push the same again as
// hints, then start the kit and hand the results to PostProcess. True means there is nothing left
// to do for this pass, because the material is broken, was fully cached or has been computed; a
// kit error is logged and still gives true. False means that no computation was needed.
bool ProceduralMaterial::ProcessTexturesThreaded(std::map<ProceduralTexture*, SubstanceTexture_>& results)
{
    if (IsFlagSet(kProcFlagBroken))
        return true;
    std::set<unsigned int> cached;
    // With every output read from the cache the kit is not touched, and the change flags of the
    // inputs stay set because ApplyInputs is what clears them. After a partial hit, cached names
    // the outputs that must not be rendered again.
    if (PreProcess(cached))
        return true;
    GetSubstanceSystem().UpdateMemoryBudget();
    bool changed = false;
    std::set<unsigned int> altered;
    // The order of the four calls matters. The value pass fills altered, which ApplyOutputs turns
    // into the list to render, and the hint pass of ApplyInputs clears the flags that the value
    // pass tests, so running it first would lose the new values.
    ApplyInputs(changed, false, altered);
    // A readable material requests all its outputs, whichever inputs changed.
    if (IsFlagSet(kProcFlagReadable))
        for (ProceduralTexture* texture : m_TexturePointers)
            if (texture != nullptr)
                altered.insert(texture->GetSubstanceBaseTextureUID());
    ApplyOutputs(changed, false, altered, cached);
    ApplyInputs(changed, true, altered);
    ApplyOutputs(changed, true, altered, cached);
    SubstanceHandle_* handle = GetSubstanceHandle();
    // ApplyOutputs resets changed when no output is left to render, so an input that alters
    // nothing does not start the kit by itself. A readable material is started regardless.
    if (IsFlagSet(kProcFlagReadable) || changed)
    {
        if (substanceHandleStart(handle, 0) != 0)
            LogMaterialError("Failed to start substance computation", *this);
        substanceHandleFlush(handle);
        PostProcess(results, cached);
        return true;
    }
    substanceHandleFlush(handle);
    return false;
}

// Walks the inputs in one of two modes. The value pass pushes changed values and collects the
// outputs they affect in altered; the hint pass pushes null values as hints, sets changed and
// clears the flags.
void ProceduralMaterial::ApplyInputs(bool& changed, bool hintPass, std::set<unsigned int>& altered)
{
    SubstanceHandle_* handle = GetSubstanceHandle();
    // Doubles as the index into m_TextureInputs, so it has to advance on every path through the
    // loop, including the skip below. With inputs float, image, float, image, the second image
    // finds images at 1 and uses m_TextureInputs[1].
    size_t images = 0; // image inputs before the current one
    for (SubstanceInput& input : m_Inputs)
    {
        const bool image = input.internalType == kSubstanceInputImage;
        if (IsFlagSet(kProcFlagConstSizeAndSeed) && (input.name == "$outputsize" || input.name == "$randomseed"))
        {
            images += image ? 1 : 0;
            continue;
        }
        if (hintPass)
        {
            // A cached input is hinted on each pass even when its value is unchanged, since
            // kInputFlagCached is not cleared here. kInputFlagNoHint suppresses just the push; the
            // input still counts as a change.
            if ((input.flags & (kInputFlagChanged | kInputFlagCached)) != 0)
            {
                if ((input.flags & kInputFlagNoHint) == 0 &&
                    substanceHandlePushSetInput(handle, kSubstancePushHint, input.internalIndex,
                                                (unsigned int)input.internalType, nullptr, 0) != 0)
                    LogMaterialError("Failed to apply substance input as hint", *this);
                changed = true;
                input.flags &= ~(unsigned int)kInputFlagChanged;
            }
            // A repush sends the value again without a hint, and one pass uses up the request.
            if ((input.flags & kInputFlagRepush) != 0)
            {
                changed = true;
                input.flags &= ~(unsigned int)kInputFlagRepush;
            }
        }
        else if ((input.flags & (kInputFlagChanged | kInputFlagRepush)) != 0)
        {
            // Stays null for an unsupported type or an image without an entry, which skips the
            // push. The integer array is declared out here because value may point to it until the
            // push is done.
            const void* value = nullptr;
            int integers[4];
            if (input.internalType >= kSubstanceInputFloat && input.internalType <= kSubstanceInputFloat4)
                value = input.value.scalar;
            else if (IsSubstanceIntegerType(input.internalType))
            {
                for (int i = 0; i < 4; ++i)
                    integers[i] = (int)input.value.scalar[i]; // toward zero: 2.9 is 2
                value = integers;
            }
            else if (image)
            {
                if (images < m_TextureInputs.size())
                    value = m_TextureInputs[images].inputParameters;
                else
                    ErrorString("failed to apply substance input image");
            }
            else
                ErrorString("unsupported substance input type");
            if (value != nullptr &&
                substanceHandlePushSetInput(handle, kSubstancePushSetValue, input.internalIndex,
                                            (unsigned int)input.internalType, value, 0) != 0)
                LogMaterialError("Failed to apply substance input", *this);
            // Done even when the push was skipped or failed, so the dependent outputs are still
            // requested.
            altered.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
        }
        images += image ? 1 : 0;
    }
}

// Builds the list of outputs to render and pushes it as outputs or as hints. Both passes apply the
// same filter to altered and cached, so the hints name the outputs that were pushed before.
void ProceduralMaterial::ApplyOutputs(bool& changed, bool hintPass, std::set<unsigned int>& altered,
                                      const std::set<unsigned int>& cached)
{
    // A texture without data needs rendering even if no input changed. The value pass alone adds
    // it, and altered carries it over to the hint pass.
    if (!hintPass)
        for (ProceduralTexture* texture : m_TexturePointers)
            if (texture != nullptr && texture->GetDataWidth() == 0)
            {
                altered.insert(texture->GetSubstanceBaseTextureUID());
                changed = true;
            }
    // Rebuilt on each call and keyed by the UID that is pushed to the kit, whereas altered and
    // cached hold base UIDs. Mixing the two kinds would make the lookups miss.
    std::map<unsigned int, ProceduralTexture*>& outputMap = GetSubstanceSystem().GetOutputMap();
    outputMap.clear();
    std::vector<unsigned int> outputs;
    for (ProceduralTexture* texture : m_TexturePointers)
    {
        if (texture == nullptr)
            continue;
        const unsigned int base = texture->GetSubstanceBaseTextureUID();
        if (altered.count(base) != 0 && cached.count(base) == 0)
        {
            outputMap[texture->GetSubstanceTextureUID()] = texture;
            outputs.push_back(texture->GetSubstanceTextureUID());
        }
    }
    // Clearing altered makes the later hint pass end here too, which resets changed again after
    // ApplyInputs may have set it.
    if (outputs.empty())
    {
        altered.clear();
        changed = false;
        return;
    }
    if (substanceHandlePushOutputs(GetSubstanceHandle(), hintPass ? kSubstancePushOutputHints : kSubstancePushOutputs,
                                   outputs.data(), (unsigned int)outputs.size(), 0) != 0)
        LogMaterialError("Failed to apply substance texture outputs", *this);
}

// Supplies the pixels for one image input in the size and format the kit requests. The texture is
// extracted into an 8-bit RGB or RGBA image, flipped, and then used directly, averaged to grey or
// widened to 16 bits.
void ProceduralMaterial::ApplyTextureInput(unsigned int inputIndex, const SubstanceTextureInput_& request)
{
    // Counts the image inputs before the match, as ApplyInputs does, so both reach the same
    // m_TextureInputs entry.
    size_t k = 0;
    const SubstanceInput* found = nullptr;
    for (const SubstanceInput& input : m_Inputs)
    {
        if (input.internalIndex == inputIndex && input.internalType == kSubstanceInputImage)
        {
            found = &input;
            break;
        }
        k += input.internalType == kSubstanceInputImage ? 1 : 0;
    }
    if (found == nullptr || k >= m_TextureInputs.size())
    {
        LogMaterialError("Failed to push Substance texture input", *this);
        return;
    }
    const unsigned int format = request.pixelFormat;
    const unsigned int base = format & ~(unsigned int)kSubstanceImage16Bit;
    const bool wide = (format & kSubstanceImage16Bit) != 0;
    // Zero marks a format that no branch below accepts. A grey request keeps RGB24 as its image
    // format because its three channels are averaged only after extraction.
    int channels = 0;
    TextureFormat imageFormat = kTexFormatRGB24;
    if (base == kSubstanceImageRGBA8 && format <= 16)
    {
        channels = 4;
        imageFormat = kTexFormatRGBA32;
    }
    else if (base == kSubstanceImageRGB8)
        channels = 3;
    else if (base == kSubstanceImageL8)
        channels = 1;
    if (channels == 0 || format > 28)
    {
        ErrorString(Format("Failed to push Substance texture input : unsupported format %d for input %s of material %s",
                           (int)format, found->name.c_str(), GetName()));
        return;
    }
    // For example, 16-bit RGB takes 3 * 2 = 6 bytes, so 1024 by 1024 pixels need 6291456 bytes.
    const int bytesPerPixel = channels * (wide ? 2 : 1);
    TextureInput& entry = m_TextureInputs[k];
    SubstanceTextureInput_& desc = *entry.inputParameters;
    const unsigned int width = request.level0Width, height = request.level0Height;
    // The size is checked in 64 bits before any buffer is made.
    const uint64_t bytes = (uint64_t)width * height * (uint64_t)bytesPerPixel;
    if (width == 0 || height == 0 || width > (1u << kSubstanceMaxSizeLog2) || height > (1u << kSubstanceMaxSizeLog2))
    {
        LogMaterialError("Failed to push Substance texture input", *this);
        return;
    }
    // The storage is kept while size and format stay the same. An 8-bit grey input comes through
    // here again after each conversion, because that leaves an Alpha8 image where RGB24 is
    // expected.
    if (desc.level0Width != width || desc.level0Height != height || desc.pixelFormat != format ||
        entry.image == nullptr || entry.image->GetFormat() != imageFormat)
    {
        desc = request;
        desc.mTexture.level0Width = (unsigned short)width;
        desc.mTexture.level0Height = (unsigned short)height;
        desc.mTexture.mipmapCount = request.mipmapCount;
        desc.mTexture.pixelFormat = (unsigned char)format;
        desc.mTexture.channelsOrder = 0;
        if (entry.image == nullptr)
            entry.image = new Image();
        entry.image->SetImage((int)width, (int)height, imageFormat, true);
        if (entry.buffer != nullptr)
        {
            free_alloc_internal(entry.buffer, kMemSubstance);
            entry.buffer = nullptr;
        }
        // Image holds 8 bits per channel, so 16-bit data gets a buffer of its own. Otherwise the
        // descriptor points into the image's pixels and is valid only as long as that image lives.
        if (wide)
        {
            entry.buffer = (unsigned char*)malloc_internal((size_t)bytes, 16, kMemSubstance,
                                                            kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
            if (entry.buffer == nullptr)
            {
                ErrorString("Could not allocate memory for textureInput.buffer (ApplyTextureInput)");
                return;
            }
            desc.mTexture.buffer = entry.buffer;
        }
        else
            desc.mTexture.buffer = entry.image->GetImageData();
    }
    Image& image = *entry.image;
    if (entry.texture == nullptr)
        image.ClearImage(ColorRGBA32(0, 0, 0, 0), ImageReference::kClearColorAlpha);
    else if (!entry.texture->ExtractImage(&image, 0))
    {
        LogMaterialError("Incorrect ProceduralMaterial input", *this);
        DebugStringToFile(entry.texture->GetSharedTextureData() != nullptr
                              ? "ProceduralMaterial: Texture input is compressed in undecompressable format, you "
                                "should switch it to RAW, then reimport the material"
                              : "ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport",
                          0, __FILE__, __LINE__, kLogModeError, entry.texture->GetInstanceID());
        image.ClearImage(ColorRGBA32(255, 0, 0, 255), ImageReference::kClearColorAlpha);
    }
    else
    {
        // Flipping before the conversions lets them copy rows in order. The solid fills above look
        // the same either way up and need no flip.
        image.FlipImageY();
        // The step through the source follows the extracted image, not the requested channels:
        // grey writes one value but reads three bytes.
        const int sourceChannels = imageFormat == kTexFormatRGBA32 ? 4 : 3;
        if (base == kSubstanceImageL8 && !wide)
        {
            Image* grey = new Image((int)width, (int)height, kTexFormatAlpha8);
            for (unsigned int y = 0; y < height; ++y)
            {
                const UInt8* row = image.GetRowPtr((int)y);
                UInt8* out = grey->GetRowPtr((int)y);
                // The sum is formed in int, so it cannot wrap at 255: 10, 20 and 31 give 61 / 3 =
                // 20.
                for (unsigned int x = 0; x < width; ++x)
                    out[x] = (UInt8)((row[x * 3] + row[x * 3 + 1] + row[x * 3 + 2]) / 3);
            }
            // The local reference image refers to the deleted object from here on and must not be
            // used again. The descriptor pointed into its pixels as well, hence the new buffer
            // address below.
            delete entry.image;
            entry.image = grey;
            desc.mTexture.buffer = grey->GetImageData();
        }
        else if (wide)
        {
            // Values are written without row padding, which matches the width * height *
            // bytesPerPixel bytes allocated.
            uint16_t* out = reinterpret_cast<uint16_t*>(entry.buffer);
            for (unsigned int y = 0; y < height; ++y)
            {
                const UInt8* row = image.GetRowPtr((int)y);
                for (unsigned int x = 0; x < width; ++x)
                {
                    const UInt8* texel = row + x * sourceChannels;
                    if (base == kSubstanceImageL8)
                        *out++ = (uint16_t)(((texel[0] + texel[1] + texel[2]) * 256) / 3);
                    else
                        for (int c = 0; c < channels; ++c)
                            *out++ = (uint16_t)(texel[c] * 257);
                }
            }
        }
    }
    // Also reached when the texture is unset or could not be extracted; the early returns above do
    // not register the material.
    GetSubstanceSystem().AddMaterialWithImageInput(GetSubstanceHandle(), this);
}

void ProceduralMaterial::ReleaseTextureInputs()
{
    // The null pointer matters beyond the delete: it makes the next ApplyTextureInput rebuild the
    // entry and replace the descriptor's pointer into the old pixels. That rebuild also frees any
    // 16-bit buffer, which is left in place here.
    for (TextureInput& entry : m_TextureInputs)
    {
        delete entry.image;
        entry.image = nullptr;
    }
}
