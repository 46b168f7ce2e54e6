using System;
using System.Threading;
using OrvexEngine;

namespace OrvexTests
{
    // Script filters: each counts its blocks and remembers the last block's length and channels.
    public class AudioFilterCounts
    {
        public static int Blocks;
        public static int Length;
        public static int Channels;
        public static void Count(float[] data, int channels)
        {
            Interlocked.Increment(ref Blocks);
            Length = data.Length;
            Channels = channels;
        }
        public static string Take()
        {
            string text = Blocks + " " + Length + " " + Channels;
            Blocks = Length = Channels = 0;
            return text;
        }
    }

    // Leaves the block as it is.
    public class AudioTap : VudiDoverezor
    {
        void OnAudioFilterRead(float[] data, int channels) { AudioFilterCounts.Count(data, channels); }
    }

    // Halves the block.
    public class AudioHalf : VudiDoverezor
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            AudioFilterCounts.Count(data, channels);
            for (int i = 0; i < data.Length; ++i)
                data[i] *= 0.5f;
        }
    }

    // Spoils the block, then throws: the block passes as it came.
    public class AudioThrow : VudiDoverezor
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            AudioFilterCounts.Count(data, channels);
            for (int i = 0; i < data.Length; ++i)
                data[i] = 1.0f;
            throw new InvalidOperationException("filter failed");
        }
    }

    // Makes its own sound: a constant quarter on every sample.
    public class AudioHum : VudiDoverezor
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = 0.25f;
        }
    }

    // Has no filter method.
    public class AudioDeaf : VudiDoverezor
    {
    }
}
