// Picking colours, positioned and clipped like the visible surfaces.
uniform float explode;
uniform bool cellClipping;
attribute vec3 clipPos;

void main()
{
  vec4 v = gl_Vertex;
  if(explode > 1.0)
    v = gl_Vertex + vec4(clipPos * (explode - 1.0), 0.0);
  gl_Position = gl_ModelViewProjectionMatrix * v;

  if(cellClipping) {
    if(explode > 1.0)
      gl_ClipVertex = gl_ModelViewMatrix * vec4(clipPos * explode, 1.0);
    else
      gl_ClipVertex = gl_ModelViewMatrix * vec4(clipPos, 1.0);
  } else
    gl_ClipVertex = gl_ModelViewMatrix * v;
  gl_FrontColor = gl_Color;
}
