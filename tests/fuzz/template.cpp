// Templates and scenes: parsed, validated, and when valid instantiated into a headless world,
// stepped and torn down. Only LoadError may come out of the parse; instantiating a template that
// loaded must not fail. The first line is also checked as a resource path: one IsSafePath
// accepts never leaves the asset root.
#include <filesystem>

#include "fuzz_support.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/resources.h"

using namespace platform;

namespace {

void CheckPath(std::string_view path) {
  if (!Resources::IsSafePath(path)) return;
  const std::filesystem::path p{std::string(path)};
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) lc_fuzz::Broken("a safe path is absolute");
  const auto normal = p.lexically_normal();
  if (normal.empty() || *normal.begin() == "..") lc_fuzz::Broken("a safe path leaves the root");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lc_fuzz::QuietLog();
  Application::SetHeadless(true);
  Resources::SetRoot(LC_ASSET_ROOT);
  RegisterEngineComponents();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto text = lc_fuzz::Text(data, size);
  CheckPath(text.substr(0, text.find('\n')));
  PrefabPtr prefab;
  try {
    prefab = Prefab::FromJson(text, "Fuzz/template");
  } catch (const LoadError&) {
    return 0;
  }
  Engine engine;
  GameObject& go = Instantiate(*prefab);
  engine.Step(1.0 / 60);
  engine.world().Destroy(go);
  engine.Step(1.0 / 60);
  return 0;
}
