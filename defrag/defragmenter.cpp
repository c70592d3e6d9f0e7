#include "defrag/defragmenter.h"

namespace wxowl {

namespace {

constexpr uint8_t kDriveC = 3;
constexpr uint8_t kPlain = 7;
constexpr uint8_t kBanner = 0x1F;
constexpr std::string_view kScratchName = "c:\\$$$$$$$$.$$$";
constexpr std::string_view kChurnText = "KeL rules.";

struct Churn {
  bool EndLinesFirst;
  std::string_view Message;
  int32_t Passes, Writes;
};

// Churn 1 runs behind the second warning line, which step 4 has already written.
constexpr Churn kChurns[] = {
    {false, {}, 200, 50},
    {true, "Boy, just LOOK at all the junk cluttering up this place...", 40, 100},
    {true, "Shareware this, shareware that, don't you ever REGISTER anything?", 60, 75},
    {true, "Hmm, i bet this file would look much better over there...", 75, 50},
    {true, "Oops, lemme fix that...", 95, 75},
    {false, " Damn.", 75, 1},
    {false, " You probably didn't need that file anyway.", 30, 200},
};

constexpr std::string_view kClosing[] = {
    "DeOptimization complete. Your hard drive is now totally fragmented.",
    "System performance should increase dramatically, now that DOS doesn't",
    "have to access large, unwieldy blocks of files. Oh, as an added bonus,",
    "i moved all your clusters around, and they now form the shape of an",
    "obscene word.",
    "",
    "But seriously, folks, as long as Glimpse didn't give you a CRC error",
    "on this loader, all it did was create and delete a file called",
    "C:\\$$$$$$$$.$$$ over and over.",
};

// 26 spaces, the name and version, the maker's notice, 26 spaces: one full row.
constexpr std::string_view kBannerText =
    "                          SKEW v1.0 (c) 1996 KeL Works                          ";
static_assert(kBannerText.size() == 80);

}  // namespace

void RunDefragmenter(Program& program) {
  MachineServices& m = program.Services;
  ProgramState& s = program.State;

  if (m.DriveTotalBytes(kDriveC) == -1) {
    m.PutText("Sorry, you need a hard drive for this utility.");
    m.EndLine();
    m.ExitProgram(0);
  }

  m.ConsoleAttribute = kPlain;
  m.ClearConsole();
  m.ConsoleAttribute = kBanner;
  m.PutText(kBannerText);
  m.ConsoleAttribute = kPlain;

  m.PutText("Drive C: ");
  const int32_t freeBytes = m.DriveFreeBytes(kDriveC);
  const int32_t totalBytes = m.DriveTotalBytes(kDriveC);
  // Signed 32-bit difference, division truncating toward zero.
  const int32_t used = int32_t(uint32_t(totalBytes) - uint32_t(freeBytes)) / 1048576;
  m.PutNumber(used);
  m.PutText(" megabytes of files");
  m.EndLine();
  m.EndLine();

  m.PutText("WARNING: All of your files are neatly organized. File fragmentation");
  m.EndLine();
  m.PutText("is at 4%. Initializing a complete refragmentation...");

  m.BindFile(s.ScratchFile, kScratchName);
  for (const Churn& churn : kChurns) {
    if (churn.EndLinesFirst) {
      m.EndLine();
      m.EndLine();
    }
    if (!churn.Message.empty()) m.PutText(churn.Message);
    for (s.I = 1; s.I <= churn.Passes; ++s.I) {
      m.CreateFile(s.ScratchFile);
      for (s.J = 1; s.J <= churn.Writes; ++s.J) m.AppendText(s.ScratchFile, kChurnText);
    }
  }
  m.EndLine();
  m.EndLine();

  m.CloseFile(s.ScratchFile);
  m.DeleteFile(s.ScratchFile);

  for (std::string_view line : kClosing) {
    if (!line.empty()) m.PutText(line);
    m.EndLine();
  }
  m.ExitProgram(0);
}

}  // namespace wxowl
