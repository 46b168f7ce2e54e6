using System;
using OrvexEngine;

namespace OrvexTests
{
    // The audio calls as scripts make them: settings, script clips, sources, zones, filters, the
    // listener's mix and the microphone.
    public static class AudioBindingSamples
    {
        static string Raised(Func<object> call)
        {
            try { return "" + call(); }
            catch (Exception e) { return e.GetType().Name + " '" + e.Message + "'"; }
        }

        static string F(float value) { return value.ToString("F2"); }

        // The driver's mode under both names; the retired setters change nothing.
        public static string Settings()
        {
            AudioSpeakerMode mode = AudioSettings.speakerMode;
            int rate = AudioSettings.outputSampleRate;
            AudioSettings.speakerMode = AudioSpeakerMode.Mode7point1;
            AudioSettings.outputSampleRate = 8000;
            int length, count;
            AudioSettings.GetDSPBufferSize(out length, out count);
            AudioSettings.SetDSPBufferSize(64, 2);
            int length2, count2;
            AudioSettings.GetDSPBufferSize(out length2, out count2);
            return (AudioSettings.driverCapabilities == AudioSettings.driverCaps) + " " + (AudioSettings.speakerMode == mode) +
                   " " + (AudioSettings.outputSampleRate == rate) + " " + rate + " " + (length == length2) + " " +
                   (count == count2) + " " + (AudioSettings.dspTime >= 0);
        }

        // A 1000-frame stereo script clip: its description, writes and reads with their refusals.
        public static string ClipData()
        {
            AudioClip clip = AudioClip.Create("Script", 1000, 2, 44100, false);
            float[] seven = new float[] { 0.5f, 0.25f, 0.125f, -0.5f, -0.25f, -0.125f, 1.0f };
            bool wrote = clip.SetData(seven, 0);
            float[] back = new float[8];
            bool read = clip.GetData(back, 0);
            string values = "";
            foreach (float value in back)
                values += " " + value.ToString("F3");
            return clip.name + " " + clip.channels + " " + clip.samples + " " + clip.frequency + " " + clip.loadState +
                   " " + clip.loadType + " " + wrote + " " + read + values + " | " +
                   Raised(() => clip.SetData(seven, 1000)) + " | " + Raised(() => clip.SetData(seven, -1)) + " | " +
                   Raised(() => clip.SetData(new float[0], 0)) + " | " + Raised(() => clip.SetData(null, 0)) + " | " +
                   Raised(() => clip.GetData(back, 1000)) + " | " + Raised(() => clip.GetData(back, -1));
        }

        // The source's aliases, clamps, refused pitches and retired members.
        public static string Source(AudioSource source, AudioClip clip)
        {
            source.pitch = 1.5f;
            source.pitch = float.NaN;
            source.pitch = float.PositiveInfinity;
            source.pan = -0.5f;
            float stereo = source.panStereo;
            source.spatialBlend = 0.75f;
            float level = source.panLevel;
            source.spread = 400;
            source.reverbZoneMix = 2;
            source.rolloffMode = AudioRolloffMode.Linear;
            source.velocityUpdateMode = AudioVelocityUpdateMode.Fixed;
            source.clip = clip;
            source.minVolume = 0.5f;
            source.maxVolume = 0.5f;
            source.rolloffFactor = 0.5f;
            source.volume = 2;
            return F(source.pitch) + " " + F(stereo) + " " + F(level) + " " + F(source.spread) + " " +
                   F(source.reverbZoneMix) + " " + source.rolloffMode + " " + source.velocityUpdateMode + " " +
                   (source.clip == clip) + " " + F(source.minVolume + source.maxVolume + source.rolloffFactor) + " " +
                   F(source.volume) + " " + source.isPlaying;
        }

        // On a destroyed source only the refused pitch and a missing clip pass without raising.
        public static string Destroyed(AudioSource source)
        {
            return Raised(() => { source.pitch = float.NaN; return "ignored"; }) + " " +
                   Raised(() => { source.PlayOneShot(null, 1); return "returned"; }) + " " +
                   Raised(() => source.volume) + " " + Raised(() => { source.Play(); return "played"; }) + " " +
                   Raised(() => source.minVolume);
        }

