#pragma once

// The placement of a stack written to and read from a text file: the 16 numbers of the 4 x 4
// matrix of the frame in use (the data-transform frame while "Trans" is checked), row after row.

#include "core/Process.h"
#include "geom/Matrix.h"

#include <QByteArray>
#include <QString>

namespace vlt {

class Stack;

// The line of a transform file: the 16 numbers row after row, one blank apart, six significant
// digits each, ended by a line feed.
QByteArray transformLine(const Matrix<4, 4, double>& m);

// Writes the matrix of the stack's frame in use, on one line, six significant digits each.
class SaveTransform : public Process {
  Q_OBJECT
public:
  SaveTransform(const Process& parent);

  // Asks for the file when none is set (with a parent window) and gives it the ".txt" extension.
  bool initialize(QWidget* parent) override;
  bool run() override;
  // False with an error message when the file cannot be written; an old file then stays.
  bool run(Stack* stack, const QString& fileName);
};

// Sets the stack's frame in use from such a file; any white space separates the numbers.
class LoadTransform : public Process {
  Q_OBJECT
public:
  LoadTransform(const Process& parent);

  bool initialize(QWidget* parent) override;
  bool run() override;
  // False with an error message, the frame unchanged, when the file cannot be read, does not start
  // with 16 finite numbers or has 0 as its 16th.
  bool run(Stack* stack, const QString& fileName);
};

}
