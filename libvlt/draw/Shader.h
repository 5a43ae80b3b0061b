#pragma once

#include <QMap>
#include <QString>

#include <vector>

namespace vlt {

// One uniform value of a GLSL program: an int, a float or a short int/float vector.
class GLSLValue {
public:
  enum Type { Int, Float, IVec2, IVec3, Vec2, Vec3 };

  GLSLValue() = default;
  GLSLValue(int v) : type_(Int) { i_[0] = v; }
  GLSLValue(float v) : type_(Float) { f_[0] = v; }
  GLSLValue(double v) : type_(Float) { f_[0] = float(v); }
  static GLSLValue ivec2(int x, int y);
  static GLSLValue ivec3(int x, int y, int z);
  static GLSLValue vec2(float x, float y);
  static GLSLValue vec3(float x, float y, float z);

  Type type() const { return type_; }
  int intValue(int i = 0) const { return i_[i]; }
  float floatValue(int i = 0) const { return f_[i]; }
  bool operator==(const GLSLValue& o) const;

  // Uploads to the program in use; location -1 is ignored, as in GL.
  void upload(int location) const;

private:
  Type type_ = Int;
  int i_[3] = {0, 0, 0};
  float f_[3] = {0.f, 0.f, 0.f};
};

// A GLSL program assembled from source pieces: files of the Qt resources and in-memory code, in
// order, one shader object per piece (pieces call functions that other pieces define). A program is
// compiled and linked again only when one of its pieces changed since the last link.
//
// GL objects are made and released with the viewer's context current (through `glfuncs`); the
// destructor releases nothing, so a Shader may outlive its context.
class Shader {
public:
  explicit Shader(int verbosity = 1);

  // Empties the source lists and the uniforms; the next `setupShaders` builds from scratch.
  void init();
  void addVertexShader(const QString& path);
  void addFragmentShader(const QString& path);
  void addVertexShaderCode(const QString& code);
  void addFragmentShaderCode(const QString& code);
  // Replaces fragment piece `index` (counting files and code pieces) by code. False when there is
  // no such piece. The program is rebuilt only when the code differs.
  bool changeFragmentShaderCode(int index, const QString& code);
  // Drops the sources and the uniform values (not the linked program).
  void cleanShaders();

  // Compiles and links; writes "Error compiling ..." / "Error linking ..." to stderr on failure.
  bool setupShaders();
  bool isCompiled() const { return compiled_; }
  // Forces a rebuild at the next `setupShaders`.
  void invalidate() { compiled_ = false; linkedSources_.clear(); }

  void setUniform(const QString& name, const GLSLValue& value);
  bool hasUniform(const QString& name) const { return uniforms_.contains(name); }
  // Uploads every stored uniform value to the program; the program must be in use.
  void setupUniforms() const;
  bool useShaders() const;
  static void stopUsingShaders();

  unsigned program() const { return program_; }
  int attribLocation(const char* name) const;
  int uniformLocation(const QString& name) const;

  // Deletes the GL program and shaders; the context must be current.
  void release();

  // The assembled texts of the pieces (files read from the resources), for checks outside GL.
  // False, with a message, when a file cannot be read.
  bool sources(std::vector<QString>& vertex, std::vector<QString>& fragment, QString* error = nullptr) const;

private:
  struct Piece {
    bool file;
    QString text;  // path or code
  };
  bool readPieces(const std::vector<Piece>& pieces, std::vector<QString>& out, QString* error) const;

  int verbosity_;
  std::vector<Piece> vertex_;
  std::vector<Piece> fragment_;
  QMap<QString, GLSLValue> uniforms_;
  bool compiled_ = false;
  unsigned program_ = 0;
  std::vector<unsigned> shaders_;
  QString linkedSources_;
};

}
