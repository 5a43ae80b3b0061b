#pragma once

#include "StderrCapture.h"
#include "CommandRecorder.h"
#include "ImgDataWidget.h"
#include "VexolithViewer.h"

#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>

// Files that also use the window tests' support, which prints QStrings already, define this first.
#ifndef VLT_PANELS_NO_PRINTTO
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
#endif

namespace panels {

using ErrCapture = vlt::test::StderrText;

// Gives a complex render groups: group name -> (choices, current choice, visible).
struct GroupSpec {
  QString name;
  QStringList choices;
  QString current;
  bool visible = false;
};

inline void setGroups(vlt::CCDrawParms& cdp, const std::vector<GroupSpec>& groups)
{
  for(const GroupSpec& g : groups) {
    vlt::RenderGroup& rg = cdp.renderGroup(g.name);
    rg.renderChoiceList = g.choices;
    for(const QString& c : g.choices)
      rg.renderChoices[c];
    rg.currentRenderChoice = g.current;
    rg.visible = g.visible;
  }
}

// Two stacks of two stores each and a mesh with two complexes on the first, registered in the
// record of a set-up process whose system commands are recorded (code 0 is a redraw).
struct DataSet {
  vlt::SetupProcess setup;
  vlt::test::CommandRecorder recorder;

  DataSet()
  {
    setup.processData()->mainWindow = &recorder;
    add("Stack2", {8, 4, 2}, {0.25, 0.25, 1.5});
    add("Stack1", {16, 16, 4}, {0.5, 0.5, 1.0});
    vlt::Mesh& m = *setup.getMesh("Stack1", 0);
    m.ccStructure("Tissue");
    m.ccStructure("Cells");
    m.setCCName("Tissue");
    setGroups(m.drawParms("Tissue"), {{"Faces", {"Labels", "Signal"}, "Signal", true},
                                      {"Edges", {"Lines"}, "Lines", false}});
    setGroups(m.drawParms("Cells"), {{"Faces", {"Labels"}, "Labels", true},
                                     {"Vertices", {"Points", "Normals"}, "", false}});
    m.setLabeling("Labels");
    setup.setCurrentStack("Stack1", "Main");
    recorder.commands.clear();
  }

  void add(const QString& name, vlt::Vector<3, unsigned> size, vlt::Vector<3, double> step)
  {
    auto* stack = new vlt::Stack(name);
    stack->setStep(step);
    stack->setSize(size);
    stack->addStore(vlt::Stack::MainStore);
    stack->addStore(vlt::Stack::WorkStore);
    stack->setCurrentStoreName(vlt::Stack::MainStore);
    setup.addImgData(name, stack, new vlt::Mesh(name));
    setup.getMesh(name, 0)->setStack(stack);
  }

  vlt::Stack* stack(const QString& name) { return setup.getStack(name, 0); }
  vlt::Store* store(const QString& stack, const QString& store) { return this->stack(stack)->getStore(store, 0); }
  vlt::Mesh* mesh() { return setup.getMesh("Stack1", 0); }
  int redraws() const { return recorder.count(0); }
};

}

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace panels {

// Picks the action of that text in the popup menu that opens next; an empty text closes it.
// Records the texts the menu offered.
struct PopupChooser {
  QStringList offered;
  bool shown = false;

  explicit PopupChooser(const QString& text)
  {
    QTimer::singleShot(0, [this, text] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if(!menu)
        return;
      shown = true;
      for(QAction* a : menu->actions())
        offered << a->text();
      for(QAction* a : menu->actions())
        if(a->text() == text) {
          menu->setActiveAction(a);
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
      menu->close();
    });
  }
  // Lets the pending choice run when no menu opened, so it cannot reach a later menu.
  ~PopupChooser() { QCoreApplication::processEvents(); }
};

}