        public static void Play(AudioSource source, ulong delay) { source.Play(delay); }
        public static void PlayDelayed(AudioSource source, float delay) { source.PlayDelayed(delay); }
        public static void PlayScheduled(AudioSource source, double time) { source.PlayScheduled(time); }
        public static void Stop(AudioSource source) { source.Stop(); }

        // A mono script clip holding a sine of the frequency at half scale.
        public static AudioClip Sine(int frames, int rate, float frequency)
        {
            AudioClip clip = AudioClip.Create("Sine", frames, 1, rate, false);
            float[] data = new float[frames];
            for (int i = 0; i < frames; ++i)
                data[i] = 0.5f * (float)Math.Sin(2 * Math.PI * frequency * i / rate);
            clip.SetData(data, 0);
            return clip;
        }

        // Every write is clamped with the zone's other values.
        public static string Zone(AudioReverbZone zone)
        {
            zone.reflectionsDelay = 0.7f;
            float high = zone.reflectionsDelay;
            zone.reflectionsDelay = 0.25f;
            zone.reverbDelay = 0.05f;
            float delay = zone.reverbDelay;
            zone.reverbDelay = -1;
            zone.room = 500;
            zone.maxDistance = 20;
            zone.minDistance = 30;
            return F(high) + " " + F(zone.reflectionsDelay) + " " + F(delay) + " " + F(zone.reverbDelay) + " " + zone.room +
                   " " + F(zone.minDistance) + " " + F(zone.maxDistance);
        }

        // The filters store what is written; the older spellings reach the same values.
        public static string Filters(AudioLowPassFilter low, AudioHighPassFilter high, AudioEchoFilter echo,
                                     AudioChorusFilter chorus, AudioReverbFilter reverb)
        {
            low.lowpassResonaceQ = 3;
            low.cutoffFrequency = 1234;
            high.highpassResonanceQ = 4;
            echo.delay = 10.9f;
            chorus.feedback = 5;
            chorus.rate = 2;
            reverb.lFReference = 300;
            float lf = reverb.lfReference;
            reverb.reverbPreset = AudioReverbPreset.Cave;
            return F(low.lowpassResonanceQ) + " " + F(low.cutoffFrequency) + " " + F(high.highpassResonaceQ) + " " +
                   F(echo.delay) + " " + F(chorus.feedback) + " " + F(chorus.rate) + " " + F(lf) + " " +
                   reverb.reverbPreset;
        }

        // The chorus's feedback never looks at its receiver.
        public static string DestroyedChorus(AudioChorusFilter chorus)
        {
            return Raised(() => { chorus.feedback = 1; return chorus.feedback; }) + " " + Raised(() => chorus.rate);
        }

        // A channel outside the mix raises; a spectrum of 1024 bins gives its loudest bin.
        public static string Listener(int channels)
        {
            float[] samples = new float[256];
            return Raised(() => { AudioListener.GetOutputData(samples, channels); return "read"; }) + " | " +
                   Raised(() => { AudioListener.GetOutputData(samples, -1); return "read"; }) + " | " +
                   Raised(() => { AudioListener.GetSpectrumData(samples, channels, FFTWindow.Hamming); return "read"; });
        }

        public static string Peak()
        {
            float[] spectrum = AudioListener.GetSpectrumData(1024, 0, FFTWindow.BlackmanHarris);
            int peak = 0;
            for (int i = 1; i < spectrum.Length; ++i)
                if (spectrum[i] > spectrum[peak])
                    peak = i;
            return peak + " " + (spectrum[peak] > 0.01f);
        }

        // Unknown names are the first device; nothing records without one.
        public static string MicrophoneState()
        {
            int min, max;
            Microphone.GetDeviceCaps("Nowhere", out min, out max);
            return Microphone.devices.Length + " " + Microphone.IsRecording("") + " " + Microphone.GetPosition("Nowhere");
        }
    }
}
