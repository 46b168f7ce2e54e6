/*
 * Connects a MoviePlayback to a texture object: it supplies the movie bytes, links the audio clip
 * and uploads finished frames. The bytes come either from the serialized m_MovieData or from a
 * download given to InitStream, and the download wins if both exist. Loading is lazy: TryLoadMovie
 * runs on awake and again from ReadyToPlay and Play until the headers can be parsed. After that
 * Update drives the player and uploads the image buffer whenever a new frame was written.
 */
#include "Runtime/Video/MovieTexture.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

MovieTexture::MovieTexture(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    m_MoviePlayback.SetTexture(this);
}

// Releases only the reference taken in InitStream; the player holds its own on the same download
// and releases that itself.
MovieTexture::~MovieTexture()
{
    if (m_StreamData != nullptr)
        m_StreamData->Release();
}

void MovieTexture::MainThreadCleanup()
{
    // The clip outlives no movie player: it forgets this one before the player goes.
    AudioClip* clip = m_MoviePlayback.GetAudioClip();
    if (clip != nullptr && clip->IsLegacy() && clip->GetMoviePlayback() == &m_MoviePlayback)
        clip->SetMoviePlayback(nullptr);
    // With its clip pointer cleared, the player's destructor no longer touches the clip, which may
    // be gone by then.
    m_MoviePlayback.SetAudioClip(nullptr);
    Super::MainThreadCleanup();
}

// One body serves both reading and writing, so the order of the calls is the layout of the stored
// data. Values kept behind accessors go through a local: writing stores the current value, and
// reading replaces it before it is set back.
template <class TransferFunction> void MovieTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    bool loop = m_MoviePlayback.GetLoop();
    transfer.Transfer(loop, "m_Loop");
    // The flag takes a single byte, so the stream is padded before the next field; the movie bytes
    // below need the same.
    transfer.Align();
    m_MoviePlayback.SetLoop(loop);
    transfer.Transfer(m_AudioClip, "m_AudioClip", 16);
    transfer.Transfer(m_MovieData, "m_MovieData", 1);
    transfer.Align();
    int colorSpace = GetStoredColorSpace();
    transfer.Transfer(colorSpace, "m_ColorSpace", 1);
    SetStoredColorSpaceNoDirtyNoApply(TextureColorSpace(colorSpace));
}

// The Transfer template is defined in this source file, so every transfer type used elsewhere must
// be instantiated here. A new type needs its own line below.
#define ORVEX_MOVIETEXTURE_REDIRECT(TransferType)                                                            \
    void MovieTexture::VirtualRedirectTransfer(TransferType& transfer)                                       \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void MovieTexture::Transfer<TransferType>(TransferType&);
ORVEX_MOVIETEXTURE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MOVIETEXTURE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MOVIETEXTURE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MOVIETEXTURE_REDIRECT(SafeBinaryRead)
ORVEX_MOVIETEXTURE_REDIRECT(ProxyTransfer)
ORVEX_MOVIETEXTURE_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_MOVIETEXTURE_REDIRECT

// Only the clip reference is remapped; the loop flag is re-applied.
template <> void MovieTexture::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    m_MoviePlayback.SetLoop(m_MoviePlayback.GetLoop());
    transfer.Transfer(m_AudioClip, "m_AudioClip", 16);
}

// Written out by hand because the macro would also instantiate the general template, while this
// type has its own specialization.
void MovieTexture::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    ORVEX_TRANSFER_OBJECT(transfer)
}

// Success is judged by IsLoaded and not by the return value, so callers simply check IsLoaded
// afterwards and may call again later. With neither a download nor stored bytes the load fails.
void MovieTexture::TryLoadMovie()
{
    if (m_StreamData != nullptr)
        m_MoviePlayback.LoadMovieData(m_StreamData);
    else
        m_MoviePlayback.LoadMovieData(m_MovieData.data(), long(m_MovieData.size()));
    if (IsLoaded())
        InitVideoMemory(m_MoviePlayback.GetMovieWidth(), m_MoviePlayback.GetMovieHeight());
}

void MovieTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The clip is linked before the load, because LoadMovieData looks at the player's clip when it
    // finishes.
    if (AudioClip* clip = m_AudioClip)
    {
        clip->SetMoviePlayback(&m_MoviePlayback);
        m_MoviePlayback.SetAudioClip(clip);
    }
    TryLoadMovie();
}

