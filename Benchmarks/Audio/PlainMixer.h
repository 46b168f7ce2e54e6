#pragma once
// The mixing benchmarks' voices and plain mixer: 64 voices of one second of 48 kHz stereo PCM16
// each (looping), with their volumes and pans, and the hand-written loop that accumulates floats
// with the kit's gains one 1024-frame block at a time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace plainmixer
{
const int kVoices = 64;
const int kRate = 48000;
const unsigned kBlock = 1024;
const int kVoiceFrames = kRate; // one second each, looping

struct VoiceData
{
    std::vector<int16_t> samples; // interleaved stereo
    float volume;
    float pan;
};

inline std::vector<VoiceData>& Voices()
{
    static std::vector<VoiceData> voices;
    if (voices.empty())
        for (int v = 0; v < kVoices; ++v)
        {
            VoiceData data;
            data.samples.resize(size_t(kVoiceFrames) * 2);
            for (int k = 0; k < kVoiceFrames; ++k)
            {
                data.samples[size_t(k) * 2] = int16_t(std::lrint(8000 * std::sin(0.01 * (v + 1) * k)));
                data.samples[size_t(k) * 2 + 1] = int16_t(std::lrint(8000 * std::cos(0.013 * (v + 1) * k)));
            }
            data.volume = 0.2f + 0.01f * float(v);
            data.pan = float(v % 9 - 4) / 8.0f;
            voices.push_back(std::move(data));
        }
    return voices;
}

// The kit's balance law: the far side falls off linearly with the pan.
inline void Gains(const VoiceData& voice, float& left, float& right)
{
    left = voice.volume * std::fmin(1.0f, 1.0f - voice.pan);
    right = voice.volume * std::fmin(1.0f, 1.0f + voice.pan);
}

// One block of every voice into out (kBlock stereo frames), each voice going on from its position.
inline void PlainMixBlock(const std::vector<VoiceData>& voices, std::vector<size_t>& positions,
                          std::vector<float>& out)
{
    std::fill(out.begin(), out.end(), 0.0f);
    for (size_t v = 0; v < voices.size(); ++v)
    {
        float left, right;
        Gains(voices[v], left, right);
        left *= 1.0f / 32768.0f;
        right *= 1.0f / 32768.0f;
        const int16_t* s = voices[v].samples.data();
        size_t at = positions[v];
        for (unsigned i = 0; i < kBlock; ++i)
        {
            out[2 * i] += float(s[2 * at]) * left;
            out[2 * i + 1] += float(s[2 * at + 1]) * right;
            if (++at == size_t(kVoiceFrames))
                at = 0;
        }
        positions[v] = at;
    }
}
} // namespace plainmixer
