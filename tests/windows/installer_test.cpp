// The installer used the way a person uses it, under Wine: silent installs into a new prefix
// of the suite's own, then the Start menu shortcut, the Apps entry and the installed copy
// started; a silent uninstall; an upgrade over an older version; and the installer and the
// uninstaller met while the installed game runs, silently and through their boxes. The
// cases share the
// prefix (a new one costs about 16 s on 2 cores) and each starts by clearing it of Velmora.
// The suite has an X display of its own too, so it need not run alone: no other test's
// window can be taken for the installed copy's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/titles.h"
#include "tests/support/test_output.h"

namespace {

namespace fs = std::filesystem;

const std::string kUninstallKey = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall)";
const std::string kCustomFolder = R"(C:\Games\Velmora)";
// What the installer puts into its folder: the ZIP's files and the uninstaller.
const std::set<std::string> kInstalledFiles = {"LICENSE.txt", "README.txt", "SDL3.dll",
                                               "velmora.exe", "uninstall.exe"};
const std::string kStatusTitle = "^Velmora  [|]";  // the game's title once it runs
constexpr double kStartSeconds = 60.0;
// The installer's and the uninstaller's exit codes when they leave everything as it was:
// the game runs from their folder, or the earlier version's uninstaller failed.
constexpr int kExitRunning = 3;
constexpr int kExitEarlierFailed = 4;

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// The suite's prefix and where Windows' per-user folders lie in it, as Linux paths.
struct Prefix {
  XServer screen;
  std::string display;
  std::vector<std::string> environment;  // NAME=value, for every Wine program of the suite
  fs::path root;
  std::string localAppData;  // the Windows path of %LOCALAPPDATA%
  fs::path programs;         // %LOCALAPPDATA%\Programs
  fs::path startMenu;        // the user's Start menu programs
  fs::path desktop;
  fs::path customFolder;  // kCustomFolder
};

// Runs a shell command in the prefix's environment; its stdout.
std::string inPrefix(const Prefix& prefix, const std::string& command, int* status = nullptr) {
  std::string line;
  for (const std::string& variable : prefix.environment) line += quoted(variable) + " ";
  return runOnDisplay(prefix.display, "env " + line + command, status);
}

// The lines of `text`, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(trimmed(line));
  return lines;
}

// The Linux paths of Windows paths, in one run of winepath.
std::vector<fs::path> unixPaths(const Prefix& prefix, const std::vector<std::string>& paths) {
  std::string line = "wine winepath -u";
  for (const std::string& path : paths) line += " " + quoted(path);
  std::vector<fs::path> found;
  for (const std::string& path : linesOf(inPrefix(prefix, line + " 2>/dev/null"))) {
    found.push_back(path);
  }
  return found;
}

// Runs a Windows program to its end; its exit status.
int runWindows(const Prefix& prefix, const std::string& program,
               const std::vector<std::string>& arguments) {
  std::string line = "wine " + quoted(program);
  for (const std::string& argument : arguments) line += " " + quoted(argument);
  int status = -1;
  inPrefix(prefix, line + " >/dev/null 2>&1", &status);
  return status;
}

// The values of the uninstall key NAME, or nothing when there is no such key.
std::optional<std::map<std::string, std::string>> uninstallEntry(const Prefix& prefix,
                                                                 const std::string& name) {
  int status = -1;
  const std::string listing = inPrefix(
      prefix, "wine reg query " + quoted(kUninstallKey + "\\" + name) + " 2>/dev/null", &status);
  if (status != 0) return std::nullopt;
  std::map<std::string, std::string> values;
  // "    DisplayName    REG_SZ    Velmora"
  const std::regex valueLine(R"(^    (\S+)    REG_\w+    (.*)$)");
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    const std::string clean = trimmed(line);
    if (std::regex_match(clean, match, valueLine)) values[match[1]] = match[2];
  }
  return values;
}

// NOTE: an NSIS uninstaller copies itself away and returns at once; its copy does the work.
// Waits until the files, the shortcuts and the key are gone, or 30 s have passed.
void waitForUninstall(const Prefix& prefix, const fs::path& folder) {
  const auto removed = [&] {
    for (const std::string& name : kInstalledFiles) {
      if (fs::exists(folder / name)) return false;
    }
    return !fs::exists(prefix.startMenu / "Velmora.lnk") &&
           !fs::exists(prefix.desktop / "Velmora.lnk") &&
           !uninstallEntry(prefix, "Velmora").has_value();
  };
  const double deadline = nowSeconds() + 30.0;
  while (!removed() && nowSeconds() < deadline) sleepSeconds(0.1);
}

