// A remote-configuration server that never stops sending: the fetch is cut at the size limit,
// long before the server is done, and the defaults stay.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/services/remote_config_http.h"
#include "support/test_world.h"

namespace {

using platform::remoteconfig::Task;

// Answers one request with a chunked body of `limit` bytes (gigabytes, as far as a client
// that reads it all is concerned), counting what it got to send before the client hung up.
class EndlessServer {
 public:
  explicit EndlessServer(uint64_t limit) : limit_(limit) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd_, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~EndlessServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }
  uint64_t sent() const { return sent_; }

 private:
  void Serve() {
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    char buf[2048];
    (void)::recv(c, buf, sizeof buf, 0);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
    std::string chunk = "10000\r\n{\"pad\": \"" + std::string(0x10000 - 10, 'x') + "\r\n";
    while (sent_ < limit_) {
      const ssize_t n = ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent_ += static_cast<uint64_t>(n);
    }
    ::close(c);
  }
  uint64_t limit_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

TEST(HostileRemoteConfig, AServerSendingGigabytesIsCutAtTheLimitAndTheDefaultsStay) {
  lc_test::TestWorld tw;
  EndlessServer server(uint64_t{4} << 30);
  platform::services::HttpRemoteConfig config(server.Url(), 30.0);
  config.SetDefaultsAsync({{"inter_delay", int32_t{15}}});
  const auto fetch = config.FetchAsync(0);
  while (!fetch->IsCompleted()) std::this_thread::yield();
  EXPECT_EQ(fetch->state(), Task::State::Faulted);
  EXPECT_NE(fetch->error().find("larger than"), std::string::npos) << fetch->error();
  config.ActivateAsync();
  EXPECT_EQ(config.GetValue("inter_delay").LongValue(), 15);
  // What the kernel buffers between the two ends comes on top of the limit; gigabytes do not.
  EXPECT_LT(server.sent(), uint64_t{64} << 20);
}

}  // namespace
