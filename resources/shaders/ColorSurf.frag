// Lit vertex colours.
uniform float opacity;
uniform float brightness;
varying vec4 vColor;

vec4 light(vec4 color);

void setColor()
{
  gl_FragColor = light(vColor);
  gl_FragColor.a *= opacity;
}
