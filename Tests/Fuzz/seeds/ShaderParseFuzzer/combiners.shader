Shader "C" { SubShader { Pass {
SetTexture [_A] { combine previous +- texture }
SetTexture [_B] { combine texture * primary +- previous Quad }
SetTexture [_C] { combine texture dot3 primary, texture dot3rgba constant }
SetTexture [_D] { combine texture * primary - previous }
} } }
