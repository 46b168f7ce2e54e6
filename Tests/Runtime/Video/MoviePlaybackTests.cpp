/*
 * Builds small Ogg movies in memory, plays them through MoviePlayback directly or through a
 * MovieTexture, and checks the stream properties, the decoded picture and the queued audio. Video
 * tests run against real time: they keep updating the textures until a condition holds or a
 * deadline passes. The audio test drains the clip's queue by hand and compares it with a separate
 * vorbisfile decode of the same bytes. The failure tests cut or alter a finished file, for which
 * the helpers walk the Ogg pages and a log handler collects the console text in a static string.
 */
#include "Runtime/Video/MoviePlayback.h"

#include "Runtime/Audio/AudioClip.h"
#include "tools/SampleGame/OggMovieWriter.h"
#include "Tests/Runtime/Video/VideoTestFixture.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
class MoviePlaybackTests : public VideoTest
{
  protected:
    // Updates the texture until the condition holds, for at most two seconds of real time.
    static bool UpdateUntil(MovieTexture& movie, const std::function<bool()>& done)
    {
        // A steady clock keeps the limit at two seconds even if the system time is changed during
        // the run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end)
        {
            // As the frame loop does: every texture's update flag cleared, the playing ones updated.
            BaseVideoTexture::UpdateVideoTextures();
            // Read straight after the update, because the next pass clears the per-frame flag that
            // most callers wait for.
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A timeout is only reported through the result, so the caller has to assert on it.
        return false;
    }

    // vorbisfile's own 16-bit decode of the file, interleaved.
    static std::vector<SInt16> ReferenceDecode(const std::vector<unsigned char>& file)
    {
        // A read cursor over the caller's bytes. It holds a pointer and no copy, so the vector
        // must stay alive until ov_clear.
        struct Reader
        {
            const std::vector<unsigned char>* bytes;
            size_t at;
        } reader{&file, 0};
        // Value initialisation leaves the seek, tell and close callbacks null. Without a seek
        // callback vorbisfile treats the input as a stream and decodes it once from front to back.
        ov_callbacks callbacks{};
        callbacks.read_func = [](void* out, size_t size, size_t count, void* source) -> size_t {
            Reader& r = *static_cast<Reader*>(source);
            // Clamped to what is left, so a read at the end copies nothing and returns 0, which
            // vorbisfile takes as the end of the file.
            const size_t bytes = std::min(size * count, r.bytes->size() - r.at);
            std::memcpy(out, r.bytes->data() + r.at, bytes);
            r.at += bytes;
            // The callback follows fread: it returns the number of items, not bytes, and the test
            // avoids a division by zero for an item size of 0.
            return size != 0 ? bytes / size : 0;
        };
        OggVorbis_File vf;
        std::vector<SInt16> samples;
        // A failed open gives an empty result; the caller's size check turns that into a test
        // failure.
        if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0)
            return samples;
        char buffer[4096];
        int section = 0;
        long got;
        // The arguments ask for little-endian, two-byte, signed samples. ov_read returns a byte
        // count, 0 at the end and a negative value on an error, so the loop ends on either of the
        // last two.
        while ((got = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &section)) > 0)
        {
            const SInt16* s = reinterpret_cast<const SInt16*>(buffer);
            // The count is in bytes and a sample takes two, so half of it is the number of samples
            // over all channels.
            samples.insert(samples.end(), s, s + got / 2);
        }
        ov_clear(&vf);
        return samples;
    }

    // The end of the first count pages.
    static size_t PageEnd(const std::vector<unsigned char>& file, int count)
    {
        // An Ogg page has 27 fixed header bytes, then one length byte per segment, then the body.
        // Byte 26 holds the number of segments. A page with one segment of 42 bytes ends 27 + 1 +
        // 42 = 70 bytes after its start. If the file has fewer pages than asked for, the result is
        // where the walk stopped.
        size_t at = 0;
        for (int page = 0; page < count && at + 27 <= file.size(); ++page)
        {
            const int segments = file[at + 26];
            size_t body = 0;
            for (int i = 0; i < segments; ++i)
                body += file[at + 27 + i];
            at += 27 + segments + body;
        }
        return at;
    }
    // Static because the log handler is a plain function without a context argument. The text
    // outlives a single test, so it is cleared before each use.
    static inline std::string s_Console;
    static bool KeepConsole(LogType, const char* format, va_list args)
    {
        // vsnprintf cuts a longer message to 1023 characters and still terminates it.
        char text[1024];
        std::vsnprintf(text, sizeof(text), format, args);
        s_Console += text;
        return false;
    }
    // Installed after the capture, so that later messages no longer add to s_Console.
    static bool DropConsole(LogType, const char*, va_list) { return false; }

    // Only the size and the frame count are set. The tests rely on the writer's defaults for the
    // rest: a red picture and no audio stream.
    static std::vector<unsigned char> RedMovie(int width, int height, int frames)
    {
        OggMovieSpec spec;
        spec.width = width;
        spec.height = height;
        spec.frames = frames;
        return WriteOggMovie(spec);
    }
};

