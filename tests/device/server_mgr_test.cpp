// HTTP transfers against a real server on 127.0.0.1, driven by stepping frames.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "device/ServerMgr.h"
#include "platform/engine.h"
#include "platform/log.h"

using VantorFramework::HttpRequestCallback;
using VantorFramework::ServerMgr;

namespace {

// A 2 x 1 RGBA PNG: one opaque red pixel, one half-transparent blue pixel.
const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                              0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
                              0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                              0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
                              0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The /big route hands this out in pieces of at most 16 KiB with 5 ms before each, so it needs 16
// pieces and at least 80 ms, long enough for many stepped frames.
constexpr size_t kBigSize = 256 * 1024;

// Has no behaviour of its own; it gives the engine a component that routines can be started on.
struct Host : platform::Component {};

// A port nobody listens on: bound once to learn a free number, then closed.
int ClosedPort() {
  // The address keeps port 0 from its zero initialiser, which asks the kernel to pick a free port;
  // getsockname then reads the number back.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The kernel reports the port in network byte order, so it is swapped before being put in a URL
  // as decimal text.
  return ntohs(addr.sin_port);
}

// Runs a real server on its own thread while the test thread steps the engine. Callbacks write
// plain locals that the test reads without a lock, so they have to arrive on the stepping thread.
class ServerMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Log::SetQuiet(true);
    server_.Get("/text",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    // The captured digits come back in the body, so /echo/3 answers "body 3" and a reply delivered
    // to the wrong callback shows up in its text.
    server_.Get("/echo/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("body " + std::string(req.matches[1]), "text/plain");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    // Sends the client from http to a file URL; the text test expects an error with no text from
    // it, while the redirect from /moved is followed.
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    // The 404 carries a non-empty body on purpose: a client that passed on the text of a failed
    // reply would be caught by it.
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    server_.Get("/image.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(reinterpret_cast<const char*>(kPng), sizeof kPng), "image/png");
    });
    // The header says PNG but the bytes are plain text, so only the decoding step can turn this
    // reply into an error.
    server_.Get("/notimage.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("this is not a picture", "image/png");
    });
    // A TGA header claiming 60000x60000 pixels: refused before anything is decoded.
    server_.Get("/huge.png", [](const httplib::Request&, httplib::Response& res) {
      // 22 bytes are the 18-byte TGA header plus one 32-bit pixel. Width and height are
      // little-endian, so 0x60 0xea reads as 0xea60, which is 60000; decoded at 4 bytes a pixel
      // that would take 14.4 billion bytes.
      std::string tga(22, '\0');
      tga[2] = 2, tga[12] = '\x60', tga[13] = '\xea', tga[14] = '\x60', tga[15] = '\xea', tga[16] = 32;
      res.set_content(tga, "image/png");
    });
    // Holds the reply until TearDown sets release_, so during a test this transfer can end only
    // from the client's side. The predicate covers spurious wake-ups and a release that came
    // before the wait.
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    // Sent in small pieces with pauses, so the transfer spans many frames.
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kBigSize, "application/octet-stream",
                               [](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // A provider must not write more than the length still owed, so
                                 // the last piece is cut to what remains.
                                 const size_t n = std::min<size_t>(length, 16 * 1024);
                                 // The letter depends on the offset: the piece at 0 is filled with
                                 // 'a', the one at 16384 with 'e', as 16384 % 26 is 4. The
                                 // progress test checks that the first byte is 'a'.
                                 std::string piece(n, static_cast<char>('a' + offset % 26));
                                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                 return sink.write(piece.data(), piece.size());
                               });
    });
    // Bodies past the 16 MiB cap: one declares its length, one streams without a length.
    server_.Get("/declared-too-large", [](const httplib::Request&, httplib::Response& res) {
      // One byte over the limit is the smallest declared length that has to be refused.
      res.set_content_provider(platform::HttpRequest::kMaxBodyBytes + 1, "application/octet-stream",
                               [](size_t, size_t length, httplib::DataSink& sink) {
                                 const std::string piece(std::min<size_t>(length, 64 * 1024), 'x');
                                 return sink.write(piece.data(), piece.size());
                               });
    });
    server_.Get("/streamed-too-large", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        // Ends the stream at 64 MiB, four times the cap, so a client that failed to stop reading
        // would still come to an end and fail the test instead of hanging it.
        if (offset >= 64u << 20) {
          sink.done();
          return true;
        }
        const std::string piece(256 * 1024, 'x');
        return sink.write(piece.data(), piece.size());
      });
    });
    // Accepts the form in either encoding and answers 400 on a wrong value, which turns what the
    // client sent into an outcome the upload test can see.
    server_.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      const bool multipart = req.is_multipart_form_data();
      auto field = [&](const char* name) {
        return multipart ? req.get_file_value(name).content : req.get_param_value(name);
      };
      // The file holds a zero byte in the middle, so the expected string is built with an explicit
      // length of 3; from the pointer alone it would stop after the first byte.
      const bool fileOk = !multipart || (req.get_file_value("scores").filename == "scores.bin" &&
                                         req.get_file_value("scores").content == std::string("\x01\x00\x02", 3));
      // The name contains spaces and an ampersand, which would split or alter the field if the
      // client sent it unescaped.
      const bool ok = field("name") == "crew & co" && field("score") == "42" && fileOk;
      res.status = ok ? 200 : 400;
      res.set_content(ok ? "stored" : "bad form", "text/plain");
    });
    // One request per connection, so stopping the server never waits out an idle keep-alive.
    server_.set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so port_ is already known when a test builds its
    // first URL.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host_ = &engine_.world().CreateObject("host").AddComponent<Host>();
  }
  // The order matters: a /slow handler still waiting has to be released before the server is
  // stopped, or the join could wait on it for good. The join must also come before thread_ is
  // destroyed, since destroying a joinable std::thread ends the process.
  void TearDown() override {
    {
      // The flag is set under the mutex so that a handler between testing the predicate and going
      // to sleep cannot lose the notification.
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Steps frames until `done` holds; the deadline only guards against a hang.
  template <class Pred>
  void StepUntil(Pred done) {
    // The deadline is wall time, because the transfers run in real time. Engine time moves 1/60 s
    // per turn while the thread sleeps only about 1 ms, so the two clocks drift apart.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      // A fatal assertion returns from StepUntil alone; the calling test goes on to its own checks
      // and clean-up.
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "transfer never finished";
      engine_.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Declared first and therefore destroyed last, after the server members below; host_ points into
  // its world.
  platform::Engine engine_;
  Host* host_ = nullptr;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  // Guarded by mutex_; written by the test thread and read by the /slow handler on a server
  // thread.
  bool release_ = false;
};

// Runs the cases one after another through the same manager, so a failed transfer must not disturb
// the one after it.
TEST_F(ServerMgrTest, TextDownloadIsClassifiedAndNeverPassesAFailedBody) {
  struct Case {
    std::string url;
    HttpRequestCallback outcome;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Url("/text"), HttpRequestCallback::Success, "hello"},
      {Url("/missing"), HttpRequestCallback::Error, ""},
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/text", HttpRequestCallback::Error, ""},
      {"file:///etc/hostname", HttpRequestCallback::Error, ""},
      {Url("/moved"), HttpRequestCallback::Success, "hello"},
      {Url("/to-file"), HttpRequestCallback::Error, ""},
  };
  ServerMgr mgr(nullptr, host_);
  for (const auto& c : cases) {
    int calls = 0;
    HttpRequestCallback outcome{};
    // A value no case expects, so a callback that delivers an empty string can be told from one
    // that never wrote the text.
    std::string text = "unset";
    mgr.DownloadFromURL(c.url, [&](HttpRequestCallback o, std::string t) {
      ++calls;
      outcome = o;
      text = std::move(t);
    });
    StepUntil([&] { return calls > 0; });
    // One more frame after the first call gives a repeated callback the chance to show up in the
    // count.
    engine_.Step(1.0 / 60);
    EXPECT_EQ(calls, 1) << c.url;
    EXPECT_EQ(outcome, c.outcome) << c.url;
    EXPECT_EQ(text, c.text) << c.url;
  }
  EXPECT_EQ(platform::HttpRequest::LiveCount(), 0);
}

TEST_F(ServerMgrTest, ABodyPastTheCapIsAnErrorAndNothingOfItIsKept) {
  ServerMgr mgr(nullptr, host_);
  for (const char* path : {"/declared-too-large", "/streamed-too-large"}) {
    SCOPED_TRACE(path);
    // Taking the shared pointer out of the callback keeps the request alive, so its error and data
    // can be examined after the transfer.
    platform::HttpRequestPtr seen;
    mgr.DownloadAssetbundle(Url(path), [&](platform::HttpRequestPtr request) { seen = std::move(request); }, nullptr);
    StepUntil([&] { return seen != nullptr; });
    EXPECT_EQ(ServerMgr::Classify(*seen), HttpRequestCallback::Error);
    // 16777216 is 16 * 1024 * 1024. Both routes must give this same message, whether the size was
    // declared up front or found out while reading.
    EXPECT_EQ(seen->error(), "the body is larger than the 16777216 bytes allowed");
    EXPECT_TRUE(seen->data().empty());
    int calls = 0;
    std::string text = "unset";
    // Repeats the transfer through the text path, where the failure must reach the caller as an
    // error with an empty string.
    mgr.DownloadFromURL(Url(path), [&](HttpRequestCallback o, std::string t) {
      ++calls;
      EXPECT_EQ(o, HttpRequestCallback::Error);
      text = std::move(t);
    });
    StepUntil([&] { return calls > 0; });
    EXPECT_EQ(text, "");
  }
}

TEST_F(ServerMgrTest, ImageDownloadDecodesAndAnUndecodableBodyIsAnError) {
  struct Case {
    std::string path;
    HttpRequestCallback outcome;
    platform::HttpResult result;
  };
  const std::vector<Case> cases = {
      {"/image.png", HttpRequestCallback::Success, platform::HttpResult::Success},
      {"/notimage.png", HttpRequestCallback::Error, platform::HttpResult::DataProcessingError},
      {"/huge.png", HttpRequestCallback::Error, platform::HttpResult::DataProcessingError},
      {"/missing", HttpRequestCallback::Error, platform::HttpResult::ProtocolError},
  };
  ServerMgr mgr(nullptr, host_);
  for (const auto& c : cases) {
    // Weak, so that watching the request does not prolong its life; once the callback has
    // returned, it must have expired.
    std::weak_ptr<platform::HttpRequest> seen;
    int calls = 0;
    HttpRequestCallback outcome{};
    mgr.DownloadImageServer(Url(c.path), [&](platform::HttpRequestPtr request, HttpRequestCallback o) {
      ++calls;
      outcome = o;
      seen = request;
      EXPECT_EQ(request->result(), c.result) << c.path;
      // The 404 route answers as text/plain, so the image type is checked for the other routes
      // only. The odd capitals show that the header lookup ignores case.
      if (c.path != "/missing") {
        EXPECT_EQ(request->GetResponseHeader("content-TYPE"), "image/png");
      }
      if (c.result == platform::HttpResult::Success) {
        ASSERT_NE(request->image(), nullptr);
        EXPECT_EQ(request->image()->width, 2);
        EXPECT_EQ(request->image()->height, 1);
        // Four bytes per pixel in RGBA order. The second pixel keeps blue at 255 beside alpha 128,
        // so the colours are not multiplied by alpha.
        const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 0, 255, 128};
        EXPECT_EQ(request->image()->rgba, expected);
      } else {
        EXPECT_EQ(request->image(), nullptr);
        EXPECT_FALSE(request->error().empty());
      }
    });
    StepUntil([&] { return calls > 0; });
    EXPECT_EQ(outcome, c.outcome) << c.path;
    EXPECT_TRUE(seen.expired()) << "request kept after its callback: " << c.path;
  }
}

