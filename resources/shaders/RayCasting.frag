// Marches the view ray through the stack between the composed front and the current peel (or the
// opaque scene), front to back in premultiplied colours.
uniform sampler2D solid;
uniform sampler2D back;
uniform sampler2D front;
uniform sampler2D frontColor;
uniform sampler2D occlusion;
uniform float slices;
uniform vec3 origin;
uniform vec3 imageSize;
uniform ivec3 texSize;

varying vec3 objectPos;

vec4 color(vec3 texCoord);
void rayClip(inout vec3 start, inout vec3 end);

vec3 toEye(vec3 p)
{
  vec4 e = gl_ModelViewMatrix * vec4(p, 1.0);
  return e.xyz / e.w;
}

vec3 toObject(vec3 e)
{
  vec4 p = gl_ModelViewMatrixInverse * vec4(e, 1.0);
  return p.xyz / p.w;
}

// Object-space point at this pixel for a window depth.
vec3 depthPoint(vec2 screen, float depth)
{
  vec4 p = gl_ModelViewProjectionMatrixInverse * vec4(screen * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
  return p.xyz / p.w;
}

// Position of q along start + s (end - start).
float segmentParam(vec3 q, vec3 start, vec3 dir)
{
  return dot(q - start, dir) / dot(dir, dir);
}

void main()
{
  // A fragment that is dropped keeps running beside its neighbours on some renderers: every
  // reason to drop it also empties its march, so it costs no samples.
  bool live = true;
  vec3 boxMin = origin;
  vec3 boxMax = origin + imageSize;
  vec3 p = objectPos;
  vec3 v = -normalize(vec3(gl_ModelViewMatrix[0][2], gl_ModelViewMatrix[1][2], gl_ModelViewMatrix[2][2]));

  float tmin = -1e20;
  float tmax = 1e20;
  for(int i = 0; i < 3; ++i) {
    if(abs(v[i]) > 1e-8) {
      float t1 = (boxMin[i] - p[i]) / v[i];
      float t2 = (boxMax[i] - p[i]) / v[i];
      tmin = max(tmin, min(t1, t2));
      tmax = min(tmax, max(t1, t2));
    } else if(p[i] < boxMin[i] || p[i] > boxMax[i])
      live = false;
  }
  if(tmin > tmax)
    live = false;

  vec3 start = toEye(p + tmin * v);
  vec3 end = toEye(p + tmax * v);
  rayClip(start, end);
  start = toObject(start);
  end = toObject(end);

  vec4 sp = gl_ModelViewProjectionMatrix * vec4(start, 1.0);
  vec2 screen = (sp.xy / sp.w + 1.0) / 2.0;

  float frontAlpha = texture2D(frontColor, screen).a;
  if(texture2D(occlusion, screen).a == 0.0 || frontAlpha > 0.99)
    live = false;

  vec3 dir = end - start;
  float farDepth = min(texture2D(back, screen).a, texture2D(solid, screen).a);
  float sFar = segmentParam(depthPoint(screen, farDepth), start, dir);
  if(sFar < 0.0)
    live = false;
  if(sFar < 1.0)
    end = start + sFar * dir;
  dir = end - start;

  float sNear = segmentParam(depthPoint(screen, texture2D(front, screen).a), start, dir);
  if(sNear > 1.0)
    live = false;
  if(sNear > 0.0)
    start = start + sNear * dir;
  dir = end - start;

  vec3 texStart = (start - origin) / imageSize;
  vec3 texEnd = (end - origin) / imageSize;
  vec3 voxels = imageSize / vec3(texSize);
  float voxel = min(voxels.x, min(voxels.y, voxels.z));
  vec3 span = abs(dir);
  float len = max(span.x, max(span.y, span.z)) / voxel;
  int n = int(8.0 * ceil(len * slices));
  if(n < 1)
    n = 1;
  if(!live)
    discard;
  if(!live)
    n = 0;
  vec3 texStep = (texEnd - texStart) / float(n);
  float thickness = length(dir / float(n)) / voxel;

  vec4 c = vec4(0.0, 0.0, 0.0, 1.0);
  frontAlpha = 1.0 - frontAlpha;
  for(int k = 0; k < n; ++k) {
    vec4 s = color(texStart + float(k) * texStep);
    if(s.a < 1.0) {
      float t = pow(s.a, thickness);
      s.rgb *= (t - 1.0) / (s.a - 1.0);
      s.a = t;
    }
    c.rgb += c.a * s.rgb;
    c.a *= s.a;
    frontAlpha *= s.a;
    if(frontAlpha < 0.01)
      break;
  }

  float alpha = 1.0 - c.a;
  vec3 rgb = alpha > 0.0 ? c.rgb / alpha : c.rgb;
  gl_FragColor = vec4(rgb, alpha);
}
