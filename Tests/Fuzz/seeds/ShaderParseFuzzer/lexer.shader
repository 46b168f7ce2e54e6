/* a /* nested */ comment */
Shader "L" {
// line#LINE 100
 SubShader { Pass { ZTest [_Z]
 Less ColorMask 0 } }
#warning look here
}
