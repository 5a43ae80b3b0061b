// The morphogen records in the attribute store, the element map selector, element creation and
// the set-up of fixed concentrations.

#include "VLTProcessFemMorphogen.h"

#include "FemAttrLookup.h"
#include "FemElementPayload.hpp"
#include "FemSetupCommon.h"

#include "algo/CellSets.h"
#include "data/AttributesImpl.h"
#include "data/Mesh.h"

#include <cstring>
#include <iostream>

namespace vlt::fem {

// ---------------------------------------------------------------------------------------------
// Stored forms

bool readAttr(MorphogenData& value, const QByteArray& bytes, std::size_t& pos)
{
  // The stored form is the bare eight bytes of the value. It is read into a local first, so the
  // record changes only after the read has returned.
  double v = 0;
  readChar(&v, sizeof v, bytes, pos);
  value.value = v;
  return true;
}

bool writeAttr(const MorphogenData& value, QByteArray& bytes) { return writePOD(value.value, bytes); }

bool readAttr(MorphogenDirichlet& value, const QByteArray& bytes, std::size_t& pos)
{
  // The stored form is 16 bytes: the flag in 0 to 3, filler in 4 to 7, the value in 8 to 15.
  // Copying with memcpy avoids reading a double through a pointer into a char buffer.
  char image[16];
  readChar(image, sizeof image, bytes, pos);
  std::memcpy(&value.dirichlet, image, 4);  // bytes 4 to 7 are filler
  std::memcpy(&value.value, image + 8, 8);
  return true;
}

bool writeAttr(const MorphogenDirichlet& value, QByteArray& bytes)
{
  // The three writes must keep this order and these widths, 4 + 4 + 8 = 16 bytes, because the
  // reader takes the fields at fixed offsets. The filler is written as zero so that equal records
  // give equal bytes.
  writePOD(value.dirichlet, bytes);
  writePOD(std::uint32_t(0), bytes);
  return writePOD(value.value, bytes);
}

namespace {
// The vertices are what gets stored. The pointers to index data are good for one session only, and
// the diffusion provider sets them again in initDerivs.
const auto storedFields = [](auto& e, auto& op) { op(e.vertices); };
}

VLT_FEM_STORED_FORM(MorphogenTriangle, storedFields)
VLT_FEM_STORED_FORM(MorphogenWedge, storedFields)
VLT_FEM_STORED_FORM(MorphogenTetra, storedFields)

// ---------------------------------------------------------------------------------------------
// ElementAttr

bool ElementAttr::getAttr(Mesh& mesh, const QString& elementType, const QString& attrName)
{
  // The tag carries the record type of the chosen element, so one lambda serves the three maps.
  // The true asks for the map to be made when the mesh has none of that name.
  return bindElementMap(*this, &ElementAttr::triangles, &ElementAttr::wedges, &ElementAttr::tetras, elementType,
                        attrName, [&](auto tag) {
                          return &mesh.attributes.attrMap<CCIndex, TagRecord<decltype(tag)>>(attrName, true);
                        });
}

bool ElementAttr::findAttr(Mesh& mesh, const QString& elementType, const QString& attrName)
{
  return bindElementMap(*this, &ElementAttr::triangles, &ElementAttr::wedges, &ElementAttr::tetras, elementType,
                        attrName, [&](auto tag) {
                          return attrMapOrNone<CCIndex, TagRecord<decltype(tag)>>(mesh.attributes, attrName);
                        });
}

// ---------------------------------------------------------------------------------------------
// CreateMorphogenElement

template <typename Map>
std::vector<CCIndex> CreateMorphogenElement::run(const CCStructure& cs, IndexAttr& indexAttr, Map& elements,
                                                 const std::vector<CCIndex>& cells)
{
  using Element = typename Map::mapped_type;
  // A vector of char, not of bool: threads set neighbouring entries at the same time, and packed
  // bits would share a byte.
  std::vector<char> refusedNew(cells.size(), 0);
  parallelBlocks(cells.size(), solverThreads(), [&](std::size_t i) {
    // insert leaves an existing record in place and tells by its second value whether this call
    // made the entry.
    const auto entry = elements.insert({cells[i], Element()});
    // setVertices has to stand first in the condition, so that existing records are refreshed too.
    // A record that was there before and cannot be set up is not reported, as the caller erases
    // what is returned.
    if(!entry.first->second.setVertices(cs, indexAttr, cells[i]) && entry.second)
      refusedNew[i] = 1;
    return true;
  });
  // Gathered after the threads are done, in the order of `cells`. Erasing is left to the caller,
  // which knows which map it passed.
  std::vector<CCIndex> refused;
  for(std::size_t i = 0; i < cells.size(); ++i)
    if(refusedNew[i])
      refused.push_back(cells[i]);
  return refused;
}

// The template is defined in this source file, so code elsewhere can link to the instantiations
// listed here: triangles and tetras, not wedges.
template std::vector<CCIndex> CreateMorphogenElement::run(const CCStructure&, IndexAttr&,
                                                          AttrMap<CCIndex, MorphogenTriangle>&,
                                                          const std::vector<CCIndex>&);
template std::vector<CCIndex> CreateMorphogenElement::run(const CCStructure&, IndexAttr&,
                                                          AttrMap<CCIndex, MorphogenTetra>&,
                                                          const std::vector<CCIndex>&);

bool CreateMorphogenElement::run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attrName)
{
  IndexAttr& indexAttr = mesh.indexAttr();
  // The refusals come before the element map is made.
  ElementAttr attr;
  if(!attr.findAttr(mesh, elementType, attrName))
    throw QString("%1::run Invalid element type %2 or name %3").arg(name(), elementType, attrName);
  // "Linear Wedge" gets past findAttr, since it is a known type, but leaves both of these pointers
  // null and is refused here.
  if(!attr.triangles && !attr.tetras)
    throw QString("%1::run Invalid element type").arg(name());
  const std::vector<CCIndex> cells = selectedCells(cs, indexAttr, attr.triangles ? 2 : 3);
  if(cells.empty())
    throw QString(attr.triangles ? "%1::run No faces selected" : "%1::run No tetra selected").arg(name());

  // The pointer from findAttr may refer to an empty map that belongs to no mesh. Binding again
  // with getAttr makes the elements go into the mesh's own map.
  attr.getAttr(mesh, elementType, attrName);
  std::vector<CCIndex> refused;
  if(attr.triangles) {
    refused = run(cs, indexAttr, *attr.triangles, cells);
    for(CCIndex c : refused)
      attr.triangles->erase(c);
  } else {
    refused = run(cs, indexAttr, *attr.tetras, cells);
    for(CCIndex c : refused)
      attr.tetras->erase(c);
  }
  // A record of a cell that is no element would stay with undefined vertices: it is removed,
  // and the run fails.
  if(!refused.empty()) {
    std::cerr << QString("%1::run %2 of %3 selected cells are not %4 elements, their records were removed")
                     .arg(name())
                     .arg(refused.size())
                     .arg(cells.size())
                     .arg(elementType)
                     .toStdString()
              << std::endl;
    // The run reports failure although the elements that could be set up stay in the map.
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// SetMorphogenDirichlet

bool SetMorphogenDirichlet::run(const CCStructure& cs, const IndexAttr& indexAttr, MorphogenAttr& morphogen,
                                MorphogenDirichletAttr& dirichlet)
{
  // A flag of 0 releases the vertices: the solver's marking skips records whose flag is 0, while
  // the concentration below is still written.
  const std::uint32_t flag = parmUInt("Labels");  // 0 when not a number
  const double value = parmDouble("Values");
  const std::vector<CCIndex> vertices = selectedCells(cs, indexAttr, 0);
  // The value goes into both maps, so a held vertex already starts at the concentration it is held
  // at. Vertices without records get them here.
  parallelBlocks(vertices.size(), solverThreads(), [&](std::size_t i) {
    MorphogenDirichlet& d = dirichlet[vertices[i]];
    MorphogenData& m = morphogen[vertices[i]];
    d.dirichlet = flag;
    m.value = value;
    d.value = m.value;
    return true;
  });
  reportDirichletCount(*this, vertices.size());
  return true;
}

} // namespace vlt::fem

namespace vlt {

// An explicit instantiation must stand in a namespace that encloses the template, hence vlt is
// reopened outside fem.
template class Attributes::Attribute<CCIndex, fem::MorphogenData>;
template class Attributes::Attribute<CCIndex, fem::MorphogenDirichlet>;
template class Attributes::Attribute<CCIndex, fem::MorphogenTriangle>;
template class Attributes::Attribute<CCIndex, fem::MorphogenWedge>;
template class Attributes::Attribute<CCIndex, fem::MorphogenTetra>;

} // namespace vlt
