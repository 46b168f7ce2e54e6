using System;
using System.Globalization;
using OrvexEngine;

// The animation camera: from its first fixed step plays "Bobber"'s legacy clip and wakes "Mover"'s
// Animator, prints where the bobbing and the sliding child are after three counts of steps (and
// what the Animator says it plays), and once both clips have run out draws them.
public class AnimShot : VudiDoverezor
{
    public Animation bobber;
    public Transform bob;
    public Animator mover;
    public Transform slider;
    int step;
    bool shot;

    void FixedUpdate()
    {
        if (step == 0)
        {
            bobber.Play();
            mover.enabled = true;
        }
        else if (step == 10 || step == 40 || step == 60)
        {
            Console.WriteLine("Bob " + step + " " + bob.localPosition.x.ToString("F2", CultureInfo.InvariantCulture));
            Console.WriteLine("Slider " + step + " " + slider.localPosition.x.ToString("F2", CultureInfo.InvariantCulture));
            if (step != 40)
            {
                AnimatorStateInfo state = mover.GetCurrentAnimatorStateInfo(0);
                Console.WriteLine("Slider state " + state.IsName("Slide") + " " +
                                  state.normalizedTime.ToString("F2", CultureInfo.InvariantCulture) + " " +
                                  state.length.ToString("F2", CultureInfo.InvariantCulture));
            }
            if (step == 10)
                Console.WriteLine("Slider layers " + mover.layerCount + " " + mover.GetLayerName(0));
        }
        step++;
    }

    void Update()
    {
        if (shot || step <= 60)
            return;
        shot = true;
        GIShot.ShootCamera(GetComponent<Camera>(), "Animated.png", 64, 64);
    }
}
