// Frame time of the viewer under the software renderer: a 256^3 stack ray-cast through a
// 1-million-triangle translucent sphere with 10 depth peels, beside VTK's GPU ray-cast volume
// mapper on the same volume and window size (run in the same process tree).
#include "VLTCamera.h"
#include "VexolithViewer.h"

#include "draw/ImgData.h"
#include "draw/Shader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <iostream>
#include <vector>

namespace {

// Renders a synthetic volume with a translucent sphere inside it through the viewer, takes the
// median time of a few frames, then runs a python script that does the volume in VTK. The scene
// data is filled first, its voxels and colours are loaded once the viewer has a GL context, and a
// warm-up frame precedes the timed ones. The same voxels then go to the script through a raw file,
// and the ratio of the two times is printed if the script reports one.
constexpr int N = 256, W = 512, H = 512, Frames = 5;

// Scene data with a surface of its own: makeSphere fills the vertex arrays and the index list, and
// the drawCCs override draws them when the viewer asks for the surface.
class BenchData : public vlt::ImgData {
public:
  // A UV sphere of 2 x rings x segments triangles.
  void makeSphere(double r, int rings, int segments)
  {
    // Both poles are included, so there are rings + 1 rows, and a pole row holds its point once
    // per segment. One triangle of each square touching a pole therefore has no area, yet it is
    // counted.
    for(int i = 0; i <= rings; ++i) {
      const double th = M_PI * i / rings;
      for(int j = 0; j < segments; ++j) {
        const double ph = 2 * M_PI * j / segments;
        // On a sphere about the origin the unit normal is also the direction of the point, so
        // scaling it by r gives the position.
        const float n[3] = {float(std::sin(th) * std::cos(ph)), float(std::sin(th) * std::sin(ph)),
                            float(std::cos(th))};
        for(float c : n) {
          pos.push_back(float(r) * c);
          nor.push_back(c);
        }
        col.insert(col.end(), {200, 220, 255, 255});
      }
    }
    for(int i = 0; i < rings; ++i)
      for(int j = 0; j < segments; ++j) {
        // The remainder joins the last segment to the first without a doubled seam: with 1000
        // segments, i = 0 and j = 999 give a = 999, b = 0, c = 1999, d = 1000.
        const unsigned a = unsigned(i * segments + j), b = unsigned(i * segments + (j + 1) % segments);
        const unsigned c = a + unsigned(segments), d = b + unsigned(segments);
        idx.insert(idx.end(), {a, b, d, a, d, c});
      }
  }
  size_t triangles() const { return idx.size() / 3; }

  void drawCCs(vlt::Shader& surface, vlt::Shader&) override
  {
    setSurfaceUniforms(surface, surfaceOpacity);
    surface.useShaders();
    surface.setupUniforms();
    drawTriangles(surface, pos, nor, col, {}, idx);
    vlt::Shader::stopUsingShaders();
  }

private:
  std::vector<float> pos, nor;
  std::vector<std::uint8_t> col;
  std::vector<unsigned> idx;
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; for an
// even count this is the upper of the two middle values.
double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}

// Arguments (optional): the number of peels (10) and of surface rings (500; 0 = no surface).
int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  // atoi gives 0 for text that is not a number, and negative counts are raised to 0.
  const int Peels = argc > 1 ? std::max(0, atoi(argv[1])) : 10;
  const int rings = argc > 2 ? std::max(0, atoi(argv[2])) : 500;

