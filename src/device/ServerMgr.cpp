/*
 * Runs HTTP transfers as coroutines that send a request, check it once per frame and report
 * through a callback when it is done. The member starters put their routine on the component from
 * Host(), while the static routines can be started on another one. Text and form transfers release
 * the request before the callback runs; the asset bundle and image transfers hand it over to the
 * callback. An empty callback is skipped.
 */
#include "device/ServerMgr.h"

#include <stdexcept>

#include "core/GameMgr.h"

namespace VantorFramework {

ServerMgr::ServerMgr(GameMgr* gameMgr_, platform::Component* host) : gameMgr(gameMgr_), host_(host) {}

// The constructor accepts two null pointers; the error appears only when a transfer is started
// through a member.
platform::Component& ServerMgr::Host() const {
  if (host_) return *host_;
  if (gameMgr) return *gameMgr;
  throw std::logic_error("ServerMgr has neither a GameMgr nor a host to run its transfers on");
}

HttpRequestCallback ServerMgr::Classify(const platform::HttpRequest& request) {
  switch (request.result()) {
    case platform::HttpResult::ConnectionError:
    case platform::HttpResult::ProtocolError:
    case platform::HttpResult::DataProcessingError:
      return HttpRequestCallback::Error;
    // InProgress also counts as Success, so the result means something only once isDone() is true,
    // which the routines here wait for.
    case platform::HttpResult::Success:
    case platform::HttpResult::InProgress:
      break;
  }
  return HttpRequestCallback::Success;
}

void ServerMgr::DownloadFromURL(std::string url, TextCallback callback) {
  platform::StartRoutine(Host(), IeDownload(std::move(url), std::move(callback)));
}

// Parameters are taken by value because the coroutine frame must own them across each co_await;
// references could outlive the caller's strings.
platform::Routine ServerMgr::IeDownload(std::string url, TextCallback callback) {
  auto request = platform::HttpRequest::Get(std::move(url));
  request->Send();
  while (!request->isDone()) co_await platform::NextFrame{};
  const HttpRequestCallback outcome = Classify(*request);
  // The body is copied out before the request is released, and an Error leaves it empty.
  std::string text = outcome == HttpRequestCallback::Success ? request->text() : std::string();
  request.reset();
  if (callback) callback(outcome, std::move(text));
}

platform::Routine ServerMgr::IeUpload(std::string url, platform::HttpForm data, ResultCallback callback) {
  auto request = platform::HttpRequest::PostForm(std::move(url), std::move(data));
  request->Send();
  while (!request->isDone()) co_await platform::NextFrame{};
  const HttpRequestCallback outcome = Classify(*request);
  request.reset();
  if (callback) callback(outcome);
}

platform::RoutineHandle ServerMgr::DownloadAssetbundle(std::string url, RequestCallback callback,
                                                       ProgressCallback progress) {
  return platform::StartRoutine(Host(),
                                ieDownLoadAssetbunble(std::move(url), std::move(callback), std::move(progress)));
}

platform::Routine ServerMgr::ieDownLoadAssetbunble(std::string url, RequestCallback callback,
                                                   ProgressCallback progress) {
  auto request = platform::HttpRequest::Get(std::move(url));
  request->Send();
  for (;;) {
    // Testing for completion before reporting means a transfer already done at the first check
    // makes no progress call, and callers cannot count on a final 1.0. The request is passed on
    // unclassified.
    if (request->isDone()) {
      if (callback) callback(std::move(request));
      co_return;
    }
    if (progress) progress(request->downloadProgress());
    co_await platform::NextFrame{};
  }
}

void ServerMgr::DownloadImageServer(std::string url, ImageCallback callback) {
  platform::StartRoutine(Host(), ieDownloadImage(std::move(url), std::move(callback)));
}

platform::Routine ServerMgr::ieDownloadImage(std::string url, ImageCallback callback) {
  auto request = platform::HttpRequest::GetImage(std::move(url));
  request->Send();
  while (!request->isDone()) co_await platform::NextFrame{};
  // The outcome is taken first because the next step moves the request away, and argument
  // evaluation order is not fixed.
  const HttpRequestCallback outcome = Classify(*request);
  if (callback) callback(std::move(request), outcome);
}

}  // namespace VantorFramework
