#pragma once

// The instances of the solver family for one block size N, as one list for explicit instantiation
// control. A library that solves with block size N compiles them once in one source file,
//   VLT_SOLVER_NHBD_INSTANCE(template)
//   VLT_SOLVER_INSTANCES(template, N)
// and declares them in a header that its other sources include,
//   VLT_SOLVER_NHBD_INSTANCE(extern template)
//   VLT_SOLVER_INSTANCES(extern template, N)
// so that no other source instances them again. libvltBase does so for N = 1 and 2
// (solver/Instances.hpp); a library that does not link libvltBase compiles its own.

#include "cc/CCStructure.h"
#include "solver/Solver.hpp"

// The neighbourhood does not depend on the block size.
#define VLT_SOLVER_NHBD_INSTANCE(KW) KW class vlt::DistNhbd<vlt::CCStructure>;

#define VLT_SOLVER_INSTANCES(KW, N)                                                                                 \
  KW class vlt::Solver<vlt::Vector<N, double>>;                                                                     \
  KW class vlt::SolverDerivs<vlt::Vector<N, double>>;                                                               \
  KW class vlt::DistVertex<vlt::DistNhbd<vlt::CCStructure>, vlt::Vector<N, double>>;                                \
  KW class vlt::DistVertex<vlt::DistNhbd<vlt::CCStructure>, vlt::Matrix<N, N, double>>;                             \
  KW class vlt::DistEdge<vlt::DistNhbd<vlt::CCStructure>, vlt::Matrix<N, N, double>>;                               \
  KW class vlt::DistVertexAttr<vlt::DistNhbd<vlt::CCStructure>,                                                     \
                               vlt::Solver<vlt::Vector<N, double>>::SolverVertexData, vlt::Vector<N, double>>;      \
  KW class vlt::DistVertexAttr<vlt::DistNhbd<vlt::CCStructure>,                                                     \
                               vlt::Solver<vlt::Vector<N, double>>::SolverVertexData, vlt::Matrix<N, N, double>>;   \
  KW class vlt::DistEdgeAttr<vlt::DistNhbd<vlt::CCStructure>, vlt::Solver<vlt::Vector<N, double>>::SolverEdgeData,  \
                             vlt::Matrix<N, N, double>>;                                                            \
  KW class vlt::DVector<vlt::DistNhbd<vlt::CCStructure>, vlt::Matrix<N, N, double>, vlt::Vector<N, double>, double>; \
  KW class vlt::DMatrix<vlt::DistNhbd<vlt::CCStructure>, vlt::Matrix<N, N, double>, vlt::Vector<N, double>, double>; \
  KW int vlt::CG(vlt::Solver<vlt::Vector<N, double>>::DMat&, vlt::Solver<vlt::Vector<N, double>>::DVec&,            \
                 vlt::Solver<vlt::Vector<N, double>>::DVec&, double, unsigned int, double, int, double*);           \
  KW int vlt::CGPreCond(vlt::Solver<vlt::Vector<N, double>>::DMat&, vlt::Solver<vlt::Vector<N, double>>::DVec&,     \
                        vlt::Solver<vlt::Vector<N, double>>::DVec&, double, unsigned int, double, int, double*);    \
  KW int vlt::BiCGStab(vlt::Solver<vlt::Vector<N, double>>::DMat&, vlt::Solver<vlt::Vector<N, double>>::DVec&,      \
                       vlt::Solver<vlt::Vector<N, double>>::DVec&, double, unsigned int, double, int, double*);     \
  KW int vlt::BiCGStabPreCond(vlt::Solver<vlt::Vector<N, double>>::DMat&,                                           \
                              vlt::Solver<vlt::Vector<N, double>>::DVec&,                                           \
                              vlt::Solver<vlt::Vector<N, double>>::DVec&, double, unsigned int, double, int, double*);
