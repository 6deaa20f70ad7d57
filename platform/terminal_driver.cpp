#include "platform/terminal_driver.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cells_renderer.h"
#include "platform/curses.h"
#include "platform/key_decoder.h"
#include "platform/kitty.h"
#include "platform/picture.h"
#include "platform/png_writer.h"
#include "platform/signals.h"
#include "platform/sixel.h"
#include "platform/terminal_probe.h"
#include "platform/window_presenter.h"
#include "platform/write_all.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A run prints thousands of updates; the terminal sees a frame at most this often.
constexpr std::chrono::milliseconds kPresentInterval{30};
// The key wait looks at the interrupt flag at least this often.
constexpr int kWaitSliceMs = 50;
// With a window open its events are pumped more often, so that it feels alive.
constexpr int kWindowWaitSliceMs = 10;
// The line that says, after the program, why its chart had no window.
constexpr char kNoWindow[] = "%s: no window for the chart: %s\n";
// The line that says, before the plain transcript, why the terminal screen could not start.
constexpr char kNoCurses[] = "%s: no terminal screen: %s\n";
// Readable standard input that gives nothing this many times in a row has ended.
constexpr int kEmptyReadsAtEnd = 3;
// How long the terminal has to answer a query before the chart goes on without.
constexpr std::chrono::milliseconds kAnswerWait{200};
// A VT340's cell, for a terminal forced to images that does not tell its own.
constexpr CellPixels kVt340Cell{10, 20};
// The programs never write row 25, so a terminal of 24 rows shows every screen.
constexpr int kShownRows = kRows - 1;

// The curses colours of PC colours 0..7 (PC 1 is blue, curses 1 is red).
constexpr std::array<short, 8> kCursesBase = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

// True while curses owns the terminal, for the fatal-signal handler.
volatile std::sig_atomic_t cursesActive = 0;

// A crash, an uncaught exception (which ends in abort) or Ctrl-\ must not leave the terminal
// in curses mode (platform/signals.h).
void giveTerminalBackAtFatalSignal() {
  if (cursesActive) {
    cursesActive = 0;
    curses::endwin();
  }
}

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::string_view(codeset) == "UTF-8";
}

class TerminalDriver final : public Driver {
 public:
  TerminalDriver(SCREEN* screen, const ChartChoice& chart)
      : screen_(screen), utf8_(localeIsUtf8()), chart_(chart) {
    curses::set_term(screen_);
    curses::cbreak();
    curses::noecho();
    curses::nonl();
    curses::intrflush(curses::standardScreen(), FALSE);
    curses::keypad(curses::standardScreen(), TRUE);
    curses::nodelay(curses::standardScreen(), TRUE);
    curses::set_escdelay(25);
    if (curses::has_colors()) curses::start_color();
    curses::erase();
  }

  ~TerminalDriver() override {
    window_.reset();
    end();
  }

  void screenChanged(Machine& machine) override {
    dirty_ = true;
    if (Clock::now() - lastPresent_ >= kPresentInterval) present(machine);
  }

  void modeChanged(Machine& machine) override {
    if (machine.mode == Mode::Graphics) {
      // Opened only now and tried once; the cells show the chart without it.
      if (!window_ && !windowFailed_ && chart_.window) {
        window_ = WindowPresenter::open(machine.graphicsTitle, &windowFailure_);
        windowFailed_ = !window_;
      }
      const bool images = chart_.kitty != ImageUse::Never || chart_.sixel != ImageUse::Never;
      if (!window_ && !probed_ && images) probeImages(machine);
    } else {
      window_.reset();
    }
    shownValid_ = false;
    dirty_ = true;
  }

  WaitResult waitForInput(Machine& machine) override {
    present(machine);
    bool readable = false;
    for (;;) {
      bool gotInput = false;
      const bool added = readKeys(machine, gotInput);
      if (readable && !gotInput) noteEmptyRead();
      // A terminal that went away without a signal ends the program as SIGHUP would.
      if (hungUp_ && !interruptSignal) interruptNumber = SIGHUP;
      if (interruptSignal || hungUp_) return WaitResult::Interrupted;
      if (added || machine.keyboard.hasKey()) return WaitResult::Input;
      if (dirty_) present(machine);
      pollfd input{STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&input, 1, window_ ? kWindowWaitSliceMs : kWaitSliceMs);
      readable = ready > 0 && (input.revents & POLLIN);
      if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
    }
  }

  void pollInput(Machine& machine) override {
    bool gotInput = false;
    readKeys(machine, gotInput);
  }