  // A smooth blob with fine ripples, so the ray casting has something to sample everywhere.
  std::vector<std::uint16_t> vox(size_t(N) * N * N);
  for(int z = 0; z < N; ++z)
    for(int y = 0; y < N; ++y)
      for(int x = 0; x < N; ++x) {
        const double dx = x - N / 2.0, dy = y - N / 2.0, dz = z - N / 2.0;
        // The distance is scaled to reach 1 at the middle of a face, so the corners, at about
        // 1.73, are cut to zero by the max below.
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz) / (N / 2.0);
        const double v = std::max(0.0, 1.0 - r) * (0.75 + 0.25 * std::sin(x * 0.3) * std::cos(y * 0.2));
        // x runs fastest. v stays within 0..1, so the product fits 16 bits, and the index is
        // widened before multiplying.
        vox[size_t(x) + size_t(N) * (size_t(y) + size_t(N) * size_t(z))] = std::uint16_t(v * 65535.0);
      }

  // Declared before the viewer, which holds a pointer to it through the map, so it is destroyed
  // after the viewer.
  BenchData data;
  data.volumeSize = {{N, N, N}};
  data.volumeStep = {{1, 1, 1}};
  // Puts the volume's centre at the origin, which is also the centre of the sphere and the point
  // the camera turns about.
  data.volumeOrigin = {{-N / 2.0, -N / 2.0, -N / 2.0}};
  data.stores.assign(1, vlt::VolumeStore());
  data.stores[0].opacity = 1.f;
  data.surfaceOpacity = 0.5f;
  // Twice as many segments as rings gives 4 x rings^2 triangles: 500 rings make 10^6. The radius
  // of 102.4 keeps the sphere inside the volume's half side of 128.
  if(rings > 0)
    data.makeSphere(N * 0.4, rings, 2 * rings);
  QMap<QString, vlt::ImgData*> map{{"Stack1", &data}};

  VexolithViewer viewer;
  viewer.imgDataMap = &map;
  viewer.maxNbPeels = Peels;
  viewer.resize(W, H);
  viewer.show();
  // The GL context comes up while events are handled, so they are pumped until the viewer is
  // valid, for 50 rounds at most.
  for(int i = 0; i < 50 && !viewer.isValid(); ++i)
    app.processEvents();
  viewer.grabFramebuffer();  // GL set-up
  // GL calls act on the current context, so the viewer's is made current around the loading.
  viewer.makeCurrent();
  data.loadStoreVoxels(0, vox);
  std::vector<QColor> ramp;
  // Opacity rises with the value but ends at 0.2, so rays are not stopped by the first bright
  // voxels.
  for(int i = 0; i < 256; ++i)
    ramp.push_back(QColor::fromRgbF(i / 255.0, 0.8 * i / 255.0, 0.3 * i / 255.0, 0.2 * i / 255.0));
  data.loadStoreColormap(0, ramp);
  viewer.doneCurrent();
  viewer.updateSceneRadius();
  // 230.4 is just over the cube's half diagonal of about 221.7, so the volume stays within the
  // scene sphere at any angle. The radius must be set before showEntireScene, which fits the view
  // to it.
  viewer.QGLViewer::camera()->setSceneRadius(N * 0.9);
  viewer.QGLViewer::camera()->showEntireScene();
  viewer.grabFramebuffer();  // compile and warm up

  std::vector<double> ms;
  for(int f = 0; f < Frames; ++f) {
    // About one degree per frame, so each timed frame shows a new view.
    viewer.QGLViewer::camera()->frame()->rotateAroundPoint(qglviewer::Quaternion(qglviewer::Vec(0, 1, 0), 0.0175),
                                                           qglviewer::Vec(0, 0, 0));
    QElapsedTimer t;
    t.start();
    // Grabbing reads the pixels back, so the time covers the finished rendering and not just the
    // issuing of commands.
    viewer.grabFramebuffer();
    ms.push_back(t.nsecsElapsed() / 1e6);
  }
  const double ours = median(ms);
  std::cout << "volume " << N << "^3, surface " << data.triangles() << " triangles, " << Peels << " peels, window "
            << W << "x" << H << std::endl;
  std::cout << "viewer_frame_ms " << ours << std::endl;
  // The textures belong to the viewer's context, so they are released while it is current and
  // still exists.
  viewer.makeCurrent();
  data.releaseTextures();
  viewer.doneCurrent();

  // The same volume and window through VTK.
  QTemporaryDir dir;
  const QString raw = dir.filePath("volume.raw");
  QFile f(raw);
  if(!f.open(QIODevice::WriteOnly))
    return 1;
  f.write(reinterpret_cast<const char*>(vox.data()), qint64(vox.size() * sizeof(std::uint16_t)));
  f.close();
  // Our ray takes about Slices samples across the largest side: the same spacing for VTK.
  const double spacing = double(N) / vlt::ImgData::Slices;
  QProcess py;
  py.start("/usr/bin/python3", {VLT_VTK_SCRIPT, raw, QString::number(N), QString::number(W), QString::number(H),
                                QString::number(spacing), QString::number(Frames)});
  // Waits up to ten minutes. If the script prints no time, the viewer's own figure is already out
  // and the script's error text is shown instead.
  py.waitForFinished(600000);
  const QString out = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
  std::cout << out.toStdString() << std::endl;
  if(out.startsWith("vtk_frame_ms")) {
    // The second word is the time: "vtk_frame_ms 40.5" gives 40.5. Text that is not a number gives
    // 0, which the test below keeps out of the division.
    const double vtkMs = out.section(' ', 1, 1).toDouble();
    if(vtkMs > 0)
      std::cout << "ratio viewer / vtk " << ours / vtkMs << std::endl;
  } else
    std::cerr << QString::fromUtf8(py.readAllStandardError()).toStdString() << std::endl;
  return 0;
}
