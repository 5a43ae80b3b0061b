/*
 * Sets a slab's starting normal and turns normal and width into two plane equations that enclose
 * the slab.
 */
#include "data/Clip.h"

#include <cmath>

namespace vlt {

Clip::Clip(int id, QObject* parent) : QObject(parent), id_(id)
{
  // The three planes of the program start across x, y and z.
  normal = {{id == 0 ? 1.f : 0.f, id == 1 ? 1.f : 0.f, id == 2 ? 1.f : 0.f}};
  if(id < 0 || id > 2)
    normal = {{1.f, 0.f, 0.f}};
}

namespace {

std::array<double, 3> unit(const std::array<float, 3>& n)
{
  const double l = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
  if(l <= 0.0)
    return {{0.0, 0.0, 0.0}};
  return {{n[0] / l, n[1] / l, n[2] / l}};
}

}

std::array<double, 4> Clip::normalFormPos() const
{
  const auto n = unit(normal);
  // The unit normal makes d a true distance: normal x and width 500 keep x >= -250 here and x <=
  // 250 in normalFormNeg.
  return {{n[0], n[1], n[2], width / 2.0}};
}

std::array<double, 4> Clip::normalFormNeg() const
{
  const auto n = unit(normal);
  return {{-n[0], -n[1], -n[2], width / 2.0}};
}

}
