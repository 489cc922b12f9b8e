// Images and PNG encoding through stb.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/render2d.h"

namespace platform {

namespace {
// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
// cut to 255. The clamp keeps the result within a byte.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// A new image content starts a version of its own, far from every other image's, so a
// version tells one image's pixels from another's even at an address that was reused.
uint64_t NewVersion() {
  static std::atomic<uint64_t> next{1};
  // The low 24 bits are left for the increments SetPixel makes. The first image starts at 16777216
  // and the second at 33554432, so an image has 16777216 versions before it reaches the next one's
  // range.
  return next.fetch_add(1, std::memory_order_relaxed) << 24;
}

// Write callback for stb, which may deliver the PNG in several pieces, so each call appends to the
// vector passed as context.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

Texture2D::Texture2D(int width, int height, Color fill) {
  Reinitialize(width, height);
  const uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
  for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(&pixels_[i], px, 4);
}

void Texture2D::Reinitialize(int width, int height) {
  dropped_ = false;
  // The new content no longer matches a file. With source_ empty, DropPixels leaves the pixels
  // alone, as Reload could not bring them back.
  source_.clear();
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // The cast comes first so that the product is computed in size_t and not in int.
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  version_ = NewVersion();
}

Color Texture2D::GetPixel(int x, int y) const {
  // This must precede the clamps: with a zero dimension the upper bound would be -1, below the
  // lower one, which std::clamp does not allow.
  if (width_ == 0 || height_ == 0) return Color::Clear();
  Resident();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  // y counts from the bottom while rows are stored from the top: in an image 4 high, y = 0 reads
  // stored row 3.
  const uint8_t* p = &pixels_[(static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Texture2D::SetPixel(int x, int y, Color c) {
  // Writes outside the image are ignored, whereas GetPixel clamps to the nearest edge pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Resident();
  // Cleared after Resident(), because Reload needs source_ to find the file. From here on the
  // pixels differ from that file, so DropPixels must no longer discard them.
  source_.clear();
  uint8_t* p = &pixels_[(static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
  ++version_;
}

// Frees the memory of an image that can be read again from source_. Size and version stay as they
// are, and images without a source keep their pixels.
void Texture2D::DropPixels() const {
  if (source_.empty() || dropped_) return;
  dropped_ = true;
  // Swapping with an empty vector releases the storage; clear() would keep the capacity.
  std::vector<uint8_t>().swap(pixels_);
}

// The result is empty for an image without pixels; WritePNG takes an empty result as a failure.
std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  std::vector<uint8_t> out;
  if (width_ == 0 || height_ == 0) return out;
  Resident();
  stbi_write_png_to_func(AppendBytes, &out, width_, height_, 4, pixels_.data(), width_ * 4);
  return out;
}

namespace {
// A few bytes of header can claim any size; no texture we draw is larger than this a side.
constexpr int kMaxImageSide = 8192;

// Reads only the header. A side of 8192 passes and 8193 is too large. An unreadable header answers
// false, so the full decode reports that error.
bool TooLarge(const std::vector<uint8_t>& bytes, int& w, int& h) {
  int n = 0;
  return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n) &&
         (w > kMaxImageSide || h > kMaxImageSide);
}
}  // namespace

bool Texture2D::LoadImage(const std::vector<uint8_t>& bytes) {
  int w = 0, h = 0, n = 0;
  // The size is checked before decoding, so an oversized header never leads to a pixel allocation.
  if (bytes.empty() || TooLarge(bytes, w, h)) return false;
  // The final 4 asks for RGBA whatever the file holds; `n` receives the file's own channel count
  // and is not used.
  uint8_t* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!data) return false;
  // The decoder hands back a buffer for a header that says zero pixels; it is no image.
  if (w <= 0 || h <= 0) {
    stbi_image_free(data);
    return false;
  }
  // Members change only after a successful decode, so a failed load leaves the former image as it
  // was.
  width_ = w;
  height_ = h;
  dropped_ = false;
  source_.clear();
  pixels_.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  version_ = NewVersion();
  return true;
}

std::shared_ptr<Texture2D> Texture2D::Decode(const std::vector<uint8_t>& bytes, std::string_view what) {
  auto tex = std::make_shared<Texture2D>();
  if (!tex->LoadImage(bytes)) {
    // LoadImage only says that it failed, so the header is read again here to choose the message:
    // too large, no pixels, or unreadable.
    int w = 0, h = 0, n = 0;
    const bool sized = !bytes.empty() && stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n);
    if (sized && (w > kMaxImageSide || h > kMaxImageSide))
      throw LoadError(std::string(what) + ": a " + std::to_string(w) + "x" + std::to_string(h) + " image, more than " +
                      std::to_string(kMaxImageSide) + " pixels a side");
    if (sized && (w <= 0 || h <= 0))
      throw LoadError(std::string(what) + ": a " + std::to_string(w) + "x" + std::to_string(h) + " image has no pixels");
    const char* why = bytes.empty() ? "empty" : stbi_failure_reason();
    throw LoadError(std::string(what) + ": not a readable image (" + (why ? why : "unknown") + ")");
  }
  return tex;
}

std::shared_ptr<Texture2D> Texture2D::ReadPNG(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LoadError(file.string() + ": cannot open image");
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto tex = Decode(bytes, file.string());
  // Set after Decode, since LoadImage clears source_. This is what lets DropPixels release the
  // pixels later.
  tex->source_ = file;
  return tex;
}

// Restores dropped pixels without throwing. The buffer is zeroed at full size first, so a failure
// leaves a transparent image that can still be indexed by width_ and height_. version_ is not
// changed.
void Texture2D::Reload() const {
  dropped_ = false;
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  try {
    auto again = ReadPNG(source_);
    // Only an image of the same size is taken over, because the pixel offsets are computed from
    // the width_ and height_ kept here.
    if (again->width() == width_ && again->height() == height_) {
      pixels_ = std::move(again->pixels_);
      return;
    }
    Log::Error(source_.string() + ": the image changed size on disk; drawn transparent");
  } catch (const std::exception& e) {
    Log::Error(std::string(e.what()) + "; drawn transparent");
  }
}

// Through the atomic writer: a failed write leaves no empty file and an older picture intact.
void Texture2D::WritePNG(const std::filesystem::path& file) const {
  auto bytes = EncodeToPNG();
  if (bytes.empty()) throw FileError("write image", file, "the image could not be encoded");
  Files::WriteAtomic(file, bytes.data(), bytes.size());
}

}  // namespace platform