  bool redirected() const override { return false; }

  void pause(std::chrono::milliseconds duration) override {
    // pause() has no machine argument; the one machine of the program is the one shown.
    present(machine());
    const auto deadline = Clock::now() + duration;
    while (!interruptSignal) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      ::poll(nullptr, 0, static_cast<int>(std::min<long long>(left.count(), kWaitSliceMs)));
    }
  }

  void shutdown(Machine& machine) override {
    present(machine);
    window_.reset();
    end();
  }

  // The terminal shows its own screen again by now, so the line stays below
  // what the shell showed before the program.
  void leaveLine(std::string_view line) override {
    std::string whole(line);
    whole += '\n';
    // Straight to the descriptor: curses may have given standard output a
    // buffer of its own, which is gone with its screen.
    writeAll(STDOUT_FILENO, whole);
  }

 private:
  void end() {
    if (ended_) return;
    ended_ = true;
    restoreFatalHandlers();
    cursesActive = 0;
    // A terminal without a screen of its own for programs would keep the image.
    if (imageOnTerminal_) {
      if (kittyImageSent_) writeAll(STDOUT_FILENO, kittyDelete(kKittyImageId));
      curses::clearok(curses::currentScreen(), TRUE);
      curses::erase();
      curses::refresh();
    }
    showCursor();
    curses::endwin();
    curses::delscreen(screen_);
    restoreInterruptHandlers();
    // Said only now: written while curses owns the terminal, it would tear the screen.
    if (windowFailed_) {
      std::fprintf(stderr, kNoWindow, program_invocation_short_name, windowFailure_.c_str());
    }
  }

  // Asks the terminal, once, whether it takes images in kitty's protocol or
  // draws sixel images, and then how large its cells are and, for sixel, how
  // large an image it shows. Both protocols are asked in one round, kitty's
  // query before the device attributes that every terminal answers. Keys typed
  // meanwhile reach the keyboard in order; answers that come too late are
  // still taken out of the input (readKeys).
  void probeImages(Machine& machine) {
    probed_ = true;
    bool gotInput = false;
    readKeys(machine, gotInput);
    std::string typed;
    const bool askKitty = chart_.kitty == ImageUse::WhenSpoken;
    const bool askSixel = chart_.sixel == ImageUse::WhenSpoken;
    bool kitty = chart_.kitty == ImageUse::Always;
    bool sixel = chart_.sixel == ImageUse::Always;
    if (!kitty && !sixel) {
      ask(askKitty ? kittyQuery() + std::string(kAskAttributes) : std::string(kAskAttributes));
      awaitAnswers(STDIN_FILENO, answers_, asked_, kAnswerWait, typed);
      kitty = askKitty && answers_.answers().kitty;
      sixel = !kitty && askSixel && answers_.answers().sixel;
    }
    if (kitty || sixel) {
      cell_ = windowCell();
      if (cell_.width == 0 || sixel) {
        ask(sixel ? sixelQueries(cell_.width == 0) : std::string(kAskCellSize));
        awaitAnswers(STDIN_FILENO, answers_, asked_, kAnswerWait, typed);
      }
      const TerminalAnswers& said = answers_.answers();
      if (cell_.width == 0) cell_ = {said.cellWidth, said.cellHeight};
      const bool forced = chart_.kitty == ImageUse::Always || chart_.sixel == ImageUse::Always;
      if (cell_.width <= 0 || cell_.height <= 0) cell_ = forced ? kVt340Cell : CellPixels{};
      if (sixel) largest_ = {said.graphicsWidth, said.graphicsHeight};
      if (cell_.width > 0) protocol_ = kitty ? Protocol::Kitty : Protocol::Sixel;
    }
    pushTyped(machine, typed);
  }

  // Sends queries that end with DA1, whose answer marks the end of theirs.
  void ask(std::string_view queries) {
    writeAll(STDOUT_FILENO, queries);
    ++asked_;
  }

  // The cell size from the terminal's window size, when it keeps its pixels there.
  CellPixels windowCell() const {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
    return cellPixels(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
  }

  // While an answer is still to come, the input is read here rather than by
  // curses, so that the answer's bytes never become keys; what else was
  // typed becomes keys as curses would have reported them. True when any
  // byte came.
  bool readPastAnswers(Machine& machine) {
    std::string typed;
    bool got = false;
    for (;;) {
      pollfd input{STDIN_FILENO, POLLIN, 0};
      if (::poll(&input, 1, 0) <= 0 || !(input.revents & POLLIN)) break;
      char buffer[256];
      const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (count <= 0) break;
      got = true;
      typed += answers_.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
    }
    // A sequence that stopped coming was typed, as curses decides after its escape delay.
    if (!got && answers_.holding()) typed += answers_.flush();
    pushTyped(machine, typed);
    return got;
  }

  void pushTyped(Machine& machine, std::string_view typed) {
    if (typed.empty()) return;
    const auto keyCode = [](const std::string& sequence) {
      return std::max(0, curses::key_defined(sequence.c_str()));
    };
    for (const TerminalKey& key : typedKeys(typed, keyCode)) {
      std::string keystroke = decodeKey(key);
      if (keystroke.empty()) continue;
      if (tooSmall_) {
        heldKeys_.push_back(std::move(keystroke));
      } else {
        machine.keyboard.push(std::move(keystroke));
      }
    }
  }

  // Moves what the terminal and the window have delivered into the keyboard;
  // true when a keystroke or a modifier press was added. `gotInput` tells
  // whether curses delivered anything at all, a resize or an unknown key included.
  bool readKeys(Machine& machine, bool& gotInput) {
    gotInput = false;
    if (ended_) return false;
    bool added = false;
    // Keys typed while only the request to enlarge showed go to the program
    // once its screen has been seen.
    if (!tooSmall_ && !heldKeys_.empty()) {
      for (std::string& keystroke : heldKeys_) machine.keyboard.push(std::move(keystroke));
      heldKeys_.clear();
      added = true;
    }
    // Bytes read past an answer count as input, so that they are not taken for a hang-up.
    if (answers_.answers().attributeAnswers < asked_) {
      const std::size_t before = machine.keyboard.size();
      gotInput = readPastAnswers(machine);
      added = added || machine.keyboard.size() > before;
    }
    wint_t ch = 0;
    for (int kind; (kind = curses::wget_wch(curses::standardScreen(), &ch)) != ERR;) {
      gotInput = true;
      if (kind == KEY_CODE_YES && ch == KEY_RESIZE) {
        shownValid_ = false;
        dirty_ = true;
        // A terminal may show larger sixel images in a larger window.
        askLargest_ = protocol_ == Protocol::Sixel;
        continue;
      }
      std::string keystroke = decodeKey({kind == KEY_CODE_YES, static_cast<std::uint32_t>(ch)});
      if (keystroke.empty()) continue;
      if (tooSmall_) {
        heldKeys_.push_back(std::move(keystroke));
        continue;
      }
      machine.keyboard.push(std::move(keystroke));
      added = true;
    }
    if (gotInput) emptyReads_ = 0;
    if (window_ && window_->pumpEvents(machine.keyboard)) added = true;
    return added;
  }

  // poll() says standard input is readable but curses got nothing from it:
  // when the kernel holds no bytes either, the terminal is gone.
  void noteEmptyRead() {
    int pending = 0;
    if (::ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending > 0) return;
    if (++emptyReads_ >= kEmptyReadsAtEnd) hungUp_ = true;
  }

  void present(Machine& machine) {
    if (ended_) return;
    dirty_ = false;
    lastPresent_ = Clock::now();
    if (window_ && machine.mode == Mode::Graphics) window_->present(machine.graphics);
    if (curses::lines() < kShownRows || curses::columns() < kColumns) {
      forgetImage();
      showEnlargeRequest();
      return;
    }
    if (tooSmall_) {
      tooSmall_ = false;
      curses::erase();
    }
    if (machine.mode == Mode::Graphics && protocol_ != Protocol::None && !window_) {
      presentImage(machine);
      return;
    }
    forgetImage();
    showCursor();
    if (machine.mode == Mode::Text) {
      renderText(machine.text, utf8_, frame_);
    } else {
      // The chart takes the whole terminal, so that a larger one shows more dots,
      // and the screen's 25 rows at least, of which a terminal of 24 shows 24.
      const int gridRows = std::max(curses::lines(), kRows);
      if (frame_.rows() != gridRows || frame_.columns() != curses::columns())
        frame_.resize(gridRows, curses::columns());
      renderCells(machine.graphics, machine.graphicsText, utf8_ && !chart_.plain, frame_);
    }
    const TextScreen& screen = machine.screen();
    const int cursorRow = std::clamp(screen.row(), 1, kRows);
    const int cursorColumn = std::clamp(screen.column(), 1, kColumns);
    const CellPlace cursor =
        machine.mode == Mode::Text
            ? CellPlace{cursorRow - 1, cursorColumn - 1}
            : textPlace(screen, cursorRow, cursorColumn, frame_.rows(), frame_.columns());
    // A terminal one row short shows 24 rows: 1 to 24, or 2 to 25 while the
    // cursor is on row 25, so that what is being answered is always in view.
    const int rows = std::min(curses::lines(), frame_.rows());
    const int top = rows < frame_.rows() && cursor.row == frame_.rows() - 1 ? 1 : 0;
    if (top != shownTop_) shownValid_ = false;
    shownTop_ = top;
    if (shown_.rows() != rows || shown_.columns() != frame_.columns()) {
      curses::erase();
      shown_.resize(rows, frame_.columns());
      shownValid_ = false;
    }
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < frame_.columns(); ++column) {
        TerminalCell& cell = frame_[top + row][column];
        if (shownValid_ && cell == shown_[row][column]) continue;
        drawCell(row, column, cell);
        shown_[row][column] = cell;
      }
    }
    shownValid_ = true;
    curses::move(cursor.row - top, cursor.column);
    curses::refresh();
  }

  // The graphics screen as one image, written again whenever it or the
  // terminal's size changed; the terminal is cleared first after anything
  // else was shown, and curses is left believing in a blank screen with the
  // cursor at the top left, which is where the image's bytes leave it. A
  // kitty image replaces the one shown before, which is deleted first.
  void presentImage(Machine& machine) {
    if (!imageOnTerminal_ || !shownValid_) {
      curses::clearok(curses::currentScreen(), TRUE);
      curses::erase();
      hideCursor();
      curses::move(0, 0);
      curses::refresh();
      imageOnTerminal_ = true;
      shownValid_ = true;
      imageShown_ = {};
      if (askLargest_) askLargestImage(machine);
    }
    const CellPixels window = windowCell();
    const CellPixels cell = window.width > 0 ? window : cell_;
    const SixelLayout layout =
        sixelLayout(curses::columns(), curses::lines(), cell.width, cell.height, largest_);
    if (layout == imageShown_ && machine.graphics.generation() == imageGeneration_) return;
    imageShown_ = layout;
    imageGeneration_ = machine.graphics.generation();
    scalePicture(machine.graphics, layout.size, imagePixels_);
    imageBytes_.clear();
    if (kittyImageSent_) imageBytes_ += kittyDelete(kKittyImageId);
    imageBytes_ += "\x1b[1;" + std::to_string(layout.column + 1) + "H";
    if (protocol_ == Protocol::Kitty) {
      encodeKitty(encodePng(imagePixels_.data(), layout.size.width, layout.size.height),
                  kKittyImageId, imageBytes_);
      kittyImageSent_ = true;
    } else {
      encodeSixel(imagePixels_.data(), layout.size.width, layout.size.height, imageBytes_);
    }
    imageBytes_ += "\x1b[H";
    writeAll(STDOUT_FILENO, imageBytes_);
  }

  void askLargestImage(Machine& machine) {
    askLargest_ = false;
    std::string typed;
    ask(sixelQueries(false));
    if (awaitAnswers(STDIN_FILENO, answers_, asked_, kAnswerWait, typed)) {
      largest_ = {answers_.answers().graphicsWidth, answers_.answers().graphicsHeight};
    }
    pushTyped(machine, typed);
  }

  // A sixel image on the terminal goes with the next refresh, which clears
  // it all; a kitty image lies above the text and is deleted.
  void forgetImage() {
    if (!imageOnTerminal_) return;
    imageOnTerminal_ = false;
    shownValid_ = false;
    if (kittyImageSent_) {
      writeAll(STDOUT_FILENO, kittyDelete(kKittyImageId));
      kittyImageSent_ = false;
    }
    curses::clearok(curses::currentScreen(), TRUE);
  }

  // The cursor would stand over the image; the image shows where typing goes.
  void hideCursor() {
    if (cursorHidden_) return;
    cursorHidden_ = true;
    cursorBefore_ = curses::curs_set(0);
  }
  void showCursor() {
    if (!cursorHidden_) return;
    cursorHidden_ = false;
    if (cursorBefore_ != ERR) curses::curs_set(cursorBefore_);
  }

  void showEnlargeRequest() {
    tooSmall_ = true;
    shownValid_ = false;
    curses::erase();
    curses::attr_set(A_NORMAL, 0, nullptr);
    char request[96];
    std::snprintf(request, sizeof request, "Please enlarge the terminal to %d x %d (now %d x %d)",
                  kColumns, kShownRows, curses::columns(), curses::lines());
    curses::mvaddnstr(0, 0, request, std::max(curses::columns(), 1));
    curses::refresh();
  }

  void drawCell(int row, int column, const TerminalCell& cell) {
    attr_t attributes = A_NORMAL;
    short pair = 0;
    if (curses::has_colors()) {
      const CursesColour fg = cursesForeground(cell.fg, curses::colours());
      pair = colourPair(fg.colour, cursesBackground(cell.bg));
      if (fg.bold) attributes |= A_BOLD;
    } else {
      if (cell.bg != 0) attributes |= A_REVERSE;
      if (cell.fg >= 8) attributes |= A_BOLD;
    }
    curses::attr_set(attributes, pair, nullptr);
    curses::mvaddnstr(row, column, cell.glyph.data(), static_cast<int>(cell.glyph.size()));
  }

  // Pairs are made as colour combinations first appear; when the terminal has
  // no pair left, its default colours are used.
  short colourPair(short fg, short bg) {
    short& pair = pairs_[fg][bg];
    if (pair == 0 && nextPair_ < curses::colourPairs() && nextPair_ < 0x7FFF) {
      if (curses::init_pair(nextPair_, fg, bg) == OK) pair = nextPair_++;
    }
    return pair;
  }

  SCREEN* screen_;
  bool utf8_;
  ChartChoice chart_;
  bool ended_ = false;
  bool dirty_ = true;
  bool hungUp_ = false;
  bool tooSmall_ = false;
  bool shownValid_ = false;
  bool windowFailed_ = false;
  std::string windowFailure_;
  int emptyReads_ = 0;
  int shownTop_ = 0;
  std::deque<std::string> heldKeys_;
  Clock::time_point lastPresent_{};
  CellGrid frame_{};
  CellGrid shown_{};
  std::array<std::array<short, 8>, 16> pairs_{};
  short nextPair_ = 1;
  std::unique_ptr<WindowPresenter> window_;
  // The terminal's answers, and how many DA1 queries were sent: while fewer
  // answers came, the input is read past them.
  AnswerFilter answers_;
  int asked_ = 0;
  bool probed_ = false;
  enum class Protocol { None, Kitty, Sixel };
  Protocol protocol_ = Protocol::None;
  bool askLargest_ = false;
  CellPixels cell_;
  PictureSize largest_;
  bool imageOnTerminal_ = false;
  bool kittyImageSent_ = false;
  SixelLayout imageShown_;
  std::uint64_t imageGeneration_ = 0;
  std::vector<std::uint8_t> imagePixels_;
  std::string imageBytes_;
  bool cursorHidden_ = false;
  int cursorBefore_ = ERR;
};

}  // namespace

