// The spherical indenter provider and the indentation and extensometer experiments.

#include "FemAttrLookup.h"
#include "FemAttributes.h"
#include "VLTProcessFem.h"

#include "algo/CellSets.h"
#include "algo/UpdateGeometry.h"
#include "base/AtomicDouble.h"
#include "base/Environment.h"
#include "base/StringParsers.h"
#include "data/Mesh.h"
#include "solver/ParallelBlocks.hpp"

#include <QFile>
#include <QTextStream>

#include <cmath>
#include <iostream>
#include <type_traits>

namespace vlt::fem {

// Lists the real volumes that border a face, dropping pseudocells. initDerivs uses the count: a
// face with at most one volume lies on the outer surface, one with two lies inside the tissue.
std::vector<CCIndex> faceVolumes(const CCStructure& cs, CCIndex face)
{
  std::vector<CCIndex> volumes;
  for(CCIndex c : cs.cobounds(face))
    if(c.isCell())
      volumes.push_back(c);
  return volumes;
}

// ---------------------------------------------------------------------------------------------
// IndenterDerivs

namespace {

// "x y z" split at single blanks (empty parts kept); a last part that is no number gives zero.
Point3d indentationDirection(const QString& text)
{
  // A text such as "0 0 -1" gives (0, 0, -1), and parts after the third are ignored. A zero result
  // is meaningful: initDerivs then takes the direction from the surface normal.
  const QStringList parts = text.split(' ');
  Point3d d;
  bool ok = true;
  for(int i = 0; i < 3 && i < parts.size(); ++i)
    d[std::size_t(i)] = parts[i].toDouble(&ok);
  return ok ? d : Point3d();
}

// Row k is the solver's current position of node k. The cached pointers are dereferenced
// unchecked, so callers must first test that all three are set.
Matrix3d nodePositions(const ElasticTriangle3& e)
{
  Matrix3d X;
  for(std::size_t k = 0; k < 3; ++k)
    X[k] = e.vertexData[k]->x;
  return X;
}

}

bool IndenterDerivs::step()
{
  throw QString("ElementDerivs::step This process defines derivatives, please run solver process");
}

// Binds pointers into the mesh and reads the parameters. A changed radius or direction takes
// effect only after another call, whereas initDerivs reads Delta again itself.
bool IndenterDerivs::initialize(Mesh& mesh)
{
  if(mesh.ccName().isEmpty())
    throw QString("%1::initialize Invalid cell complex").arg(name());
  cs = &mesh.ccStructure(mesh.ccName());
  indexAttr = &mesh.indexAttr();
  indentationAttr = attrMapOr(mesh.attributes, parm("Indentation Attribute"), noIndentation);
  elementAttr = attrMapOr(mesh.attributes, parm("Element Attribute"), noElements);
  radius = parmDouble("Indenter radius");
  direction = indentationDirection(parm("Indentation direction"));
  delta = parmDouble("Delta");
  return true;
}

// The attribute maps may be unbound before initialize has run, so the entry points call this
// before they dereference them.
void IndenterDerivs::checkBound(const char* operation) const
{
  if(!indexAttr)
    throw QString("%1::%2 Index attribute empty").arg(name(), operation);
  if(!elementAttr)
    throw QString("%1::%2 Element attribute empty").arg(name(), operation);
  if(!indentationAttr)
    throw QString("%1::%2 Indenter attribute empty").arg(name(), operation);
}

void IndenterDerivs::printCentre() const
{
  std::cerr << "Indenter Position is: " << centre[0] << " " << centre[1] << " " << centre[2] << std::endl;
}

// The Lagrange multiplier travels through the solver as the x component of an extra vertex. For
// other vertices the value is left as the caller passed it.
void IndenterDerivs::getValues(const Solver3&, CCIndex v, Point3d& value)
{
  if(v == multiplierVertex)
    value = Point3d(multiplier, 0, 0);
}

void IndenterDerivs::setValues(const Solver3&, CCIndex v, const Point3d& value)
{
  // Ordinary vertices belong to other providers; only the multiplier is taken back from the solver
  // here.
  if(v != multiplierVertex)
    return;
  if(!indentationAttr) {
    std::cerr << "IndenterDerivs::setValues CCIndex Attribute map not set" << std::endl;
    return;
  }
  multiplier = value[0];
}

// Order matters here: the multiplier vertex must exist before edges to it are added, and both must
// be in place before the starting values are fetched at the end.
void IndenterDerivs::initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr&)
{
  checkBound("initDerivs");
  multiplierVertex = CCIndexFactory.getIndex();
  // The normals read below depend on the current positions, so the face geometry is refreshed
  // first.
  updateFaceGeometry(*cs, *indexAttr);

  const std::vector<CCIndex>& vertices = cs->cellsOfDimension(0);
  CCIndex first, last;
  // The first selected vertex supplies the normal for a missing direction, the last one the final
  // centre. With a single selected vertex the two coincide; with none, direction and centre keep
  // their earlier values.
  for(CCIndex v : vertices)
    if((*indexAttr)[v].selected) {
      if(first == CCIndex::UNDEF)
        first = v;
      last = v;
    }
  if(first != CCIndex::UNDEF) {
    // Once computed, the direction is no longer zero, so later calls reuse it until initialize
    // reads the parameter again.
    if(norm(direction) < 1e-25) {
      // The outward normal at the vertex: the mean of its surface faces' unit normals.
      Point3d sum;
      for(CCIndex f : cs->incidentCells(first, 2))
        if(faceVolumes(*cs, f).size() <= 1) {
          // Dividing by the length makes each face count equally, whatever its area: normals (0,
          // 0, 2) and (0, 3, 0) sum to (0, 1, 1), which is normalised to about (0, 0.71, 0.71).
          const Point3d& n = (*indexAttr)[f].nrml;
          sum += n / norm(n);
        }
      direction = sum / norm(sum);
      std::cerr << "The indentation direction is " << direction[0] << " " << direction[1] << " " << direction[2]
                << std::endl;
    }
    centre = (*indexAttr)[first].pos - radius * direction;
  }
  printCentre();

  faces.clear();
  for(CCIndex f : cs->cellsOfDimension(2)) {
    const auto it = indentationAttr->find(f);
    if(it == indentationAttr->end() || !it->second.indenterFace)
      continue;
    faces.push_back(f);
    // These edges carry the coupling blocks between the nodes and the multiplier, which
    // calcJacobian looks up with orientedEdge.
    for(CCIndex u : cs->incidentCells(f, 0))
      solver.addEdge(multiplierVertex, u);
  }
  std::cerr << "Faces to indent set to " << faces.size() << std::endl;

  if(last != CCIndex::UNDEF)
    centre = (*indexAttr)[last].pos;
  printCentre();

  SolverDerivs3::getValues(solver, vertexData);
  delta = parmDouble("Delta");
  // Delta is the divisor of the central differences. The negated test also refuses a NaN, which a
  // plain "delta <= 0" would let through.
  if(!(delta > 0))
    throw QString("%1::initDerivs Invalid delta %2").arg(name()).arg(delta, 0, 'g', 6);
}

