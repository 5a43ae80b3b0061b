// Lit surface colour from a 2D texture.
uniform sampler2D tex;
uniform float opacity;
uniform float brightness;
varying vec2 texCoord;

vec4 light(vec4 color);

void setColor()
{
  vec4 c = light(texture2D(tex, texCoord));
  gl_FragColor = brightness * c;
  gl_FragColor.a *= opacity;
}
