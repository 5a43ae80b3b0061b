// Surfaces coloured by their vertex colours.
varying vec4 vColor;

void setTexCoord()
{
  vColor = gl_Color;
}
