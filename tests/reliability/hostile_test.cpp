// Hostile input to every reader of files: malformed, oversized, deeply nested, lying. Each is
// refused with an error that names the file and the reason, and nothing already held is lost.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/CSVSerializer.h"
#include "data/DataBeat.h"
#include "data/DataMode.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/prefs_store.h"
#include "platform/render2d.h"
#include "platform/skeleton.h"
#include "platform/resources.h"
#include "support/test_dir.h"
#include "support/test_world.h"
#include "support/test_dir.h"

namespace fs = std::filesystem;
using platform::LoadError;

namespace {

// One malformed text with the words its error has to contain. The text is an owned string because
// the large cases are put together at run time.
struct TextCase {
  const char* name;
  std::string text;
  const char* reason;  // a part of the error message
};

// Nested(2) gives "[[]]": balanced brackets, so depth is the one thing wrong with it.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Texts for the DataMode reader, each with a single fault. The two megabyte cells also test how
// the error quotes its input: the control byte must appear as the four characters \x1b, followed
// by the first letters of the cell, and not as a raw escape byte.
std::vector<TextCase> TableCases() {
  return {
      {"header twice", "mode,timeLoop,mode\nMode1,2.0,Mode2\n", "duplicate header"},
      {"cell that is not a number", "mode,timeLoop\nMode1,2.0s\n", "not a decimal number"},
      {"number beyond float", "mode,timeLoop\nMode1,1e999\n", "out of range"},
      {"a megabyte of digits", "mode,timeLoop\nMode1," + std::string(1 << 20, '9') + "\n", "out of range"},
      {"member that does not exist", "mode,timeLoop\nMode9,2\n", "not a member name"},
      {"a megabyte member with control bytes", "mode,timeLoop\n\x1b" + std::string(1 << 20, 'M') + ",2\n", "'\\x1bMMM"},
      {"no header at all", "", "no rows"},
  };
}

// A bad table must end in a CsvError that gives the table's name and the reason. Any other
// exception type escapes the handler and fails the test.
TEST(HostileInput, MalformedAndOversizedTablesEndTheReadNamingTheTable) {
  for (const auto& c : TableCases()) {
    SCOPED_TRACE(c.name);
    try {
      (void)CSVSerializer::Deserialize<DataMode>(c.text, "dataMode");
      ADD_FAILURE() << "read without an error";
    } catch (const CsvError& e) {
      EXPECT_NE(std::string(e.what()).find("dataMode"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      // Holds for the megabyte cells too, so a hostile table cannot flood the log through its
      // error message.
      EXPECT_LT(std::string(e.what()).size(), 300u) << "a bad cell is quoted short";
    }
  }
}

TEST(HostileInput, MalformedOversizedAndDeepTemplatesAreLoadErrorsNamingTheFile) {
  lc_test::TestWorld tw;
  platform::RegisterEngineComponents();
  // In the 65-level case Nested(64) sits inside the outer object, which is itself the first level.
  // The 17 MiB case is well-formed JSON, so size alone must refuse it.
  const std::vector<TextCase> cases = {
      {"not JSON", "{\"name\": \"x\", ", "Bad/t"},
      {"17 MiB", "{\"name\": \"" + std::string(17u << 20, 'x') + "\"}", "16 MiB"},
      {"65 levels", "{\"name\": \"x\", \"tags\": " + Nested(64) + "}", "nested deeper"},
      // Far beyond any stack a recursive reader could take.
      {"a million levels", "{\"name\": \"x\", \"tags\": " + Nested(1000000) + "}", "nested deeper"},
      {"unknown component", R"({"name": "x", "components": [{"type": "NoSuchThing"}]})", "NoSuchThing"},
      {"children not a list", R"({"name": "x", "children": 3})", "children"},
      // The JSON reader calls this out_of_range, not a parse error; it once escaped the loader.
      {"number beyond double", R"({"name": "x", "position": [331E000000000070394765602173, 0]})", "malformed JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)platform::Prefab::FromJson(c.text, "Bad/t");
      ADD_FAILURE() << "loaded without an error";
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("Bad/t"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  // The loader still works afterwards.
  EXPECT_NO_THROW((void)platform::Prefab::FromJson(R"({"name": "fine"})", "Good/t"));
}

TEST(HostileInput, SkeletonNumbersBeyondTheirTypeAreLoadErrorsNamingTheFile) {
  // Pastes both numbers in as raw text, so a case can hold a value that no int or float variable
  // could carry.
  auto skeleton = [](const std::string& eventInt, const std::string& x) {
    return R"({"bones": [{"name": "root", "x": )" + x + R"(}], "events": {"beat": {"int": )" + eventInt +
           R"(}}, "animations": {"Play": {"events": [{"time": 0, "name": "beat"}]}}})";
  };
  // The same skeleton with ordinary numbers has to load; otherwise the refusals below could come
  // from the surrounding JSON.
  EXPECT_NO_THROW((void)platform::SkeletonData::Parse(skeleton("7", "0.5"), "Characters/x/skeleton.json", nullptr));
  // Casting these to int or float was undefined; the first came from the fuzzer.
  for (const auto& [eventInt, x] : {std::pair{"1e20", "0"}, std::pair{"-3e9", "0"}, std::pair{"1", "1e300"}}) {
    SCOPED_TRACE(std::string(eventInt) + " " + x);
    try {
      (void)platform::SkeletonData::Parse(skeleton(eventInt, x), "Characters/x/skeleton.json", nullptr);
      ADD_FAILURE() << "loaded without an error";
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("Characters/x/skeleton.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("range"), std::string::npos) << e.what();
    }
  }
}

// ---- Clips

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  // Low byte first, as RIFF stores its numbers: 0xFFFE becomes FE FF.
  b[at] = v & 0xff;
  b[at + 1] = v >> 8;
}
// Low byte first as well: 0x7fffffff is stored as FF FF FF 7F. Nothing here grows the vector, so
// it must already reach at + 4.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}

// A valid 16-bit stereo 48 kHz WAV of `frames` frames: fmt at 12, data size at 40.
std::vector<uint8_t> Wav(uint32_t frames) {
  // A 44-byte header, then two channels of two bytes for each frame. Wav(64) has 300 bytes, with
  // 292 in the RIFF size and 256 in the data size.
  std::vector<uint8_t> b(44 + frames * 4, 0);
  std::memcpy(&b[0], "RIFF", 4);
  // The RIFF size leaves out the first eight bytes, the tag and the size field itself.
  Put32(b, 4, static_cast<uint32_t>(b.size() - 8));
  std::memcpy(&b[8], "WAVEfmt ", 8);
  Put32(b, 16, 16);
  Put16(b, 20, 1);
  Put16(b, 22, 2);
  Put32(b, 24, 48000);
  // Bytes per second: 48000 frames of 4 bytes make 192000. It has to agree with the rate and the
  // frame size to keep the header consistent.
  Put32(b, 28, 48000 * 4);
  Put16(b, 32, 4);
  Put16(b, 34, 16);
  std::memcpy(&b[36], "data", 4);
  Put32(b, 40, frames * 4);
  return b;
}

// Each case starts from a valid 64-frame clip and spoils it through a small function, so the
// reason in the error can be tied to that one change.
TEST(HostileInput, ClipsWithLyingHeadersAreLoadErrorsNamingTheFile) {
  struct Lie {
    const char* name;
    // A plain function pointer, so the lambdas in the table may not capture anything.
    void (*apply)(std::vector<uint8_t>&);
    const char* reason;
  };
  // The offsets are those that Wav fills in. Cases that change a size field leave the bytes alone,
  // so the header promises more than the buffer holds; the RIFF case cuts the buffer just before
  // the data tag instead.
  const Lie lies[] = {
      {"data longer than the file", [](auto& b) { Put32(b, 40, 0x7fffffff); }, "truncated data chunk"},
      {"fmt longer than the file", [](auto& b) { Put32(b, 16, 0xfffffff0); }, "truncated fmt chunk"},
      {"no channels", [](auto& b) { Put16(b, 22, 0); }, "channel count"},
      {"sample rate zero", [](auto& b) { Put32(b, 24, 0); }, "sample rate"},
      {"sample rate of a gigahertz", [](auto& b) { Put32(b, 24, 1000000000); }, "sample rate"},
      {"twelve-bit samples", [](auto& b) { Put16(b, 34, 12); }, "sample size"},
      {"compressed encoding", [](auto& b) { Put16(b, 20, 2); }, "encoding"},
      {"extensible with a short fmt", [](auto& b) { Put16(b, 20, 0xFFFE); }, "extensible"},
      {"RIFF with no data", [](auto& b) { b.resize(36); }, "no data chunk"},
      {"Ogg capture pattern and nothing else", [](auto& b) { b.assign({'O', 'g', 'g', 'S', 0, 2}); }, "Ogg Vorbis"},
      // Honest, but decoded whole and resampled it would need gigabytes.
      {"an hour at 1 kHz",
       [](auto& b) {
         const uint32_t frames = 3600 * 1000;
         // The samples are really there: 3600000 frames take 14400000 bytes. Sizes, rate and byte
         // rate are all rewritten to agree, so the length of 3600 s is the one ground for refusal.
         b.resize(44 + size_t{frames} * 4);
         Put32(b, 4, static_cast<uint32_t>(b.size() - 8));
         Put32(b, 24, 1000);
         Put32(b, 28, 4000);
         Put32(b, 40, frames * 4);
       },
       "longer than the 600 s"},
  };
  for (const auto& lie : lies) {
    SCOPED_TRACE(lie.name);
    // A fresh clip for each case, because the change is made in place and would otherwise add up.
    auto bytes = Wav(64);
    lie.apply(bytes);
    try {
      (void)platform::AudioClip::Decode(bytes, "x", "Beats/liar.wav");
      ADD_FAILURE() << "decoded without an error";
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("Beats/liar.wav"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(lie.reason), std::string::npos) << e.what();
    }
  }
  // The untouched clip must decode, which shows that the changes cause the errors. samples()
  // counts frames here: 64 stereo frames hold 128 values, yet 64 is expected.
  EXPECT_EQ(platform::AudioClip::Decode(Wav(64), "x", "Beats/honest.wav")->samples(), 64);
}

// The fuzz seed tone with its Vorbis comment count set to `count`.
std::vector<uint8_t> OggWithCommentCount(uint32_t count) {
  // The path is built from this source file's own, two folders up and down into fuzz, so the
  // source tree has to be present where the test runs.
  std::ifstream in(fs::path(__FILE__).parent_path().parent_path() / "fuzz/clip/tone_8k_mono.ogg", std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  // An absent or very short seed comes back as an empty vector instead of being indexed past its
  // end. The tests assert on that before they rely on the bytes.
  if (b.size() < 64) return {};
  // An Ogg page is 27 fixed bytes, a table of segment lengths whose count is byte 26, and the
  // segments themselves. One segment of 30 bytes gives 27 + 1 + 30 = 58.
  auto pageLength = [&](size_t page) {
    size_t n = 27 + b[page + 26];
    for (size_t s = 0; s < b[page + 26]; ++s) n += b[page + 27 + s];
    return n;
  };
  // The comment header is the second packet and starts a page of its own, directly after the first
  // page.
  const size_t second = pageLength(0);
  const size_t packet = second + 27 + b[second + 26];  // 0x03 "vorbis", vendor length, vendor, count
  // The vendor length follows the seven bytes of type and "vorbis", low byte first. The top byte
  // is widened to unsigned before the shift, because shifting it as an int could reach the sign
  // bit.
  const uint32_t vendor = b[packet + 7] | b[packet + 8] << 8 | b[packet + 9] << 16 | uint32_t(b[packet + 10]) << 24;
  // Seven bytes of tag, four of length and the vendor text come first, so the count lies at 11 +
  // vendor.
  Put32(b, packet + 11 + vendor, count);
  return b;
}

TEST(HostileInput, AnOggStreamWhoseCommentCountCannotFitIsALoadError) {
  // With no comments the stream has to decode to some samples, which proves the seed and the
  // offsets before the counts are falsified.
  ASSERT_FALSE(OggWithCommentCount(0).empty());
  EXPECT_GT(platform::AudioClip::Decode(OggWithCommentCount(0), "x", "Beats/tone.ogg")->samples(), 0);
  // 0x20000000 pointers overflow the decoder's size arithmetic: its allocation failed and its
  // clean-up walked the null list.
  // Cut inside the comment header, after a first comment said to be two gigabytes long: the
  // decoder once read that many bytes of nothing.
  {
    auto cut = OggWithCommentCount(1);
    // A shorter sum than pageLength: it takes the first page to hold one segment, which is enough
    // for the 30-byte identification header. cut[26] is then 1 and cut[27] the length of the body.
    const size_t second = 27 + cut[26] + cut[27];
    const size_t packet = second + 27 + cut[second + 26];
    const uint32_t vendor = cut[packet + 7] | cut[packet + 8] << 8 | cut[packet + 9] << 16 | uint32_t(cut[packet + 10]) << 24;
    // The first comment's length follows the four-byte count, so it lies at 15 + vendor. It claims
    // 2147483647 bytes.
    Put32(cut, packet + 15 + vendor, 0x7fffffff);
    // Cuts right behind that length field, so not one byte of the promised comment is present.
    cut.resize(packet + 19 + vendor);
    EXPECT_THROW((void)platform::AudioClip::Decode(cut, "x", "Beats/cut.ogg"), LoadError);
  }
  // 0x20000000 pointers of 8 bytes are exactly 2^32 bytes, which wraps to 0 in 32 bits. 1000
  // overflows nothing, but that many comments need at least 4000 bytes for their length fields
  // alone, so it tests the comparison with the header's real size.
  for (uint32_t count : {0x20000000u, 0xffffffffu, 1000u}) {
    SCOPED_TRACE(count);
    try {
      (void)platform::AudioClip::Decode(OggWithCommentCount(count), "x", "Beats/liar.ogg");
      ADD_FAILURE() << "decoded without an error";
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("Beats/liar.ogg"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("comment header"), std::string::npos) << e.what();
    }
  }
}

TEST(HostileInput, AnOggStreamClaimingAGigahertzRateIsRefused) {
  // Found by the fuzzer: resampling from such a rate tabulated a filter of gigabytes.
  auto b = OggWithCommentCount(0);
  ASSERT_FALSE(b.empty());
  // Seven bytes of tag, four of version and one of channel count put the rate 12 bytes into the
  // packet. With one segment on the page that is byte 40 of the file.
  const size_t rate = 27 + b[26] + 12;  // first packet: 0x01 "vorbis", version, channels, rate
  // 0x74616440 is 1952539712 in decimal, the number the error has to quote below.
  Put32(b, rate, 0x74616440);
  try {
    (void)platform::AudioClip::Decode(b, "x", "Beats/fast.ogg");
    ADD_FAILURE() << "decoded without an error";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("Beats/fast.ogg"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("1952539712 Hz"), std::string::npos) << e.what();
  }
}

TEST(HostileInput, AnOggSetupHeaderClaimingAHugeCodebookIsRefusedWithinBoundedMemory) {
  // Found by the fuzzer: a codebook of millions of entries had the decoder allocate ~10 MB per
  // book and leak its scratch copy when the header turned out bad.
  std::ifstream in(fs::path(__FILE__).parent_path() / "fixtures/vorbis_huge_codebook.ogg", std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  // If the fixture could not be read, the buffer would be empty, and the refusal of an empty clip
  // would pass for the one meant here.
  ASSERT_FALSE(b.empty());
  try {
    (void)platform::AudioClip::Decode(b, "x", "Beats/huge.ogg");
    ADD_FAILURE() << "decoded without an error";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("Beats/huge.ogg"), std::string::npos) << e.what();
  }
}

// ---- Images

TEST(HostileInput, ImagesWhoseHeadersClaimHugeSizesAreRefusedBeforeDecoding) {
  // An uncompressed TGA header alone; before the cap such a header had the decoder allocate
  // and fill whatever it claimed.
  auto tga = [](uint16_t w, uint16_t h) {
    // The 18-byte header and room for a single 32-bit pixel, far less than the large sizes claim.
    std::vector<uint8_t> b(18 + 4, 0);
    b[2] = 2;  // true colour
    // Width and height are stored low byte first: 60000 is 0xEA60 and becomes 60 EA.
    b[12] = w & 0xff, b[13] = w >> 8, b[14] = h & 0xff, b[15] = h >> 8;
    b[16] = 32;
    return b;
  };
  // One long side is enough for a refusal: 60000x2 would need just 120000 pixels, so a limit on
  // the total area would let it through.
  for (auto [w, h] : {std::pair{60000, 2}, std::pair{2, 60000}, std::pair{8193, 8193}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    try {
      (void)platform::Texture2D::Decode(tga(static_cast<uint16_t>(w), static_cast<uint16_t>(h)), "Sprites/liar");
      ADD_FAILURE() << "decoded without an error";
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("Sprites/liar"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("pixels a side"), std::string::npos) << e.what();
    }
  }
  // Found by the fuzzer: a PPM header whose size reads as zero came back as an empty image.
  const std::vector<uint8_t> empty = {0x50, 0x36, 0xdd, 0xfd, 0x5b, 0x8b, 0xe3, 0x4e, 0xb3, 0x3d, 0x68};
  try {
    (void)platform::Texture2D::Decode(empty, "Sprites/empty");
    ADD_FAILURE() << "decoded without an error";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("Sprites/empty"), std::string::npos) << e.what();
  }
  std::vector<uint8_t> small = tga(2, 1);
  // Two pixels of four bytes need 26 bytes in all. The helper already made 22, so this adds the
  // second pixel and leaves the header alone.
  small.resize(18 + 8, 0x80);
  EXPECT_EQ(platform::Texture2D::Decode(small, "Sprites/honest")->width(), 2);
}

TEST(HostileInput, AnAtlasWhoseImageLeavesItsFolderIsRefusedEvenWhenTheFileExists) {
  const fs::path dir = lc_test::FreshTestDir("lc-atlas");
  fs::create_directories(dir / "sheets");
  // The outside image really exists and is a valid PNG, so a refusal cannot be put down to an
  // unreadable file.
  platform::Texture2D(4, 4, platform::Color::White()).WritePNG(dir / "outside.png");
  platform::Texture2D(4, 4, platform::Color::White()).WritePNG(dir / "sheets" / "inside.png");
  auto atlas = [](const std::string& image) {
    return R"({"image": ")" + image + R"(", "sprites": [{"name": "a", "x": 0, "y": 0, "w": 4, "h": 4}]})";
  };
  // The third path leads to a file inside the folder and is refused all the same. The form of the
  // path counts, not just where it ends up.
  for (const std::string& image : std::vector<std::string>{"../outside.png", (dir / "outside.png").string(), "./inside.png"}) {
    SCOPED_TRACE(image);
    try {
      (void)platform::ParseSpriteSheet(atlas(image), dir / "sheets" / "sheet.json", "Sheets/sheet");
      ADD_FAILURE() << "loaded an image outside the atlas's folder";
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("sheet.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("inside the atlas's folder"), std::string::npos) << e.what();
    }
  }
  // The bare file name is the accepted form, and it loads the very image that "./inside.png" was
  // refused for.
  EXPECT_EQ(platform::ParseSpriteSheet(atlas("inside.png"), dir / "sheets" / "sheet.json", "Sheets/sheet")->sprites.size(), 1u);
  fs::remove_all(dir);
}

// A link inside the asset root that leads out of it is refused like "..": the real path decides.
TEST(HostileInput, AnAssetLinkLeadingOutOfTheRootIsRefusedAndNoted) {
  lc_test::TestWorld tw;
  const auto dir = lc_test::FreshTestDir("lc-hostile");
  fs::create_directories(dir / "root" / "Text");
  std::ofstream(dir / "secret.txt") << "outside";
  std::ofstream(dir / "root" / "Text" / "inside.txt") << "inside";
  fs::create_symlink(dir / "secret.txt", dir / "root" / "Text" / "out.txt");
  // A relative target is resolved from the link's own folder, so this link stays within the root
  // and has to keep working.
  fs::create_symlink("inside.txt", dir / "root" / "Text" / "alias.txt");
  // The root is shared beyond this test, so the old one is kept here and put back before the
  // folder is deleted.
  const auto oldRoot = platform::Resources::Root();
  platform::Resources::SetRoot(dir / "root");
  (void)platform::Resources::TakeFailure();
  // Assets are asked for without their extension, while the failure read next names the link
  // itself, out.txt.
  EXPECT_FALSE(platform::Resources::LoadText("Text/out").has_value());
  const std::string noted = platform::Resources::TakeFailure();
  EXPECT_NE(noted.find("out.txt leads outside"), std::string::npos) << noted;
  EXPECT_EQ(tw.CountLines("leads outside"), 1);
  EXPECT_EQ(platform::Resources::LoadText("Text/alias").value_or(""), "inside");
  platform::Resources::SetRoot(oldRoot);
  fs::remove_all(dir);
}

// ---- Settings database

class DamagedStoreTest : public ::testing::Test {
 public:  // the damage table's functions reach in
  void SetUp() override {
    dir_ = lc_test::FreshTestDir("lc-hostile");
    file_ = dir_ / "prefs.sqlite";
    // Quiet mode does not hold back the listener: the tests still count the errors it collects.
    platform::Log::SetQuiet(true);
    platform::Log::SetListener([this](bool isError, std::string_view line) {
      if (isError) errors_.emplace_back(line);
    });
  }
  void TearDown() override {
    platform::Log::SetListener(nullptr);
    platform::Log::SetQuiet(false);
    fs::remove_all(dir_);
  }
  // The store is a local and closes on return, so callers change the bytes of a file that nobody
  // has open. Both values differ from the defaults the tests pass, which tells a stored value from
  // a default.
  void WriteSettings() {
    platform::PrefsStore store(file_);
    store.SetInt("music", 0);
    store.SetString("name", "crew");
  }
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("prefs.sqlite.damaged-", 0) == 0) found.push_back(e.path());
    return found;
  }
  std::string Bytes(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Overwrite(size_t offset, const std::string& bytes) {
    // Opening for both reading and writing keeps the existing content, where a plain output stream
    // would empty the file. The file must already exist.
    std::fstream f(file_, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Empties the key index's root page: the table keeps its rows, the index no longer finds
  // them. quick_check does not look at index contents; integrity_check does.
  void EmptyTheKeyIndex() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // SQLite gives this name to the index it creates by itself for a uniqueness rule on the table
    // prefs. The query fetches its root page and the page size together.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                                     "WHERE name = 'sqlite_autoindex_prefs_1'",
                                 -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    const int root = sqlite3_column_int(s, 0), pageSize = sqlite3_column_int(s, 1);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(s);
    sqlite3_close(db);
    // Pages waiting in a write-ahead log would take precedence over the bytes written below, and
    // the damage would have no effect.
    ASSERT_FALSE(fs::exists(file_.string() + "-wal") && fs::file_size(file_.string() + "-wal") > 0);
    // The eight header bytes of a leaf page. The zeros left in place mean no free blocks and no
    // cells.
    std::string leaf(8, '\0');
    leaf[0] = 0x0A;  // an index leaf with no cells
    // Start of the cell area, high byte first; an empty page has it at the page's end. 4096 is
    // stored as 10 00, and 65536 comes out as 00 00, which the format reads as 65536.
    leaf[5] = static_cast<char>((pageSize >> 8) & 0xff);
    leaf[6] = static_cast<char>(pageSize & 0xff);
    // Pages count from 1, so page 3 of 4096 bytes starts at 8192. Page 1 begins with the 100-byte
    // file header, and its page header comes after that.
    Overwrite(static_cast<size_t>(root - 1) * pageSize + (root == 1 ? 100 : 0), leaf);
  }

  fs::path dir_, file_;
  std::vector<std::string> errors_;
};

TEST_F(DamagedStoreTest, EachKindOfDamageIsSetAsideWithOneErrorAndTheFileKept) {
  struct Damage {
    const char* name;
    void (*apply)(DamagedStoreTest&);
  };
  // The damage ranges from a file that is no database at all to one whose pages still parse. With
  // 4096-byte pages, offset 4096 is the start of page 2, where its type byte lies.
  const Damage damages[] = {
      {"garbage", [](DamagedStoreTest& t) { std::ofstream(t.file_, std::ios::binary) << std::string(5000, '\x5a'); }},
      {"header overwritten", [](DamagedStoreTest& t) { t.Overwrite(0, "not a database at all!"); }},
      {"cut in half", [](DamagedStoreTest& t) { fs::resize_file(t.file_, fs::file_size(t.file_) / 2); }},
      {"page type bytes wrecked", [](DamagedStoreTest& t) { t.Overwrite(4096, std::string(64, '\xff')); }},
      {"key index lost its rows", [](DamagedStoreTest& t) { t.EmptyTheKeyIndex(); }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    // Leftovers of the previous case would spoil the count of one renamed file and one error.
    for (const auto& p : Aside()) fs::remove(p);
    fs::remove(file_);
    errors_.clear();
    WriteSettings();
    d.apply(*this);
    // A failed ASSERT in EmptyTheKeyIndex returns from that function alone. Without this line the
    // case would go on with an undamaged file.
    if (HasFailure()) return;
    // Read after the damage and before the store opens the file, so the renamed copy can be
    // compared byte for byte.
    const std::string damagedBytes = Bytes(file_);
    {
      platform::PrefsStore store(file_);
      EXPECT_EQ(store.GetInt("music", 1), 1) << "the defaults, not values read from a damaged file";
      EXPECT_TRUE(store.CheckIntegrity());
      store.SetInt("music", 0);
      EXPECT_EQ(store.GetInt("music", 1), 0);
    }
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("damaged"), std::string::npos) << errors_[0];
    const auto aside = Aside();
    ASSERT_EQ(aside.size(), 1u) << "the damaged file is kept, renamed";
    EXPECT_EQ(Bytes(aside[0]), damagedBytes);
  }
}

// A valid database of another text encoding: strings once read back as its UTF-16 bytes.
TEST_F(DamagedStoreTest, AStoreFileInUtf16ReadsStringsBackAsWritten) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  // The encoding can be chosen only while the database is still empty; creating a table writes it
  // into the file for good.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA encoding = 'UTF-16le'; CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // Holds a two-byte character and a zero byte in the middle, 12 bytes in all. Code that treats it
  // as a C string would stop after seven.
  const std::string text = std::string("crew \xc3\xa9") + '\0' + "tail";
  {
    platform::PrefsStore store(file_);
    store.SetString("name", text);
    EXPECT_EQ(store.GetString("name", ""), text);
  }
  platform::PrefsStore reopened(file_);
  EXPECT_EQ(reopened.GetString("name", ""), text);
  EXPECT_TRUE(errors_.empty());
}

// SQLite opens such a file read-only: every later write would fail and no setting would stay.
TEST_F(DamagedStoreTest, AStoreSqliteWillOnlyReadIsSetAsideAndItsValuesCarriedOver) {
  WriteSettings();
  Overwrite(18, std::string(1, '\x05'));  // the write version: newer than this SQLite knows
  const std::string before = Bytes(file_);
  {
    platform::PrefsStore store(file_);
    // The values move to the new file: 0 and "crew" were stored, while the defaults passed here
    // are 1 and an empty string.
    EXPECT_EQ(store.GetInt("music", 1), 0);
    EXPECT_EQ(store.GetString("name", ""), "crew");
    store.SetInt("tutorialSeen", 1);
  }
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("opens read-only"), std::string::npos) << errors_[0];
  // The two settings written by WriteSettings, both carried over.
  EXPECT_NE(errors_[0].find("2 value(s)"), std::string::npos) << errors_[0];
  ASSERT_EQ(Aside().size(), 1u);
  EXPECT_EQ(Bytes(Aside()[0]), before);
  platform::PrefsStore reopened(file_);
  EXPECT_EQ(reopened.GetInt("tutorialSeen", 0), 1) << "a write after the move persists";
  // Opening the store again adds no error, so the replacement is an ordinary writable file.
  EXPECT_EQ(errors_.size(), 1u);
}

// Root writes whatever the mode says, so this one runs only as another user.
TEST_F(DamagedStoreTest, AWriteAheadLogItMayNotWriteSetsTheStoreAside) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
  WriteSettings();
  const std::string wal = file_.string() + "-wal";
  // The file is created while it can still be written; the temporary stream closes at the end of
  // the statement, before the permissions change.
  std::ofstream(wal, std::ios::binary) << "x";
  fs::permissions(wal, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  {
    platform::PrefsStore store(file_);
    EXPECT_EQ(store.GetString("name", ""), "crew");
    store.SetInt("tutorialSeen", 1);
  }
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("opens read-only"), std::string::npos) << errors_[0];
  platform::PrefsStore reopened(file_);
  // The write went to a replacement store and is still there after a reopen, which the read-only
  // log would have prevented.
  EXPECT_EQ(reopened.GetInt("tutorialSeen", 0), 1);
}

TEST_F(DamagedStoreTest, AWriteAheadLogOfGarbageLosesNothingCommitted) {
  WriteSettings();
  // SQLite ignores a log whose header does not check out. The settings were already in the main
  // file when WriteSettings closed its store, so they read back and nothing is set aside.
  std::ofstream(file_.string() + "-wal", std::ios::binary) << std::string(9000, '\x17');
  platform::PrefsStore store(file_);
  EXPECT_EQ(store.GetInt("music", 1), 0);
  EXPECT_EQ(store.GetString("name", ""), "crew");
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(Aside().empty());
}

}  // namespace
