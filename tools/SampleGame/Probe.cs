using System;
using System.Globalization;
using System.IO;
using OrvexEngine;
using OrvexEngine.Audio;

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
    static string F2(float value) { return value.ToString("F2", CultureInfo.InvariantCulture); }

    public int lives;
    public string title;
    public Vector3 spot;
    public GameObject ground;
    public SpawnRule spawn;
    public Texture2D checker;
    public Material sampleTint;
    public Material glass;
    // Level 0's root, kept across the load of level 1, the camera that draws it and the one that
    // draws it from above into a corner.
    public GameObject stage;
    public Camera view;
    public Camera inset;
    // Off until frame 4: it draws only its six-sided skybox.
    public Camera sky;
    // A dynamic font and the texture it renders its glyphs into.
    public Font sampleFont;
    public Texture2D fontTexture;
    // A text asset with a zero byte inside, and a billboard card drawn with "Sample Tint".
    public TextAsset greeting;
    public BillboardAsset treeCard;
    public AnimationClip spin;
    public Avatar rig;
    // A humanoid and an animator's clip, both made with the engine's builders.
    public Avatar mannequin;
    public AnimationClip spinMuscle;
    // A realtime cube probe under the stage, rendered a step a frame from frame 4 on.
    public ReflectionProbe reflection;
    // The crate's mesh and material, drawn once more each frame without a game object.
    public Mesh crateMesh;
    public Material crateMaterial;
    public AudioClip beep;
    public AudioMixer mixer;
    // The main camera's GUI text in the upper left.
    public GUIElement caption;
    // A primitive cube under the stage, moved and turned in the first three frames.
    GameObject m_Cube;
    // The stage's overlay canvas, its quads' texture and how often it was about to render.
    Canvas m_Hud;
    Texture2D m_HudTexture;
    int m_WillRender;
    int m_Frames;
    int m_ProbeRender = -1, m_ProbeFrame;
    bool m_SawLayout, m_SawRepaint;
    WWW m_Download;

    void Awake()
    {
        Console.WriteLine("Awake");
    }

    static string Bits(float value)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(value), 0).ToString("X8");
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
                          ", " + Number(spawn.delay) + "} " + (checker ? checker.GetType().Name : "none") + " " +
                          (sampleTint ? sampleTint.GetType().Name : "none"));
        Console.WriteLine("Displays " + Display.displays.Length);
        Console.WriteLine("Font texture " + fontTexture.width + "x" + fontTexture.height + " " + fontTexture.format);
        // Two full blocks on the sign (it grows to the left and right of its centre); the font's metrics,
        // a layout of "AB" through a text generator and the caption's colour, read back through scripts.
        TextMesh sign = GameObject.Find("Sign").GetComponent<TextMesh>();
        sign.text = "\u2588\u2588";
        Console.WriteLine("Sign text " + sign.text.Length + " lineHeight " + sampleFont.lineHeight + " ascent " +
                          sampleFont.ascent + " dynamic " + sampleFont.dynamic);
        using (TextGenerator generator = new TextGenerator())
        {
            TextGenerationSettings layout = new TextGenerationSettings();
            layout.font = sampleFont;
            layout.lineSpacing = 1;
            layout.textAnchor = TextAnchor.UpperLeft;
            layout.verticalOverflow = VerticalWrapMode.Overflow;
            layout.horizontalOverflow = HorizontalWrapMode.Overflow;
            layout.generationExtents = new Vector2(500, 100);
            generator.Populate("AB", layout);
            Console.WriteLine("TextGenerator " + generator.vertexCount + " " + generator.characterCount + " " +
                              generator.lineCount + " " + generator.lines[0].height);
        }
        Color captionColor = ((GUIText)caption).color;
        Console.WriteLine("Caption color (" + captionColor.r.ToString("F2", CultureInfo.InvariantCulture) + ", " +
                          captionColor.g.ToString("F2", CultureInfo.InvariantCulture) + ", " +
                          captionColor.b.ToString("F2", CultureInfo.InvariantCulture) + ", " +
                          captionColor.a.ToString("F2", CultureInfo.InvariantCulture) + ")");
        OrvexEngine.Random.seed = 42;
        Console.WriteLine("Random " + OrvexEngine.Random.Range(0, 10) + " " + OrvexEngine.Random.seed);
        Console.WriteLine("Application " + Application.orvexVersion + " platform " + (int)Application.platform +
                          " levels " + Application.levelCount);
        // Nothing is pressed in batch mode; the run counter persists in the player's preferences.
        Console.WriteLine("Input " + Number(Input.GetAxis("Horizontal")) + " " + Number(Input.GetAxis("Vertical")) +
                          " " + Input.GetButton("Fire1"));
        try
        {
            Input.GetKey("nokey");
        }
        catch (ArgumentException e)
        {
            Console.WriteLine("Caught " + e.Message);
        }
        int runs = PlayerPrefs.GetInt("OrvexSampleRuns") + 1;
        PlayerPrefs.SetInt("OrvexSampleRuns", runs);
        PlayerPrefs.Save();
        Console.WriteLine("Prefs runs " + runs);
        Vector3 origin = view.WorldToScreenPoint(new Vector3(0, 0, 0));
        Console.WriteLine("Camera (" + Number(origin.x) + ", " + Number(origin.y) + ", " + Number(origin.z) + ")");
        // Bits where scripts see them exactly: an axis of length 2 is normalised; 1 maps to just below 1.
        Console.WriteLine("Math " + Bits(Quaternion.AngleAxis(90, new Vector3(0, 0, 2)).z) + " " +
                          Bits(Mathf.LinearToGammaSpace(1)) + " " + Mathf.ClosestPowerOfTwo(3) + " " +
                          Mathf.FloatToHalf(65520).ToString("X4"));
        Shader tint = Shader.Find("Orvex/Sample Tint");
        Console.WriteLine("Shader Orvex/Sample Tint supported " + (tint != null && tint.isSupported));
        ProbeTextures();
        // A child placed under the probe, the hierarchy read back, and a child the probe lacks.
        GameObject child = new GameObject("Child");
        child.transform.SetParent(transform);
        child.transform.position = new Vector3(1, 2, 3);
        Vector3 at = child.transform.position;
        Console.WriteLine("Transform (" + Number(at.x) + ", " + Number(at.y) + ", " + Number(at.z) + ") parent " +
                          child.transform.parent.name + " children " + transform.childCount);
        try
        {
            transform.GetChild(5);
        }
        catch (OrvexException e)
        {
            Console.WriteLine("Caught " + e.Message);
        }
        PrintAssetCalls();
        PrintGraphicsCalls();
        StartHud();
        Invoke("Tick", 0);
        Utilities();
        Shader.WarmupAllShaders();
        m_Cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        m_Cube.layer = 8;
        m_Cube.transform.SetParent(stage.transform, false);
        m_Cube.transform.localScale = Vector3.one * 0.25f;
        m_Cube.transform.localPosition = new Vector3(1.25f, 0, 0);
        // A clip made by the script: its defaults, then what the script set.
        AnimationClip clip = new AnimationClip();
        Console.WriteLine("New clip " + clip.frameRate + " fps legacy " + clip.legacy + " wrap " + (int)clip.wrapMode);
        clip.frameRate = 24;
        clip.legacy = true;
        clip.wrapMode = WrapMode.Loop;
        Console.WriteLine("New clip " + clip.frameRate + " fps legacy " + clip.legacy + " wrap " + (int)clip.wrapMode);
        AnimationCurve curve = new AnimationCurve();
        curve.AddKey(0, 0);
        curve.AddKey(1, 2);
        int again = curve.AddKey(1, 5);
        clip.SetCurve("Spinner", typeof(Transform), "localPosition.y", curve);
        Console.WriteLine("Curve " + curve.length + " keys " + curve.Evaluate(0.5f) + " at 0.5 again " + again + " clip length " + clip.length);
        // The stored clip "Spin" and its event, then an event added at the same time goes first.
        AnimationEvent[] events = spin.events;
        Console.WriteLine("Clip " + spin.name + " " + Number(spin.length) + " s " + Number(spin.frameRate) +
                          " fps legacy " + spin.legacy + " events " + events.Length);
        Console.WriteLine("Event " + Number(events[0].time) + " " + events[0].functionName + " " +
                          events[0].stringParameter + " " + events[0].intParameter);
        AnimationEvent added = new AnimationEvent();
        added.time = 0.5f;
        added.functionName = "OnAdded";
        spin.AddEvent(added);
        events = spin.events;
        Console.WriteLine("Events " + events.Length + " " + events[0].functionName + " " + events[1].functionName);
        // The stored generic avatar "Rig", then the humanoid tables.
        Console.WriteLine("Avatar " + rig.name + " valid " + rig.isValid + " human " + rig.isHuman);
        Console.WriteLine("HumanTrait " + HumanTrait.MuscleCount + " muscles " + HumanTrait.BoneCount + " bones " +
                          HumanTrait.RequiredBoneCount + " required");
        Console.WriteLine("Muscle 52 " + HumanTrait.MuscleName[52] + " bone " + HumanTrait.BoneFromMuscle(52));
        Console.WriteLine("Avatar " + mannequin.name + " valid " + mannequin.isValid + " human " + mannequin.isHuman);
        Console.WriteLine("Clip " + spinMuscle.name + " " + Number(spinMuscle.length) + " s legacy " + spinMuscle.legacy);
        Console.WriteLine("Generic avatar valid " + AvatarBuilder.BuildGenericAvatar(stage, "Nowhere").isValid);
        Console.WriteLine("Generic avatar valid " + AvatarBuilder.BuildGenericAvatar(stage, "").isValid);
        // The probe and the stage stay for the second level, which the next frame loads.
        DontDestroyOnLoad(this);
        DontDestroyOnLoad(stage);
        Application.LoadLevel(1);
    }

    // "Sample Procedural" regenerated with "factor" 0.75 (blue three quarters of the way), its
    // preset's factor line, and "HUD"'s "Front" against two screen points and snapped.
    void ShowProcedural()
    {
        ProceduralMaterial tile =
            stage.transform.Find("Procedural Tile").GetComponent<Renderer>().sharedMaterial as ProceduralMaterial;
        tile.SetProceduralFloat("factor", 0.75f);
        tile.RebuildTexturesImmediately();
        Color32 texel = tile.GetGeneratedTexture("Tile_Diffuse").GetPixels32(0, 0, 1, 1)[0];
        Console.WriteLine("Procedural factor " + tile.GetProceduralFloat("factor") + " pixel " + texel.r + " " + texel.g +
                          " " + texel.b + " " + texel.a);
        foreach (string line in tile.preset.Split('\n'))
            if (line.Contains("identifier=\"factor\""))
                Console.WriteLine("Preset" + line);
        RectTransform front = (RectTransform)m_Hud.transform.Find("Front");
        Vector2 snapped = RectTransformUtility.PixelAdjustPoint(new Vector2(10.4f, 3.6f), front, m_Hud);
        Console.WriteLine("RectTransformUtility " +
                          RectTransformUtility.RectangleContainsScreenPoint(front, new Vector2(320, 240), null) + " " +
                          RectTransformUtility.RectangleContainsScreenPoint(front, new Vector2(100, 100), null) + " " +
                          snapped.x + " " + snapped.y);
    }

    // "HUD"'s three quads, in screen pixels from the lower left: "Back" and "Side" white over a green
    // texture, "Front" red without one between them, over "Back".
    void StartHud()
    {
        Transform hud = stage.transform.Find("HUD");
        m_Hud = hud.GetComponent<Canvas>();
        Canvas.willRenderCanvases += () => ++m_WillRender;
        m_HudTexture = new Texture2D(2, 2);
        for (int i = 0; i < 4; ++i)
            m_HudTexture.SetPixel(i % 2, i / 2, new Color(0, 200 / 255f, 0, 1));
        m_HudTexture.Apply();
        HudQuad(hud.Find("Back"), 40, 40, 120, 120, new Color32 { r = 255, g = 255, b = 255, a = 255 }, m_HudTexture);
        HudQuad(hud.Find("Front"), 80, 80, 160, 160, new Color32 { r = 255, a = 255 }, null);
        HudQuad(hud.Find("Side"), 200, 40, 280, 120, new Color32 { r = 255, g = 255, b = 255, a = 255 }, m_HudTexture);
    }

    static void HudQuad(Transform element, float x0, float y0, float x1, float y1, Color32 colour, Texture texture)
    {
        UIVertex[] quad = new UIVertex[4];
        float[] xs = { x0, x0, x1, x1 }, ys = { y0, y1, y1, y0 };
        for (int i = 0; i < 4; ++i)
        {
            quad[i].position = new Vector3(xs[i] - 320, ys[i] - 240, 0);
            quad[i].color = colour;
            quad[i].uv0 = new Vector2(xs[i] == x0 ? 0 : 1, ys[i] == y0 ? 0 : 1);
        }
        CanvasRenderer renderer = element.GetComponent<CanvasRenderer>();
        renderer.SetVertices(quad, 4);
        renderer.SetMaterial(Canvas.GetDefaultCanvasMaterial(), texture);
    }

    // Mip counts and sizes, a PNG round trip, an unreadable texture, a render texture's clear colour
    // read back, and the sample material's passes.
    void ProbeTextures()
    {
        Texture2D large = new Texture2D(64, 32, TextureFormat.ARGB32, true);
        Texture2D small = new Texture2D(2, 2, TextureFormat.ARGB32, false);
        small.SetPixels32(new Color32[] { new Color32 { r = 255, a = 255 }, new Color32 { g = 255, a = 128 },
                                          new Color32 { b = 255, a = 255 }, new Color32 { r = 9, g = 99, b = 199 } });
        small.Apply();
        byte[] png = small.EncodeToPNG();
        Texture2D loaded = new Texture2D(1, 1);
        bool same = loaded.LoadImage(png) && SamePixels(small.GetPixels32(), loaded.GetPixels32());
        Console.WriteLine("Texture " + large.mipmapCount + " " + large.GetPixels32(2).Length + " " +
                          System.Text.Encoding.ASCII.GetString(png, 1, 3) + " " + same);
        Texture2D scratch = new Texture2D(4, 4);
        scratch.name = "Scratch";
        scratch.Apply(false, true);
        try
        {
            scratch.GetPixel(0, 0);
        }
        catch (OrvexException e)
        {
            Console.WriteLine("Caught " + e.Message);
        }
        RenderTexture target = new RenderTexture(256, 100, 32);
        // The new depth buffer holds anything: the fill ignores it.
        Material fill = new Material("Shader \"Orvex/Fill\" { Properties { _Color (\"Colour\", Color) = (1,1,1,1) }\n" +
                                     " SubShader { Pass { ZTest Always ZWrite Off\n" +
                                     " SetTexture [_Dummy] { constantColor [_Color] combine constant } } } }");
        fill.SetColor("_Color", new Color { r = 0.25f, g = 0.5f, b = 0.75f, a = 1 });
        RenderTexture previous = RenderTexture.active;
        RenderTexture.active = target;
        DrawQuad(fill);
        Texture2D back = new Texture2D(256, 100, TextureFormat.ARGB32, false);
        back.ReadPixels(new Rect(0, 0, 256, 100), 0, 0);
        RenderTexture.active = previous;
        Color32 pixel = back.GetPixels32()[100 * 256 / 2 + 128];
        Console.WriteLine("RenderTexture " + target.depth + " " + target.isPowerOfTwo + " (" + pixel.r + ", " +
                          pixel.g + ", " + pixel.b + ", " + pixel.a + ")");
        Console.WriteLine("Material " + sampleTint.passCount + " " + sampleTint.SetPass(5));
    }

    static bool SamePixels(Color32[] a, Color32[] b)
    {
        if (a.Length != b.Length)
            return false;
        for (int i = 0; i < a.Length; ++i)
            if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a)
                return false;
        return true;
    }

    // The material's first pass over the whole of the active target.
    static void DrawQuad(Material material)
    {
        GL.LoadOrtho();
        material.SetPass(0);
        GL.Begin(GL.QUADS);
        GL.TexCoord2(0, 0);
        GL.Vertex3(0, 0, 0);
        GL.TexCoord2(0, 1);
        GL.Vertex3(0, 1, 0);
        GL.TexCoord2(1, 1);
        GL.Vertex3(1, 1, 0);
        GL.TexCoord2(1, 0);
        GL.Vertex3(1, 0, 0);
        GL.End();
    }

    Mesh m_Quad;

    // The scene's light, a refused render mode, the unreadable crate mesh, and a script quad with a
    // renderer's 16-bit sorting order and a property block's float.
    void PrintGraphicsCalls()
    {
        Light[] lights = Light.GetLights(LightType.Directional, 0);
        Console.WriteLine("Lights " + lights.Length + " " + lights[0].name + " " + Number(lights[0].intensity));
        try
        {
            lights[0].renderMode = (LightRenderMode)3;
        }
        catch (ArgumentException e)
        {
            Console.WriteLine("Caught " + e.Message);
        }
        Mesh crate = GameObject.Find("Crate").GetComponent<MeshFilter>().sharedMesh;
        Console.WriteLine("Mesh " + crate.name + " " + crate.vertexCount + " " + crate.vertices.Length);
        m_Quad = new Mesh();
        m_Quad.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(0, 0.5f, 0), new Vector3(0.5f, 0.5f, 0),
                                          new Vector3(0.5f, 0, 0) };
        m_Quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        Vector3 centre = m_Quad.bounds.center;
        GameObject holder = new GameObject("Quad");
        Renderer renderer = (Renderer)holder.AddComponent(typeof(MeshRenderer));
        renderer.sortingOrder = 40000;
        MaterialPropertyBlock block = new MaterialPropertyBlock();
        int glow = Shader.PropertyToID("_Glow");
        block.SetFloat(glow, 1);
        block.SetFloat(glow, 2);
        float set = block.GetFloat(glow);
        block.Clear();
        Console.WriteLine("Quad " + m_Quad.vertexCount + " " + m_Quad.triangles.Length + " (" + Number(centre.x) + ", " +
                          Number(centre.y) + ", " + Number(centre.z) + ") sorting " + renderer.sortingOrder + " block " +
                          Number(set) + " " + Number(block.GetFloat(glow)));
        Destroy(holder);
    }

    // The script quad drawn at once with the glass's pass over black, offset to the middle.
    byte[] DrawGlassQuad()
    {
        RenderTexture target = new RenderTexture(64, 64, 0);
        RenderTexture previous = RenderTexture.active;
        RenderTexture.active = target;
        GL.Clear(false, true, new Color(0, 0, 0, 1));
        GL.PushMatrix();
        GL.LoadOrtho();
        glass.SetPass(0);
        Graphics.DrawMeshNow(m_Quad, new Vector3(0.25f, 0.25f, 0), Quaternion.identity);
        GL.PopMatrix();
        Texture2D quad = new Texture2D(64, 64, TextureFormat.ARGB32, false);
        quad.ReadPixels(new Rect(0, 0, 64, 64), 0, 0);
        quad.Apply();
        RenderTexture.active = previous;
        return quad.EncodeToPNG();
    }

    void Tick()
    {
        Console.WriteLine("Invoked Tick");
    }

    void OnLevelWasLoaded(int level)
    {
        Console.WriteLine("OnLevelWasLoaded " + level);
    }

    void OnApplicationQuit()
    {
        Console.WriteLine("OnApplicationQuit");
    }

    // Call k sees k - 1 fixed steps of the 2D world.
    int m_FixedCalls;
    void FixedUpdate()
    {
        if (++m_FixedCalls == 11)
            Console.WriteLine("Body2D fixed 10 y " + GameObject.Find("Crate2D").transform.position.y.ToString("F3"));
        // Forty steps on, the ball has risen through the one-way platform at y -0.1.
        if (m_FixedCalls == 41)
            Console.WriteLine("Ball2D above " + (GameObject.Find("Ball2D").transform.position.y > -0.1f));
    }

    // The 2D stage drawn once, in the first frame that finds the crate asleep on the ground.
    bool m_Shot2D;
    void ShootSleepingCrate2D()
    {
        GameObject crate2D = GameObject.Find("Crate2D");
        if (m_Shot2D || crate2D == null || crate2D.GetComponent<Rigidbody2D>().IsAwake())
            return;
        m_Shot2D = true;
        GIShot.ShootCamera(GameObject.Find("Physics2D Camera").GetComponent<Camera>(), "Physics2D.png", 640, 480);
        Console.WriteLine("Body2D asleep y " + crate2D.transform.position.y.ToString("F1"));
    }

    void Update()
    {
        ++m_Frames;
        ShootSleepingCrate2D();
        if (m_Frames <= 3)
        {
            m_Cube.transform.Translate(Vector3.right * 0.05f, Space.World);
            m_Cube.transform.Rotate(0, 15, 0);
        }
        // A small crate up and to the left, for every camera of this frame.
        if (crateMesh != null)
            Graphics.DrawMesh(crateMesh, Matrix4x4.TRS(new Vector3(-1.6f, 1.2f, 0.0f), Quaternion.identity,
                                                       new Vector3(0.5f, 0.5f, 0.5f)),
                              crateMaterial, 0, null, 0, null, false, false);
        // The first frames one by one, then every hundredth, so a long run stays readable.
        if (m_Frames <= 3 || m_Frames % 100 == 0)
            Console.WriteLine("Update " + m_Frames);
        if (m_Frames == 2)
        {
            int bufferLength, numBuffers;
            AudioSettings.GetDSPBufferSize(out bufferLength, out numBuffers);
            Console.WriteLine("AudioSettings " + AudioSettings.outputSampleRate + " " + bufferLength + " " + numBuffers);
            Console.WriteLine("Clip " + beep.name + " " + beep.length.ToString("F3") + " " + beep.samples + " " +
                              beep.channels + " " + beep.frequency);
            float[] data = new float[28];
            beep.GetData(data, 0);
            Console.WriteLine("Clip data " + data[1].ToString("F5") + " " + data[27].ToString("F5"));
            Console.WriteLine("Webcams " + WebCamTexture.devices.Length + " Microphones " + Microphone.devices.Length);
            AudioSource speaker = GameObject.Find("Speaker").GetComponent<AudioSource>();
            Console.WriteLine("Speaker " + speaker.clip.name + " " + F2(speaker.minDistance) + " " +
                              F2(speaker.maxDistance) + " " + (int)speaker.rolloffMode);
            // Refused with a warning: the pitch stays.
            speaker.pitch = float.NaN;
            Console.WriteLine("Speaker pitch " + F2(speaker.pitch));
            // Clamped to the zone's ranges; the listener is far outside it.
            AudioReverbZone cave = GameObject.Find("Cave").GetComponent<AudioReverbZone>();
            cave.reflectionsDelay = 0.7f;
            cave.room = 500;
            Console.WriteLine("Cave " + F2(cave.reflectionsDelay) + " " + cave.room);
            // No camera here: the default name, the request as given, and an empty picture (logged).
            WebCamTexture webcam = new WebCamTexture("", 320, 240, 30);
            Console.WriteLine("WebCam " + webcam.deviceName + " " + webcam.requestedWidth + " " + webcam.requestedHeight +
                              " " + webcam.requestedFPS.ToString("F1", CultureInfo.InvariantCulture) + " " +
                              webcam.GetPixels(0, 0, 4, 4).Length);
            AudioMixerGroup[] groups = mixer.FindMatchingGroups("");
            string names = "";
            foreach (AudioMixerGroup group in groups)
                names += " " + group.name;
            Console.WriteLine("Mixer groups " + groups.Length + names);
            float volume;
            bool found = mixer.GetFloat("MusicVolume", out volume);
            Console.WriteLine("Mixer MusicVolume " + found + " " + volume.ToString("F2", CultureInfo.InvariantCulture));
        }

        // "Sparks" waits stopped and empty until frame 3 runs its first half second, which its
        // frame drawn shows.
        ParticleSystem sparks = m_Frames == 2 || m_Frames == 3 ? GameObject.Find("Sparks").GetComponent<ParticleSystem>() : null;
        if (m_Frames == 2)
            Console.WriteLine("Particles " + sparks.particleCount + " stopped " + sparks.isStopped);
        if (m_Frames == 3)
            sparks.Simulate(0.5f, true);
        // After its picture: the start colour kept in 8-bit steps, any non-zero space read as world.
        if (m_Frames == 4)
        {
            ParticleSystem shown = GameObject.Find("Sparks").GetComponent<ParticleSystem>();
            shown.startColor = new Color(0.5f, 0.5f, 0.5f, 1);
            shown.simulationSpace = (ParticleSystemSimulationSpace)2;
            Console.WriteLine("Particles startColor " + shown.startColor.r.ToString("F3", CultureInfo.InvariantCulture) +
                              " space " + (int)shown.simulationSpace);
        }

        // Once level 1 is in: the cameras draw now, and the frame as drawn is written at its end.
        if (m_Frames == 3)
        {
            view.Render();
            inset.Render();
            Application.CaptureScreenshot("Crate.png");
            Console.WriteLine("Screenshot Crate.png");
            Write("checker.png", checker.EncodeToPNG());
            Write("tint.png", DrawTint());
            // The main camera's GUI layer as it just drew: the caption's rectangle, and what lies
            // under a point of the badge and under one outside every element.
            Rect r = caption.GetScreenRect();
            Console.WriteLine("GUIText rect " + r.x + " " + r.y + " " + r.width + " " + r.height);
            GUILayer layer = view.GetComponent<GUILayer>();
            GUIElement onBadge = layer.HitTest(new Vector3(575, 48, 0));
            GUIElement outside = layer.HitTest(new Vector3(10, 10, 0));
            Console.WriteLine("HitTest " + (onBadge != null ? onBadge.name : "none") + " " +
                              (outside != null ? outside.name : "none"));
            // The stage's sprite, then a tight one of its texture and a one-triangle override.
            Sprite tile = GameObject.Find("Sprite").GetComponent<SpriteRenderer>().sprite;
            Vector3 extents = tile.bounds.extents;
            Console.WriteLine("Sprite " + tile.name + " " + tile.vertices.Length + " " + tile.triangles.Length + " uv " +
                              tile.uv[0].x.ToString("F2") + " " + tile.uv[0].y.ToString("F2") + " extents " +
                              extents.x.ToString("F2") + " " + extents.y.ToString("F2") + " " + extents.z.ToString("F2"));
            Sprite tight = Sprite.Create(tile.texture, new Rect(0, 0, 32, 32), new Vector2(0.5f, 0.5f), 100, 0, SpriteMeshType.Tight);
            string made = tight.vertices.Length + " " + tight.triangles.Length;
            tight.OverrideGeometry(new Vector2[] { new Vector2(0, 0), new Vector2(32, 0), new Vector2(0, 32) }, new ushort[] { 0, 1, 2 });
            Console.WriteLine("Sprite tight " + made + " override " + tight.vertices.Length + " " + tight.triangles.Length);
            Console.WriteLine(m_Cube.name + " " + m_Cube.transform.position.ToString("F2"));
            Console.WriteLine("Camera.main " + (Camera.main != null ? Camera.main.name : "none"));
            Console.WriteLine("Body2D awake " + GameObject.Find("Crate2D").GetComponent<Rigidbody2D>().IsAwake());
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[sparks.particleCount];
            sparks.GetParticles(particles);
            Console.WriteLine("Particles " + particles.Length + " paused " + sparks.isPaused);
            Console.WriteLine("Particle x " + particles[0].position.x.ToString("F3"));
            // Straight down beside the 2D crate: only the ground lies under it.
            string under = "Raycast2D";
            foreach (RaycastHit2D hit in Physics2D.RaycastAll(new Vector2(-0.75f, 0), new Vector2(0, -1), 1))
                under += " " + hit.collider.name;
            Console.WriteLine(under);
            // Down through the 2D crate into the ground, into three slots.
            RaycastHit2D[] slots = new RaycastHit2D[3];
            int count = Physics2D.RaycastNonAlloc(new Vector2(-1, 1), new Vector2(0, -1), slots, 5);
            string met = "Physics2D RaycastNonAlloc " + count;
            for (int i = 0; i < count; ++i)
                met += " " + slots[i].collider.name;
            Console.WriteLine(met);
            Console.WriteLine("Physics2D gravity " + Physics2D.gravity.y.ToString("F2"));
        }
        // The sky facing +Z, then turned to face +X; batch mode draws no frame by itself.
        if (m_Frames == 4 || m_Frames == 5)
        {
            sky.enabled = true;
            if (m_Frames == 5)
                sky.transform.RotateAround(new Vector3(0, 1, 0), 90);
            sky.Render();
            string name = m_Frames == 4 ? "Sky.png" : "SkyEast.png";
            Application.CaptureScreenshot(name);
            Console.WriteLine("Screenshot " + name);
        }
        if (m_Frames == 6)
            sky.enabled = false;
        // The GUI alone, enlarged: in batch mode only a super-size capture repaints it.
        if (m_Frames == 7)
        {
            SetCamerasEnabled(false);
            Application.CaptureScreenshot("GUI.png", 2);
            Console.WriteLine("Screenshot GUI.png");
        }
        if (m_Frames == 8)
        {
            SetCamerasEnabled(true);
            Rect pixels = m_Hud.pixelRect;
            Transform hud = m_Hud.transform;
            Console.WriteLine("Canvas " + m_Hud.name + " order " + m_Hud.renderOrder + " rect " + pixels.width + "x" +
                              pixels.height + " depths " + hud.Find("Back").GetComponent<CanvasRenderer>().absoluteDepth +
                              " " + hud.Find("Front").GetComponent<CanvasRenderer>().absoluteDepth + " " +
                              hud.Find("Side").GetComponent<CanvasRenderer>().absoluteDepth + " willRender " +
                              (m_WillRender > 0));
        }
        if (m_Frames == 9)
            ShowProcedural();
        // Ten steps, one a frame; frames are drawn only in the windowed player.
        if (m_Frames == 4)
        {
            m_ProbeRender = reflection.RenderProbe(true, null);
            m_ProbeFrame = m_Frames;
        }
        else if (m_ProbeRender >= 0 && reflection.IsFinishedRendering(m_ProbeRender))
        {
            Console.WriteLine("Reflection probe done after " + (m_Frames - m_ProbeFrame) + " frames");
            m_ProbeRender = -1;
            // The GI debug overlay exists from engine start: its texture type reads 3 (irradiance).
            Console.WriteLine("GI overlay texture type " + (int)OrvexEngineInternal.GIDebugVisualisation.texType);
        }
        // The checker written last frame, read back as a download.
        if (m_Frames == 4)
            Write("quad.png", DrawGlassQuad());
        if (m_Frames == 4)
            m_Download = new WWW("file://" + Path.GetFullPath(OutputPath("checker.png")));
        if (m_Download != null && m_Download.isDone)
        {
            Texture2D image = m_Download.texture;
            Console.WriteLine("WWW checker.png " + image.width + "x" + image.height);
            m_Download.Dispose();
            m_Download = null;
        }
    }

    // Hashes, resources by path, a gradient and a command buffer, a line each.
    void Utilities()
    {
        Console.WriteLine("Hash128 " + Hash128.Parse("0123456789"));
        OrvexEngine.Object found = Resources.Load("Sample/Checker", typeof(Texture2D));
        Console.WriteLine("Resources " + (found ? found.name : "none") + " all " + Resources.LoadAll("Sample").Length +
                          " mesh " + (Resources.Load("Sample/Checker", typeof(Mesh)) == null ? "null" : "found"));
        Gradient gradient = new Gradient();
        gradient.SetKeys(new GradientColorKey[] { new GradientColorKey(new Color(1, 0, 0, 1), 0.5f) },
                         new GradientAlphaKey[] { new GradientAlphaKey(1, 0.5f) });
        GradientColorKey[] keys = gradient.colorKeys;
        Color c = keys[0].color;
        Console.WriteLine("Gradient " + keys.Length + " (" + Number(c.r) + ", " + Number(c.g) + ", " + Number(c.b) + ", " +
                          Number(c.a) + ") " + Number(keys[0].time) + " " + Number(keys[1].time));
        OrvexEngine.Rendering.CommandBuffer commands = new OrvexEngine.Rendering.CommandBuffer();
        int empty = commands.sizeInBytes;
        commands.SetGlobalFloat(1, 0.5f);
        Console.WriteLine("CommandBuffer " + commands.name + " " + empty + " " + commands.sizeInBytes);
        commands.Release();
    }

    // The first Layout and the first Repaint the probe's GUI sees; a green box at (200, 20) with a
    // blue full block of the sample font in its upper left corner.
    void OnGUI()
    {
        EventType type = Event.current.type;
        if ((type == EventType.Layout && !m_SawLayout) || (type == EventType.Repaint && !m_SawRepaint))
            Console.WriteLine("OnGUI " + type);
        if (type == EventType.Repaint && !m_SawRepaint)
        {
            GUISkin skin = GUI.skin;
            Console.WriteLine("GUI skin " + (skin != null ? skin.name + " " + skin.button.name + " " +
                                             (skin.button.hover.background != null) + " " + skin.window.border.top
                                                           : "none"));
        }
        m_SawLayout |= type == EventType.Layout;
        m_SawRepaint |= type == EventType.Repaint;
        if (m_BoxStyle == null)
        {
            Texture2D green = new Texture2D(2, 2, TextureFormat.ARGB32, false);
            Color g = new Color(0, 160 / 255f, 0, 1);
            green.SetPixels(new Color[] { g, g, g, g });
            green.Apply();
            m_BoxStyle = new GUIStyle();
            m_BoxStyle.normal.background = green;
            m_LabelStyle = new GUIStyle();
            m_LabelStyle.font = sampleFont;
            m_LabelStyle.normal.textColor = new Color(0, 0, 1, 1);
        }
        Rect area = new Rect(200, 20, 64, 48);
        GUI.Box(area, GUIContent.none, m_BoxStyle);
        GUI.Label(area, "\u2588", m_LabelStyle);
        // The default skin's label and button, in the default font.
        GUI.Label(new Rect(300, 446, 100, 30), "Orvex");
        GUI.Button(new Rect(420, 446, 100, 30), "Play");
    }
    GUIStyle m_BoxStyle;
    GUIStyle m_LabelStyle;

    // Off for the GUI's capture, so that no renderer's visibility changes.
    void SetCamerasEnabled(bool enabled)
    {
        view.enabled = enabled;
        inset.enabled = enabled;
    }

    // "Sample Tint" over the whole of a 64 x 64 render texture, read back as PNG bytes.
    byte[] DrawTint()
    {
        RenderTexture target = new RenderTexture(64, 64, 0);
        RenderTexture previous = RenderTexture.active;
        RenderTexture.active = target;
        DrawQuad(sampleTint);
        Texture2D tint = new Texture2D(64, 64, TextureFormat.ARGB32, false);
        tint.ReadPixels(new Rect(0, 0, 64, 64), 0, 0);
        tint.Apply();
        RenderTexture.active = previous;
        return tint.EncodeToPNG();
    }

    // The text asset's text stops at its zero byte, its bytes do not; gizmos answer white.
    void PrintAssetCalls()
    {
        Console.WriteLine("TextAsset " + greeting.text + " " + greeting.bytes.Length);
        Console.WriteLine("Billboard " + Number(treeCard.width) + " " + Number(treeCard.height) + " " +
                          Number(treeCard.bottom) + " vertices " + treeCard.vertexCount + " indices " +
                          treeCard.indexCount + " images " + treeCard.imageCount + " " + treeCard.material.name);
        Gizmos.color = new Color { r = 1, g = 0, b = 0, a = 1 };
        Color gizmo = Gizmos.color;
        Console.WriteLine("Gizmos " + Number(gizmo.r) + " " + Number(gizmo.g) + " " + Number(gizmo.b) + " " +
                          Number(gizmo.a));
    }

    // In the folder ORVEX_SAMPLE_OUTPUT names, else the current one.
    static string OutputPath(string name)
    {
        string folder = Environment.GetEnvironmentVariable("ORVEX_SAMPLE_OUTPUT");
        return string.IsNullOrEmpty(folder) ? name : Path.Combine(folder, name);
    }

    // Into the folder ORVEX_SAMPLE_OUTPUT names, else the current one.
    static void Write(string name, byte[] bytes)
    {
        if (bytes == null)
        {
            Console.WriteLine("Could not encode " + name);
            return;
        }
        File.WriteAllBytes(OutputPath(name), bytes);
        Console.WriteLine("Wrote " + name);
    }
}
