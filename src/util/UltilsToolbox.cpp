/*
 * Implements boxes, vector parsing, weighted picks, angle and grid tests, and scene paths. The
 * parsers build on each other: an array of vectors is split by ParseArray, and each piece goes to
 * ParseVector3. The random helpers share one generator, so SeedRandom affects them all and each
 * draw moves the sequence on for the next. The rest keep no state between calls.
 */
#include "util/UltilsToolbox.h"

#include <cmath>

namespace VantorFramework {

bool Bounds::Contains(platform::Vec3 p) const {
  const auto lo = min(), hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void Bounds::Encapsulate(platform::Vec3 p) {
  // Both corners are read before centre and extents change, since they depend on both. A box from
  // -1 to 1 in x that takes in 5 becomes -1 to 5: centre 2, extent 3.
  auto lo = min(), hi = max();
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  center = (lo + hi) * 0.5f;
  extents = (hi - lo) * 0.5f;
}

void Bounds::Encapsulate(const Bounds& other) {
  // The box is aligned to the axes, so its two opposite corners bring in all of it.
  Encapsulate(other.min());
  Encapsulate(other.max());
}

platform::Vec3 UltilsToolbox::ParseVector3(std::string_view _stringVector) {
  const std::string text(_stringVector);
  // Two characters are the least that can be dropped; for a shorter text the length below would
  // wrap around.
  if (_stringVector.size() < 2) throw std::invalid_argument("'" + text + "' is not a vector like (1, 2, 3)");
  const auto inner = _stringVector.substr(1, _stringVector.size() - 2);
  float values[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = inner.find(',', start);
    // The first two numbers must be followed by a comma and the third must not, so this one test
    // rejects both too few and too many.
    if ((i < 2) == (comma == std::string_view::npos))
      throw std::invalid_argument("'" + text + "' does not hold exactly three numbers");
    const auto piece = inner.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    try {
      values[i] = CsvText::ToFloat(piece);
    } catch (const CsvError& e) {
      // Callers see one exception type for every bad vector, with the component counted from 1.
      throw std::invalid_argument("'" + text + "': component " + std::to_string(i + 1) + ": " + e.reason());
    }
    start = comma + 1;
  }
  return {values[0], values[1], values[2]};
}

std::vector<platform::Vec3> UltilsToolbox::ParseArrayVector3(std::string_view _stringArray, char _char_split) {
  if (_char_split == ',') throw std::invalid_argument("vectors cannot be split at ',', which separates their numbers");
  std::vector<platform::Vec3> out;
  for (const auto& piece : ParseArray<std::string>(_stringArray, _char_split)) out.push_back(ParseVector3(piece));
  return out;
}

std::mt19937& UltilsToolbox::RandomEngine() {
  // Created and seeded on the first call, then kept for the life of the program.
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

void UltilsToolbox::SeedRandom(uint32_t seed) { RandomEngine().seed(seed); }

// The distribution leaves out its upper bound, so the bound is the next float above 100, which
// lets 100 itself be drawn.
const RandomData* UltilsToolbox::RandomItem(const std::vector<RandomData>& data) {
  // Both ends are possible draws.
  std::uniform_real_distribution<float> draw(0.f, std::nextafter(100.f, 200.f));
  return RandomItem(data, draw(RandomEngine()));
}

const RandomData* UltilsToolbox::RandomItem(const std::vector<RandomData>& data, float draw) {
  float sum = 0;
  for (const auto& entry : data) {
    sum += entry.probability;
    // With probabilities 20, 30 and 50, a draw of 20 is not below the first sum, so the second
    // entry wins at 50. The returned pointer leads into data, so neither the callback nor the
    // caller may resize or drop the vector while it is in use.
    if (draw < sum) {
      if (entry.callBack) entry.callBack();
      return &entry;
    }
  }
  return nullptr;
}

// fmod takes off the whole turns the integer part holds, as the integer division did, without
// casting an angle beyond int's range (undefined).
float UltilsToolbox::NormalizeAngle(float _angle, float minRange) {
  // The remainder keeps the angle's sign: -390 leaves -30, which a minRange of 0 turns into 330.
  float angle = std::fmod(_angle, 360.f);
  if (angle < minRange) angle += 360.f;
  if (angle > minRange + 360.f) angle -= 360.f;
  return angle;
}

float UltilsToolbox::NormalizeAngle(float _angle, float minRange, float maxRange) {
  float angle = std::fmod(_angle, 360.f);
  if (angle < minRange) angle += 360.f;
  // For -180 to 180, 270 becomes -90. Nothing is clamped, so with a range narrower than a full
  // turn the result can lie outside it.
  if (angle > maxRange) angle -= 360.f;
  return angle;
}

bool UltilsToolbox::IsInsideMatrix(int x, int y, int width, int height) {
  return x >= 0 && x < width && y >= 0 && y < height;
}

platform::Vec2Int UltilsToolbox::ClaimInsideMaxtrix(int x, int y, int width, int height) {
  // The inner max keeps the upper limit from falling below 0, which std::clamp does not allow; a
  // zero width gives 0.
  return {std::clamp(x, 0, std::max(0, width - 1)), std::clamp(y, 0, std::max(0, height - 1))};
}

bool UltilsToolbox::IsPointInBorderMatrix(int x, int y, int width, int height) {
  // Only the edge lines are tested, so the point should already be inside the grid.
  return x == 0 || y == 0 || x + 1 == width || y + 1 == height;
}

bool UltilsToolbox::IsPosInRange(platform::Vec3 pos, const Bounds& bounds, float offset) {
  const auto lo = bounds.min(), hi = bounds.max();
  // z is ignored, and a negative offset shrinks the box.
  return pos.x > lo.x - offset && pos.x < hi.x + offset && pos.y > lo.y - offset && pos.y < hi.y + offset;
}

float UltilsToolbox::VolumeVector(platform::Vec3 v) { return v.x * v.y * v.z; }

bool UltilsToolbox::InsideCol(const Bounds& mycol, const Bounds& other) {
  return other.Contains(mycol.min()) && other.Contains(mycol.max());
}

platform::Vec2 UltilsToolbox::ComputeTotalImpulse(const std::vector<ContactImpulse2D>& contacts) {
  platform::Vec2 total{};
  // The second vector is the normal turned 90 degrees clockwise. Normal (0, 1) with impulses 2 and
  // 3 adds (0, 2) + (3, 0) = (3, 2).
  for (const auto& c : contacts)
    total = total + c.normal * c.normalImpulse + platform::Vec2(c.normal.y, -c.normal.x) * c.tangentImpulse;
  return total;
}

std::string UltilsToolbox::GetChildHierachyPath(const platform::Transform& trTarget) {
  std::string path = trTarget.name();
  // Climbs from the target, putting each parent's name in front, so the root ends up first.
  for (const platform::Transform* t = trTarget.parent(); t; t = t->parent()) path = t->name() + "/" + path;
  return path;
}

}  // namespace VantorFramework
