// What the capture host and the console stream write, to the byte: trace numbers and text,
// the colours of PNG dots, and the SGR colours of console text.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <sstream>

#include "display/png_encoder.h"
#include "display/screen_image.h"
#include "hosts/capture/trace_writer.h"
#include "hosts/console/console_stream.h"
#include "os/output_file.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

TEST(TraceFormat, MillisecondsCarryEveryDecimalTheNanosecondsNeedAndNoMore) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},          {1'000'000, "1"},       {1'500'000, "1.5"},          {25'000, "0.025"},
      {1, "0.000001"},   {100'000, "0.1"},       {19'312'570'000, "19312.57"}, {7'000'000'010, "7000.00001"},
      {999'999, "0.999999"}, {3'600'000'000'000, "3600000"},
  };
  for (const auto& [ns, text] : cases) {
    char out[32];
    EXPECT_EQ(std::string(out, PutMs(out, ns)), text) << ns << " ns";
  }
}

TEST(TraceFormat, TextIsAJsonStringWithControlCharactersEscapedAndCodePage437AsUnicode) {
  const std::pair<std::string, const char*> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"\x01\t\n\r\x1b\x1f", "\"\\u0001\\u0009\\u000a\\u000d\\u001b\\u001f\""},
      {" ~\x7f", "\" ~\x7f\""},
      {"\xb0\xe9\xff", "\"\u2591\u0398\u00a0\""},
  };
  for (const auto& [text, json] : cases) {
    std::vector<char> out(2 + 6 * text.size());
    EXPECT_EQ(std::string(out.data(), PutJsonString(out.data(), text)), json);
  }
  // The same rules end to end, in the one text the command line puts into a trace.
  CaptureOptions options;
  options.NoDriveC = true;
  options.ProgramArgs = {"a\"b\\c\xe9"};
  options.MaxMs = 0;
  const CaptureRun run = Capture(options);
  ASSERT_FALSE(run.Trace.empty());
  EXPECT_EQ(run.Trace[0].Json, "{\"t\":0,\"op\":\"FirstArgument\",\"result\":\"a\\\"b\\\\c\u0398\"}");
}

// The 256 registers of the screen JSON as the 8-bit colours a PNG shows.
std::set<std::array<uint8_t, 3>> RegisterColours(const std::string& screen) {
  std::set<std::array<uint8_t, 3>> colours;
  std::istringstream in(screen.substr(screen.find("\"dac\":[") + 7));
  for (int i = 0; i < 256; ++i) {
    char c;
    int r, g, b;
    in >> c >> r >> c >> g >> c >> b >> c >> c;
    auto widen = [](int v) { return uint8_t(v << 2 | v >> 4); };
    colours.insert({widen(r), widen(g), widen(b)});
  }
  return colours;
}

TEST(PngFormat, EveryDotIsARegisterInRedGreenBlueOrder) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::optional<int64_t> BreakMs;
  };
  const Case cases[] = {
      {"the utility's text page", {"/?"}, std::nullopt},
      {"the glow, stopped by a break", {}, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir out, drive;
    CaptureOptions options;
    options.Seed = 1;
    options.DriveC = drive.Path();
    options.ProgramArgs = c.Args;
    options.BreakMs = c.BreakMs;
    options.Pngs = {{1'000'000, out.File("end.png")}};  // after the end: the final screen
    const CaptureRun run = Capture(options);
    const std::set<std::array<uint8_t, 3>> registers = RegisterColours(run.Screen);
    const Pixels png = ReadPng(out.File("end.png"));
    ASSERT_GT(png.Width, 0);
    size_t strays = 0;
    for (size_t i = 0; i < png.Rgb.size(); i += 3)
      strays += !registers.count({png.Rgb[i], png.Rgb[i + 1], png.Rgb[i + 2]});
    EXPECT_EQ(strays, 0u);
  }
  // The utility's banner is white on blue: its corner is register 1, (0,0,42).
  TempDir out, drive;
  CaptureOptions options;
  options.DriveC = drive.Path();
  options.ProgramArgs = {"/?"};
  options.Pngs = {{0, out.File("skew.png")}};
  Capture(options);
  const Pixels png = ReadPng(out.File("skew.png"));
  ASSERT_EQ(png.Width, 720);
  EXPECT_EQ((std::vector<uint8_t>(png.Rgb.begin(), png.Rgb.begin() + 3)), (std::vector<uint8_t>{0, 0, 170}));
}

