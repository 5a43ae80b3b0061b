/*
 * Builds GLSL programs from ordered source pieces and feeds them their uniform values. Editing the
 * piece lists only clears `compiled_`; `setupShaders` then gathers the texts, compares them with
 * those of the linked program and compiles only on a difference. To draw, call `setupShaders`,
 * `useShaders` and `setupUniforms` in that order, because uniforms go to the program in use.
 * `setUniform` merely stores a value, so it can be called before a program exists.
 */
#include "draw/Shader.h"

#include "draw/GLFuncs.h"

#include <QFile>
#include <QOpenGLFunctions_3_0>

#include <iostream>

namespace vlt {

// The one-argument constructor fills slot 0 and leaves the others zero; only the type and the
// remaining slots are set here. The other vector factories work the same way.
GLSLValue GLSLValue::ivec2(int x, int y)
{
  GLSLValue v(x);
  v.type_ = IVec2;
  v.i_[1] = y;
  return v;
}

GLSLValue GLSLValue::ivec3(int x, int y, int z)
{
  GLSLValue v(x);
  v.type_ = IVec3;
  v.i_[1] = y;
  v.i_[2] = z;
  return v;
}

GLSLValue GLSLValue::vec2(float x, float y)
{
  GLSLValue v(x);
  v.type_ = Vec2;
  v.f_[1] = y;
  return v;
}

GLSLValue GLSLValue::vec3(float x, float y, float z)
{
  GLSLValue v(x);
  v.type_ = Vec3;
  v.f_[1] = y;
  v.f_[2] = z;
  return v;
}

// Comparing all slots of both arrays works because the factories leave unused ones at zero. Values
// of different types differ even when their numbers agree, so int 1 is not float 1.
bool GLSLValue::operator==(const GLSLValue& o) const
{
  if(type_ != o.type_)
    return false;
  for(int k = 0; k < 3; ++k)
    if(i_[k] != o.i_[k] || f_[k] != o.f_[k])
      return false;
  return true;
}

void GLSLValue::upload(int location) const
{
  if(!glfuncs || location < 0)
    return;
  switch(type_) {
  case Int: glfuncs->glUniform1i(location, i_[0]); break;
  case Float: glfuncs->glUniform1f(location, f_[0]); break;
  case IVec2: glfuncs->glUniform2i(location, i_[0], i_[1]); break;
  case IVec3: glfuncs->glUniform3i(location, i_[0], i_[1], i_[2]); break;
  case Vec2: glfuncs->glUniform2f(location, f_[0], f_[1]); break;
  case Vec3: glfuncs->glUniform3f(location, f_[0], f_[1], f_[2]); break;
  }
}

Shader::Shader(int verbosity) : verbosity_(verbosity) {}

// The linked program and `linkedSources_` are kept, so adding the same pieces again lets
// `setupShaders` reuse that program.
void Shader::init()
{
  cleanShaders();
  compiled_ = false;
}

void Shader::addVertexShader(const QString& path)
{
  vertex_.push_back({true, path});
  compiled_ = false;
}

void Shader::addFragmentShader(const QString& path)
{
  fragment_.push_back({true, path});
  compiled_ = false;
}

void Shader::addVertexShaderCode(const QString& code)
{
  vertex_.push_back({false, code});
  compiled_ = false;
}

void Shader::addFragmentShaderCode(const QString& code)
{
  fragment_.push_back({false, code});
  compiled_ = false;
}

bool Shader::changeFragmentShaderCode(int index, const QString& code)
{
  if(index < 0 || size_t(index) >= fragment_.size())
    return false;
  Piece& p = fragment_[size_t(index)];
  // Identical code leaves `compiled_` as it was. A file piece is always replaced, even if its path
  // equals the new code.
  if(!p.file && p.text == code)
    return true;
  p = {false, code};
  compiled_ = false;
  return true;
}

void Shader::cleanShaders()
{
  vertex_.clear();
  fragment_.clear();
  uniforms_.clear();
}

// Appends one text per piece in list order, so an index into `out` is also an index into `pieces`
// when `out` starts empty. Files are read anew on each call; on failure `out` keeps the texts read
// so far.
bool Shader::readPieces(const std::vector<Piece>& pieces, std::vector<QString>& out, QString* error) const
{
  for(const Piece& p : pieces) {
    if(!p.file) {
      out.push_back(p.text);
      continue;
    }
    QFile f(p.text);
    if(!f.open(QIODevice::ReadOnly)) {
      if(error)
        *error = QString("Error opening shader file %1").arg(p.text);
      return false;
    }
    out.push_back(QString::fromUtf8(f.readAll()));
  }
  return true;
}

bool Shader::sources(std::vector<QString>& vertex, std::vector<QString>& fragment, QString* error) const
{
  vertex.clear();
  fragment.clear();
  return readPieces(vertex_, vertex, error) && readPieces(fragment_, fragment, error);
}

namespace {

QString infoLog(bool program, unsigned id)
{
  // GL counts the terminating NUL in the length, so 1 means an empty log.
  GLint len = 0;
  if(program)
    glfuncs->glGetProgramiv(id, GL_INFO_LOG_LENGTH, &len);
  else
    glfuncs->glGetShaderiv(id, GL_INFO_LOG_LENGTH, &len);
  if(len <= 1)
    return QString();
  QByteArray log(len, '\0');
  if(program)
    glfuncs->glGetProgramInfoLog(id, len, nullptr, log.data());
  else
    glfuncs->glGetShaderInfoLog(id, len, nullptr, log.data());
  return QString::fromUtf8(log.constData());
}

}

bool Shader::setupShaders()
{
  std::vector<QString> vs, fs;
  QString error;
  if(!sources(vs, fs, &error)) {
    if(verbosity_ > 0)
      std::cerr << error.toStdString() << std::endl;
    compiled_ = false;
    return false;
  }
  // The joined texts identify the build: unchanged pieces reuse the linked program.
  QString all;
  // The NUL after each piece keeps its boundary in the key: "ab", "c" and "a", "bc" join to
  // different texts. The character 1 marks where the fragment pieces begin.
  for(const QString& s : vs)
    all += s + QChar(0);
  all += QChar(1);
  for(const QString& s : fs)
    all += s + QChar(0);
  // Also restores `compiled_` after a piece was changed and then changed back.
  if(program_ && all == linkedSources_) {
    compiled_ = true;
    return true;
  }
  if(!glfuncs) {
    compiled_ = false;
    return false;
  }
  // The old program goes before the new one is tried, so a failed build leaves no program at all.
  release();

  std::vector<unsigned> made;
  auto compile = [&](GLenum kind, const QString& text, int index) -> bool {
    const GLuint id = glfuncs->glCreateShader(kind);
    // Recorded before compiling, so that a shader that fails is deleted with the others.
    made.push_back(id);
    // `src` must stay alive until `glShaderSource` has copied the text behind `ptr`.
    const QByteArray src = text.toUtf8();
    const char* ptr = src.constData();
    const GLint len = GLint(src.size());
    glfuncs->glShaderSource(id, 1, &ptr, &len);
    glfuncs->glCompileShader(id);
    GLint ok = GL_FALSE;
    glfuncs->glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if(ok != GL_TRUE) {
      if(verbosity_ > 0) {
        const std::vector<Piece>& list = kind == GL_VERTEX_SHADER ? vertex_ : fragment_;
        const Piece& p = list[size_t(index)];
        std::cerr << "Error compiling " << (kind == GL_VERTEX_SHADER ? "vertex" : "fragment")
                  << " shader " << (p.file ? p.text.toStdString() : QString("code piece %1").arg(index).toStdString())
                  << ":\n" << infoLog(false, id).toStdString() << std::endl;
      }
      return false;
    }
    return true;
  };
  bool ok = true;
  for(size_t i = 0; ok && i < vs.size(); ++i)
    ok = compile(GL_VERTEX_SHADER, vs[i], int(i));
  for(size_t i = 0; ok && i < fs.size(); ++i)
    ok = compile(GL_FRAGMENT_SHADER, fs[i], int(i));

  // Created even after a compile error, so both kinds of failure share the cleanup below.
  const GLuint prog = glfuncs->glCreateProgram();
  if(ok) {
    for(unsigned id : made)
      glfuncs->glAttachShader(prog, id);
    glfuncs->glLinkProgram(prog);
    GLint linked = GL_FALSE;
    glfuncs->glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    if(linked != GL_TRUE) {
      if(verbosity_ > 0)
        std::cerr << "Error linking shaders:\n" << infoLog(true, prog).toStdString() << std::endl;
      ok = false;
    }
  }
  // The members take over the new objects before `ok` is tested, because `release` deletes only
  // what they hold.
  program_ = prog;
  shaders_ = made;
  if(!ok) {
    release();
    compiled_ = false;
    return false;
  }
  // Set on success only; after a failure the key is empty and the next call compiles again.
  linkedSources_ = all;
  compiled_ = true;
  return true;
}

void Shader::setUniform(const QString& name, const GLSLValue& value)
{
  uniforms_[name] = value;
}

void Shader::setupUniforms() const
{
  if(!glfuncs || !program_)
    return;
  // Locations are looked up on each call, so they stay right after a relink. A name the program
  // does not use gives -1, which `upload` skips.
  for(auto it = uniforms_.cbegin(); it != uniforms_.cend(); ++it)
    it.value().upload(uniformLocation(it.key()));
}

bool Shader::useShaders() const
{
  // After a piece has changed, `program_` may still hold the earlier build; `compiled_` keeps it
  // from being used until `setupShaders` has run.
  if(!glfuncs || !compiled_ || !program_)
    return false;
  glfuncs->glUseProgram(program_);
  return true;
}

void Shader::stopUsingShaders()
{
  if(glfuncs)
    glfuncs->glUseProgram(0);
}

int Shader::attribLocation(const char* name) const
{
  if(!glfuncs || !program_)
    return -1;
  return glfuncs->glGetAttribLocation(program_, name);
}

int Shader::uniformLocation(const QString& name) const
{
  if(!glfuncs || !program_)
    return -1;
  return glfuncs->glGetUniformLocation(program_, name.toUtf8().constData());
}

void Shader::release()
{
  // Without `glfuncs` the ids are forgotten, not deleted. Shaders still attached are only marked
  // for deletion here and disappear with the program.
  if(glfuncs) {
    for(unsigned id : shaders_)
      glfuncs->glDeleteShader(id);
    if(program_)
      glfuncs->glDeleteProgram(program_);
  }
  shaders_.clear();
  program_ = 0;
  linkedSources_.clear();
  compiled_ = false;
}

}
