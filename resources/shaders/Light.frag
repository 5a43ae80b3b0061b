// Per-pixel lighting with the four fixed-function lights, lit on both sides.
varying vec3 nor;
varying vec3 lightPos;

const bool twoSided = true;
const int nbLights = 4;

vec4 light(vec4 color)
{
  bool front = gl_FrontFacing || !twoSided;
  vec3 n = normalize(nor);
  if(!front)
    n = -n;
  vec4 sum = front ? gl_FrontLightModelProduct.sceneColor : gl_BackLightModelProduct.sceneColor;
  vec4 matSpecular = front ? gl_FrontMaterial.specular : gl_BackMaterial.specular;
  float shininess = front ? gl_FrontMaterial.shininess : gl_BackMaterial.shininess;
  vec4 spec = vec4(0.0);

  for(int i = 0; i < nbLights; ++i) {
    vec4 pos = gl_LightSource[i].position;
    vec3 ld = pos.w == 0.0 ? pos.xyz : pos.xyz / pos.w - lightPos;
    float len = length(ld);
    if(len <= 0.0)
      continue;
    ld /= len;
    float d = dot(n, ld);
    float intensity = max(d, 0.0);
    vec4 diffuse = intensity * (color * gl_LightSource[i].diffuse);

    float spot = 1.0;
    if(gl_LightSource[i].spotCutoff != 180.0) {
      if(-d >= gl_LightSource[i].spotCosCutoff)
        spot = pow(dot(-ld, gl_LightSource[i].spotDirection), gl_LightSource[i].spotExponent);
      else
        spot = 0.0;
    }
    float att = 1.0;
    if(pos.w != 0.0) {
      float dist = length(ld);
      att = 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * dist
                   + gl_LightSource[i].quadraticAttenuation * dist * dist);
    }
    vec3 h = normalize(gl_LightSource[i].halfVector.xyz);
    float specTerm = pow(max(dot(n, h), 0.0), shininess);
    vec4 specLight = intensity != 0.0 ? specTerm * (matSpecular * gl_LightSource[i].specular) : vec4(0.0);

    sum += spot * att * (diffuse + color * gl_LightSource[i].ambient);
    spec += spot * att * specLight;
  }
  return vec4((sum + spec).rgb, color.a);
}
