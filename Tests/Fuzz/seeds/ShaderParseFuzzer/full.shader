Shader "Test/Full" {
Properties {
  [hideininspector] [MyDrawer(1)] _Color ("Color", Color) = (1, 0, 0, 1)
  _V ("V", Float) = (1, 2, 3, 4)
  _Amount ("Amount", Range(0, 2)) = 0.5
  _MainTex ("Base", 2D) = "white" { TexGen SphereMap Matrix [_M] }
  _Cube ("Cube", Cube) = "black" {}
}
Category { Tags { "Queue" = "Transparent" } LOD 200
SubShader { LOD 100 Tags { "Queue" = "Transparent" RenderType = Opaque }
  Pass { Name "Base" Blend SrcAlpha OneMinusSrcAlpha, One Zero AlphaTest Greater [_Cutoff]
    ZTest LEqual ZWrite Off Cull Front Offset 1, 2 ColorMask RGB AlphaToMask On
    Material { Diffuse [_Color] Shininess [_Shininess] Ambient (1, 1, 1) }
    Fog { Mode Exp2 Color (1, 1, 1, 1) Density 0.5 Range 1, 5 }
    Stencil { Ref 2 ReadMask 255 Comp Equal PassFront Replace ZFailBack DecrWrap }
    Lighting On SeparateSpecular On ColorMaterial AmbientAndDiffuse
    BindChannels { Bind "vertex", vertex Bind "normal", normal Bind "texcoord", texcoord0 }
    Program "vp" { SubProgram "opengl " { Keywords { "FOO" "SHADOWS_NATIVE" } "ok"
      Bind "vertex" Vertex Float 0 [_A] Vector 1 [_B] 3 Matrix 2 [_M] SetTexture 0 [_T] 2D 1
      ConstBuffer "CB" 64 Vector 3 [_InCB] BindCB "CB" 0 SetBuffer 1 [_Buf] } SubProgram { "ok" } }
    Program "fp" { SubProgram { "ok" } }
    SetTexture [_MainTex] { ConstantColor [_Tint] combine texture * constant Double, texture }
    SetTexture [_Detail] { combine previous lerp(texture alpha) One - primary Matrix [orvex_LightmapMatrix] } }
  GrabPass { Name "grab" "_Grabbed" Tags { A = B } }
  UsePass "Other/BASE"
}
}
Fallback "Diffuse", 2
Dependency "Base" = "Other"
CustomEditor "Editor"
}