// Subtracts each indented face's contribution from its nodes' derivatives and from the
// multiplier's. Faces run in parallel and share nodes, and all of them share the multiplier, hence
// the atomic additions.
void IndenterDerivs::calcDerivatives(const Solver3&, VertexAttr& vertexData)
{
  checkBound("initDerivs");
  if(DEBUG)
    std::cerr << "I am into IndenterDerivs::calcDerivatives" << std::endl;
  // Looked up once before the loop, so the threads share one reference and need not index the
  // attribute themselves.
  Point3d& multiplierDx = vertexData[multiplierVertex].dx;
  parallelBlocks(faces.size(), solverThreads(), [&](std::size_t i) {
    const ElasticTriangle3& e = (*elementAttr)[faces[i]];
    bool bound = true;
    for(std::size_t k = 0; k < 3; ++k)
      if(!e.vertexData[k] || !e.derivatives[k]) {
        std::cerr << "IndenterDerivs::calcDerivs Vertex cache not set" << std::endl;
        bound = false;
      }
    if(!bound)
      return true;  // without its node positions the face adds nothing
    Matrix3d M;
    Point3d g;
    calcLagrangeIndentationDerivatives(e, nodePositions(e), centre, radius, multiplier, M, g);
    for(std::size_t k = 0; k < 3; ++k)
      for(std::size_t c = 0; c < 3; ++c)
        atomicAdd((*e.derivatives[k])[c], -M[k][c]);
    for(std::size_t c = 0; c < 3; ++c)
      atomicAdd(multiplierDx[c], -g[c]);
    return true;
  });
}

