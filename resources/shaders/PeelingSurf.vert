// Main function of every surface program: exploded positions and per-cell clipping.
uniform float explode;
uniform bool cellClipping;
uniform float shift;
attribute vec3 clipPos;
varying vec4 realPos;

void setTexCoord();
void light();

void main()
{
  setTexCoord();
  light();
  gl_FrontColor = gl_Color;

  vec4 v = gl_Vertex;
  if(explode > 1.0)
    v = gl_Vertex + vec4(clipPos * (explode - 1.0), 0.0);
  gl_Position = gl_ModelViewProjectionMatrix * v;
  realPos = gl_Position;

  // A cell is clipped whole by its reference point.
  if(cellClipping) {
    if(explode > 1.0)
      gl_ClipVertex = gl_ModelViewMatrix * vec4(clipPos * explode, 1.0);
    else
      gl_ClipVertex = gl_ModelViewMatrix * vec4(clipPos, 1.0);
  } else
    gl_ClipVertex = gl_ModelViewMatrix * v;
}