// The first shown window whose name matches `pattern` (xdotool's regular expression),
// waited for while `process` runs; empty if none came.
std::string waitForWindow(const Prefix& prefix, const std::string& pattern, Child& process) {
  const double deadline = nowSeconds() + kStartSeconds;
  while (nowSeconds() < deadline) {
    const std::string window =
        trimmed(runOnDisplay(prefix.display, "xdotool search --onlyvisible --name " +
                                                 quoted(pattern) + " 2>/dev/null | head -n 1"));
    if (!window.empty()) return window;
    if (waitForExit(process, 0.05).has_value()) break;
  }
  return "";
}

std::string windowName(const Prefix& prefix, const std::string& window) {
  return trimmed(runOnDisplay(prefix.display, "xdotool getwindowname " + window + " 2>/dev/null"));
}

std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the shortcut leads to `target`: a .lnk file keeps its target's path as text.
bool shortcutLeadsTo(const fs::path& shortcut, const std::string& target) {
  return contents(shortcut).find(target) != std::string::npos;
}

// Whether every line of `text` ends in CR LF.
bool hasCrlfLines(const std::string& text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    if (at == 0 || text[at - 1] != '\r') return false;
  }
  return !text.empty() && text.back() == '\n';
}

// What a person finds of an install: every file of its folder, the Apps entry, the shortcuts.
struct InstallState {
  std::map<std::string, std::string> files;  // name: contents
  std::optional<std::map<std::string, std::string>> entry;
  bool startMenuShortcut = false;
  bool desktopShortcut = false;
};

InstallState installState(const Prefix& prefix, const fs::path& folder) {
  InstallState state;
  for (const std::string& name : filesIn(folder)) state.files[name] = contents(folder / name);
  state.entry = uninstallEntry(prefix, "Velmora");
  state.startMenuShortcut = fs::exists(prefix.startMenu / "Velmora.lnk");
  state.desktopShortcut = fs::exists(prefix.desktop / "Velmora.lnk");
  return state;
}

// What differs between two states, one line each; empty when nothing does.
std::string changes(const InstallState& before, const InstallState& after) {
  std::string found;
  std::set<std::string> names;
  for (const auto& [name, data] : before.files) names.insert(name);
  for (const auto& [name, data] : after.files) names.insert(name);
  for (const std::string& name : names) {
    if (!before.files.count(name))
      found += name + " appeared\n";
    else if (!after.files.count(name))
      found += name + " went\n";
    else if (before.files.at(name) != after.files.at(name))
      found += name + " changed\n";
  }
  if (before.entry != after.entry) found += "the Apps entry changed\n";
  if (before.startMenuShortcut != after.startMenuShortcut) found += "the Start menu shortcut\n";
  if (before.desktopShortcut != after.desktopShortcut) found += "the desktop shortcut\n";
  return found;
}

// Adds a byte to each installed file but the uninstaller, so a file not replaced shows.
// Windows programs and DLLs run with data after their end.
void markInstalledFiles(const fs::path& folder) {
  for (const std::string& name : kInstalledFiles) {
    if (name != "uninstall.exe")
      std::ofstream(folder / name, std::ios::app | std::ios::binary) << 'x';
  }
}

// The installed files that are not the build's staged ones, byte for byte.
std::vector<std::string> filesNotStaged(const fs::path& folder, const fs::path& stage) {
  std::vector<std::string> differing;
  for (const std::string& name : kInstalledFiles) {
    if (name == "uninstall.exe") continue;
    if (!fs::exists(folder / name) || contents(folder / name) != contents(stage / name)) {
      differing.push_back(name);
    }
  }
  return differing;
}

