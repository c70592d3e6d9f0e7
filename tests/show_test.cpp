// The advertisement from the first mode switch to the farewell, in virtual time.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "show/assets.h"
#include "tests/machine_rig.h"
#include "tests/test_support.h"

namespace wxowl {

namespace {

Rgb6 Dac(const VgaView& v, int i) { return v.DacEntry(uint8_t(i)); }
uint8_t Pixel(const VgaView& v, int x, int y) { return v.Frame(uint16_t(y * 320 + x)); }

CaptureOptions Show(uint32_t seed, std::vector<CaptureKey> keys) {
  CaptureOptions o;
  o.Seed = seed;
  o.Keys = std::move(keys);
  o.NoDriveC = true;
  o.MaxMs = 200'000;
  return o;
}

// Register i of the screen JSON's "dac" array, as "[r,g,b]".
std::string ScreenDac(const std::string& screen, int i) {
  size_t at = screen.find("\"dac\":[") + 7;
  for (int k = 0; k < i; ++k) at = screen.find('[', at + 1);
  return screen.substr(at, screen.find(']', at) - at + 1);
}

size_t IndexOf(const std::vector<TraceLine>& trace, const std::string& op, size_t from = 0) {
  for (size_t i = from; i < trace.size(); ++i)
    if (trace[i].Op == op) return i;
  return trace.size();
}

TEST(Show, FullRunEndsOnTheFarewellScreen) {
  const CaptureRun run = Capture(Show(1, {{12000, 13, 0}}));
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Error;
  std::vector<std::string> credits(kCreditRows, kCreditRows + 7);
  credits.insert(credits.end(), {
      "",
      "Hey Lamplight, this ending was much more krad than LL-KRAMP's :)",
      "No other greets this time... I greeted enough people in wx-qrn.exe to",
      "last until 1998 :)",
      "",
      "Type WX-OWL /? to check out an elite utility i wrote.",
  });
  for (int row = 1; row <= 25; ++row) {
    std::string expected = row <= int(credits.size()) ? credits[row - 1] : "";
    expected.resize(80, ' ');
    // One assembly in sixteen leaves a single credits cell blank; seed 1 does not.
    EXPECT_EQ(ScreenRow(run.Screen, "text", row), expected) << "row " << row;
    std::string sevens;
    for (int i = 0; i < 80; ++i) sevens += "07";
    EXPECT_EQ(ScreenRow(run.Screen, "attr", row), sevens) << "row " << row;
  }
  EXPECT_NE(run.Screen.find("\"cursor\":{\"column\":1,\"row\":14,\"visible\":true}"), std::string::npos);
  EXPECT_NE(run.Screen.find("\"mode\":3"), std::string::npos);
  EXPECT_EQ(ScreenDac(run.Screen, 4), "[43,0,0]");
  EXPECT_EQ(ScreenDac(run.Screen, 60), "[63,20,20]");
  EXPECT_EQ(ScreenDac(run.Screen, 7), "[42,42,42]");
  EXPECT_EQ(run.Trace.back().Op, "ExitProgram");
  EXPECT_EQ(Field(run.Trace.back().Json, "status"), "0");
}

TEST(Show, KeysDecideWhereTheGlowEndsAndWhichCodeIsRead) {
  struct Case {
    const char* Name;
    std::vector<CaptureKey> Keys;
    int GlowFrames;
    int CodeReadAfterFade;
  };
  // The static stretch ends at 7,500 ms; glow frame k polls the keyboard at 7,500 + 25k ms.
  const Case cases[] = {
      {"a key during the static is discarded", {{3000, 65, 0}, {12000, 66, 0}}, 180, 66},
      {"a key in the first glow frame ends it after that frame", {{7501, 67, 0}}, 1, 67},
      {"a key at the very start is discarded too", {{0, 68, 0}, {7600, 69, 0}}, 4, 69},
      {"a key without a character is read as 0", {{8000, 0, 59}}, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const CaptureRun run = Capture(Show(7, c.Keys));
    ASSERT_EQ(run.Result.Status, 0) << run.Result.Error;
    // Step 11's discards: every key that came during the static.
    const size_t seventhUpload = IndexOf(run.Trace, "SeedRandom");
    size_t glowStart = seventhUpload;
    int staticFrames = 0;
    while (staticFrames < 300) staticFrames += run.Trace[glowStart++].Op == "DelayMs";
    int glowFrames = 0;
    size_t i = glowStart;
    for (; i < run.Trace.size(); ++i) {
      if (run.Trace[i].Op == "DelayMs") ++glowFrames;
      if (run.Trace[i].Op == "KeyAvailable" && Field(run.Trace[i].Json, "result") == "true" &&
          i + 1 < run.Trace.size() && run.Trace[i + 1].Op != "ReadKeyCode")
        break;
    }
    EXPECT_EQ(glowFrames, c.GlowFrames);
    // The one read after the fade follows the 100 ms pause.
    size_t read = run.Trace.size();
    for (size_t k = 0; k < run.Trace.size(); ++k)
      if (run.Trace[k].Op == "DelayMs" && Field(run.Trace[k].Json, "ms") == "100") read = k + 1;
    ASSERT_LT(read, run.Trace.size());
    EXPECT_EQ(run.Trace[read].Op, "ReadKeyCode");
    EXPECT_EQ(Field(run.Trace[read].Json, "result"), std::to_string(c.CodeReadAfterFade));
  }
}

// The credits: every sweep's pause, the speaker, and the length in sweeps.
struct Sweeps {
  std::vector<int> Pauses;
  int TonesOn = 0;
  bool ToneAfterLastOff = false;
  std::set<int> Hz;
};

Sweeps CreditSweeps(const std::vector<TraceLine>& trace) {
  Sweeps s;
  size_t i = IndexOf(trace, "SetVideoMode", IndexOf(trace, "SetVideoMode") + 1);
  bool lastWasOff = false;
  for (; i < trace.size() && trace[i].Op != "SetDacEntry"; ++i) {
    const TraceLine& t = trace[i];
    if (t.Op == "SpeakerOn") {
      ++s.TonesOn;
      s.Hz.insert(std::stoi(Field(t.Json, "hz")));
      lastWasOff = false;
    } else if (t.Op == "SpeakerOff") {
      lastWasOff = true;
    } else if (t.Op == "DelayMs" && Field(t.Json, "ms") != "500") {
      s.Pauses.push_back(std::stoi(Field(t.Json, "ms")));
    }
  }
  s.ToneAfterLastOff = !lastWasOff;
  return s;
}

TEST(Credits, PausesShortenAsLettersSettleAndTheSpeakerEndsOff) {
  int total = 0;
  const int seeds = 6;
  for (uint32_t seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const CaptureRun run = Capture(Show(seed, {{8000, 13, 0}}));
    ASSERT_EQ(run.Result.Status, 0);
    const Sweeps s = CreditSweeps(run.Trace);
    const int sweeps = int(s.Pauses.size());
    total += sweeps;
    // With a uniform generator an assembly takes about 330 to 390 sweeps.
    EXPECT_GE(sweeps, 300);
    EXPECT_LE(sweeps, 430);
    EXPECT_EQ(s.TonesOn, 285 * sweeps);
    EXPECT_FALSE(s.ToneAfterLastOff);
    EXPECT_GE(*s.Hz.begin(), 1000);
    EXPECT_LE(*s.Hz.rbegin(), 5999);
    // 30 ms while at most 11 letters are home, never below 6 before the last, 5 after it.
    EXPECT_EQ(s.Pauses.front(), 30);
    EXPECT_EQ(s.Pauses.back(), 5);
    for (int k = 0; k + 1 < sweeps; ++k) {
      EXPECT_GE(s.Pauses[k], 6);
      EXPECT_LE(s.Pauses[k], 30);
      EXPECT_GE(s.Pauses[k], s.Pauses[k + 1]) << "sweep " << k + 1;
    }
  }
  EXPECT_GE(total / seeds, 330);
  EXPECT_LE(total / seeds, 390);
}

TEST(Farewell, PulseStepsThroughItsFourStages) {
  const CaptureRun run = Capture(Show(2, {{8000, 13, 0}}));
  ASSERT_EQ(run.Result.Status, 0);
  std::vector<std::string> expected;
  auto both = [&](int r, int g) {
    expected.push_back("4:[" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(g) + "]");
  };
  for (int j = 0; j <= 20; ++j) both(43, j), expected.push_back("delay");
  for (int j = 43; j <= 63; ++j) both(j, 20), expected.push_back("delay");
  for (int j = 20; j <= 43; ++j) {
    both(63, j);
    expected.push_back("60:[63," + std::to_string(j) + "," + std::to_string(j) + "]");
    expected.push_back("delay");
  }
  for (int j = 63; j >= 43; --j) {
    both(j, 43);
    expected.push_back("60:[" + std::to_string(j) + ",43,43]");
    expected.push_back("delay");
  }
  expected.push_back("4:[43,0,0]");
  expected.push_back("60:[63,20,20]");

  std::vector<std::string> seen;
  size_t i = IndexOf(run.Trace, "SpeakerOff");
  for (size_t k = i; k < run.Trace.size(); ++k)
    if (run.Trace[k].Op == "SpeakerOff") i = k;  // the last SpeakerOff ends the credits
  for (size_t k = i + 1; k < run.Trace.size() && run.Trace[k].Op != "MoveCursor"; ++k) {
    const TraceLine& t = run.Trace[k];
    if (t.Op == "SetDacEntry")
      seen.push_back(Field(t.Json, "index") + ":" + Field(t.Json, "rgb"));
    else if (t.Op == "DelayMs" && Field(t.Json, "ms") == "10")
      seen.push_back("delay");
    else
      ADD_FAILURE() << "unexpected " << t.Json;
  }
  EXPECT_EQ(seen, expected);
}

// The state of video memory and registers at the moments the scenes pass.
TEST(Scenes, VideoStateAtEachStage) {
  Rig rig;
  rig.Host.Seed = 5;
  rig.Host.Keys = {{9000, 13, 0}};
  const VgaView v = rig.View();
  int delays25 = 0, delays15 = 0, delays10 = 0;
  int graphicsDelays = 0;
  bool checkedStatic = false, checkedWash = false, checkedFade = false, checkedCredits = false,
       checkedPulse = false;
  rig.Host.Watch = [&](const ServiceEvent& e) {
    if (e.Op != EventOp::DelayMs) return;
    const int ms = int(e.Find("ms")->Int);
    if (v.Mode() == VideoHardware::GraphicsMode) ++graphicsDelays;
    if (ms == 25) ++delays25;
    if (ms == 25 && graphicsDelays == 1 && !checkedStatic) {
      checkedStatic = true;
      // Offset 0 keeps colour 0; black picture pixels and the band below became static;
      // nothing else of the picture changed.
      EXPECT_EQ(v.Frame(0), 0);
      for (int i = 1; i < 164 * 320; ++i) {
        const uint8_t p = i <= kShowPictureBytes ? ShowPicture[i - 1] : 0;
        if (p == 0)
          ASSERT_TRUE(v.Frame(uint16_t(i)) >= 12 && v.Frame(uint16_t(i)) <= 15) << i;
        else
          ASSERT_EQ(v.Frame(uint16_t(i)), p) << i;
      }
      for (int x = 258; x < 320; ++x) EXPECT_GE(Pixel(v, x, 163), 12);
      int captionPixels = 0;
      for (int i = 164 * 320; i < 64000; ++i) {
        const uint8_t p = v.Frame(uint16_t(i));
        captionPixels += p == 0 || p == 8;
        ASSERT_TRUE(p == 0 || p == 8 || (p >= 12 && p <= 15)) << i;
      }
      EXPECT_GT(captionPixels, 100);
    }
    if (ms == 25 && delays25 == 300 + 60 + 6 + 255 && !checkedWash) {
      // The 255th frame of the red wash (300 static, 60 glow, 6 flash pauses before it).
      checkedWash = true;
      for (int i = 0; i <= 15; ++i) EXPECT_EQ(Dac(v, i), FlashPalette[i + 1]) << i;
      EXPECT_EQ(Dac(v, 16), (Rgb6{0, 0, 0}));
      EXPECT_EQ(Dac(v, 254), (Rgb6{59, 5, 5}));
      EXPECT_EQ(Dac(v, 255), (Rgb6{63, 10, 5}));
      for (int i = 16; i < 254; ++i) EXPECT_LE(Dac(v, i).R, Dac(v, i + 1).R) << "the red ramp rises at " << i;
    }
    if (ms == 15 && ++delays15 == 1) {
      checkedFade = true;
      EXPECT_EQ(Dac(v, 255), (Rgb6{55, 9, 5}));
      EXPECT_EQ(Dac(v, 34), (Rgb6{0, 0, 0}));
      EXPECT_NE(Dac(v, 35), (Rgb6{0, 0, 0}));
      // The slides left every row's edge-column pixel in the columns they vacated.
      for (int y = 1; y <= 180; ++y) {
        const uint8_t left = Pixel(v, 65, y), right = Pixel(v, 258, y);
        EXPECT_TRUE(left == 0 || (left >= 12 && left <= 15)) << y;
        EXPECT_TRUE(right == 0 || (right >= 12 && right <= 15)) << y;
        for (int x = 0; x <= 64; ++x) ASSERT_EQ(Pixel(v, x, y), left) << x << "," << y;
        for (int x = 259; x <= 319; ++x) ASSERT_EQ(Pixel(v, x, y), right) << x << "," << y;
      }
      EXPECT_EQ(Pixel(v, 258, 84), 0);
      for (int y = 54; y <= 67; ++y) EXPECT_EQ(Pixel(v, 65, y), 0);
      for (int y = 55; y <= 61; ++y) EXPECT_EQ(Pixel(v, 66, y), 120);
      EXPECT_EQ(Pixel(v, 253, 84), 145);
      EXPECT_EQ(Pixel(v, 257, 86), 150);
      // Row 0 does not slide.
      for (int x = 1; x < 320; ++x) ASSERT_EQ(Pixel(v, x, 0), ShowPicture[x - 1] ? ShowPicture[x - 1] : Pixel(v, x, 0));
      // The band holds only "Call." in the caption colour.
      for (int i = 52417; i < 64000; ++i) {
        const int x = i % 320, y = i / 320;
        if (x >= 66 && x <= 257 && y == 163) continue;
        const uint8_t p = v.Frame(uint16_t(i));
        if (x >= 138 && x <= 177 && y >= 176 && y <= 183) {
          ASSERT_TRUE(p == 0 || p == 255) << x << "," << y;
        } else if (!(y <= 180 && (x <= 64 || x >= 259))) {
          ASSERT_EQ(p, 0) << x << "," << y;
        }
      }
    }
    if (ms == 5 && v.Mode() == VideoHardware::TextMode) {
      // The last sweep: every letter home, no trail, the standard reds untouched.
      checkedCredits = true;
      std::map<int, const CreditRecord*> targets;
      for (const CreditRecord& r : CreditsTable) targets[(r.Row - 1) * 80 + r.Column - 1] = &r;
      int blankTargets = 0;
      for (int cell = 0; cell < 2000; ++cell) {
        const uint8_t ch = v.Text(uint16_t(2 * cell)), attr = v.Text(uint16_t(2 * cell + 1));
        const auto it = targets.find(cell);
        if (it == targets.end()) {
          ASSERT_EQ(ch, ' ') << "trail at cell " << cell;
          ASSERT_EQ(attr, 7) << cell;
        } else if (ch == ' ') {
          ++blankTargets;
        } else {
          EXPECT_EQ(ch, it->second->Character) << cell;
          EXPECT_EQ(attr, it->second->Character % 2 ? 12 : 4) << cell;
        }
      }
      EXPECT_LE(blankTargets, 2);
      EXPECT_EQ(Dac(v, 4), (Rgb6{42, 0, 0}));
      EXPECT_EQ(Dac(v, 60), (Rgb6{63, 21, 21}));
      EXPECT_FALSE(v.Cursor().Visible());
    }
    if (ms == 10 && checkedCredits && ++delays10 == 87) {
      checkedPulse = true;
      EXPECT_EQ(Dac(v, 4), (Rgb6{43, 43, 43}));
      EXPECT_EQ(Dac(v, 60), (Rgb6{43, 43, 43}));
    }
  };
  DriveC noDrive(std::nullopt);
  EXPECT_EQ(rig.Run(noDrive, ""), 0);
  EXPECT_TRUE(checkedStatic && checkedWash && checkedFade && checkedCredits && checkedPulse);
}

}  // namespace

}  // namespace wxowl
