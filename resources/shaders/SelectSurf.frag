// Cells with alpha 0 are hidden from picking; all others are written opaque.
void main()
{
  vec4 c = gl_Color;
  if(c.a <= 0.0)
    discard;
  gl_FragColor = vec4(c.rgb, 1.0);
}
