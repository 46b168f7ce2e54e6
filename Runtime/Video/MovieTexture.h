#pragma once

// The video texture of a movie asset: the whole Ogg file, the player that decodes it into the
// texture's buffer, and the clip that carries its sound. A movie made from a download plays the
// bytes received so far. Main thread.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Video/BaseVideoTexture.h"
#include "Runtime/Video/MoviePlayback.h"

#include <vector>

class AudioClip;
class WWW;

class MovieTexture : public BaseVideoTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(MovieTexture, BaseVideoTexture, 152)
    MovieTexture(MemLabelId label, ObjectCreationMode mode);
    ~MovieTexture() override;
    static void InitializeClass() {}
    static void CleanupClass() {}

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The movie's reference to its clip keeps the clip among the used assets.
    bool ShouldIgnoreInGarbageDependencyTracking() override { return false; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() const override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;

    void InitStream(WWW* www);
    bool ReadyToPlay();
    void Rewind();
    void SetMovieData(const UInt8* data, long length);
    void SetMovieAudioClip(AudioClip* clip);
    AudioClip* GetMovieAudioClip() const;

    bool IsLoaded() const { return m_MoviePlayback.MovieHasAudio() || m_MoviePlayback.MovieHasVideo(); }
    MoviePlayback& GetMoviePlayback() { return m_MoviePlayback; }
    bool GetLoop() const { return m_MoviePlayback.GetLoop(); }
    void SetLoop(bool loop) { m_MoviePlayback.SetLoop(loop); }
    float GetDuration() const { return m_MoviePlayback.GetDuration(); }

  private:
    // From the download when there is one, else from the stored bytes; sizes the buffer to the
    // picture once the movie counts as loaded.
    void TryLoadMovie();

    std::vector<UInt8> m_MovieData;
    MoviePlayback m_MoviePlayback;
    PPtr<AudioClip> m_AudioClip;
    WWW* m_StreamData = nullptr;
};

void RegisterClass_MovieTexture();
