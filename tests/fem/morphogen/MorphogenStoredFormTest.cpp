// The stored forms of the morphogen records, read by an independent struct reader, a save and
// reopen of the mesh file, and the messages of short blocks.

#include "MorphogenData.h"

#include "PythonOracle.h"
#include "StderrCapture.h"
#include "WithMesh.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vlt::test {
namespace {

using fem::MorphogenData;
using fem::MorphogenDirichlet;

class MorphogenStoredForm : public WithMesh {
protected:
  template <typename T> AttrMap<CCIndex, T>& map(const QString& name)
  {
    return mesh->attributes.attrMap<CCIndex, T>(name, true);
  }
  QByteArray payload(const QString& name)
  {
    QByteArray bytes;
    EXPECT_TRUE(mesh->attributes.savePayload(name, bytes));
    return bytes;
  }
  template <typename E> void element(const QString& name, CCIndex key, std::initializer_list<quint64> vertices)
  {
    E& e = map<E>(name)[key];
    std::size_t i = 0;
    for(quint64 v : vertices)
      e.vertices[i++] = CCIndex(v);
  }
};

TEST_F(MorphogenStoredForm, BlocksReadByAnIndependentReader)
{
  map<MorphogenDirichlet>("Fixed")[CCIndex(7)] = MorphogenDirichlet{1, 2.5};
  auto& c = map<MorphogenData>("Conc");
  c[CCIndex(5)].value = 0.0;  // equal to the default: not written
  c[CCIndex(6)].value = std::numeric_limits<double>::quiet_NaN();
  c[CCIndex(8)].value = -1.25;
  element<fem::MorphogenTriangle>("Tri", CCIndex(20), {11, 12, 13});
  element<fem::MorphogenTetra>("Tet", CCIndex(21), {11, 12, 13, 14});
  element<fem::MorphogenWedge>("Wedge", CCIndex(22), {11, 12, 13, 14, 15, quint64(1) << 40});
  map<fem::MorphogenTriangle>("TriDefault")[CCIndex(23)];  // a default element is written too

  const std::pair<const char*, const char*> blocks[] = {{"Fixed", "Dirichlet"}, {"Conc", "Morphogen"},
                                                        {"Tri", "Triangle"},    {"Tet", "Tetra"},
                                                        {"Wedge", "Wedge"},     {"TriDefault", "Triangle"}};
  QJsonArray request;
  for(const auto& b : blocks)
    request.append(QJsonObject{{"type", b.second}, {"hex", QString(payload(b.first).toHex())}});
  const OracleResult r = runPython("tests/fem/morphogen/morphogen_oracle.py", {"blocks"},
                                   QJsonDocument(request).toJson(QJsonDocument::Compact));
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray out = QJsonDocument::fromJson(r.out).array();
  ASSERT_EQ(out.size(), 6);
  for(const QJsonValue& b : out) {
    EXPECT_EQ(b["consumed"].toInt(), b["size"].toInt());
    EXPECT_TRUE(b["filler"].toBool());
  }

  const QJsonObject fixed = out[0].toObject();
  EXPECT_EQ(fixed["size"].toInt(), 44);
  EXPECT_EQ(fixed["entries"].toArray(), (QJsonArray{QJsonArray{7, 1, 2.5}}));
  EXPECT_EQ(fixed["default"].toArray(), (QJsonArray{0, 0.0}));

  const QJsonObject conc = out[1].toObject();
  EXPECT_EQ(conc["count"].toInt(), 2);  // the NaN and -1.25
  EXPECT_EQ(conc["size"].toInt(), 8 + 2 * 12 + 8);

  const int payloadSizes[] = {24, 32, 48};
  for(int k = 0; k < 3; ++k) {
    const QJsonObject e = out[2 + k].toObject();
    EXPECT_EQ(e["size"].toInt(), 8 + (4 + payloadSizes[k]) + payloadSizes[k]);
    const QJsonArray entry = e["entries"].toArray()[0].toArray();
    EXPECT_EQ(entry[0].toInt(), 20 + k);
    for(int i = 0; i < 3; ++i)
      EXPECT_EQ(entry[1 + i].toInt(), 11 + i);
  }
  EXPECT_EQ(out[4]["entries"].toArray()[0].toArray()[6].toDouble(), double(quint64(1) << 40));
  EXPECT_EQ(out[5]["count"].toInt(), 1);
}

TEST_F(MorphogenStoredForm, SavedAndReopenedMeshKeepsEveryRecord)
{
  map<MorphogenDirichlet>("Fixed")[CCIndex(7)] = MorphogenDirichlet{3, -0.5};
  map<MorphogenData>("Conc")[CCIndex(8)].value = 4.0;
  element<fem::MorphogenTetra>("Tet", CCIndex(21), {11, 12, 13, 14});
  map<fem::MorphogenTetra>("Tet")[CCIndex(21)].derivatives[0] = reinterpret_cast<Point1d*>(16);

  QBuffer out;
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(mesh->write(out, false)) << mesh->lastError().toStdString();
  mesh->reset();
  QBuffer in;
  in.setData(out.data());
  in.open(QIODevice::ReadOnly);
  ASSERT_TRUE(mesh->read(in, false)) << mesh->lastError().toStdString();
  const MorphogenDirichlet d = map<MorphogenDirichlet>("Fixed")[CCIndex(7)];
  EXPECT_EQ(d.dirichlet, 3u);
  EXPECT_EQ(d.value, -0.5);
  EXPECT_EQ(map<MorphogenData>("Conc")[CCIndex(8)].value, 4.0);
  const fem::MorphogenTetra& t = map<fem::MorphogenTetra>("Tet")[CCIndex(21)];
  EXPECT_EQ(t.vertices[3], CCIndex(14));
  EXPECT_EQ(t.derivatives[0], nullptr);
  EXPECT_EQ(t.vertexData[0], nullptr);
}

TEST_F(MorphogenStoredForm, ShortBlocksGiveTheReadersMessagesAndAnEmptyMap)
{
  map<MorphogenDirichlet>("Fixed")[CCIndex(7)] = MorphogenDirichlet{1, 2.5};
  map<MorphogenData>("Conc")[CCIndex(8)].value = 4.0;
  element<fem::MorphogenTriangle>("Tri", CCIndex(20), {11, 12, 13});
  struct Case {
    const char* name;
    int cut;  // bytes kept
    const char* message;
  };
  const Case cases[] = {
      {"Fixed", 20, "ReadChar Error reading past end of attribute"},
      {"Conc", 14, "ReadChar Error reading past end of attribute"},
      {"Conc", 10, "ReadPOD Error reading past end of attribute"},
      {"Tri", 30, "ReadPOD Error reading past end of attribute"},
      {"Tri", 5, "ReadPOD Error reading past end of attribute"},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " cut at " + std::to_string(k.cut));
    const QByteArray bytes = payload(k.name).left(k.cut);
    mesh->attributes.erase(k.name);
    mesh->attributes.attrBytes[k.name] = bytes;
    StdoutCapture out;
    StderrCapture err;
    std::size_t size = 1;
    const QString name = k.name;
    if(name == "Fixed")
      size = map<MorphogenDirichlet>(name).size();
    else if(name == "Conc")
      size = map<MorphogenData>(name).size();
    else
      size = map<fem::MorphogenTriangle>(name).size();
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(out.text(), "Error reading attribute " + name.toStdString() + ": " + k.message + "\n");
    EXPECT_EQ(err.text(), "Read error for attribute: " + name.toStdString() + ", clearing\n");
  }
}

}
}