class WineInstallerTest : public testing::Test {
 protected:
  // A new prefix with a home of its own: Wine links the prefix's Desktop to $HOME, and its
  // menu builder would write the Start menu shortcut into the real one.
  static void SetUpTestSuite() {
    auto made = std::make_unique<Prefix>();
    std::string error;
    if (startXServer(made->screen, 1280, 1024, error)) made->display = made->screen.display;
    made->root = testOutputPath("wine-installer");
    fs::remove_all(made->root);
    fs::create_directories(made->root / "home");
    made->environment = {"DISPLAY=" + made->display,
                         "WINEPREFIX=" + (made->root / "prefix").string(),
                         "HOME=" + (made->root / "home").string(),
                         "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d"};
    inPrefix(*made, "wineboot --init >/dev/null 2>&1");
    // Where the per-user folders are, asked of one cmd and one winepath.
    const std::vector<std::string> folders = linesOf(inPrefix(
        *made,
        "wine cmd /c 'echo %LOCALAPPDATA%&& echo %APPDATA%&& echo %USERPROFILE%' 2>/dev/null"));
    if (folders.size() == 3) {
      made->localAppData = folders[0];
      const std::vector<fs::path> paths =
          unixPaths(*made, {folders[0] + "\\Programs",
                            folders[1] + R"(\Microsoft\Windows\Start Menu\Programs)",
                            folders[2] + "\\Desktop", kCustomFolder});
      if (paths.size() == 4) {
        made->programs = paths[0];
        made->startMenu = paths[1];
        made->desktop = paths[2];
        made->customFolder = paths[3];
      }
    }
    prefix_ = made.release();
  }

  static void TearDownTestSuite() {
    inPrefix(*prefix_, "wineserver -k 2>/dev/null");
    fs::remove_all(prefix_->root / "prefix");
    stopXServer(prefix_->screen);
    delete prefix_;
    prefix_ = nullptr;
  }

  // Every case starts with no Velmora in the prefix, cleared without its uninstaller.
  void SetUp() override {
    ASSERT_FALSE(prefix_->display.empty()) << "no Xvfb display for the suite";
    ASSERT_FALSE(prefix_->programs.empty() || prefix_->customFolder.empty())
        << "the new prefix's folders were not found";
    inPrefix(*prefix_,
             "wine reg delete " + quoted(kUninstallKey + "\\Velmora") + " /f >/dev/null 2>&1");
    fs::remove_all(prefix_->programs / "Velmora");
    fs::remove_all(prefix_->customFolder);
    fs::remove(prefix_->startMenu / "Velmora.lnk");
    fs::remove(prefix_->desktop / "Velmora.lnk");
    installer_ = setting("VELMORA_INSTALLER");
    olderInstaller_ = setting("VELMORA_OLDER_INSTALLER");
    stage_ = setting("VELMORA_INSTALLER_STAGE");
    readBox_ = setting("VELMORA_READ_BOX");
    failingProgram_ = setting("VELMORA_FAILING_PROGRAM");
    ASSERT_FALSE(installer_.empty() || olderInstaller_.empty() || stage_.empty() ||
                 readBox_.empty() || failingProgram_.empty())
        << "VELMORA_INSTALLER, VELMORA_OLDER_INSTALLER, VELMORA_INSTALLER_STAGE, "
           "VELMORA_READ_BOX and VELMORA_FAILING_PROGRAM come from the test run";
  }

  // Removes every trace of Velmora from the prefix, for a case's next round.
  void clearVelmora() { SetUp(); }

  // The older version installed silently into the default folder; the folder.
  fs::path installOlder() {
    EXPECT_EQ(runWindows(*prefix_, olderInstaller_, {"/S"}), 0);
    return prefix_->programs / "Velmora";
  }

