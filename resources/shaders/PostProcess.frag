// Brightness, contrast and an optional unsharp mask on the final image.
uniform sampler2D texId;
uniform ivec2 texSize;
uniform bool unsharp;
uniform float brightness;
uniform float contrast;
uniform float amount;
uniform float kernel[9];
varying vec2 texCoord;

void main()
{
  vec4 col = texture2D(texId, texCoord);
  if(unsharp) {
    vec2 d = vec2(1.0 / float(texSize.x), 1.0 / float(texSize.y));
    vec4 mask = kernel[0] * texture2D(texId, texCoord + vec2(-d.x, d.y))
                + kernel[1] * texture2D(texId, texCoord + vec2(0.0, d.y))
                + kernel[2] * texture2D(texId, texCoord + vec2(d.x, d.y))
                + kernel[3] * texture2D(texId, texCoord + vec2(-d.x, 0.0))
                + kernel[4] * col
                + kernel[5] * texture2D(texId, texCoord + vec2(d.x, 0.0))
                + kernel[6] * texture2D(texId, texCoord + vec2(-d.x, -d.y))
                + kernel[7] * texture2D(texId, texCoord + vec2(0.0, -d.y))
                + kernel[8] * texture2D(texId, texCoord + vec2(d.x, -d.y));
    col = col + amount * (col - mask);
  }
  col.rgb = (col.rgb - 0.5) * contrast + 0.5 + brightness;
  gl_FragColor = col;
}
