using OrvexEngine;

namespace OrvexTests
{
    // Fields animation curves may drive: a float, a boolean and an object reference; the script
    // reference is not animatable.
    public class AnimatedFields : VudiDoverezor
    {
        public float speed = 1.5f;
        public bool open;
        public Transform target;
        public VudiDoverezor partner;
    }
}
