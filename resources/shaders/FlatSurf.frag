// Vertex colours without lighting.
uniform float opacity;
uniform float brightness;
varying vec4 vColor;

void setColor()
{
  gl_FragColor = vColor;
  gl_FragColor.a *= opacity;
}
