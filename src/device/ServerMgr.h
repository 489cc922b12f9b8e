#pragma once
// Four asynchronous HTTP transfers that report through callbacks on the main thread: a text
// download, a form upload, a binary download with progress and an image download. The caller
// supplies every endpoint; nothing here knows an address of its own.
#include <functional>
#include <string>

#include "platform/frame.h"
#include "platform/http.h"
#include "platform/scene.h"

namespace VantorFramework {

class GameMgr;

/// How a finished transfer is reported to callers.
enum class HttpRequestCallback : int { Success = 0, Error = 1 };

/// HTTP transfers run as frame routines on a host component (the GameMgr by default).
class ServerMgr {
 public:
  /// Callback shapes of the four transfers.
  using TextCallback = std::function<void(HttpRequestCallback, std::string)>;
  using ResultCallback = std::function<void(HttpRequestCallback)>;
  using RequestCallback = std::function<void(platform::HttpRequestPtr)>;
  using ProgressCallback = std::function<void(float)>;
  using ImageCallback = std::function<void(platform::HttpRequestPtr, HttpRequestCallback)>;

  /// Keeps the back reference; routines run on `host`, or on `gameMgr` when no host is given.
  explicit ServerMgr(GameMgr* gameMgr, platform::Component* host = nullptr);

  /// The back reference.
  GameMgr* gameMgr = nullptr;

  /// Error for a failed connection, an HTTP error status or a body that could not be
  /// processed; Success for every other finished transfer.
  static HttpRequestCallback Classify(const platform::HttpRequest& request);

  /// GETs `url`; the callback gets (Success, body) or (Error, "") — never a partial body.
  void DownloadFromURL(std::string url, TextCallback callback);
  /// The routine behind DownloadFromURL.
  static platform::Routine IeDownload(std::string url, TextCallback callback);
  /// POSTs the fields of `data` to `url`; the caller starts it on a host of its choice.
  static platform::Routine IeUpload(std::string url, platform::HttpForm data, ResultCallback callback);
  /// GETs `url` as bytes, reporting progress once per frame until it finishes (never in the
  /// finishing frame); the callback receives the finished request to classify and read.
  platform::RoutineHandle DownloadAssetbundle(std::string url, RequestCallback callback, ProgressCallback progress);
  /// The routine behind DownloadAssetbundle.
  static platform::Routine ieDownLoadAssetbunble(std::string url, RequestCallback callback, ProgressCallback progress);
  /// GETs `url` and decodes it as an image; a body that does not decode is an Error.
  void DownloadImageServer(std::string url, ImageCallback callback);
  /// The routine behind DownloadImageServer.
  static platform::Routine ieDownloadImage(std::string url, ImageCallback callback);

 private:
  platform::Component& Host() const;
  platform::Component* host_ = nullptr;
};

}  // namespace VantorFramework
