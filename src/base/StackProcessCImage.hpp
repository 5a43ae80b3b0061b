#pragma once

// Processes of "Stack/CImage": filters of the CImg image library over one store, through
// CImgBridge. They follow the frame of StackProcessFrame.hpp. Each typed run copies the input
// into the output when they differ and filters the output's voxels in place; CImg's exceptions
// pass through (the output then holds the copy). None can be cancelled.

#include "core/Process.h"

namespace vlt {

class Store;

// Gaussian blur of standard deviation `radius` voxels along every axis (the voxel size is not
// used).
class CImgGaussianBlurStack : public Process {
public:
  CImgGaussianBlurStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint radius);
};

// Median over a window `radius` voxels wide along every axis; 0 and 1 change nothing.
class CImgMedianBlurStack : public Process {
public:
  CImgMedianBlurStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output, uint radius);
};

// Laplacian with wrap-around: negative values come out near 65535.
class CImgLaplaceStack : public Process {
public:
  CImgLaplaceStack(const Process& parent);

  bool run() override;
  bool run(const Store& input, Store& output);
};

}
