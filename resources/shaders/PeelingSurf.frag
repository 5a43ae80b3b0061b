// Main function of every surface program. While peeling, only fragments strictly between the
// composed front and the opaque scene survive.
uniform sampler2D backDepth;
uniform sampler2D frontDepth;
uniform bool peeling;
varying vec4 realPos;

const float EPSILON = 1e-7;

void setColor();

void main()
{
  if(peeling) {
    vec3 s = (realPos.xyz / realPos.w + 1.0) / 2.0;
    if(texture2D(backDepth, s.xy).a - EPSILON <= s.z)
      discard;
    if(texture2D(frontDepth, s.xy).a + EPSILON >= s.z)
      discard;
  }
  setColor();
  if(gl_FragColor.a == 0.0)
    discard;
}