TEST_F(ServerMgrTest, BinaryDownloadReportsRisingProgressAndNotInTheFinishingFrame) {
  ServerMgr mgr(nullptr, host_);
  std::vector<float> progress;
  std::weak_ptr<platform::HttpRequest> seen;
  size_t size = 0;
  bool done = false;
  auto handle = mgr.DownloadAssetbundle(
      Url("/big"),
      [&](platform::HttpRequestPtr request) {
        done = true;
        seen = request;
        // The size is copied out here because the request is expected to be gone once this
        // callback returns.
        size = request->data().size();
        EXPECT_EQ(ServerMgr::Classify(*request), HttpRequestCallback::Success);
        EXPECT_EQ(request->data()[0], 'a');
      },
      [&](float p) {
        // Fails if progress is reported after the completion callback has run.
        EXPECT_FALSE(done);
        progress.push_back(p);
      });
  EXPECT_TRUE(static_cast<bool>(handle));
  StepUntil([&] { return done; });
  EXPECT_EQ(size, kBigSize);
  ASSERT_FALSE(progress.empty());
  // Equal neighbours pass this check, so a frame in which no bytes arrived may repeat the previous
  // value.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GE(progress.front(), 0.f);
  EXPECT_LE(progress.back(), 1.f);
  EXPECT_GT(progress.back(), 0.f) << "progress never moved";
  EXPECT_TRUE(seen.expired());
}

