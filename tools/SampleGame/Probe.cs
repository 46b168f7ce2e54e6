using System;
using OrvexEngine;

// The sample game's one script: tells the console where the player is in its frames.
public class Probe : VudiDoverezor
{
    int m_Frames;

    void Awake()
    {
        Console.WriteLine("Awake");
    }

    void Start()
    {
        Console.WriteLine("Start");
        // The probe stays for the second level, which the next frame loads.
        DontDestroyOnLoad(this);
        Application.LoadLevel(1);
    }

    void OnLevelWasLoaded(int level)
    {
        Console.WriteLine("OnLevelWasLoaded " + level);
    }

    void OnApplicationQuit()
    {
        Console.WriteLine("OnApplicationQuit");
    }

    void Update()
    {
        ++m_Frames;
        // The first frames one by one, then every hundredth, so a long run stays readable.
        if (m_Frames <= 3 || m_Frames % 100 == 0)
            Console.WriteLine("Update " + m_Frames);
    }
}
