#include "ToolsProcessTransform.hpp"

#include "base/Environment.h"
#include "core/Registration.h"
#include "data/Stack.h"
#include "geom/FrameMatrix.h"
#include "io/SaveFile.h"

#include <QFileDialog>
#include <QTextStream>

#include <QGLViewer/manipulatedFrame.h>

namespace vlt {

namespace {

// The inverse of a rigid motion: the rotation transposed, the translation turned back.
Matrix<4, 4, double> rigidInverse(const Matrix<4, 4, double>& m)
{
  Matrix<4, 4, double> inv;
  for(size_t i = 0; i < 3; ++i) {
    for(size_t j = 0; j < 3; ++j)
      inv(i, j) = m(j, i);
    inv(i, 3) = -(m(0, i) * m(0, 3) + m(1, i) * m(1, 3) + m(2, i) * m(2, 3));
    inv(3, i) = 0.0;
  }
  inv(3, 3) = 1.0;
  return inv;
}

}

SaveGlobalTransform::SaveGlobalTransform(const Process& parent) : Process(parent)
{
  setName("Tools/Transform/Save Global Transform");
  setDesc("Save the global alignment (transform) matrix from one stack to the other into a file");
  setIcon(QIcon(":/images/save.png"));
  addParm("File Name", "Name of file to save transform", "");
}

bool SaveGlobalTransform::initialize(QWidget* parent)
{
  QString fileName = parm("File Name");
  if(fileName.isEmpty()) {
    if(!parent)
      return false;
    fileName = QFileDialog::getSaveFileName(parent, "Choose transform file to save", currentPath(), "Text files (*.txt)");
    if(fileName.isEmpty())
      return false;
  }
  if(!fileName.endsWith(".txt", Qt::CaseInsensitive))
    fileName += ".txt";
  setParm("File Name", fileName);
  return true;
}

bool SaveGlobalTransform::run() { return run(parm("File Name")); }

bool SaveGlobalTransform::run(const QString& fileName)
{
  // Both stacks are found before anything is written, so a missing one leaves an old file intact.
  const Stack* s1 = getStack("Stack1", CurrentStack);
  const Stack* s2 = getStack("Stack2", CurrentStack);
  if(!s1 || !s2)
    return setErrorMessage(QString("%1: the stack '%2' does not exist").arg(name(), s1 ? "Stack2" : "Stack1"));
  const Matrix<4, 4, double> m = rigidInverse(frameMatrix(s1->activeFrame())) * frameMatrix(s2->activeFrame());

  SaveFile file(fileName);
  if(!file.open())
    return setErrorMessage(QString("File '%1' cannot be opened for writing").arg(fileName));
  QByteArray line;
  QTextStream out(&line);
  for(size_t i = 0; i < 4; ++i)
    for(size_t j = 0; j < 4; ++j)
      out << m(i, j) << (i == 3 && j == 3 ? '\n' : ' ');
  out.flush();
  if(!file.write(line) || !file.commit())
    return setErrorMessage(QString("File '%1' cannot be written: %2").arg(fileName, file.errorString()));
  setStatus(QString("Transform saved to: %1").arg(fileName), true);
  return true;
}

VLT_REGISTER_PROCESS(SaveGlobalTransform);

}
