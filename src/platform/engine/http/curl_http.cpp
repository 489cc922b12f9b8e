// HTTP client on libcurl's multi interface. One multi handle serves every request; it is
// advanced without blocking once per frame (an engine system at the input step, before the
// routines that poll) and whenever a request is polled.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/render2d.h"

namespace platform {

// Turns a request into a libcurl transfer and the transfer's end into a result. Send checks the
// URL, sets up an easy handle and gives it to the shared CurlDriver, whose Pump performs the
// transfers. Meanwhile the callbacks, which get the request as user data, fill in its body,
// headers and counters. When a transfer ends, Pump takes it off the multi handle and Finish
// decides the result. Timeout and request headers must be set before Send, which reads them once.
// The curl objects and buffers held here must outlive the transfer, so the destructor aborts
// before it frees them.
struct HttpRequest::Impl {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  std::string postBody;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool running = false;
  bool tooLarge = false;  // the body grew past kMaxBodyBytes
};

// Callbacks libcurl calls while the multi handle is performed, and the end of a transfer.
struct HttpRequestCallbacks {
  static size_t Write(char* data, size_t size, size_t count, void* user);
  static size_t Header(char* data, size_t size, size_t count, void* user);
  static int Progress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
  static void Finish(HttpRequest& request, CURLcode code);
};

namespace {

// Counts constructed requests, sent or not, until their destructor runs.
std::atomic<int> liveRequests{0};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7f would give where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns a view into the argument, so the text must outlive it. " image/png\r\n" gives
// "image/png", and text of spaces alone gives an empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Holds plain pointers to running requests and owns none of them, so a request must leave through
// Stop before it dies. Nothing here locks: Start, Stop and Pump must not run on two threads at
// once.
class CurlDriver final : public EngineSystem {
 public:
  static CurlDriver& Instance() {
    // Never destroyed: requests may outlive static destruction order.
    static CurlDriver* driver = new CurlDriver();
    return *driver;
  }

  void OnInput() override { Pump(); }

  void Start(HttpRequest& request, CURL* easy) {
    // Hooks the driver into an engine once, and again when a different engine is current. With no
    // engine, transfers advance only when requests are started or polled.
    if (auto* engine = Engine::CurrentOrNull(); engine && engine != hookedEngine_) {
      engine->AddSystem(*this);
      hookedEngine_ = engine;
    }
    curl_multi_add_handle(multi_, easy);
    running_.push_back(&request);
    // Begins the transfer now and not at the next frame. A transfer that fails at once can already
    // reach Finish in here.
    Pump();
  }

  // Leaves the easy handle itself alive: Finish still reads the response code from it, and the
  // destructor cleans it up.
  void Stop(HttpRequest& request, CURL* easy) {
    curl_multi_remove_handle(multi_, easy);
    running_.erase(std::remove(running_.begin(), running_.end(), &request), running_.end());
  }

  void Pump() {
    if (running_.empty()) return;
    int stillRunning = 0;
    curl_multi_perform(multi_, &stillRunning);
    int queued = 0;
    // One perform can complete several transfers, so the message queue is drained until it gives
    // null.
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      HttpRequest* request = nullptr;
      // Gets back the request pointer that Send stored with CURLOPT_PRIVATE.
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &request);
      // Copied before Stop, because removing the easy handle from the multi handle invalidates
      // msg.
      const CURLcode code = msg->data.result;
      Stop(*request, msg->easy_handle);
      HttpRequestCallbacks::Finish(*request, code);
    }
  }

 private:
  CurlDriver() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
  }
  CURLM* multi_ = nullptr;
  std::vector<HttpRequest*> running_;
  // Compared by address and never dereferenced.
  Engine* hookedEngine_ = nullptr;
};

}  // namespace

void HttpForm::AddField(std::string name, std::string value) {
  parts_.push_back({std::move(name), std::move(value), false, {}, {}});
}

// The bytes share the string field used for text. Zero bytes survive, since Send passes the size
// explicitly.
void HttpForm::AddBinaryData(std::string name, std::vector<uint8_t> data, std::string fileName, std::string mimeType) {
  parts_.push_back(
      {std::move(name), std::string(data.begin(), data.end()), true, std::move(fileName), std::move(mimeType)});
}

// A single file part makes the whole form multipart. A form without one, even an empty form, is
// sent URL-encoded.
bool HttpForm::IsMultipart() const {
  return std::any_of(parts_.begin(), parts_.end(), [](const Part& p) { return p.isFile; });
}

