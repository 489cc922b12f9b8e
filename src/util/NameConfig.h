#pragma once
// Names of layers, shaders and tags that authored objects carry.
#include <string_view>

namespace VantorFramework {

/// The layer number of a layer name, -1 for an unknown one.
constexpr int NameToLayer(std::string_view name) {
  if (name == "Default") return 0;
  if (name == "UI") return 5;
  if (name == "ArtDraw") return 8;
  return -1;
}

/// Layer names, their numbers and masks.
struct LayermaskConfig {
  static constexpr std::string_view Layer_Default = "Default";
  static constexpr std::string_view Layer_UI = "UI";
  static constexpr std::string_view Layer_Art = "ArtDraw";
  static constexpr int layerArtDraw = NameToLayer(Layer_Art);
  static constexpr int maskDefault = 1 << NameToLayer(Layer_Default);
  static constexpr int maskUI = 1 << NameToLayer(Layer_UI);
  static constexpr int maskDefaultAndUI = maskDefault | maskUI;
};

/// Shader names.
struct ShadeConfig {
  static constexpr std::string_view shader_legacy_diffuse = "Legacy Shaders/Diffuse";
  static constexpr std::string_view shader_legacy_transparent_diffuse = "Legacy Shaders/Transparent/Diffuse";
  static constexpr std::string_view shader_meshUI = "Custom/NewSurfaceShader";
  static constexpr std::string_view shader_portal = "Custom/Portal";
  static constexpr std::string_view shader_back = "Custom/BackObject";
};

/// Tags; each text equals its name.
struct TagConfig {
  static constexpr std::string_view BodyPart = "BodyPart";
  static constexpr std::string_view Blade = "Blade";
  static constexpr std::string_view Ground = "Ground";
  static constexpr std::string_view Saw = "Saw";
  static constexpr std::string_view Untagged = "Untagged";
  static constexpr std::string_view Bloom = "Bloom";
  static constexpr std::string_view Water = "Water";
  static constexpr std::string_view Acid = "Acid";
  static constexpr std::string_view Lava = "Lava";
  static constexpr std::string_view Chair = "Chair";
  static constexpr std::string_view Sheep = "Sheep";
  static constexpr std::string_view Gate = "Gate";
};

}  // namespace VantorFramework