// Takes a reference to the download and creates a fresh clip that draws its sound from the player.
// Nothing is parsed yet, as hardly any data may have arrived; ReadyToPlay or Play does that later.
// Passing null drops both the download and the clip.
void MovieTexture::InitStream(WWW* www)
{
    if (www != m_StreamData)
    {
        // Retained before the old one is released, and skipped entirely for the same download, so
        // the count stays at one reference per texture.
        if (www != nullptr)
            www->Retain();
        if (m_StreamData != nullptr)
            m_StreamData->Release();
        m_StreamData = www;
    }
    if (www == nullptr)
    {
        m_AudioClip = PPtr<AudioClip>();
        m_MoviePlayback.SetAudioClip(nullptr);
        return;
    }
    AudioClip* clip = static_cast<AudioClip*>(
        Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (clip == nullptr)
        return;
    clip->Reset();
    clip->InitStream(nullptr, &m_MoviePlayback, false, 0);
    m_AudioClip = PPtr<AudioClip>(clip);
    m_MoviePlayback.SetAudioClip(clip);
}

// For stored bytes, loaded means ready. A download is ready once the rest should arrive before
// playback gets to it, which compares the movie's duration with the remaining download time.
bool MovieTexture::ReadyToPlay()
{
    if (!IsLoaded())
        TryLoadMovie();
    if (!IsLoaded())
        return false;
    if (m_StreamData == nullptr)
        return true;
    // Without a duration tag the length is estimated from size and bitrate. If 500000 bytes are
    // 0.25 of the download, 2000000 are expected; at 1000000 bits per second, or 125000 bytes,
    // that makes 16 seconds. The estimate is stored, so later calls skip this step.
    if (m_MoviePlayback.GetDuration() <= 0)
    {
        m_StreamData->LockPartialData();
        const float progress = m_StreamData->GetProgress();
        const int bitrate = m_MoviePlayback.GetMovieBitrate();
        if (progress > 0 && bitrate > 0)
        {
            const int expected = int(float(m_StreamData->GetPartialSize()) / progress);
            m_MoviePlayback.SetDuration(float(expected) / (float(bitrate) / 8.0f));
        }
        m_StreamData->UnlockPartialData();
    }
    // The duration gets a tenth of leeway: a 16 second movie may start once less than 17.6 seconds
    // of download remain. A duration still unknown is negative and so gives false.
    return 1.1 * m_MoviePlayback.GetDuration() > m_StreamData->GetETA();
}

void MovieTexture::Play()
{
    // A movie that still cannot be loaded leaves Play without effect; the request is not
    // remembered, so the caller has to ask again.
    if (!IsLoaded())
        TryLoadMovie();
    if (!IsLoaded())
        return;
    m_MoviePlayback.Play();
    m_IsPlaying = true;
}

void MovieTexture::Pause()
{
    if (!IsLoaded())
        return;
    m_MoviePlayback.Pause();
    m_IsPlaying = false;
}

void MovieTexture::Stop()
{
    if (!IsLoaded())
        return;
    m_MoviePlayback.Stop();
    m_IsPlaying = false;
}

void MovieTexture::Rewind()
{
    if (IsLoaded())
        m_MoviePlayback.Rewind();
}

void MovieTexture::Update()
{
    // Uploads only after a new frame reached the image buffer; between frames the texture keeps
    // its last picture.
    if (IsLoaded() && m_MoviePlayback.Update())
        UploadTextureData();
}

bool MovieTexture::IsPlaying() const
{
    // The player is asked, not m_IsPlaying: a movie that ends without looping clears the player's
    // flag, while m_IsPlaying is set by Play, Pause and Stop.
    return IsLoaded() && m_MoviePlayback.IsPlaying();
}

void MovieTexture::UnloadFromGfxDevice(bool)
{
    if (IsLoaded())
        DeleteGfxTexture();
}

// Brings the texture back on the device. An image buffer of the right size is kept, and with it
// the last frame; otherwise the memory is released and set up for the movie's current size.
void MovieTexture::UploadToGfxDevice()
{
    if (!IsLoaded())
        return;
    const int width = m_MoviePlayback.GetMovieWidth(), height = m_MoviePlayback.GetMovieHeight();
    if (GetImageBuffer() != nullptr && width == GetDataWidth() && height == GetDataHeight())
        CreateGfxTextureAndUploadData(false);
    else
    {
        ReleaseVideoMemory();
        InitVideoMemory(width, height);
    }
    UploadTextureData();
}

// Copies the bytes, so the caller may free its own afterwards. Null data or a length of zero or
// less leaves the vector empty. Nothing is parsed here; that is up to TryLoadMovie.
void MovieTexture::SetMovieData(const UInt8* data, long length)
{
    m_MovieData.assign(data, data + (data != nullptr && length > 0 ? length : 0));
}

// Links both ways: the clip learns which player feeds it, and the player learns where to queue
// audio. Null only clears this side.
void MovieTexture::SetMovieAudioClip(AudioClip* clip)
{
    m_AudioClip = PPtr<AudioClip>(clip);
    if (clip != nullptr)
        clip->SetMoviePlayback(&m_MoviePlayback);
    m_MoviePlayback.SetAudioClip(clip);
}

AudioClip* MovieTexture::GetMovieAudioClip() const
{
    return m_AudioClip;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(MovieTexture, "MovieTexture", false)

void RegisterClass_MovieTexture()
{
    RegisterInitializeClassCallback(MovieTexture::GetClassIDStatic(), MovieTexture::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
