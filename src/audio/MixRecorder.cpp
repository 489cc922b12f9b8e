/*
 * Encodes the mix fed by the main thread to Ogg Vorbis on a worker thread. Start makes a fresh
 * file, writes the stream headers on the caller's thread and only then launches the worker. Feed
 * appends samples to a queue under a mutex; the worker swaps the queue out, encodes it and writes
 * finished pages. Stop raises a flag, waits for the worker to drain the queue and close the
 * stream, then reads the outcome without contention.
 */
#include "audio/MixRecorder.h"

#include <fcntl.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/audio.h"

namespace fs = std::filesystem;

namespace {
constexpr int kRate = static_cast<int>(platform::kAudioSampleRate);
constexpr float kQuality = 0.6f;  // about 160 kbit/s for stereo at 48 kHz

std::string Reason(int err) { return std::strerror(err); }

// "LoopCrew-2026-12-30-091502.ogg", with "-2", "-3" ... when the second already has one.
int CreateNew(const fs::path& folder, fs::path& file, int& err) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  for (int n = 1; n < 100; ++n) {
    file = folder / ("LoopCrew-" + std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + ".ogg");
    // O_EXCL makes an existing name fail with EEXIST instead of being overwritten. That error
    // alone moves on to the next suffix, up to "-99"; success or another error ends the search.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) {
      err = errno;
      return fd;
    }
  }
  err = EEXIST;
  return -1;
}
}  // namespace

// The encoder state belongs to the calling thread until Start launches the worker, and to the
// worker until it is joined. Only the queue, the stop flag and the failure fields are shared, all
// under m.
struct MixRecorder::Worker {
  int fd = -1;
  vorbis_info vi{};
  vorbis_comment vc{};
  vorbis_dsp_state vd{};
  vorbis_block vb{};
  ogg_stream_state os{};
  off_t whole = 0;          // bytes of whole pages written
  int64_t encodedFrames = 0;
  int64_t pageFrames = 0;   // frames the whole pages on disk hold

  std::mutex m;
  std::condition_variable cv;
  std::vector<float> pending;  // interleaved, fed and not yet encoded
  bool stopping = false;
  bool failed = false;         // guarded by m
  std::string error;           // guarded by m
  std::thread thread;

  ~Worker() {
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (fd >= 0) ::close(fd);
  }

  // A page is written whole or the file is cut back to the pages before it.
  bool WritePage(const ogg_page& page) {
    const unsigned char* parts[2] = {page.header, page.body};
    const long sizes[2] = {page.header_len, page.body_len};
    for (int i = 0; i < 2; ++i)
      for (long done = 0; done < sizes[i];) {
        const ssize_t n = ::write(fd, parts[i] + done, static_cast<size_t>(sizes[i] - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          // A write that takes no bytes sets no errno, so it is reported as a full disk.
          const int err = n < 0 ? errno : ENOSPC;
          if (::ftruncate(fd, whole) != 0) { /* the cut is best effort; the pages before stay */ }
          std::lock_guard lock(m);
          failed = true;
          error = Reason(err);
          return false;
        }
        done += n;
      }
    // Advanced only after header and body are both written, so it always marks a page boundary
    // that a later failure can cut back to.
    whole += page.header_len + page.body_len;
    // A page on which no packet ends has position -1; the previous frame count then stands.
    if (ogg_page_granulepos(&page) >= 0) pageFrames = ogg_page_granulepos(&page);
    return true;
  }

  bool Flush(bool all) {
    ogg_page page;
    // Flushing forces out a partly filled page, while pageout waits until a page has enough data.
    while (all ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page))
      if (!WritePage(page)) return false;
    return true;
  }

