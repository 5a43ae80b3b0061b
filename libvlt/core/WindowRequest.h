#pragma once

namespace vlt {

// The requests a process sends to the window (Process::systemCommand), or to the headless host
// without one. The numbers travel with the request and plug-ins send them: they stay as they are.
enum class WindowRequest : int {
  UpdateViewer = 0,
  UpdateState = 1,
  RunInitialize = 2,
  RunFinalize = 3,
  AddStack = 4,
  DeleteStack = 5,
  RenameStack = 6,
  ResetMesh = 7,
  LoadView = 8,
  SaveView = 9,
  SetCurrentStack = 10,
  TakeSnapshot = 11,
  SetStatus = 12,
  SetFrameVis = 13,
  SetCameraVis = 14,
  InfoMessage = 15,
  SetGuiParms = 16,
  GetSelectPixels = 17,
  MayEmptyStores = 18,
};

}