size_t HttpRequestCallbacks::Write(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<HttpRequest*>(user);
  // Tested before appending, so the body never passes the limit, while one of exactly
  // kMaxBodyBytes is accepted. CURLOPT_MAXFILESIZE_LARGE can refuse a declared length early; this
  // check also covers bodies that declare none.
  if (request->body_.size() + size * count > HttpRequest::kMaxBodyBytes) {
    request->impl_->tooLarge = true;
    return 0;  // ends the transfer
  }
  request->body_.insert(request->body_.end(), data, data + size * count);
  request->received_ = static_cast<int64_t>(request->body_.size());
  return size * count;
}
// Gets one header line per call. "Content-Type: image/png\r\n" is stored as "content-type" with
// "image/png"; a repeated name keeps the last value, and the blank line that ends the headers has
// no colon and is skipped.
size_t HttpRequestCallbacks::Header(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<HttpRequest*>(user);
  std::string_view line(data, size * count);
  // A status line starts a new answer (a redirect or an interim 100): earlier headers go.
  if (line.starts_with("HTTP/")) {
    request->headers_.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    request->headers_[Lower(Trim(line.substr(0, colon)))] = std::string(Trim(line.substr(colon + 1)));
  }
  // Ignored lines must report their full size too, as any other count makes libcurl fail the
  // transfer.
  return size * count;
}
int HttpRequestCallbacks::Progress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                   curl_off_t ulNow) {
  auto* request = static_cast<HttpRequest*>(user);
  // libcurl gives 0 while the length is unknown; -1 makes downloadProgress stay at 0 until the
  // end.
  request->expected_ = dlTotal > 0 ? dlTotal : -1;
  request->received_ = dlNow;
  request->toSend_ = ulTotal;
  request->sentBytes_ = ulNow;
  // Any other value but CURL_PROGRESSFUNC_CONTINUE would abort the transfer.
  return 0;
}
// The order of the cases matters. An oversized body stopped by Write arrives as CURLE_WRITE_ERROR,
// so tooLarge is tested first; the HTTP status counts only once the transfer itself succeeded. A
// complete 404 answer has CURLE_OK and becomes a ProtocolError that keeps its body.
void HttpRequestCallbacks::Finish(HttpRequest& request, CURLcode code) {
  auto& impl = *request.impl_;
  impl.running = false;
  curl_easy_getinfo(impl.easy, CURLINFO_RESPONSE_CODE, &request.responseCode_);
  request.transportCode_ = static_cast<int>(code);
  if (impl.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    request.result_ = HttpResult::DataProcessingError;
    request.error_ = "the body is larger than the " + std::to_string(HttpRequest::kMaxBodyBytes) + " bytes allowed";
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<uint8_t>().swap(request.body_);
  } else if (code == CURLE_BAD_CONTENT_ENCODING || code == CURLE_WRITE_ERROR) {
    request.result_ = HttpResult::DataProcessingError;
    request.error_ = impl.errorBuffer[0] ? impl.errorBuffer : curl_easy_strerror(code);
  } else if (code != CURLE_OK) {
    request.result_ = HttpResult::ConnectionError;
    request.error_ = impl.errorBuffer[0] ? impl.errorBuffer : curl_easy_strerror(code);
  } else if (request.responseCode_ >= 400) {
    request.result_ = HttpResult::ProtocolError;
    request.error_ = "HTTP status " + std::to_string(request.responseCode_);
  } else if (request.kind_ == HttpRequest::Kind::GetImage) {
    // The same checked decoder as every texture: a size refused before decoding, no empty image.
    try {
      auto texture = Texture2D::Decode(request.body_, "the body");
      request.image_ = std::make_unique<HttpImage>();
      request.image_->width = texture->width();
      request.image_->height = texture->height();
      request.image_->rgba = std::move(texture->data());  // the texture is dropped here
      request.result_ = HttpResult::Success;
    } catch (const LoadError& e) {
      request.result_ = HttpResult::DataProcessingError;
      request.error_ = e.what();
    }
  } else {
    request.result_ = HttpResult::Success;
  }
  // Progress may have stored libcurl's own count last, which can differ from the decoded size, so
  // a success reports the bytes held.
  if (request.result_ == HttpResult::Success) request.received_ = static_cast<int64_t>(request.body_.size());
}

HttpRequest::HttpRequest(Kind kind, std::string url)
    : kind_(kind), url_(std::move(url)), impl_(std::make_unique<Impl>()) {
  ++liveRequests;
}

HttpRequest::~HttpRequest() {
  // Must come first: a running handle has to leave the multi handle before its cleanup, and the
  // driver would otherwise keep a dangling pointer.
  Abort();
  if (impl_->easy) curl_easy_cleanup(impl_->easy);
  if (impl_->headers) curl_slist_free_all(impl_->headers);
  if (impl_->mime) curl_mime_free(impl_->mime);
  --liveRequests;
}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url) {
  return std::shared_ptr<HttpRequest>(new HttpRequest(Kind::Get, std::move(url)));
}

std::shared_ptr<HttpRequest> HttpRequest::GetImage(std::string url) {
  return std::shared_ptr<HttpRequest>(new HttpRequest(Kind::GetImage, std::move(url)));
}

std::shared_ptr<HttpRequest> HttpRequest::PostForm(std::string url, HttpForm form) {
  auto request = std::shared_ptr<HttpRequest>(new HttpRequest(Kind::PostForm, std::move(url)));
  request->form_ = std::move(form);
  return request;
}

