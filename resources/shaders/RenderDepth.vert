// Copies a colour texture and its depth back into a framebuffer.
varying vec2 texCoord;

void main()
{
  texCoord = (gl_ModelViewProjectionMatrix * gl_Vertex).xy / 2.0 + 0.5;
  gl_Position = ftransform();
  gl_FrontColor = gl_Color;
}