void IndenterDerivs::calcJacobian(const Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData)
{
  if(!elementAttr)
    throw QString("%1::initDerivs Invalid element type").arg(name());
  parallelBlocks(faces.size(), solverThreads(), [&](std::size_t i) {
    const ElasticTriangle3& e = (*elementAttr)[faces[i]];
    bool bound = true;
    for(std::size_t k = 0; k < 3; ++k)
      for(std::size_t j = 0; j < 3; ++j)
        if(!e.vertexData[k] || !e.jacobian[k][j]) {
          if(j == 0)
            std::cerr << "IndenterDerivs::calcJacobian Vertex cache not set" << std::endl;
          bound = false;
        }
    if(!bound)
      return true;
    // The two directions are separate blocks: toMultiplier holds the change of a node's force with
    // the multiplier (column 0), fromMultiplier the change of the multiplier's equation with a
    // node's position (row 0).
    Block* toMultiplier[3];  // block (node k -> m)
    Block* fromMultiplier[3];  // block (m -> node k)
    for(std::size_t k = 0; k < 3; ++k) {
      toMultiplier[k] = &edgeData[solver.graph.orientedEdge(e.vertices[k], multiplierVertex)].jacobian;
      fromMultiplier[k] = &edgeData[solver.graph.orientedEdge(multiplierVertex, e.vertices[k])].jacobian;
    }
    // A local copy is perturbed, so threads working on neighbouring faces still read unchanged
    // node positions.
    Matrix3d X = nodePositions(e);
    Matrix3d Mm, Mp;
    Point3d gm, gp;
    for(std::size_t k = 0; k < 3; ++k)
      for(std::size_t c = 0; c < 3; ++c) {
        const double at = X[k][c];
        X[k][c] = at - delta;
        // The assignments inside the argument list clear the outputs before each evaluation, so
        // nothing from the previous perturbation remains in them.
        calcLagrangeIndentationDerivatives(e, X, centre, radius, multiplier, Mm = Matrix3d(), gm = Point3d());
        X[k][c] = at + delta;
        calcLagrangeIndentationDerivatives(e, X, centre, radius, multiplier, Mp = Matrix3d(), gp = Point3d());
        // Restoring the saved value, instead of subtracting delta again, keeps rounding errors
        // from building up over the nine perturbations.
        X[k][c] = at;
        // Moving coordinate c of node k fills column c of the blocks (r, k), one for each node r
        // whose force responds.
        for(std::size_t r = 0; r < 3; ++r)
          for(std::size_t d = 0; d < 3; ++d)
            atomicAdd((*e.jacobian[r][k])(d, c), -(Mp[r][d] - Mm[r][d]) / (2 * delta));
        // The multiplier's derivative is -g: its row is -dg/dx, the exact Newton row.
        atomicAdd((*fromMultiplier[k])(0, c), -(gp[0] - gm[0]) / (2 * delta));
        (*fromMultiplier[k])(1, c) = 0;
        (*fromMultiplier[k])(2, c) = 0;
      }
    // X is back at the unperturbed positions here, so the difference measures the multiplier
    // alone.
    calcLagrangeIndentationDerivatives(e, X, centre, radius, multiplier - delta, Mm = Matrix3d(), gm = Point3d());
    calcLagrangeIndentationDerivatives(e, X, centre, radius, multiplier + delta, Mp = Matrix3d(), gp = Point3d());
    for(std::size_t k = 0; k < 3; ++k)
      for(std::size_t d = 0; d < 3; ++d) {
        atomicAdd((*toMultiplier[k])(d, 0), -(Mp[k][d] - Mm[k][d]) / (2 * delta));
        (*toMultiplier[k])(d, 1) = 0;
        (*toMultiplier[k])(d, 2) = 0;
      }
    return true;
  });
  // Components 1 and 2 of the multiplier vertex carry no unknown: unit rows keep them at 0.
  if(!faces.empty()) {
    // Without faces no edge ties the multiplier vertex to the mesh, so there is nothing to
    // complete.
    Block& own = vertexData[multiplierVertex].jacobian;
    own(1, 1) = 1;
    own(2, 2) = 1;
  }
}

