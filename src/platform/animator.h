#pragma once
// The state-machine animator of sprite figures: named states whose curves move, turn, scale
// and fade descendants of the animator's object; one layer, a speed and a tint. The controller
// format is described in docs/skeleton.md.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render2d.h"
#include "platform/resources.h"
#include "platform/skeleton.h"

namespace platform {

/// One animated property of one descendant.
struct AnimatorCurve {
  enum class Property : uint8_t { PositionX, PositionY, RotationZ, ScaleX, ScaleY, ColorA };
  std::string path;  ///< below the animator's object, "" for the object itself
  Property property = Property::RotationZ;
  std::vector<FloatKey> keys;
};

struct AnimatorState {
  std::string name;
  float length = 0;
  bool loop = true;
  std::string next;  ///< entered when a state that does not loop ends; empty: hold
  std::vector<AnimatorCurve> curves;
};

/// A parsed controller document.
class AnimatorController {
 public:
  std::string file;
  std::string defaultState;
  std::vector<AnimatorState> states;
  const AnimatorState* Find(std::string_view name) const;
  /// Parses a controller; a data error is a LoadError naming `file` and the element.
  static std::shared_ptr<AnimatorController> Parse(std::string_view json, std::string file);
};
using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

/// "DefaultGuy/animator" loads DefaultGuy/animator.json.
template <>
struct AssetLoader<AnimatorController> {
  static std::vector<std::string> Extensions();
  static std::shared_ptr<AnimatorController> Load(const std::filesystem::path& file, const std::string& logicalPath);
};

/// Plays controller states on the game clock. Template fields: "controller" (resource path),
/// "state" (played on creation; the controller's default otherwise), "speed", "tint".
class Animator : public Component {
 public:
  /// Multiplies the game-clock step.
  float speed = 1;
  void SetController(AnimatorControllerPtr controller);
  const AnimatorController* controller() const { return controller_.get(); }
  /// Plays `state` from `normalizedTime` × its length on `layer` (only 0). Throws
  /// std::out_of_range for an unknown state.
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
  /// The state playing, or nullptr.
  const AnimatorState* currentState() const { return current_; }
  /// Seconds into the current state.
  float stateTime() const { return time_; }
  /// Sets the colour of every sprite renderer below the animator, inactive ones too (a
  /// `color.a` curve then scales the alpha of its own renderer).
  void SetTint(Color tint);
  Color tint() const { return tint_; }
  /// Moves time on by `seconds` (already scaled by the caller) and applies the pose.
  void Advance(float seconds);

  void Deserialize(Fields& fields) override;
  void OnCreate() override;
  void OnUpdate() override;

 private:
  struct Binding {
    const AnimatorCurve* curve;
    ObjectId target;
  };
  void Bind();
  void ApplyPose();
  void ApplyTint();

  AnimatorControllerPtr controller_;
  const AnimatorState* current_ = nullptr;
  std::vector<Binding> bindings_;
  std::string startState_;
  float time_ = 0;
  Color tint_ = Color::White();
  bool tintSet_ = false;
};

}  // namespace platform