TEST_F(MoviePlaybackTests, APaddedMovieDecodesIntoItsBufferWithTheEdgeCopied)
{
    // Without non-power-of-two support 320 x 240 is padded to 512 x 256, and the buffer gets one
    // extra column and row, 321 x 241. The UV scales follow as 320 / 512 = 0.625 and 240 / 256 =
    // 0.9375. The value has to be set before the movie is loaded, since the sizes are worked out
    // then.
    gGraphicsCaps.npot = 0;
    const std::vector<unsigned char> file = RedMovie(320, 240, 3);
    MovieTexture* movie = NewMovie();
    movie->SetMovieData(file.data(), long(file.size()));
    movie->Play();
    ASSERT_TRUE(movie->IsLoaded());
    EXPECT_TRUE(movie->IsPlaying());
    MoviePlayback& player = movie->GetMoviePlayback();
    EXPECT_TRUE(player.MovieHasVideo());
    EXPECT_FALSE(player.MovieHasAudio());
    EXPECT_EQ(player.GetMovieWidth(), 320);
    EXPECT_EQ(player.GetMovieHeight(), 240);
    EXPECT_EQ(movie->GetGLWidth(), 512);
    EXPECT_EQ(movie->GetGLHeight(), 256);
    EXPECT_EQ(movie->GetBufferWidth(), 321);
    EXPECT_EQ(movie->GetBufferHeight(), 241);
    EXPECT_FLOAT_EQ(movie->GetUVScaleX(), 0.625f);
    EXPECT_FLOAT_EQ(movie->GetUVScaleY(), 0.9375f);
    // Quality mode leaves the target bit rate 0, which counts as 500000.
    EXPECT_EQ(player.GetMovieBitrate(), 500000);

    ASSERT_TRUE(UpdateUntil(*movie, [&] { return movie->GetDidUpdateThisFrame(); }));
    // The last entry is the frame's own upload; the earlier one that filled the whole texture is
    // skipped this way.
    const VideoUploadDevice::Upload& upload = m_Device->uploads.back();
    EXPECT_FALSE(upload.whole);
    EXPECT_EQ(upload.width, 321);
    EXPECT_EQ(upload.height, 241);
    const UInt8* buffer = reinterpret_cast<const UInt8*>(movie->GetImageBuffer());
    // Pixel offsets are x + y * 321: the first pixel, the middle, the last picture pixel (319,
    // 239), then the copied column at (320, 10) and the copied row at (5, 240).
    for (const int at : {0, 160 + 120 * 321, 319 + 239 * 321, 320 + 10 * 321, 5 + 240 * 321})
    {
        // The bytes lie in the order alpha, red, green, blue. Alpha must match exactly, while the
        // colours get a tolerance of 3 for the lossy coding and the conversion.
        EXPECT_EQ(buffer[at * 4], 255) << at;
        EXPECT_NEAR(buffer[at * 4 + 1], 254, 3) << at;
        EXPECT_NEAR(buffer[at * 4 + 2], 0, 3) << at;
        EXPECT_NEAR(buffer[at * 4 + 3], 0, 3) << at;
    }

    // The end of a movie that does not loop stops the player; the texture keeps updating.
    ASSERT_TRUE(UpdateUntil(*movie, [&] { return !movie->IsPlaying(); }));
    // Every update pass clears the flag first, so the wait below can only end on a frame decoded
    // after this second Play.
    movie->SetLoop(true);
    movie->Play();
    EXPECT_TRUE(UpdateUntil(*movie, [&] { return movie->GetDidUpdateThisFrame(); }));
    EXPECT_TRUE(movie->IsPlaying());
}

