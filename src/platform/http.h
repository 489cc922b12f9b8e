#pragma once
// The HTTP client: non-blocking transfers that advance once per frame (and whenever a request
// is polled), so nothing ever waits on the network inside a frame.
//
// Only http and https are accepted, redirects to them are followed, TLS certificates and host
// names are always verified. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// How a finished transfer ended.
enum class HttpResult : uint8_t {
  InProgress,           ///< not finished yet
  Success,              ///< an answer with a status below 400, its data processed
  ConnectionError,      ///< no connection, DNS, TLS, time-out, refused scheme
  ProtocolError,        ///< the server answered with an HTTP error status (400 and above)
  DataProcessingError,  ///< the answer arrived but its body could not be processed
};

/// Form fields of a POST: URL-encoded when there are only text fields, multipart otherwise.
class HttpForm {
 public:
  /// Adds a text field (repeated names are kept, in order).
  void AddField(std::string name, std::string value);
  /// Adds a file part; the form is then sent as multipart/form-data.
  void AddBinaryData(std::string name, std::vector<uint8_t> data, std::string fileName = "file.dat",
                     std::string mimeType = "application/octet-stream");

  /// One field or file of the form.
  struct Part {
    std::string name;
    std::string value;  ///< text, or the bytes of a file part
    bool isFile = false;
    std::string fileName;
    std::string mimeType;
  };
  /// The fields in the order added.
  const std::vector<Part>& parts() const { return parts_; }
  /// True when a file part is present.
  bool IsMultipart() const;

 private:
  std::vector<Part> parts_;
};

/// Pixels of a decoded image answer: RGBA8, rows from the top.
struct HttpImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

/// One transfer. Create it, optionally adjust it, Send it, then poll isDone frame by frame.
/// Destroying a request that is still running aborts it.
class HttpRequest {
 public:
  /// What the request sends and how its body is treated.
  enum class Kind : uint8_t { Get, GetImage, PostForm };

  /// The largest body kept: 16 MiB. A transfer whose body (declared or received, after
  /// decompression) is larger ends as DataProcessingError, keeping nothing of it.
  static constexpr size_t kMaxBodyBytes = 16u << 20;

  /// A GET whose body is kept as bytes.
  static std::shared_ptr<HttpRequest> Get(std::string url);
  /// A GET whose body is decoded as an image (PNG, JPEG, ...) when it arrives; a body that does
  /// not decode ends the transfer with DataProcessingError.
  static std::shared_ptr<HttpRequest> GetImage(std::string url);
  /// A POST of `form`.
  static std::shared_ptr<HttpRequest> PostForm(std::string url, HttpForm form);

  /// Aborts a transfer still running.
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  /// Whole-transfer limit in seconds; zero (the default) leaves the client's own limits.
  void SetTimeout(double seconds);
  /// Adds a request header.
  void SetRequestHeader(std::string name, std::string value);
  /// Starts the transfer. Sending twice, or a URL that is not http(s), ends it at once as a
  /// ConnectionError naming the fault.
  void Send();
  /// Advances every running transfer without blocking, then answers whether this one ended.
  bool isDone();
  /// Fraction of the body received, 0 to 1 (0 while the length is unknown, 1 when done).
  float downloadProgress();
  /// Bytes of the request body sent so far, as a fraction.
  float uploadProgress();
  /// Stops a running transfer; it ends as a ConnectionError ("aborted").
  void Abort();

  HttpResult result() const { return result_; }
  /// HTTP status of the last answer, 0 when none arrived.
  long responseCode() const { return responseCode_; }
  /// libcurl's code for the transfer (0 when it completed, 7 refused, 28 timed out, ...).
  int transportCode() const { return transportCode_; }
  /// A readable cause when result() is neither InProgress nor Success.
  const std::string& error() const { return error_; }
  const std::string& url() const { return url_; }
  Kind kind() const { return kind_; }
  /// The body as received.
  const std::vector<uint8_t>& data() const { return body_; }
  /// The body as text (bytes taken as UTF-8).
  std::string text() const { return std::string(body_.begin(), body_.end()); }
  /// The decoded image of a GetImage request that succeeded, else nullptr.
  const HttpImage* image() const { return image_ ? image_.get() : nullptr; }
  /// Response headers of the final answer, names lower-cased.
  const std::map<std::string, std::string>& responseHeaders() const { return headers_; }
  /// One response header by name, any letter case; empty when absent.
  std::string GetResponseHeader(std::string_view name) const;

  /// Requests alive in this process (sent or not); a diagnostic for leaks.
  static int LiveCount();

  /// The backend's part of a request.
  struct Impl;

 private:
  HttpRequest(Kind kind, std::string url);
  friend struct HttpRequestCallbacks;

  Kind kind_;
  std::string url_;
  HttpForm form_;
  std::vector<std::pair<std::string, std::string>> requestHeaders_;
  double timeoutSeconds_ = 0;
  bool sent_ = false;
  HttpResult result_ = HttpResult::InProgress;
  long responseCode_ = 0;
  int transportCode_ = 0;
  std::string error_;
  std::vector<uint8_t> body_;
  std::unique_ptr<HttpImage> image_;
  std::map<std::string, std::string> headers_;
  int64_t received_ = 0, expected_ = -1, sentBytes_ = 0, toSend_ = 0;
  std::unique_ptr<Impl> impl_;
};
using HttpRequestPtr = std::shared_ptr<HttpRequest>;

}  // namespace platform
