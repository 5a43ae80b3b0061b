/*
 * Takes the active frames of two stacks, forms the matrix that leads from the second into the
 * first, and saves it as text. initialize settles the file name and puts it back into the
 * parameter, where run() picks it up for the overload that does the work. That overload computes
 * the whole matrix before it opens the file.
 */
#include "ToolsProcessTransform.hpp"

#include "StackProcessTransform.hpp"

#include "base/Environment.h"
#include "core/Registration.h"
#include "data/Stack.h"
#include "geom/FrameMatrix.h"
#include "io/SaveFile.h"

#include <QFileDialog>

#include <QGLViewer/manipulatedFrame.h>

namespace vlt {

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
  // The test ignores case: "a.TXT" stays as it is, while "a.dat" becomes "a.dat.txt".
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
  Matrix<4, 4, double> toStack1;
  // Stack2's frame is applied first, then the inverse of Stack1's. With pure shifts of 10 for
  // Stack1 and 15 for Stack2 along x, the result is a shift of 5.
  if(!inverse(frameMatrix(s1->activeFrame()), toStack1))
    return setErrorMessage(QString("%1: the frame of Stack1 cannot be inverted").arg(name()));
  const Matrix<4, 4, double> m = toStack1 * frameMatrix(s2->activeFrame());

  SaveFile file(fileName);
  if(!file.open())
    return setErrorMessage(QString("File '%1' cannot be opened for writing").arg(fileName));
  // A failed commit counts as a failed write, so success is reported only after both.
  if(!file.write(transformLine(m)) || !file.commit())
    return setErrorMessage(QString("File '%1' cannot be written: %2").arg(fileName, file.errorString()));
  setStatus(QString("Transform saved to: %1").arg(fileName), true);
  return true;
}

VLT_REGISTER_PROCESS(SaveGlobalTransform);

}
