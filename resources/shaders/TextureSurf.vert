// Surfaces coloured by a 2D texture.
varying vec2 texCoord;

void setTexCoord()
{
  texCoord = gl_MultiTexCoord0.xy;
}
