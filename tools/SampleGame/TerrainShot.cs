using System;
using System.Globalization;
using OrvexEngine;

// Level 1's terrain camera: in frame 12 prints the sample terrain data's resolution and its heights
// at two points of cell (10, 7), one on each side of the cell's diagonal.
public class TerrainShot : VudiDoverezor
{
    public TerrainData data;
    bool done;

    void Update()
    {
        if (done || Time.frameCount < 12)
            return;
        done = true;
        Console.WriteLine("TerrainData " + data.heightmapResolution + " " + Height(0.3359375f, 0.2265625f) + " " +
                          Height(0.3203125f, 0.2421875f));
    }

    string Height(float x, float z)
    {
        return data.GetInterpolatedHeight(x, z).ToString("F4", CultureInfo.InvariantCulture);
    }
}