CursesColour cursesForeground(int pcColour, int colours) {
  const short base = kCursesBase[pcColour & 7];
  if (pcColour < 8) return {base, false};
  if (colours >= 16) return {static_cast<short>(base + 8), false};
  return {base, true};
}

short cursesBackground(int pcColour) { return kCursesBase[pcColour & 7]; }

std::unique_ptr<Driver> openTerminalDriver(const ChartChoice& chart) {
  std::setlocale(LC_ALL, "");
  // Only the character set comes from the user; numbers are read and written the one fixed way.
  std::setlocale(LC_NUMERIC, "C");
  // Before curses starts: it installs its own SIGINT and SIGTERM handlers, which
  // end the program without closing its files, only where none is set.
  installInterruptHandlers();
  std::string why;
  if (!curses::load(why)) {
    restoreInterruptHandlers();
    std::fprintf(stderr, kNoCurses, program_invocation_short_name, why.c_str());
    return nullptr;
  }
  SCREEN* screen = curses::newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    restoreInterruptHandlers();
    return nullptr;
  }
  // Without cursor addressing (TERM=dumb) every frame would run together on
  // one line; the plain transcript is what such a terminal can show.
  const char* cursorAddress = curses::tigetstr("cup");
  if (cursorAddress == nullptr || cursorAddress == reinterpret_cast<char*>(-1)) {
    curses::endwin();
    curses::delscreen(screen);
    restoreInterruptHandlers();
    return nullptr;
  }
  installFatalHandlers(giveTerminalBackAtFatalSignal);
  cursesActive = 1;
  return std::make_unique<TerminalDriver>(screen, chart);
}

}  // namespace platform
