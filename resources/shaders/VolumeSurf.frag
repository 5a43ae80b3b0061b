// Colour of a surface point taken from the stack around it.
uniform float opacity;
varying vec3 texCoord;

vec4 light(vec4 color);
vec4 volSurfColor(vec3 texCoord);

void setColor()
{
  if(any(lessThan(texCoord, vec3(0.0))) || any(greaterThan(texCoord, vec3(1.0))))
    discard;
  vec4 c = light(volSurfColor(texCoord));
  c.a *= opacity;
  gl_FragColor = c;
}
