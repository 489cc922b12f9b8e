// The remote-configuration document, as a server on loopback sends it: the input is the body of
// a 200 answer, or the whole answer when it starts with "HTTP/". A fetch ends, never throws,
// and an answer it refuses leaves the active values as they were.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "fuzz_support.h"
#include "platform/services/remote_config_http.h"

using namespace platform;
using namespace platform::remoteconfig;

namespace {

// One answer per connection, the current input's.
class Server {
 public:
  Server() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0) lc_fuzz::Broken("no loopback");
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  int port() const { return port_; }
  void SetAnswer(std::string answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }

 private:
  void Serve() {
    for (;;) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      char buf[4096];
      std::string request;
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      std::string answer;
      {
        std::lock_guard lock(mutex_);
        answer = answer_;
      }
      for (size_t sent = 0; sent < answer.size();) {
        const ssize_t n = ::send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string answer_;
};

Server& TheServer() {
  static Server* server = new Server();  // lives as long as the process; its thread never ends
  return *server;
}

void Wait(const TaskPtr& task) {
  while (!task->IsCompleted()) std::this_thread::yield();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lc_fuzz::QuietLog();
  const auto input = lc_fuzz::Text(data, size);
  std::string answer;
  if (input.starts_with("HTTP/"))
    answer = std::string(input);
  else
    answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(size) +
             "\r\nConnection: close\r\n\r\n" + std::string(input);
  TheServer().SetAnswer(std::move(answer));

  // Small limits: a slow or oversized answer is refused quickly.
  services::HttpRemoteConfig config("http://127.0.0.1:" + std::to_string(TheServer().port()) + "/config", 2.0, 16384);
  Wait(config.SetDefaultsAsync({{"ads_interval", int32_t{30}}}));
  const auto fetch = config.FetchAsync(0);
  Wait(fetch);
  const bool fetched = fetch->state() == Task::State::Completed;
  if (fetched != (config.lastFetchStatus() == LastFetchStatus::Success)) lc_fuzz::Broken("fetch status disagrees with its task");
  Wait(config.ActivateAsync());
  if (!fetched && config.GetValue("ads_interval").LongValue() != 30) lc_fuzz::Broken("a refused answer changed a value");
  for (const char* name : {"ads_interval", "is_off_ads", "version", "", "x"}) {
    const auto v = config.GetValue(name);
    (void)v.LongValue();
    if (auto d = v.DoubleValue(); d && !std::isfinite(*d)) lc_fuzz::Broken("a number that is not finite");
    (void)v.StringValue();
    (void)v.BooleanValue();
  }
  return 0;
}