TEST_F(ServerMgrTest, BinaryDownloadFinishedInItsFirstFrameGetsNoProgressCall) {
  ServerMgr mgr(nullptr, host_);
  int progressCalls = 0;
  int doneCalls = 0;
  platform::HttpResult result{};
  int code = 0;
  // A refused connection on loopback ends while the routine makes its first check.
  mgr.DownloadAssetbundle(
      "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x",
      [&](platform::HttpRequestPtr request) {
        ++doneCalls;
        result = request->result();
        code = request->transportCode();
      },
      [&](float) { ++progressCalls; });
  // No frame is stepped before these checks, so the completion callback must have run inside
  // DownloadAssetbundle itself.
  EXPECT_EQ(doneCalls, 1);
  EXPECT_EQ(progressCalls, 0);
  EXPECT_EQ(result, platform::HttpResult::ConnectionError);
  EXPECT_EQ(code, 7);
}

TEST_F(ServerMgrTest, SeveralTransfersAtOnceEachReachTheirOwnCallback) {
  ServerMgr mgr(nullptr, host_);
  constexpr int kCount = 6;
  // Sized up front so that each callback writes its own slot by index, whatever order the replies
  // come in.
  std::vector<std::string> texts(kCount);
  int finished = 0;
  for (int i = 0; i < kCount; ++i)
    mgr.DownloadFromURL(Url("/echo/" + std::to_string(i)), [&, i](HttpRequestCallback o, std::string t) {
      EXPECT_EQ(o, HttpRequestCallback::Success);
      texts[i] = std::move(t);
      ++finished;
    });
  StepUntil([&] { return finished == kCount; });
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(texts[i], "body " + std::to_string(i));
  EXPECT_EQ(platform::HttpRequest::LiveCount(), 0);
}

