/*
 * Makes, loads and saves the Bezier surface held by the scene's cutting surface. Loading and
 * saving first settle the file name in initialize(), which leaves it in the "File Name" parameter
 * for run() to read. New and loaded surfaces are built as local objects and moved into the cutting
 * surface on the GUI thread only once they are valid, so a failure leaves the old one in place. A
 * missing cutting surface throws, while bad input or a file error is reported through
 * setErrorMessage().
 */
#include "ToolsProcessBezier.hpp"

#include "base/Environment.h"
#include "core/Registration.h"
#include "core/RunOnGuiThread.h"
#include "data/CuttingSurface.h"

#include <QFileDialog>

#include <algorithm>

namespace vlt {

namespace {

// The file named by "File Name", asked for over the parent when empty, with ".bez" added unless
// it ends so in any letter case, kept relative to the working folder. False when cancelled.
bool bezierFile(Process& process, QWidget* parent, bool save)
{
  QString fileName = process.parm("File Name");
  if(fileName.isEmpty()) {
    // With no name and no window to ask over, there is nothing to go on, so the process is stopped
    // before run().
    if(!parent)
      return false;
    fileName = save ? QFileDialog::getSaveFileName(parent, "Choose Bezier file to save", fileName, "Bezier files (*.bez)")
                    : QFileDialog::getOpenFileName(parent, "Choose Bezier to load", currentPath(),
                                                   "Bezier file (*.bez);;All files (*.*)");
    if(fileName.isEmpty())
      return false;
  }
  // "leaf" becomes "leaf.bez" and "leaf.txt" becomes "leaf.txt.bez", while "leaf.BEZ" stays. This
  // applies to names from the parameter as well as from the dialog.
  if(!fileName.endsWith(".bez", Qt::CaseInsensitive))
    fileName += ".bez";
  process.setParm("File Name", stripCurrentDir(fileName));
  return true;
}

CuttingSurface& surface(const Process& process)
{
  CuttingSurface* cut = process.cuttingSurface();
  if(!cut)
    throw QString("%1::run No cutting surface").arg(process.name());
  return *cut;
}

// Bezier mode with the grid shown; the changed flag tells the viewer to draw it anew.
void showBezier(CuttingSurface& cut)
{
  if(cut.mode != CuttingSurface::BezierSurface) {
    cut.mode = CuttingSurface::BezierSurface;
    cut.changed = true;
  }
  if(!cut.grid) {
    cut.grid = true;
    cut.changed = true;
  }
}

}

// ---- NewBezier --------------------------------------------------------------------------------

NewBezier::NewBezier(const Process& parent) : Process(parent)
{
  setName("Tools/Bezier/New Bezier");
  setDesc("New Bezier from parameters.");
  setIcon(QIcon(":/images/Bezier.png"));
  addParm("Controls X", "Nb of control points in X", "5");
  addParm("Controls Y", "Nb of control points in Y", "5");
  addParm("Size X", "Physical size along X (um)", "200");
  addParm("Size Y", "Physical size along Y (um)", "200");
  addParm("Lines Y", "Nb of lines to draw in Y", "15");
  addParm("Lines X", "Nb of lines to draw in X", "15");
}

bool NewBezier::run()
{
  // The line counts are passed X first, although the parameters are declared Y first; both are
  // unsigned, so the compiler would not notice a swap.
  return run(parmUInt("Controls X"), parmUInt("Controls Y"), parmFloat("Size X"),
             parmFloat("Size Y"), parmUInt("Lines X"), parmUInt("Lines Y"));
}

bool NewBezier::run(unsigned ctrlX, unsigned ctrlY, float sizeX, float sizeY, unsigned linesX, unsigned linesY)
{
  CuttingSurface& cut = surface(*this);
  // Starting from a copy keeps the fields that are not set here, and leaves the surface in use
  // untouched if initBez() refuses the counts.
  Bezier made = cut.bezier;
  made.ctrlX = ctrlX;
  made.ctrlY = ctrlY;
  made.sizeX = double(sizeX);
  made.sizeY = double(sizeY);
  // Line counts below 2 are raised without a message, so 0 becomes 2, unlike too few control
  // points, which are an error.
  made.linesX = std::max(linesX, 2u);
  made.linesY = std::max(linesY, 2u);
  if(!made.initBez())
    return setErrorMessage(
      QString("A Bezier surface needs at least 2 x 2 control points, not %1 x %2").arg(ctrlX).arg(ctrlY));
  // The viewer draws the surface; it changes where it is drawn.
  runOnGuiThread([&] {
    cut.bezier = std::move(made);
    showBezier(cut);
  });
  return true;
}

// ---- LoadBezier -------------------------------------------------------------------------------

LoadBezier::LoadBezier(const Process& parent) : Process(parent)
{
  setName("Tools/Bezier/Load Bezier");
  setDesc("Load Bezier from a parameter file.");
  setIcon(QIcon(":/images/open.png"));
  addParm("File Name", "Name of file to load", "");
}

bool LoadBezier::initialize(QWidget* parent) { return bezierFile(*this, parent, false); }

bool LoadBezier::run() { return run(parm("File Name")); }

bool LoadBezier::run(const QString& fileName)
{
  CuttingSurface& cut = surface(*this);
  Bezier read;
  QString error;
  if(!read.loadBezier(fileName, &error))
    return setErrorMessage(error);
  // The lambda moves from a local variable by reference, so this relies on runOnGuiThread()
  // returning only after the lambda has run.
  runOnGuiThread([&] {
    cut.bezier = std::move(read);
    showBezier(cut);
  });
  setStatus(QString("Loaded Bezier file: %1").arg(fileName), true);
  return true;
}

// ---- SaveBezier -------------------------------------------------------------------------------

SaveBezier::SaveBezier(const Process& parent) : Process(parent)
{
  setName("Tools/Bezier/Save Bezier");
  setDesc("Save Bezier to a parameter file.");
  setIcon(QIcon(":/images/save.png"));
  addParm("File Name", "Name of save file", "");
}

bool SaveBezier::initialize(QWidget* parent) { return bezierFile(*this, parent, true); }

bool SaveBezier::run() { return run(parm("File Name")); }

bool SaveBezier::run(const QString& fileName)
{
  if(fileName.isEmpty())
    return setErrorMessage("Unable to write to output file");
  Bezier copy;
  // The surface is copied on the thread that changes it, and the file is then written from the
  // copy, so the GUI thread is not held up by the disk.
  runOnGuiThread([&] { copy = surface(*this).bezier; });
  QString error;
  if(!copy.saveBezier(fileName, &error))
    return setErrorMessage(QString("Unable to write to output file: %1").arg(error));
  setStatus(QString("Saved Bezier file: %1").arg(fileName), true);
  return true;
}

VLT_REGISTER_PROCESS(LoadBezier);
VLT_REGISTER_PROCESS(SaveBezier);
VLT_REGISTER_PROCESS(NewBezier);

}