TEST_F(MoviePlaybackTests, HeaderFailuresLeaveTheMovieUnloaded)
{
    const std::vector<unsigned char> good = RedMovie(32, 32, 1);
    // One player serves all the loads below, so the good file at the end also shows that a refused
    // file does not block a later one.
    MoviePlayback player;

    EXPECT_FALSE(player.LoadMovieData(nullptr, 0));
    EXPECT_EQ(CountLogsContaining("LoadMoveData got NULL!"), 1);

    // Cut inside the headers: the Theora headers are complete, the Vorbis stream has only its first.
    OggMovieSpec both;
    both.width = both.height = 16;
    both.frames = 1;
    both.rate = 8000;
    both.seconds = 0.1;
    const std::vector<unsigned char> movie = WriteOggMovie(both);
    // This message goes to stderr and not through the log handler. The comparison covers the whole
    // capture, so any other output during the load fails it too.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player.LoadMovieData(movie.data(), long(PageEnd(movie, 3))));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "End of file while searching for codec headers.\n");
    EXPECT_FALSE(player.MovieHasVideo());

    // A picture format the conversion cannot read is refused as a corrupt header.
    OggMovieSpec spec;
    spec.width = spec.height = 32;
    spec.frames = 1;
    std::vector<unsigned char> file = WriteOggMovie(spec);
    // The pixel format sits in the low bits of byte 41 of the identification header (page header
    // of 28 bytes, then the packet's fields): 4:4:4 is 3.
    const size_t pixelFormat = 28 + 41;
    // The mask 0x18 covers bits 3 and 4. They are cleared and then both set by 3 << 3, while the
    // other bits of the byte keep their values.
    file[pixelFormat] = UInt8((file[pixelFormat] & ~0x18) | (3 << 3));
    // The page's checksum must match again for the sync layer to take the page.
    file[22] = file[23] = file[24] = file[25] = 0;
    // The page structure only points into the file's bytes, so the new checksum is written into
    // the vector itself. The header is 27 + 1 bytes because this page has a single segment, and
    // byte 27 is that segment's length.
    ogg_page page;
    page.header = file.data();
    page.header_len = 28;
    page.body = file.data() + 28;
    page.body_len = file[27];
    ogg_page_checksum_set(&page);
    s_Console.clear();
    SetLogEntryHandler(KeepConsole);
    // The result and the text are kept in locals, so the handler is already switched when the
    // checks run.
    const bool loaded = player.LoadMovieData(file.data(), long(file.size()));
    SetLogEntryHandler(DropConsole);
    const std::string console = s_Console;
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(player.MovieHasVideo());
    EXPECT_NE(console.find("Error parsing Theora stream headers; corrupt stream?\n"), std::string::npos) << console;

    EXPECT_TRUE(player.LoadMovieData(good.data(), long(good.size())));
    EXPECT_TRUE(player.MovieHasVideo());
}

TEST_F(MoviePlaybackTests, TheFirstTheoraStreamWinsAndOnlyVorbisPlaysAudioOnly)
{
    OggMovieSpec two;
    two.width = 48;
    two.height = 32;
    two.frames = 1;
    two.secondTheora = true;
    const std::vector<unsigned char> twoStreams = WriteOggMovie(two);
    MoviePlayback player;
    ASSERT_TRUE(player.LoadMovieData(twoStreams.data(), long(twoStreams.size())));
    // The reported width tells which of the two streams was chosen: 48 belongs to the one
    // described by the spec's own size.
    EXPECT_EQ(player.GetMovieWidth(), 48);
    EXPECT_FALSE(player.MovieHasAudio());

    // With no picture size in the spec the movie has sound only. The player still comes from the
    // 48-pixel load, so the zero sizes below also show that the old stream's values are dropped.
    OggMovieSpec sound;
    sound.rate = 22050;
    sound.seconds = 0.25;
    const std::vector<unsigned char> audioOnly = WriteOggMovie(sound);
    ASSERT_TRUE(player.LoadMovieData(audioOnly.data(), long(audioOnly.size())));
    EXPECT_FALSE(player.MovieHasVideo());
    EXPECT_EQ(player.GetMovieWidth(), 0);
    EXPECT_EQ(player.GetMovieHeight(), 0);
    EXPECT_EQ(player.GetMovieAudioRate(), 22050);
    EXPECT_EQ(player.GetMovieAudioChannelCount(), 1);
}