TEST_F(ServerMgrTest, UploadSendsTheFormFields) {
  struct Case {
    std::string score;
    bool withFile;
    HttpRequestCallback outcome;
  };
  // The score 41 makes the server answer 400, which must come back as an error; the last case adds
  // a file to fields that are otherwise accepted.
  const std::vector<Case> cases = {{"42", false, HttpRequestCallback::Success},
                                   {"41", false, HttpRequestCallback::Error},
                                   {"42", true, HttpRequestCallback::Success}};
  for (const auto& c : cases) {
    platform::HttpForm form;
    form.AddField("name", "crew & co");
    form.AddField("score", c.score);
    if (c.withFile) form.AddBinaryData("scores", {1, 0, 2}, "scores.bin");
    int calls = 0;
    HttpRequestCallback outcome{};
    // IeUpload is called without a ServerMgr object, so the test starts the returned routine on
    // the host itself.
    platform::StartRoutine(*host_, ServerMgr::IeUpload(Url("/form"), form, [&](HttpRequestCallback o) {
      ++calls;
      outcome = o;
    }));
    StepUntil([&] { return calls > 0; });
    EXPECT_EQ(outcome, c.outcome) << c.score;
  }
}

TEST_F(ServerMgrTest, ClientTimeOutIsAConnectionErrorWithCode28) {
  auto request = platform::HttpRequest::Get(Url("/slow"));
  // The server holds /slow until TearDown, so this limit of 0.2 s is what ends the transfer.
  request->SetTimeout(0.2);
  request->Send();
  StepUntil([&] { return request->isDone(); });
  EXPECT_EQ(request->result(), platform::HttpResult::ConnectionError);
  EXPECT_EQ(request->transportCode(), 28);
}