  // The installed game started from `folder`, once its window shows; the window, or empty.
  std::string startGame(const fs::path& folder, Child& game) {
    game = startChild({"wine", (folder / "velmora.exe").string()}, prefix_->environment,
                      {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"},
                      testOutputPath("wine-installed-running.log"));
    return waitForWindow(*prefix_, kStatusTitle, game);
  }

  // ESC to the game, or the request of its window's close button; whether it ended.
  // NOTE: while a box of another program is up, Wine gives that box the keys.
  bool closeGame(Child& game, const std::string& window, bool byCloseButton = false) {
    if (byCloseButton) {
      requestXWindowClose(prefix_->display, window);
    } else {
      pressXKey(prefix_->display, window, "Escape");
    }
    const bool ended = waitForExit(game, 10.0).has_value();
    stopChild(game);
    return ended;
  }

  // The text of the message box titled `title`, once it shows; empty if none came.
  std::string boxText(const std::string& title) {
    const std::string& reader = readBox_;  // NOTE: not std::quoted, which takes a non-const one
    return inPrefix(*prefix_, "wine " + quoted(reader) + " " + quoted(title) + " 2>/dev/null");
  }

  static Prefix* prefix_;
  std::string installer_;
  std::string olderInstaller_;
  fs::path stage_;  // the files the build's installer carries
  std::string readBox_;
  std::string failingProgram_;
};

Prefix* WineInstallerTest::prefix_ = nullptr;

TEST_F(WineInstallerTest, SilentInstallAddsTheShortcutAndTheAppsEntryAndTheCopyRuns) {
  const Prefix& prefix = *prefix_;
  ASSERT_EQ(runWindows(prefix, installer_, {"/S"}), 0);

  const fs::path folder = prefix.programs / "Velmora";
  EXPECT_EQ(filesIn(folder), kInstalledFiles);
  EXPECT_EQ(filesNotStaged(folder, stage_), std::vector<std::string>{});
  EXPECT_TRUE(hasCrlfLines(contents(folder / "LICENSE.txt"))) << "LICENSE.txt in LF";
  const std::string windowsFolder = prefix.localAppData + "\\Programs\\Velmora";
  const std::string exe = windowsFolder + "\\velmora.exe";
  EXPECT_TRUE(shortcutLeadsTo(prefix.startMenu / "Velmora.lnk", exe))
      << "no Start menu shortcut to " << exe;
  EXPECT_FALSE(fs::exists(prefix.desktop / "Velmora.lnk")) << "a desktop shortcut unasked";

  const auto entry = uninstallEntry(prefix, "Velmora");
  ASSERT_TRUE(entry.has_value()) << "no uninstall key";
  const std::string uninstaller = "\"" + windowsFolder + "\\uninstall.exe\"";
  const std::map<std::string, std::string> wanted = {{"DisplayName", "Velmora"},
                                                     {"DisplayVersion", setting("VELMORA_VERSION")},
                                                     {"Publisher", "The Velmora authors"},
                                                     {"DisplayIcon", exe},
                                                     {"InstallLocation", windowsFolder},
                                                     {"UninstallString", uninstaller},
                                                     {"QuietUninstallString", uninstaller + " /S"},
                                                     {"NoModify", "0x1"},
                                                     {"NoRepair", "0x1"}};
  for (const auto& [name, value] : wanted) {
    EXPECT_EQ(entry->count(name) ? entry->at(name) : "(none)", value) << name;
  }
  // Settings > Apps shows the size in KiB: the installed files', give or take rounding.
  uintmax_t bytes = 0;
  for (const std::string& name : kInstalledFiles) bytes += fs::file_size(folder / name);
  const std::string estimated = entry->count("EstimatedSize") ? entry->at("EstimatedSize") : "0";
  EXPECT_NEAR(static_cast<double>(std::stoul(estimated, nullptr, 16)), bytes / 1024.0,
              kInstalledFiles.size())
      << "EstimatedSize " << estimated;

  // The installed copy starts with the start title and quits on ESC with code 0.
  Child game =
      startChild({"wine", (folder / "velmora.exe").string()}, prefix.environment,
                 {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"}, testOutputPath("wine-installed.log"));
  const std::string window = waitForWindow(prefix, kStatusTitle, game);
  ASSERT_FALSE(window.empty()) << "the installed copy showed no window with a status title";
  EXPECT_EQ(windowName(prefix, window), kStartTitle);
  pressXKey(prefix.display, window, "Escape");
  const std::optional<int> code = waitForExit(game, 10.0);
  stopChild(game);
  ASSERT_TRUE(code.has_value()) << "still running 10 s after ESC";
  EXPECT_EQ(*code, 0);
}

TEST_F(WineInstallerTest, SilentUninstallRemovesWhatItInstalledAndNothingElse) {
  const Prefix& prefix = *prefix_;
  ASSERT_EQ(runWindows(prefix, installer_, {"/S", "/DESKTOP"}), 0);
  const fs::path folder = prefix.programs / "Velmora";
  ASSERT_TRUE(fs::exists(prefix.desktop / "Velmora.lnk"))
      << "/DESKTOP made no desktop shortcut; " << prefix.desktop << " holds "
      << testing::PrintToString(filesIn(prefix.desktop)) << ", " << folder << " holds "
      << testing::PrintToString(filesIn(folder));
  // What is not the installer's: a file the user saved in its folder, a shortcut beside
  // its own, and another program's uninstall key.
  std::ofstream(folder / "notes.txt") << "mine\n";
  fs::copy_file(prefix.startMenu / "Velmora.lnk", prefix.startMenu / "Other.lnk",
                fs::copy_options::overwrite_existing);
  inPrefix(prefix, "wine reg add " + quoted(kUninstallKey + "\\Other") +
                       " /v DisplayName /d Other /f >/dev/null 2>&1");

  const auto entry = uninstallEntry(prefix, "Velmora");
  ASSERT_TRUE(entry.has_value() && entry->count("QuietUninstallString"));
  // The quiet command as Settings > Apps would run it: the quoted program, then /S.
  const std::smatch command = [&] {
    std::smatch match;
    std::regex_match(entry->at("QuietUninstallString"), match, std::regex(R"re("([^"]+)" (.*))re"));
    return match;
  }();
  ASSERT_EQ(command.size(), 3u) << entry->at("QuietUninstallString");
  EXPECT_EQ(runWindows(prefix, command[1], {command[2]}), 0);
  waitForUninstall(prefix, folder);

  EXPECT_EQ(filesIn(folder), std::set<std::string>{"notes.txt"});
  EXPECT_FALSE(fs::exists(prefix.startMenu / "Velmora.lnk"));
  EXPECT_FALSE(fs::exists(prefix.desktop / "Velmora.lnk"));
  EXPECT_FALSE(uninstallEntry(prefix, "Velmora").has_value()) << "the uninstall key stayed";
  EXPECT_TRUE(fs::exists(prefix.startMenu / "Other.lnk"));
  EXPECT_TRUE(uninstallEntry(prefix, "Other").has_value());
  fs::remove(prefix.startMenu / "Other.lnk");
  inPrefix(prefix, "wine reg delete " + quoted(kUninstallKey + "\\Other") + " /f >/dev/null 2>&1");
}

TEST_F(WineInstallerTest, InstallOverAnOlderVersionReplacesItInPlace) {
  const Prefix& prefix = *prefix_;
  // The older version, in a folder of the user's choosing, with the desktop shortcut.
  ASSERT_EQ(runWindows(prefix, olderInstaller_, {"/S", "/DESKTOP", "/D=" + kCustomFolder}), 0);
  const fs::path& folder = prefix.customFolder;
  const auto older = uninstallEntry(prefix, "Velmora");
  ASSERT_TRUE(older.has_value());
  EXPECT_EQ(older->at("DisplayVersion"), setting("VELMORA_OLDER_VERSION"));
  ASSERT_TRUE(fs::exists(folder / "older_version_only.txt")) << "the older version's own file";
  markInstalledFiles(folder);

  ASSERT_EQ(runWindows(prefix, installer_, {"/S"}), 0);
  EXPECT_EQ(filesIn(folder), kInstalledFiles) << "not the new version's files alone";
  EXPECT_EQ(filesNotStaged(folder, stage_), std::vector<std::string>{}) << "files not replaced";
  EXPECT_FALSE(fs::exists(prefix.programs / "Velmora")) << "installed beside the older version";
  const auto newer = uninstallEntry(prefix, "Velmora");
  ASSERT_TRUE(newer.has_value());
  EXPECT_EQ(newer->at("DisplayVersion"), setting("VELMORA_VERSION"));
  EXPECT_EQ(newer->at("InstallLocation"), kCustomFolder);
  EXPECT_TRUE(shortcutLeadsTo(prefix.startMenu / "Velmora.lnk", kCustomFolder + "\\velmora.exe"));
  EXPECT_TRUE(shortcutLeadsTo(prefix.desktop / "Velmora.lnk", kCustomFolder + "\\velmora.exe"))
      << "the upgrade dropped the desktop shortcut the older version had";
}

// A person clicking through: Next on the components page, Install on the folder page, and
// Finish with "Start Velmora" ticked, as it is unless unticked, installs and starts the game.
TEST_F(WineInstallerTest, EnterThroughThePagesInstallsAndStartsTheGame) {
  const Prefix& prefix = *prefix_;
  Child setup = startChild({"wine", installer_}, prefix.environment, {"WAYLAND_DISPLAY"},
                           testOutputPath("wine-setup.log"));
  const std::string page =
      waitForWindow(prefix, "^Velmora " + setting("VELMORA_VERSION") + " Setup", setup);
  ASSERT_FALSE(page.empty()) << "the installer showed no window";
  // Return presses the default button; presses while files are copied do nothing.
  std::string game;
  const double deadline = nowSeconds() + kStartSeconds;
  while (game.empty() && nowSeconds() < deadline) {
    pressXKey(prefix.display, page, "Return");
    sleepSeconds(0.5);
    game = trimmed(runOnDisplay(prefix.display, "xdotool search --onlyvisible --name " +
                                                    quoted(kStatusTitle) +
                                                    " 2>/dev/null | head -n 1"));
  }
  ASSERT_FALSE(game.empty()) << "Finish did not start the game";
  EXPECT_EQ(windowName(prefix, game), kStartTitle);
  const std::optional<int> code = waitForExit(setup, 10.0);
  EXPECT_TRUE(code.has_value() && *code == 0) << "the installer did not end with code 0";
  EXPECT_EQ(filesIn(prefix.programs / "Velmora"), kInstalledFiles);
  EXPECT_TRUE(uninstallEntry(prefix, "Velmora").has_value());

  pressXKey(prefix.display, game, "Escape");
  int shown = 0;
  for (int tries = 0; tries < 100; ++tries) {
    runOnDisplay(prefix.display, "xdotool getwindowname " + game + " >/dev/null 2>&1", &shown);
    if (shown != 0) break;
    sleepSeconds(0.1);
  }
  EXPECT_NE(shown, 0) << "the game's window stayed 10 s after ESC";
  stopChild(setup);
}

// Silently, the installer over a running game, the uninstaller of a running game, and the
// installer over an earlier version whose uninstaller fails change nothing and say so.
TEST_F(WineInstallerTest, SilentRunsThatCannotFinishChangeNothing) {
  enum class Program { kInstaller, kInstalledUninstaller };
  struct RefusalCase {
    const char* name;
    Program program;
    bool gameRunning;
    bool uninstallerFails;  // the earlier version's
    int exitCode;
  };
  const RefusalCase cases[] = {
      {"the installer, the game running", Program::kInstaller, true, false, kExitRunning},
      {"the uninstaller, the game running", Program::kInstalledUninstaller, true, false,
       kExitRunning},
      {"the installer, the earlier uninstaller failing", Program::kInstaller, false, true,
       kExitEarlierFailed},
  };
  const std::string windowsFolder = prefix_->localAppData + "\\Programs\\Velmora";
  for (const RefusalCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    clearVelmora();
    const fs::path folder = installOlder();
    if (testCase.uninstallerFails) {
      fs::copy_file(failingProgram_, folder / "uninstall.exe",
                    fs::copy_options::overwrite_existing);
    }
    Child game;
    std::string window;
    if (testCase.gameRunning) {
      window = startGame(folder, game);
      ASSERT_FALSE(window.empty()) << "the installed game showed no window";
    }
    const InstallState before = installState(*prefix_, folder);

    // NOTE: _?= keeps the uninstaller in place, so its own exit code comes back.
    const int code = testCase.program == Program::kInstaller
                         ? runWindows(*prefix_, installer_, {"/S"})
                         : runWindows(*prefix_, (folder / "uninstall.exe").string(),
                                      {"/S", "_?=" + windowsFolder});
    EXPECT_EQ(code, testCase.exitCode);
    EXPECT_EQ(changes(before, installState(*prefix_, folder)), "");
    if (testCase.gameRunning) {
      EXPECT_TRUE(closeGame(game, window)) << "the game did not end";
    }
  }
}

// The box a person meets with the game running: it names the folder, offers Retry and
// Cancel, and Cancel (ESC) leaves the install as it was.
TEST_F(WineInstallerTest, CancelInTheRunningGameBoxChangesNothing) {
  struct BoxCase {
    const char* name;
    bool installer;  // or the installed uninstaller
    std::string title;
    std::string retryMeans;
  };
  const BoxCase cases[] = {
      {"the installer", true, "Velmora " + setting("VELMORA_VERSION") + " Setup",
       "Close the game, then choose Retry to go on. Cancel leaves everything as it is."},
      {"the uninstaller", false, "Velmora Uninstall",
       "Close the game, then choose Retry to uninstall it. Cancel leaves it installed."},
  };
  const std::string windowsFolder = prefix_->localAppData + "\\Programs\\Velmora";
  for (const BoxCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    clearVelmora();
    const fs::path folder = installOlder();
    Child game;
    const std::string window = startGame(folder, game);
    ASSERT_FALSE(window.empty()) << "the installed game showed no window";
    const InstallState before = installState(*prefix_, folder);

    const std::vector<std::string> command =
        testCase.installer ? std::vector<std::string>{"wine", installer_}
                           : std::vector<std::string>{"wine", (folder / "uninstall.exe").string(),
                                                      "_?=" + windowsFolder};
    Child program = startChild(command, prefix_->environment, {"WAYLAND_DISPLAY"},
                               testOutputPath("wine-running-box.log"));
    const std::string text = boxText(testCase.title);
    EXPECT_NE(text.find("text: Velmora is running from " + windowsFolder + ".\r"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(testCase.retryMeans), std::string::npos) << text;
    EXPECT_NE(text.find("text: &Retry"), std::string::npos) << text;
    EXPECT_NE(text.find("text: Cancel"), std::string::npos) << text;
    const std::string box = waitForWindow(*prefix_, "^" + testCase.title + "$", program);
    ASSERT_FALSE(box.empty()) << "no window titled " << testCase.title;
    pressXKey(prefix_->display, box, "Escape");
    const std::optional<int> code = waitForExit(program, 30.0);
    stopChild(program);
    EXPECT_TRUE(code.has_value() && *code == kExitRunning)
        << "exit code " << (code ? std::to_string(*code) : "none");
    EXPECT_EQ(changes(before, installState(*prefix_, folder)), "");
    EXPECT_TRUE(closeGame(game, window)) << "the game did not end";
  }
}

// Retry once the game is closed goes on: the upgrade then replaces every file.
TEST_F(WineInstallerTest, RetryAfterClosingTheGameUpgradesEveryFile) {
  const fs::path folder = installOlder();
  ASSERT_TRUE(fs::exists(folder / "older_version_only.txt"));
  markInstalledFiles(folder);
  Child game;
  const std::string window = startGame(folder, game);
  ASSERT_FALSE(window.empty()) << "the installed game showed no window";

  const std::string title = "Velmora " + setting("VELMORA_VERSION") + " Setup";
  Child setup = startChild({"wine", installer_}, prefix_->environment, {"WAYLAND_DISPLAY"},
                           testOutputPath("wine-running-retry.log"));
  EXPECT_NE(boxText(title).find("text: Velmora is running from "), std::string::npos);
  const std::string box = waitForWindow(*prefix_, "^" + title + "$", setup);
  ASSERT_FALSE(box.empty()) << "no box";
  ASSERT_TRUE(closeGame(game, window, true)) << "the game did not end";
  pressXKey(prefix_->display, box, "Return");

  // Then Return through the pages, Finish starting the new version. The pages' title has
  // the page's name after it, an empty one here.
  std::string started;
  const double deadline = nowSeconds() + kStartSeconds;
  while (started.empty() && nowSeconds() < deadline) {
    const std::string page = trimmed(runOnDisplay(
        prefix_->display,
        "xdotool search --onlyvisible --name " + quoted("^" + title) + " 2>/dev/null | head -n 1"));
    if (!page.empty()) {
      pressXKey(prefix_->display, page, "Return");
    }
    sleepSeconds(0.5);
    started = trimmed(runOnDisplay(prefix_->display, "xdotool search --onlyvisible --name " +
                                                         quoted(kStatusTitle) +
                                                         " 2>/dev/null | head -n 1"));
  }
  ASSERT_FALSE(started.empty()) << "the installer did not go on to start the new version";
  const std::optional<int> code = waitForExit(setup, 10.0);
  stopChild(setup);
  EXPECT_TRUE(code.has_value() && *code == 0) << "the installer did not end with code 0";
  EXPECT_EQ(filesIn(folder), kInstalledFiles) << "not the new version's files alone";
  EXPECT_EQ(filesNotStaged(folder, stage_), std::vector<std::string>{}) << "files not replaced";
  const auto entry = uninstallEntry(*prefix_, "Velmora");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->at("DisplayVersion"), setting("VELMORA_VERSION"));

  pressXKey(prefix_->display, started, "Escape");
  int shown = 0;
  for (int tries = 0; tries < 100 && shown == 0; ++tries) {
    runOnDisplay(prefix_->display, "xdotool getwindowname " + started + " >/dev/null 2>&1", &shown);
    if (shown == 0) sleepSeconds(0.1);
  }
  EXPECT_NE(shown, 0) << "the new version's window stayed 10 s after ESC";
}

}  // namespace
