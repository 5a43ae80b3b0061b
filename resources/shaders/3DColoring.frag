// Helpers for the generated stack colouring code: labels, texture space and clip planes.
uniform int colorCount;
uniform sampler1D labelColormap;
uniform vec3 origin;
uniform vec3 imageSize;
uniform ivec3 texSize;
uniform ivec3 hasClipped;

// The label held by a 16-bit normalised texture value.
int floatToLabel(float value)
{
  return int(floor(value * 65535.0 + 0.5));
}

vec4 baseIndexColor(float value)
{
  if(value == 0.0)
    return vec4(0.0, 0.0, 0.0, 0.0);
  return texture1D(labelColormap, (float(floatToLabel(value)) + 0.5) / float(colorCount));
}

bool texInRange(vec3 texCoord)
{
  return all(greaterThanEqual(texCoord, vec3(0.0))) && all(lessThanEqual(texCoord, vec3(1.0)));
}

vec3 texToRealPos(vec3 texCoord)
{
  vec4 p = gl_ModelViewMatrix * vec4(texCoord * imageSize + origin, 1.0);
  return p.xyz / p.w;
}

float doShading(vec3 vPos, vec3 cPos)
{
  vec3 n = normalize(vPos - cPos);
  float f = abs(dot(n, vec3(0.577, 0.577, 0.577))) + abs(dot(n, vec3(-0.577, 0.577, 0.577)));
  return 0.7 + 0.15 * f;
}

float planeValue(vec4 plane, vec3 pos)
{
  return dot(plane, vec4(pos, 1.0));
}

bool pairClips(vec4 p0, vec4 p1, vec3 pos)
{
  return planeValue(p0, pos) < 0.0 || planeValue(p1, pos) < 0.0;
}

bool isClipped(vec3 pos)
{
  if(hasClipped.x != 0 && pairClips(gl_ClipPlane[0], gl_ClipPlane[1], pos))
    return true;
  if(hasClipped.y != 0 && pairClips(gl_ClipPlane[2], gl_ClipPlane[3], pos))
    return true;
  if(hasClipped.z != 0 && pairClips(gl_ClipPlane[4], gl_ClipPlane[5], pos))
    return true;
  return false;
}

// Cuts the eye-space segment to the slab between the two planes of a pair.
void clipPair(vec4 p0, vec4 p1, inout vec3 start, inout vec3 end)
{
  float s0 = planeValue(p0, start), s1 = planeValue(p1, start);
  float e0 = planeValue(p0, end), e1 = planeValue(p1, end);
  if((s0 < 0.0 && e0 < 0.0) || (s1 < 0.0 && e1 < 0.0))
    discard;
  if(s0 * e0 < 0.0 || s1 * e1 < 0.0) {
    float l0 = s0 / (s0 - e0);
    float l1 = s1 / (s1 - e1);
    if(l0 > l1) {
      float t = l0;
      l0 = l1;
      l1 = t;
    }
    vec3 dir = end - start;
    vec3 newStart = l0 > 0.0 ? start + l0 * dir : start;
    vec3 newEnd = l1 < 1.0 ? start + l1 * dir : end;
    start = newStart;
    end = newEnd;
  }
}

void doRayClip(inout vec3 start, inout vec3 end)
{
  if(hasClipped.x != 0)
    clipPair(gl_ClipPlane[0], gl_ClipPlane[1], start, end);
  if(hasClipped.y != 0)
    clipPair(gl_ClipPlane[2], gl_ClipPlane[3], start, end);
  if(hasClipped.z != 0)
    clipPair(gl_ClipPlane[4], gl_ClipPlane[5], start, end);
}
