// Proxy geometry of a stack: its bounding box in the stack's own coordinates.
varying vec3 objectPos;

void main()
{
  gl_Position = ftransform();
  objectPos = gl_Vertex.xyz / gl_Vertex.w;
  gl_FrontColor = gl_Color;
}
