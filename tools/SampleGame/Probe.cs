using System;
using System.Globalization;
using OrvexEngine;

// How often and how soon the probe would spawn; stored inside the probe's own data.
[Serializable]
public struct SpawnRule
{
    public int count;
    public float delay;
}

// The sample game's one script: tells the console where the player is in its frames, and shows
// the fields the sample tool stored with it.
public class Probe : VudiDoverezor
{
    public int lives;
    public string title;
    public Vector3 spot;
    public GameObject ground;
    public SpawnRule spawn;
    public Texture2D checker;
    int m_Frames;

    void Awake()
    {
        Console.WriteLine("Awake");
    }

    static string Number(float value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    void Start()
    {
        Console.WriteLine("Start");
        // The reference is shown by the type of what it holds: a live game object, or none.
        Console.WriteLine("Fields " + lives + " \"" + title + "\" (" + Number(spot.x) + ", " + Number(spot.y) + ", " +
                          Number(spot.z) + ") " + (ground ? ground.GetType().Name : "none") + " {" + spawn.count +
                          ", " + Number(spawn.delay) + "} " + (checker ? checker.GetType().Name : "none"));
        Console.WriteLine("Displays " + Display.displays.Length);
        Shader tint = Shader.Find("Orvex/Sample Tint");
        Console.WriteLine("Shader Orvex/Sample Tint supported " + (tint != null && tint.isSupported));
        Shader.WarmupAllShaders();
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