// A certificate nobody vouches for: signed by its own key, for 127.0.0.1.
struct SelfSigned {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  SelfSigned() {
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Using the subject as its own issuer, together with signing by its own key, is what makes the
    // certificate self-signed.
    X509_set_issuer_name(cert, name);
    // Signing comes last because the signature covers the fields set above; changing one
    // afterwards would invalidate it.
    X509_sign(cert, key, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

TEST_F(ServerMgrTest, AnUntrustedCertificateIsRefused) {
  // Declared before the server so that the key and certificate are freed only after the server has
  // been destroyed.
  SelfSigned identity;
  httplib::SSLServer tls(identity.cert, identity.key);
  // Checked before the thread exists, so a failure can return early without leaving a thread to
  // join.
  ASSERT_TRUE(tls.is_valid());
  tls.set_keep_alive_max_count(1);
  tls.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
  const int port = tls.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { tls.listen_after_bind(); });
  while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/text";

  // The bare request comes first because it exposes the transport code, which the text callback
  // does not carry.
  auto request = platform::HttpRequest::Get(url);
  request->Send();
  StepUntil([&] { return request->isDone(); });
  EXPECT_EQ(request->result(), platform::HttpResult::ConnectionError);
  EXPECT_EQ(request->transportCode(), 60) << request->error();
  EXPECT_TRUE(request->data().empty());

  ServerMgr mgr(nullptr, host_);
  int calls = 0;
  std::string text = "unset";
  mgr.DownloadFromURL(url, [&](HttpRequestCallback o, std::string t) {
    ++calls;
    EXPECT_EQ(o, HttpRequestCallback::Error);
    text = std::move(t);
  });
  StepUntil([&] { return calls > 0; });
  EXPECT_EQ(text, "");
  // The thread's lambda refers to the local server, so it has to be stopped and joined before the
  // server goes out of scope.
  tls.stop();
  thread.join();
}

TEST_F(ServerMgrTest, StoppingATransferReleasesItsRequest) {
  ServerMgr mgr(nullptr, host_);
  bool called = false;
  auto handle = mgr.DownloadAssetbundle(
      Url("/slow"), [&](platform::HttpRequestPtr) { called = true; }, nullptr);
  // The server is still holding the reply at this point, so the one live request can go away only
  // through the StopRoutine below.
  engine_.Step(1.0 / 60);
  EXPECT_EQ(platform::HttpRequest::LiveCount(), 1);
  platform::StopRoutine(handle);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(platform::HttpRequest::LiveCount(), 0);
  EXPECT_FALSE(called);
}

}  // namespace
