// Element directions, stresses and strains drawn as segments of a cell complex.

#include "FemAttrLookup.h"
#include "FemTriangle.h"
#include "VLTProcessFemDisplay.h"

#include "data/Mesh.h"

#include <cmath>

namespace vlt::fem {

namespace {

enum class DrawType { Material, Growth, Stress, Strain };

// Indices for the new drawing: those of the old one first (from the back of the list), then new.
class IndexSource {
public:
  explicit IndexSource(const CCStructure& old)
  {
    for(unsigned short d = 0; d <= old.maxDimension(); ++d)
      for(CCIndex c : old.cellsOfDimension(d))
        reuse.push_back(c);
  }
  CCIndex next()
  {
    if(reuse.empty())
      return CCIndexFactory.getIndex();
    const CCIndex c = reuse.back();
    reuse.pop_back();
    return c;
  }

private:
  std::vector<CCIndex> reuse;
};

// The element's max and min vectors for the draw type.
void elementVectors(const ElasticTriangle3& e, const Point3d p[3], DrawType type, Point3d& V, Point3d& W)
{
  W = Point3d();
  switch(type) {
  case DrawType::Material: V = triRefCosSinToCurrDir(p[0], p[1], p[2], e.restLen, e.e2Dir, 1e-6); break;
  case DrawType::Growth: V = triRefCosSinToCurrDir(p[0], p[1], p[2], e.restLen, e.kParDir, 1e-6); break;
  case DrawType::Stress:
    V = e.stress.evals()[0] * e.stress.ev1();
    W = e.stress.evals()[1] * e.stress.ev2();
    break;
  case DrawType::Strain:
    V = std::log(1 + e.strain.evals()[0]) * e.strain.ev1();
    W = std::log(1 + e.strain.evals()[1]) * e.strain.ev2();
    break;
  }
}

// Whether the complex holds nothing but an earlier drawing: vertices and edges only, every edge
// joining a centre to a tip, where a tip is the end of that one edge alone and a centre is not.
bool holdsOnlyADrawing(const CCStructure& cs)
{
  for(unsigned short d = 2; d <= cs.maxDimension(); ++d)
    if(!cs.cellsOfDimension(d).empty())
      return false;
  for(CCIndex v : cs.cellsOfDimension(0))
    if(cs.cobounds(v).empty())
      return false;
  for(CCIndex e : cs.cellsOfDimension(1)) {
    const auto ends = cs.bounds(e);
    if(ends.size() != 2)
      return false;
    const bool firstIsTip = cs.cobounds(*ends.begin()).size() == 1;
    const bool secondIsTip = cs.cobounds(*ends.rbegin()).size() == 1;
    if(firstIsTip == secondIsTip)
      return false;
  }
  return true;
}

}

bool VectorRender::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("%1::run No current mesh").arg(name());
  const QString outName = parm("Output CC");
  if(outName.isEmpty())
    throw QString("%1::run Must provide and output cell complex name").arg(name());
  const QString typeText = parm("Draw Type");
  DrawType type;
  if(typeText == "Material Anisotropy")
    type = DrawType::Material;
  else if(typeText == "Growth Anisotropy")
    type = DrawType::Growth;
  else if(typeText == "Cauchy Stress")
    type = DrawType::Stress;
  else if(typeText == "Green Strain")
    type = DrawType::Strain;
  else
    throw QString("%1::run Invalid draw type: %2").arg(name(), typeText);
  const QString vectorText = parm("Draw Vector");
  if(vectorText != "Max" && vectorText != "Min" && vectorText != "Both" && vectorText != "None")
    throw QString("%1::run Invalid draw vector: %2").arg(name(), vectorText);
  // The elements are only read: a name of none is refused, not drawn as nothing.
  const TriangleAttr* found = findAttrMap<CCIndex, ElasticTriangle3>(mesh->attributes, parm("Element Attribute"));
  if(!found)
    throw QString("%1::run No attribute named: %2").arg(name(), parm("Element Attribute"));
  if(vectorText == "None")
    return true;
  const bool drawMax = vectorText != "Min", drawMin = vectorText != "Max";
  const double size = parmDouble("Size");
  const double width = parmDouble("Width");
  const double offset = parmDouble("Offset");

  const TriangleAttr& elements = *found;
  // The drawing replaces the output's cells and reuses their indices, so an output that holds a
  // vertex of an element (the elements' own complex), or anything but an earlier drawing (a
  // surface, a point cloud), is refused before anything changes.
  const CCStructure* earlier = mesh->exists(outName) ? &mesh->ccStructure(outName) : nullptr;
  for(const auto& entry : elements) {
    const ElasticTriangle3& e = entry.second;
    if(!e.verticesSet())
      throw QString("%1::run Element not initialized").arg(name());
    if(earlier)
      for(CCIndex v : e.vertices)
        if(earlier->hasCell(v))
          throw QString("%1::run The output cell complex \"%2\" holds vertices of the elements").arg(name(), outName);
  }
  if(earlier && !holdsOnlyADrawing(*earlier))
    throw QString("%1::run The output cell complex \"%2\" is not an earlier vector drawing").arg(name(), outName);
  CCStructure& out = mesh->ccStructure(outName);
  IndexSource indices(out);
  out.clear();
  IndexAttr& indexAttr = mesh->indexAttr();

  auto addVertex = [&](const Point3d& pos) {
    const CCIndex v = indices.next();
    out.addCell(v, ccf::OrientedSet());
    indexAttr[v].pos = pos;
    return v;
  };
  for(const auto& entry : elements) {
    const ElasticTriangle3& e = entry.second;
    Point3d p[3];
    for(int i = 0; i < 3; ++i)
      p[i] = indexAttr[e.vertices[i]].pos;
    Point3d V, W;
    elementVectors(e, p, type, V, W);
    const Point3d c = (p[0] + p[1] + p[2]) / 3.0;
    const CCIndex centre = addVertex(c);
    Point3d n = (p[1] - p[0]) ^ (p[2] - p[0]);
    const double len = norm(n);
    n = len == 0 ? Point3d(0, 0, 1) : n / len;
    const Point3d O = offset * n;
    const Point3d B = c + 0.5 * O;
    // Four tips B +- size X +- O, each joined to the centre.
    auto draw = [&](const Point3d& X) {
      for(const Point3d& side : {O, -O}) {
        const CCIndex a = addVertex(B + size * X + side);
        const CCIndex b = addVertex(B - size * X + side);
        out.addCell(indices.next(), +centre - a);
        out.addCell(indices.next(), +centre - b);
      }
    };
    if(drawMax)
      draw(V);
    if(drawMin)
      draw(W);
  }
  CCDrawParms& drawParms = mesh->drawParms(outName);
  drawParms.setGroupVisible("Vertices", true);
  drawParms.setGroupVisible("Edges", true);
  drawParms.renderChoice("Edges", "Edges").size = float(width);
  mesh->updateAll(outName, true);
  return true;
}

}
