using System;
using OrvexEngine;
using OrvexEngine.Audio;

namespace OrvexTests
{
    // The mixer, snapshot and group calls as scripts make them.
    public static class AudioMixerSamples
    {
        static string Raised(Func<object> call)
        {
            try { return "" + call(); }
            catch (Exception e) { return e.GetType().Name + " '" + e.Message + "'"; }
        }

        static string Names(AudioMixerGroup[] groups)
        {
            string text = groups.Length.ToString();
            foreach (AudioMixerGroup group in groups)
                text += " " + (group == null ? "null" : group.name);
            return text;
        }

        // Groups by path, the snapshot by name, the owners, and an exposed value set, read and cleared.
        public static string Lookups(AudioMixer mixer)
        {
            float before, held, after;
            bool got = mixer.GetFloat("MusicVolume", out before);
            bool set = mixer.SetFloat("MusicVolume", -12.5f);
            mixer.GetFloat("MusicVolume", out held);
            bool cleared = mixer.ClearFloat("MusicVolume");
            mixer.GetFloat("MusicVolume", out after);
            AudioMixerSnapshot snapshot = mixer.FindSnapshot("Snapshot");
            AudioMixerGroup[] groups = mixer.FindMatchingGroups("");
            return Names(groups) + " | " + Names(mixer.FindMatchingGroups("Mus")) + " | " +
                   Names(mixer.FindMatchingGroups("Nowhere")) + " | " + snapshot.name + " " +
                   (snapshot.audioMixer == mixer) + " " + (groups[1].audioMixer == mixer) + " " +
                   (mixer.FindSnapshot("Other") == null) + " | " + got + " " + before.ToString("F2") + " " + set +
                   " " + held.ToString("F2") + " " + cleared + " " + after.ToString("F2") + " " +
                   mixer.SetFloat("Nothing", 1);
        }

        // The output group set and read back, then a cyclic one refused.
        public static string Output(AudioMixer inner, AudioMixer outer)
        {
            AudioMixerGroup music = outer.FindMatchingGroups("Music")[0];
            string before = (inner.outputAudioMixerGroup == null).ToString();
            inner.outputAudioMixerGroup = music;
            outer.outputAudioMixerGroup = inner.FindMatchingGroups("Music")[0];
            return before + " " + (inner.outputAudioMixerGroup == music) + " " + (outer.outputAudioMixerGroup == null);
        }

        // Weighted transitions: counts that differ, a foreign snapshot, an empty mix, a snapshot's own.
        public static string Transitions(AudioMixer mixer, AudioMixer other)
        {
            AudioMixerSnapshot mine = mixer.FindSnapshot("Snapshot");
            AudioMixerSnapshot theirs = other.FindSnapshot("Snapshot");
            mixer.TransitionToSnapshots(new AudioMixerSnapshot[] { mine, mine }, new float[] { 1, 2, 3 }, 1);
            mixer.TransitionToSnapshots(new AudioMixerSnapshot[] { mine, theirs }, new float[] { 1 }, 1);
            mixer.TransitionToSnapshots(new AudioMixerSnapshot[0], new float[0], 1);
            mixer.TransitionToSnapshots(new AudioMixerSnapshot[] { mine }, new float[] { 1 }, 0.5f);
            mine.TransitionTo(0.25f);
            return "done";
        }

        // Every call on destroyed objects raises the null-object exception.
        public static string Destroyed(AudioMixer mixer, AudioMixerSnapshot snapshot, AudioMixerGroup group)
        {
            float value;
            return Raised(() => mixer.FindMatchingGroups("")) + " " + Raised(() => mixer.GetFloat("MusicVolume", out value)) +
                   " " + Raised(() => { mixer.TransitionToSnapshots(new AudioMixerSnapshot[0], new float[0], 1); return "ran"; }) +
                   " " + Raised(() => snapshot.audioMixer) + " " + Raised(() => group.audioMixer);
        }
    }
}