// The capture host's PNGs one after another: mode 13h as a palette whose compressed pixels
// are kept while memory is not written. Each picture must decode to what the display shows.
TEST(PngFormat, EachPictureOfASeriesShowsTheMemoryAndColoursOfItsMoment) {
  VgaAdapter vga;
  vga.SetVideoMode(VideoHardware::GraphicsMode);
  for (uint16_t i = 0; i < VideoHardware::ShownPixels; ++i) vga.SetFrame(i, uint8_t(i * 7 / 320));
  for (int i = 0; i < 256; ++i) vga.SetDacEntry(uint8_t(i), {uint8_t(i), uint8_t(i / 4), uint8_t(63 - i / 4)});
  const std::pair<const char*, void (*)(VgaAdapter&)> steps[] = {
      {"the first", [](VgaAdapter&) {}},
      {"the same again", [](VgaAdapter&) {}},
      {"new colours", [](VgaAdapter& v) { v.SetDacEntry(0, {63, 0, 0}); v.SetDacEntry(255, {1, 2, 3}); }},
      {"one dot written", [](VgaAdapter& v) { v.SetFrame(32000, 200); }},
      {"dots moved", [](VgaAdapter& v) { v.MovePixels(0, 100, 50); }},
      {"colours after the move", [](VgaAdapter& v) { v.SetDacEntry(1, {0, 63, 0}); }},
      {"text mode", [](VgaAdapter& v) { v.SetVideoMode(VideoHardware::TextMode); v.SetText(0, 'A'); }},
      {"mode 13h again, cleared", [](VgaAdapter& v) { v.SetVideoMode(VideoHardware::GraphicsMode); }},
      {"one dot on the cleared screen", [](VgaAdapter& v) { v.SetFrame(0, 255); }},
  };
  TempDir out;
  ScreenPngEncoder encoder;
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step(vga);
    const std::vector<uint8_t>* file = encoder.Encode(VgaView(vga));
    ASSERT_NE(file, nullptr);
    std::string error;
    ASSERT_TRUE(WriteOutputFile(out.File("p.png"), file->data(), file->size(), error)) << error;
    const ScreenImage expected = CaptureScreen(VgaView(vga));
    const Pixels png = ReadPng(out.File("p.png"));
    ASSERT_EQ(png.Width, expected.Width);
    ASSERT_EQ(png.Height, expected.Height);
    size_t wrong = 0;
    for (size_t i = 0; i < expected.Pixels.size(); ++i) {
      const uint32_t p = expected.Pixels[i];
      wrong += png.Rgb[3 * i] != uint8_t(p >> 16) || png.Rgb[3 * i + 1] != uint8_t(p >> 8) || png.Rgb[3 * i + 2] != uint8_t(p);
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(ConsoleColours, AttributesBecomeSgrWithBrightForegroundsAsNinetiesAndBlinkAsFive) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0x07, "\x1b[0;37;40m"}, {0x1F, "\x1b[0;97;44m"}, {0x0C, "\x1b[0;91;40m"}, {0x08, "\x1b[0;90;40m"},
      {0x4E, "\x1b[0;93;41m"}, {0x21, "\x1b[0;34;42m"}, {0x70, "\x1b[0;30;47m"}, {0x8B, "\x1b[0;96;40;5m"},
      {0xF9, "\x1b[0;94;47;5m"}, {0x36, "\x1b[0;33;46m"},
  };
  for (const auto& [attribute, sgr] : cases) EXPECT_EQ(AttributeSgr(attribute), sgr) << int(attribute);
}

}  // namespace

}  // namespace wxowl
