#pragma once
// Small value types of the utility toolbox: axis-aligned boxes, two-dimensional arrays, the
// weighted-choice record and contact impulses.
#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/math.h"

namespace VantorFramework {

/// An axis-aligned box by centre and half-size.
struct Bounds {
  platform::Vec3 center{};
  platform::Vec3 extents{};
  platform::Vec3 min() const { return center - extents; }
  platform::Vec3 max() const { return center + extents; }
  platform::Vec3 size() const { return extents * 2.f; }
  /// True when `p` lies inside or on the box.
  bool Contains(platform::Vec3 p) const;
  /// Grows the box to enclose `p`.
  void Encapsulate(platform::Vec3 p);
  /// Grows the box to enclose `other`.
  void Encapsulate(const Bounds& other);
  bool operator==(const Bounds&) const = default;
};

/// A rectangular two-dimensional array, row-major: element (i, j) is row i, column j.
template <class T>
struct Array2D {
  int rows = 0;
  int columns = 0;
  std::vector<T> cells;
  Array2D() = default;
  Array2D(int rowCount, int columnCount)
      : rows(rowCount), columns(columnCount), cells(static_cast<size_t>(rowCount) * columnCount) {}
  T& at(int i, int j) { return cells.at(Index(i, j)); }
  const T& at(int i, int j) const { return cells.at(Index(i, j)); }
  bool operator==(const Array2D&) const = default;

 private:
  size_t Index(int i, int j) const {
    if (i < 0 || j < 0 || i >= rows || j >= columns)
      throw std::out_of_range("element (" + std::to_string(i) + ", " + std::to_string(j) + ") outside " +
                              std::to_string(rows) + " x " + std::to_string(columns));
    return static_cast<size_t>(i) * columns + j;
  }
};

/// A weighted choice: `probability` is a percentage; `callBack` runs when it is picked.
struct RandomData {
  std::any value;
  float probability = 0;
  std::function<void()> callBack;
  RandomData() = default;
  RandomData(std::any value_, float probability_, std::function<void()> callBack_ = {})
      : value(std::move(value_)), probability(probability_), callBack(std::move(callBack_)) {}
};

/// One contact point of a 2D collision with the impulses the solver applied.
struct ContactImpulse2D {
  platform::Vec2 normal{};
  float normalImpulse = 0;
  float tangentImpulse = 0;
};

}  // namespace VantorFramework