  bool Start(std::string& why) {
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kRate, kQuality) != 0) {
      why = "the Vorbis encoder refused 48 kHz stereo";
      return false;
    }
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "LoopCrew");
    vorbis_comment_add_tag(&vc, "TITLE", "LoopCrew mix");
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_init(&os, static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff));
    ogg_packet id, comments, books;
    vorbis_analysis_headerout(&vd, &vc, &id, &comments, &books);
    ogg_stream_packetin(&os, &id);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &books);
    // Forced out so that the audio begins on a page of its own, as Ogg Vorbis requires.
    if (!Flush(true)) {
      why = error;
      return false;
    }
    thread = std::thread([this] { Run(); });
    return true;
  }

  bool Encode(const float* interleaved, size_t frames, bool last) {
    if (frames > 0) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(frames));
      for (size_t i = 0; i < frames; ++i) {
        buf[0][i] = interleaved[2 * i];
        buf[1][i] = interleaved[2 * i + 1];
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(frames));
      encodedFrames += static_cast<int64_t>(frames);
    }
    // A count of zero tells the encoder that the stream ends; its last packet then carries the end
    // mark, which makes the loop below flush everything.
    if (last) vorbis_analysis_wrote(&vd, 0);
    ogg_packet packet;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        if (!Flush(packet.e_o_s != 0)) return false;
      }
    }
    return true;
  }

  void Run() {
    std::vector<float> chunk;
    for (;;) {
      bool last;
      {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return stopping || !pending.empty(); });
        // Only the swap happens under the lock, so Feed never waits for encoding or disk writes.
        chunk.swap(pending);
        pending.clear();
        // Read under the same lock as the queue: when it is set, this chunk holds everything fed
        // before Stop.
        last = stopping;
      }
      // At most a second per call, so the encoder's buffers stay small.
      bool ok = true;
      // The chunk holds two floats per frame. At 48 kHz, 120000 queued frames go in as 48000,
      // 48000 and 24000.
      for (size_t at = 0; ok && at < chunk.size() / 2; at += kRate) {
        const size_t n = std::min<size_t>(kRate, chunk.size() / 2 - at);
        ok = Encode(chunk.data() + 2 * at, n, false);
      }
      chunk.clear();
      if (ok && last) ok = Encode(nullptr, 0, true) && Flush(true);
      if (!ok || last) break;
    }
    // EINVAL means the target does not support syncing and is not counted as a failure; an earlier
    // write error is kept over a sync error.
    if (::fsync(fd) != 0 && errno != EINVAL) {
      std::lock_guard lock(m);
      if (!failed) {
        failed = true;
        error = Reason(errno);
      }
    }
  }
};

fs::path MixRecorder::DefaultFolder() {
  if (const char* music = std::getenv("XDG_MUSIC_DIR"); music && *music) return fs::path(music) / "LoopCrew";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / "Music" / "LoopCrew";
}

MixRecorder::MixRecorder() = default;

MixRecorder::~MixRecorder() {
  if (recording()) Stop();
}

bool MixRecorder::Start(const fs::path& folder) {
  if (recording()) Stop();
  startError_.clear();
  fed_ = 0;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    startError_ = "cannot make the folder " + folder.string() + ": " + (ec ? ec.message() : "it is not a folder");
    return false;
  }
  int err = 0;
  auto w = std::make_unique<Worker>();
  w->fd = CreateNew(folder, file_, err);
  if (w->fd < 0) {
    startError_ = "cannot write in " + folder.string() + ": " + Reason(err);
    file_.clear();
    return false;
  }
  std::string why;
  if (!w->Start(why)) {
    startError_ = "cannot write " + file_.string() + ": " + why;
    // Destroying the worker closes the descriptor before the unfinished file is removed.
    w.reset();
    fs::remove(file_, ec);
    file_.clear();
    return false;
  }
  worker_ = std::move(w);
  return true;
}

void MixRecorder::Feed(const float* interleaved, size_t frames) {
  if (!worker_ || frames == 0) return;
  {
    std::lock_guard lock(worker_->m);
    // Frames offered after a failure are dropped and do not count in seconds().
    if (worker_->failed) return;
    worker_->pending.insert(worker_->pending.end(), interleaved, interleaved + 2 * frames);
  }
  fed_ += static_cast<int64_t>(frames);
  worker_->cv.notify_one();
}

double MixRecorder::seconds() const { return static_cast<double>(fed_) / kRate; }

bool MixRecorder::failed() const {
  if (!worker_) return false;
  std::lock_guard lock(worker_->m);
  return worker_->failed;
}

MixRecorder::Result MixRecorder::Stop() {
  Result r;
  if (!worker_) return r;
  {
    std::lock_guard lock(worker_->m);
    worker_->stopping = true;
  }
  worker_->cv.notify_one();
  // The worker leaves its loop only after the final chunk or a failure, so past the join its
  // fields can be read without the lock.
  worker_->thread.join();
  r.file = file_;
  r.error = worker_->error;
  // A failed recording holds what its whole pages hold; a finished one, everything fed.
  r.seconds = static_cast<double>(worker_->failed ? worker_->pageFrames : worker_->encodedFrames) / kRate;
  worker_.reset();
  return r;
}
