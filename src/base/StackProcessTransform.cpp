/*
 * Writes the 4 x 4 matrix of a stack's active frame to a text file and sets the frame from such a
 * file. Both processes settle the file name in initialize, which stores it in the "File Name"
 * parameter; run() reads it back from there and passes it on with the current stack. Saving and
 * loading share the same row-after-row order, so a matrix comes back in its own layout, rounded to
 * the digits written. A missing stack ends either run with a thrown QString, while file trouble
 * returns false with an error message.
 */
#include "StackProcessTransform.hpp"

#include "base/Environment.h"
#include "core/Registration.h"
#include "data/Stack.h"
#include "geom/FrameMatrix.h"
#include "io/SaveFile.h"

#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTextStream>

#include <QGLViewer/manipulatedFrame.h>

#include <cmath>

namespace vlt {

namespace {

// The file name of the process, asked for when it is empty and a parent window is given, with
// ".txt" added unless it ends so in any letter case. False when the dialog was cancelled.
bool transformFile(Process& process, QWidget* parent, bool save)
{
  QString file = process.parm("File Name");
  if(file.isEmpty() && parent) {
    file = save ? QFileDialog::getSaveFileName(parent, "Choose transform file to save", currentPath(),
                                               "Text files (*.txt)")
                : QFileDialog::getOpenFileName(parent, "Choose transform file to load", currentPath(),
                                               "Text files (*.txt)");
    // A cancel returns before setParm, so the parameter keeps its empty value.
    if(file.isEmpty())
      return false;
  }
  // "a" becomes "a.txt" and "a.TXT" stays; an empty name without a parent window stays empty and
  // still counts as success.
  if(!file.isEmpty() && !file.endsWith(".txt", Qt::CaseInsensitive))
    file += ".txt";
  process.setParm("File Name", file);
  return true;
}

Stack* requireStack(const Process& process, Stack* stack)
{
  if(!stack)
    throw QString("%1::run No current stack").arg(process.name());
  return stack;
}

}

QByteArray transformLine(const Matrix<4, 4, double>& m)
{
  QByteArray line;
  QTextStream out(&line);
  // The stream's default precision rounds each number: 123.45678 is written as 123.457.
  for(size_t i = 0; i < 4; ++i)
    for(size_t j = 0; j < 4; ++j)
      out << m(i, j) << (i == 3 && j == 3 ? '\n' : ' ');
  // The stream buffers its output, so the bytes must be flushed into the array before it is
  // returned.
  out.flush();
  return line;
}

// ---- SaveTransform ----------------------------------------------------------------------------

SaveTransform::SaveTransform(const Process& parent) : Process(parent)
{
  setName("Stack/Transform/Save Transform");
  setDesc("Save the frame matrix (or transform if trans checked) to a file");
  setIcon(QIcon(":/images/save.png"));
  addParm("File Name", "File name to save transform", "");
}

bool SaveTransform::initialize(QWidget* parent) { return transformFile(*this, parent, true); }

bool SaveTransform::run() { return run(currentStack(), parm("File Name")); }

bool SaveTransform::run(Stack* stack, const QString& fileName)
{
  // Taken before the file is opened, so a missing stack throws with no file touched.
  const Matrix<4, 4, double> m = frameMatrix(requireStack(*this, stack)->activeFrame());
  SaveFile file(fileName);
  if(!file.open())
    return setErrorMessage(QString("File '%1' cannot be opened for writing").arg(fileName));
  if(!file.write(transformLine(m)) || !file.commit())
    return setErrorMessage(QString("File '%1' cannot be written: %2").arg(fileName, file.errorString()));
  setStatus(QString("Transform saved to file: %1").arg(fileName), true);
  return true;
}

// ---- LoadTransform ----------------------------------------------------------------------------

LoadTransform::LoadTransform(const Process& parent) : Process(parent)
{
  setName("Stack/Transform/Load Transform");
  setDesc("Load the frame matrix (or transform if trans checked) from a file");
  setIcon(QIcon(":/images/open.png"));
  addParm("File Name", "File name to load transform", "");
}

bool LoadTransform::initialize(QWidget* parent) { return transformFile(*this, parent, false); }

bool LoadTransform::run() { return run(currentStack(), parm("File Name")); }

bool LoadTransform::run(Stack* stack, const QString& fileName)
{
  requireStack(*this, stack);
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly))
    return setErrorMessage(QString("File '%1' cannot be opened for reading").arg(fileName));
  // The first 16 words; a short file or a word that is no finite number is refused rather than
  // read as 0, so the frame never takes a matrix the file does not hold.
  const QStringList words = QString::fromUtf8(file.read(1 << 16)).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  Matrix<4, 4, double> m;
  for(int k = 0; k < 16; ++k) {
    bool ok = false;
    const double v = k < words.size() ? words[k].toDouble(&ok) : 0.0;
    if(!ok || !std::isfinite(v))
      return setErrorMessage(QString("File '%1' does not hold the 16 numbers of a transform").arg(fileName));
    // Row after row: k = 7 goes to row 1, column 3.
    m(size_t(k / 4), size_t(k % 4)) = v;
  }
  if(m(3, 3) == 0.0)
    return setErrorMessage(QString("File '%1' holds a transform whose last number is 0").arg(fileName));
  // The frame changes only here, after every check has passed.
  setFrameMatrix(stack->activeFrame(), m);
  setStatus(QString("Transform loaded from file: %1").arg(fileName), true);
  return true;
}

VLT_REGISTER_PROCESS(SaveTransform);
VLT_REGISTER_PROCESS(LoadTransform);

}
