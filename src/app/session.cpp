#include "app/session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/script.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/prefs_store.h"
#include "platform/resources.h"

void RegisterGameComponents();

namespace loopcrew_app {
namespace {

namespace fs = std::filesystem;

fs::path AssetRoot(const SessionOptions& o) {
  fs::path root = o.assetRoot.empty() ? fs::path(LC_ASSET_ROOT) : fs::path(o.assetRoot);
  if (const char* env = std::getenv("LOOPCREW_ASSETS"); env && o.assetRoot.empty()) root = env;
  if (!fs::is_directory(root)) throw std::runtime_error("asset root not found: " + root.string());
  return root;
}

/// A fresh folder for a headless session that was given none, so runs never share settings.
fs::path FreshDataDir() {
  std::string tmpl = (fs::temp_directory_path() / "loopcrew-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary data folder");
  return tmpl;
}

}  // namespace

void Prepare(const SessionOptions& o, bool headless) {
  platform::Resources::SetRoot(AssetRoot(o));
  fs::path data = !o.dataDir.empty() ? fs::path(o.dataDir) : headless ? FreshDataDir() : fs::path();
  if (!data.empty()) platform::Application::SetPersistentDataPath(data);
  platform::Application::SetHeadless(headless);
  platform::RegisterEngineComponents();
  RegisterGameComponents();
}

int RunHeadless(const SessionOptions& options) {
  Prepare(options, true);
  auto profile = FrameProfile::Parse(options.frameTimes);
  std::vector<ScriptAction> actions;
  if (!options.script.empty()) actions = LoadScript(options.script);
  double endTime = actions.empty() ? options.seconds : actions.back().time + 1.0;

  platform::Engine engine;
  platform::SceneManager::LoadScene("Home");
  double wall = 0;
  uint64_t frames = 0;
  while (wall < endTime && !platform::Application::quitRequested()) {
    double dt = profile.Next();
    engine.Step(dt);
    wall += dt;
    ++frames;
  }
  std::printf("loopcrew: headless session: scene \"%s\", %llu frames, %.3f s wall clock, %.3f s game clock, %zu objects\n",
              platform::SceneManager::ActiveSceneName().c_str(), static_cast<unsigned long long>(frames), wall,
              platform::Time::timeAsDouble(), engine.world().ObjectCount());
  std::printf("loopcrew: player data in %s\n", platform::Application::persistentDataPath().string().c_str());
  return 0;
}


}  // namespace loopcrew_app