// ---------------------------------------------------------------------------------------------
// The experiments

namespace {

// Returns a reference into the mesh's attributes, so an increment by the caller is kept from one
// step to the next.
int& counter(Mesh& mesh, const QString& key) { return mesh.attributes.attrMap<QString, int>(key, true)[key]; }

// A parameter that must be above 0, else the experiment's refusal.
template <typename T> T positiveParm(const Process& p, const char* parm, const char* refusal)
{
  // T selects the parser: positiveParm<int> reads a whole number, positiveParm<double> a real one.
  // The negated comparison below refuses NaN along with zero and negative values.
  const T value = std::is_integral<T>::value ? T(p.parmInt(parm)) : T(p.parmDouble(parm));
  if(!(value > 0))
    throw QString("%1:step %2").arg(p.name(), refusal);
  return value;
}

// Appends lines to a CSV file; a file that cannot be opened fails the step.
void appendLines(const QString& process, const QString& fileName, const QStringList& lines)
{
  QFile file(fileName);
  // Append mode keeps the rows of earlier steps and earlier runs; nothing here truncates the file.
  if(!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
    throw QString("%1::run Cannot open file: %2").arg(process, fileName);
  QTextStream out(&file);
  for(const QString& line : lines)
    out << line << '\n';
  // The stream buffers its text, so a full disk may show up only on flushing. Both the stream and
  // the file are flushed before success is assumed.
  out.flush();
  if(out.status() != QTextStream::Ok || !file.flush())
    throw QString("%1::run Cannot write file: %2").arg(process, fileName);
}

// Six significant digits: 0.12345678 becomes "0.123457" and 1234567 becomes "1.23457e+06".
QString num(double x) { return QString::number(x, 'g', 6); }

}

// The solver comes first because the mesh is taken from it, which requires that the solver process
// has already been initialised.
void DirichletExperiment::findProcesses()
{
  const QString solverName = parm("Fem Solver");
  if(solverName.isEmpty())
    throw QString("%1::initialize Fem solver process empty").arg(name());
  if(!getProcess(solverName, solver))
    throw QString("%1::initialize Unable to make Fem solver process: %2").arg(name(), solverName);
  mesh = solver->mesh;
  if(!mesh)
    throw QString("%1:step Mesh invalid, is Fem solver initialized?").arg(name());
  const QString dirichletName = parm("Dirichlet Derivs");
  if(dirichletName.isEmpty())
    throw QString("%1::initialize Dirichlet Derivs process empty").arg(name());
  if(!getProcess(dirichletName, dirichletDerivs))
    throw QString("%1::initialize Unable to make Dirichlet Derivs process: %2").arg(name(), dirichletName);
}

// findProcesses does not look at the provider's record map, so an unbound one is caught here,
// before a step dereferences it.
void DirichletExperiment::checkBound() const
{
  if(!mesh)
    throw QString("%1:step Mesh invalid").arg(name());
  if(!solver)
    throw QString("%1:step Fem solver process not set").arg(name());
  if(!dirichletDerivs || !dirichletDerivs->dirichletAttr)
    throw QString("%1:step Dirichlet Derivs process not set").arg(name());
}

// The components the records fix are copied by the provider, those a record now leaves at 0 are
// freed, and the solver notes whether any component is fixed.
void DirichletExperiment::handBack()
{
  // Clearing comes before initDerivs because the provider copies only fixed components: a record
  // released to (0, 0, 0) would otherwise leave an old flag (0, 0, 5) in the solver. Vertices
  // without a record are skipped, so whoever erases a record must clear its flags too.
  for(CCIndex v : solver->graph.cellsOfDimension(0)) {
    const auto it = dirichletDerivs->dirichletAttr->find(v);
    if(it == dirichletDerivs->dirichletAttr->end())
      continue;
    for(std::size_t c = 0; c < 3; ++c)
      if(it->second.fixed[c] == 0)
        solver->vertexAttr[v].dirichlet[c] = 0;
  }
  dirichletDerivs->initDerivs(*solver, solver->vertexAttr, solver->edgeAttr);
  // Runs last, since it summarises the flags that the two steps above have settled.
  solver->setBoundaryFlags();
}

bool IndentDirichlet::initialize(QWidget*)
{
  steps = positiveParm<int>(*this, "Steps", "Indent steps must be >= 0");
  radius = positiveParm<double>(*this, "Indenter Radius", "Indenter radius must be >= 0");
  depth = positiveParm<double>(*this, "Depth", "Indentation depth must be >= 0");
  label = positiveParm<int>(*this, "Label", "No indent label");
  tolerance = positiveParm<double>(*this, "Tolerance", "Invalid indent tolerance");
  findProcesses();
  return true;
}

// Only the counter is reset. Positions stay as they are, and old contact records are cleared by
// the next step, when it finds the counter at 0.
bool IndentDirichlet::rewind(QWidget*) { return setIndentStep(0); }

bool IndentDirichlet::setIndentStep(int step)
{
  if(!mesh)
    throw QString("%1:setIndentStep Mesh not initialized").arg(name());
  if(step < 0)
    throw QString("%1:setIndentStep indent step must be >= 0").arg(name());
  // Only the value 0 makes the next step choose the vertex and sphere centre anew; other values
  // continue with those already stored.
  counter(*mesh, "IndentStep") = step;
  return true;
}

// An explicit index takes precedence over the selection. Without one, exactly one vertex must be
// active, as the experiment has a single point of first contact.
CCIndex IndentDirichlet::findIndentVertex() const
{
  const QString text = parm("Vertex Index");
  if(!text.isEmpty()) {
    bool number = false;
    // The whole text must parse, so "12abc" is refused instead of being read as 12.
    const qlonglong m = text.trimmed().toLongLong(&number, 10);
    if(!number)
      throw QString("Parameter 'Vertex Index' must be a whole number, got '%1'").arg(text);
    // Must precede the unsigned conversion below, where a negative number would wrap to a huge one
    // and pass the pseudocell test.
    if(m < 1)
      throw QString("%1:step Invalid indent vertex").arg(name());
    if(quint64(m) <= CCIndex::INFTY_VALUE)
      throw QString("%1:step Invalid indent vertex (%2), pseudocell").arg(name()).arg(m);
    const CCIndex v(static_cast<unsigned long>(m));
    // Membership is tested first, so the dimension is asked only of a cell the graph contains.
    if(!solver->graph.hasCell(v))
      throw QString("%1:step Invalid indent vertex (%2), not in solver graph").arg(name()).arg(m);
    if(solver->graph.dimensionOf(v) != 0)
      throw QString("%1:step Invalid indent vertex (%2), wrong dimension (%3)")
          .arg(name())
          .arg(m)
          .arg(solver->graph.dimensionOf(v));
    return v;
  }
  const std::vector<CCIndex> active = activeVertices(solver->graph, mesh->indexAttr());
  if(active.size() != 1)
    throw QString("%1:step One vertex must be selected for indentation").arg(name());
  return active.front();
}

// Judges the last solution, updates the contact set and puts penetrating nodes on the sphere. The
// same depth is repeated, with a solve expected in between, until a pass changes nothing; only
// then is the force logged and the counter advanced.
bool IndentDirichlet::step()
{
  steps = parmInt("Steps");
  if(steps == 0)
    return false;
  checkBound();
  auto& dirichlet = dirichletDerivs->writableRecords(*mesh);
  auto& indexAttr = mesh->indexAttr();
  int& s = counter(*mesh, "IndentStep");

  if(s == 0) {
    // Contact records of an earlier run with this label go, and so do their fixed flags.
    std::vector<CCIndex> stale;
    // The keys are collected first because erasing a record inside this loop would invalidate its
    // iterator.
    for(const auto& entry : dirichlet)
      if(entry.second.fixed == Point3i(0, 0, label))
        stale.push_back(entry.first);
    for(CCIndex v : stale) {
      dirichlet.erase(v);
      if(solver->graph.hasCell(v))
        solver->vertexAttr[v].dirichlet = Point3i();
    }
    indentVertex = findIndentVertex();
    // The sphere starts directly above the vertex and just touches it: a vertex at z = 2 with
    // radius 5 puts the centre at z = 7.
    centre = indexAttr[indentVertex].pos + Point3d(0, 0, radius);
    // All three components are fixed, which also stops sideways drift; other contact nodes are
    // held in z only.
    dirichlet[indentVertex].fixed = Point3i(label, label, label);
    s = 1;
  }

  // The descent is linear in the counter: from centre z = 7 with depth 1 and 10 steps, step 3
  // places the centre at 6.7.
  const double zc = centre[2] - s * depth / steps;
  const Point3d sphere(centre[0], centre[1], zc);
  int added = 0, released = 0, total = 0;
  double moved = 0;
  Point3d force;
  for(CCIndex v : solver->graph.cellsOfDimension(0)) {
    Point3d& p = indexAttr[v].pos;
    const auto it = dirichlet.find(v);
    if(it != dirichlet.end()) {
      ++total;
      if(it->second.fixed[2] == label) {
        const auto& d = solver->vertexAttr[v];
        // Summed before any release, so the total covers every node that was held in z under this
        // label during the last solve.
        force += d.dirichletDx;
        // The solver zeroes the derivative of a fixed component: its reaction tells the pull.
        if(v != indentVertex && d.dirichletDx[2] < -tolerance) {
          ++released;
          it->second.fixed[2] = 0;
        }
      }
    }
    if(norm(p - sphere) < radius) {
      const double h = std::hypot(p[0] - centre[0], p[1] - centre[1]);
      // The lower surface of the sphere above this point: with zc = 7, radius 5 and h = 3 it is 7
      // - 4 = 3. The strict test above guarantees h < radius, so the root is of a positive number.
      const double z = zc - std::sqrt(radius * radius - h * h);
      // Shifts within the tolerance are still applied but not counted, so rounding alone cannot
      // keep the step from settling.
      if(std::fabs(p[2] - z) > tolerance)
        moved += std::fabs(p[2] - z);
      p[2] = z;
      Dirichlet& record = dirichlet[v];
      // A z component already fixed under any label keeps that label and is not counted as new
      // contact.
      if(record.fixed[2] == 0) {
        record.fixed[2] = label;
        ++added;
      }
    }
  }
  std::cerr << QString("Nodes added: %1 released: %2 total: %3 moved: %4")
                   .arg(added)
                   .arg(released)
                   .arg(total + added - released)
                   .arg(num(moved))
                   .toStdString()
            << std::endl;
  // Done on every pass, before the settling test, so the solver's flags match the records whatever
  // the outcome.
  handBack();

  // An unchanged pass means the last solution already fits this contact set, so its force belongs
  // to this depth. Step 3 of 10 at depth 1 writes the indentation 0.3.
  if(added == 0 && released == 0 && moved == 0) {
    QStringList lines;
    // The first settled step also writes the header and the unloaded origin of the curve.
    if(s == 1)
      lines << "Indentation, Force" << "0, 0";
    lines << QString("%1, %2").arg(num(s * depth / steps), num(force[2]));
    appendLines(name(), QString("%1_%2.csv").arg(parm("File Name")).arg(indentVertex.value), lines);
    std::cerr << "\nIndenter step:" << s << " force:" << force[0] << " " << force[1] << " " << force[2]
              << std::endl;
    ++s;
  }
  // With 10 steps this turns false once the counter reaches 11; an unsettled pass leaves the
  // counter alone and so asks for another call.
  return s <= steps;
}

bool ExtensometerDirichlet::initialize(QWidget*)
{
  direction = vectorFrom<Point3d>(parmNumbers("Direction"));
  steps = positiveParm<int>(*this, "Steps", "Extensometer steps must be >= 0");
  // Not checked for sign, so a negative amount compresses instead of stretching.
  amount = parmDouble("Amount");
  label = parmInt("Label");
  std::cerr << "extensometerLabel is " << label << std::endl;
  // A record component of 0 means free, so a label must be positive to be told apart from it.
  if(label <= 0)
    throw QString("%1:step No extensometer label").arg(name());
  findProcesses();
  return true;
}

// Leaves the counter untouched; resetExtensometerStep is what sets it back to 0.
bool ExtensometerDirichlet::rewind(QWidget*) { return true; }

bool ExtensometerDirichlet::resetExtensometerStep()
{
  if(!mesh)
    throw QString("%1:resetExtensometerStep Mesh invalid").arg(name());
  counter(*mesh, "ExtensometerStep") = 0;
  return true;
}

// Logs the reaction to the present extension first, then applies the next increment. With 10 steps
// there are 11 rows, 0 to 10, and 10 moves, because the last call returns after logging.
bool ExtensometerDirichlet::step()
{
  checkBound();
  auto& dirichlet = *dirichletDerivs->dirichletAttr;
  int& c = counter(*mesh, "ExtensometerStep");
  const std::vector<CCIndex>& vertices = solver->graph.cellsOfDimension(0);

  Point3d force;
  int fixedCount = 0;
  for(CCIndex v : vertices) {
    const auto it = dirichlet.find(v);
    if(it == dirichlet.end())
      continue;
    bool fixed = false;
    for(std::size_t i = 0; i < 3; ++i)
      if(it->second.fixed[i] == label) {
        force[i] += solver->vertexAttr[v].dirichletDx[i];
        fixed = true;
      }
    // A node held in several components counts once.
    fixedCount += fixed ? 1 : 0;
  }
  if(DEBUG)
    std::cerr << "Total Force is " << force[0] << " " << force[1] << " " << force[2]
              << "; the total number of fixed nodes is: " << fixedCount << std::endl;

  // The force along the extension: the reaction's component along the unit direction.
  const double length = norm(direction);
  // The reaction opposes the pull, so the sign is turned: force (-3, 0, 0) along direction (2, 0,
  // 0) gives 6 / 2 = 3. A zero direction yields 0 instead of a division by zero.
  const double along = length > 0 ? -(force * direction) / length : 0.0;
  QStringList lines;
  if(c == 0)
    lines << "Extension, Force in extension direction (temporary prints the whole vector), Extension direction";
  lines << QString("%1, %2, %3, %4").arg(num(c * amount / steps), num(along), num(force[1]), num(force[2]));
  appendLines(name(), QString("%1.csv").arg(parm("File Name")), lines);

  ++c;
  std::cerr << "\nExtensometer step: " << c << " Elongation amount: " << c * amount / steps
            << " Reaction force:" << force[0] << " " << force[1] << " " << force[2]
            << " Direction of traction: " << direction[0] << " " << direction[1] << " " << direction[2] << std::endl;
  if(c > steps)
    return false;

  auto& indexAttr = mesh->indexAttr();
  for(CCIndex v : vertices) {
    const auto it = dirichlet.find(v);
    if(it == dirichlet.end())
      continue;
    // Only components carrying this label move; the others keep their position. Over all steps a
    // labelled component moves by its direction entry times the amount.
    for(std::size_t i = 0; i < 3; ++i)
      if(it->second.fixed[i] == label)
        indexAttr[v].pos[i] += direction[i] * amount / steps;
  }
  // The positions of fixed nodes have changed, so the provider and solver are brought up to date
  // before the next solve.
  handBack();
  return true;
}

}