TEST_F(MoviePlaybackTests, SamplesRoundLikeTheDecoderOutput)
{
    struct Case
    {
        float sample;
        int expected;
    };
    // Samples are scaled by 32767, rounded to the nearest integer and clamped to 16 bits. 0.5
    // gives 16383.5 and becomes 16384, and -0.5 becomes -16384, so a plain truncation would fail.
    // -0.00002 gives about -0.66 and becomes -1. 2.0 and -2.0 run into the limits, which differ by
    // one in size.
    const Case cases[] = {{0.0f, 0}, {1.0f, 32767}, {-1.0f, -32767}, {2.0f, 32767}, {-2.0f, -32768},
                          {0.5f, 16384}, {-0.5f, -16384}, {0.00001f, 0}, {-0.00002f, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MoviePlayback::ConvertSample(c.sample), c.expected) << c.sample;
}

TEST_F(MoviePlaybackTests, MovieAudioMatchesTheReferenceDecodeAndTheQueueStaysBounded)
{
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(m_Manager->GetSoundManager(), nullptr);
    OggMovieSpec spec;
    spec.rate = 22050;
    spec.channels = 2;
    spec.seconds = 2.0;
    const std::vector<unsigned char> file = WriteOggMovie(spec);
    const std::vector<SInt16> reference = ReferenceDecode(file);
    // Two seconds of stereo at 22050 Hz come to about 88200 samples. The check keeps an empty or
    // short reference from making the comparison below meaningless.
    ASSERT_GT(reference.size(), 80000u);

    MovieTexture* movie = NewMovie();
    movie->SetMovieData(file.data(), long(file.size()));
    AudioClip* clip =
        static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    movie->SetMovieAudioClip(clip);
    movie->Play();
    ASSERT_TRUE(movie->IsLoaded());
    EXPECT_EQ(movie->GetDataWidth(), 0);
    // The clip's sound runs at the movie's rate; its channel stays paused so that only the test
    // drains the queue.
    clip->m_Sound = clip->CreateSound();
    ASSERT_TRUE(clip->m_Sound.IsValid());
    EXPECT_EQ(clip->GetFrequency(), 22050);
    SoundChannel channel = clip->m_Sound.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    movie->GetMoviePlayback().SetAudioChannel(channel);

    // Looping, so that the end of the movie does not clear what is still queued; the partial
    // last block is dropped when the movie starts over.
    movie->SetLoop(true);
    std::vector<SInt16> decoded;
    std::vector<SInt16> block(MoviePlayback::kAudioBlockBytes / 2);
    // The integer division drops a remainder shorter than a block, which never leaves the queue as
    // a full block.
    const size_t wholeBlocks = reference.size() / block.size() * block.size();
    size_t largestQueue = 0;
    // The step limit makes a stalled decoder fail the size assertion below instead of hanging the
    // test.
    for (int step = 0; step < 400 && decoded.size() < wholeBlocks; ++step)
    {
        movie->Update();
        // Measured between the update and the draining, when the queue is at its fullest.
        largestQueue = std::max(largestQueue, clip->GetLegacyData()->m_AudioQueue.size());
        void* out = block.data();
        // The request is in bytes, two per sample. The loop ends when the queue cannot supply
        // another block.
        while (clip->GetQueuedAudioData(&out, block.size() * 2))
            decoded.insert(decoded.end(), block.begin(), block.end());
    }
    EXPECT_LE(largestQueue, 65535u);
    ASSERT_GE(decoded.size(), wholeBlocks);
    int worst = 0;
    // Only the first pass is compared, since the drained data may already run into the repeated
    // movie. A difference of 1 is allowed for rounding.
    for (size_t i = 0; i < wholeBlocks; ++i)
        worst = std::max(worst, std::abs(int(decoded[i]) - int(reference[i])));
    EXPECT_LE(worst, 1);

    // The movie lives until TearDown, so it has to let go of the clip before the clip is deleted.
    // The clip was made here and not through NewMovie, so no fixture list frees it.
    channel->Stop();
    movie->SetMovieAudioClip(nullptr);
    clip->MainThreadCleanup();
    delete_object_internal(clip);
}
} // namespace
