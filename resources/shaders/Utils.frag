// Colour and integer helpers. A premultiplied colour keeps its transparency (1 - alpha) in the
// fourth channel, so that "nothing" is (0, 0, 0, 1) and layers compose by multiplication.

int imin(int a, int b) { return a < b ? a : b; }
int imax(int a, int b) { return a > b ? a : b; }
float fabs(float x) { return x < 0.0 ? -x : x; }
vec3 vabs(vec3 v) { return abs(v); }
float fdot(vec3 a, vec3 b) { return dot(a, b); }
int fmod(int value, int div) { return value - (value / div) * div; }
vec4 maxColor(vec4 c0, vec4 c1) { return max(c0, c1); }

vec4 premulColor(vec4 col)
{
  return vec4(col.rgb * col.a, 1.0 - col.a);
}

vec4 normalColor(vec4 col)
{
  float alpha = 1.0 - col.a;
  if(alpha <= 0.0)
    return vec4(0.0, 0.0, 0.0, 0.0);
  return vec4(col.rgb / alpha, alpha);
}

vec4 mixColors(vec4 c0, vec4 c1)
{
  return vec4(max(c0.rgb, c1.rgb), min(c0.a, c1.a));
}
