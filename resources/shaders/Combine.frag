// One peeling step: the mixed volumes go behind the composed front, then the new peel behind both.
uniform sampler2D front;
uniform sampler2D back;
uniform sampler2D front_depth;
uniform sampler2D back_depth;
varying vec2 texCoord;

vec4 premulColor(vec4 col);
vec4 mixedColor();

vec4 behind(vec4 b, vec4 f)
{
  return vec4(f.a * b.rgb + f.rgb, b.a * f.a);
}

void main()
{
  vec4 F = premulColor(texture2D(front, texCoord));
  vec4 B = premulColor(texture2D(back, texCoord));
  vec4 V = mixedColor();
  float fd = texture2D(front_depth, texCoord).a;
  float bd = texture2D(back_depth, texCoord).a;

  vec4 R = behind(V, F);
  float depth;
  if(bd == 1.0)
    depth = 0.999999;  // nothing peeled here
  else {
    R = behind(B, R);
    depth = max(fd, bd);
  }
  float alpha = 1.0 - R.a;
  gl_FragColor = alpha > 0.0 ? vec4(R.rgb / alpha, alpha) : vec4(0.0);
  gl_FragDepth = depth;
}