// Zero, negative and NaN all become 0, for which Send sets no time limit.
void HttpRequest::SetTimeout(double seconds) { timeoutSeconds_ = seconds > 0 ? seconds : 0; }

void HttpRequest::SetRequestHeader(std::string name, std::string value) {
  requestHeaders_.emplace_back(std::move(name), std::move(value));
}

// A request can be sent once. A second call does nothing while the first is in progress; after
// that it replaces the result with an error.
void HttpRequest::Send() {
  if (sent_) {
    if (result_ == HttpResult::InProgress) return;
    result_ = HttpResult::ConnectionError;
    error_ = "the request was already sent: " + url_;
    return;
  }
  // Set before the URL check, so a refused URL counts as done and a poller does not wait for it.
  sent_ = true;
  const std::string lowerUrl = Lower(url_);
  if (!lowerUrl.starts_with("http://") && !lowerUrl.starts_with("https://")) {
    result_ = HttpResult::ConnectionError;
    transportCode_ = CURLE_UNSUPPORTED_PROTOCOL;
    error_ = "not an http or https URL: '" + url_ + "'";
    return;
  }
  // Must precede curl_easy_init: the first call constructs the driver, which runs
  // curl_global_init.
  auto& driver = CurlDriver::Instance();
  CURL* easy = curl_easy_init();
  impl_->easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, impl_->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // The check above sees just the first URL; this holds redirects to the same two schemes.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 32L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));  // a declared length
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequestCallbacks::Write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequestCallbacks::Header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpRequestCallbacks::Progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  // Covers the whole transfer, connecting included: 2.5 seconds gives 2500 ms.
  if (timeoutSeconds_ > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds_ * 1000));
  // curl_slist_append copies the text, so the temporary string may go, but the list must last as
  // long as the transfer.
  for (auto& [name, value] : requestHeaders_)
    impl_->headers = curl_slist_append(impl_->headers, (name + ": " + value).c_str());
  if (impl_->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, impl_->headers);
  if (kind_ == Kind::PostForm) {
    if (form_.IsMultipart()) {
      impl_->mime = curl_mime_init(easy);
      for (auto& part : form_.parts()) {
        curl_mimepart* p = curl_mime_addpart(impl_->mime);
        curl_mime_name(p, part.name.c_str());
        curl_mime_data(p, part.value.data(), part.value.size());
        if (part.isFile) {
          curl_mime_filename(p, part.fileName.c_str());
          curl_mime_type(p, part.mimeType.c_str());
        }
      }
      curl_easy_setopt(easy, CURLOPT_MIMEPOST, impl_->mime);
    } else {
      for (auto& part : form_.parts()) {
        // Fields "a b" = "1&2" and "c" = "3" give "a%20b=1%262&c=3".
        if (!impl_->postBody.empty()) impl_->postBody += '&';
        char* name = curl_easy_escape(easy, part.name.data(), static_cast<int>(part.name.size()));
        char* value = curl_easy_escape(easy, part.value.data(), static_cast<int>(part.value.size()));
        impl_->postBody += std::string(name) + "=" + value;
        curl_free(name);
        curl_free(value);
      }
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(impl_->postBody.size()));
      // libcurl keeps this pointer without copying, so postBody must not change until the transfer
      // ends.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, impl_->postBody.c_str());
    }
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  // Set before Start, which may finish the request and clear the flag; setting it later would mark
  // a finished request as running.
  impl_->running = true;
  driver.Start(*this, easy);
}

// Polling does work: it advances all transfers and may finish other requests too. It stays false
// for a request that was never sent.
bool HttpRequest::isDone() {
  if (impl_->running) CurlDriver::Instance().Pump();
  return sent_ && result_ != HttpResult::InProgress;
}

// Failed requests also report 1. While running, 250 of 1000 expected bytes give 0.25.
float HttpRequest::downloadProgress() {
  if (isDone()) return 1.f;
  if (expected_ <= 0) return 0.f;
  return std::clamp(static_cast<float>(received_) / static_cast<float>(expected_), 0.f, 1.f);
}

float HttpRequest::uploadProgress() {
  if (isDone()) return 1.f;
  if (toSend_ <= 0) return 0.f;
  return std::clamp(static_cast<float>(sentBytes_) / static_cast<float>(toSend_), 0.f, 1.f);
}

// Does nothing before Send or after the end, so a finished result stays. Finish is not run here,
// and body bytes already received remain.
void HttpRequest::Abort() {
  if (!impl_->running) return;
  CurlDriver::Instance().Stop(*this, impl_->easy);
  impl_->running = false;
  result_ = HttpResult::ConnectionError;
  transportCode_ = CURLE_ABORTED_BY_CALLBACK;
  error_ = "aborted";
}

// Names match in any letter case, as they are stored lowered. A missing header and an empty one
// both give an empty string.
std::string HttpRequest::GetResponseHeader(std::string_view name) const {
  auto it = headers_.find(Lower(name));
  return it == headers_.end() ? std::string() : it->second;
}

int HttpRequest::LiveCount() { return liveRequests.load(); }

}  // namespace platform
