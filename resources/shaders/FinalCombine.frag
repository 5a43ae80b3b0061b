// The composed peels and volumes over the opaque scene.
uniform sampler2D front;
uniform sampler2D back;
varying vec2 texCoord;

vec4 premulColor(vec4 col);
vec4 normalColor(vec4 col);

void main()
{
  vec4 F = premulColor(texture2D(front, texCoord));
  vec4 B = premulColor(texture2D(back, texCoord));
  vec4 R = vec4(F.a * B.rgb + F.rgb, B.a * F.a);
  gl_FragColor = normalColor(R);
}
