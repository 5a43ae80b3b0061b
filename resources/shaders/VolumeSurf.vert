// Surfaces coloured by a stack: 3D texture coordinate through texture matrix 0.
varying vec3 texCoord;

void setTexCoord()
{
  vec4 t = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  texCoord = t.xyz / t.w;
}
