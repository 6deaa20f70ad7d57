#include "platform/terminal_driver.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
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
#include "platform/terminal_output.h"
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

// True while curses owns the terminal, for the fatal-signal handler.
volatile std::sig_atomic_t cursesActive = 0;

// True while a kitty image is on the terminal, which the fatal-signal handler
// then deletes: a terminal without a screen of its own for programs would keep it.
volatile std::sig_atomic_t kittyImageOnTerminal = 0;
// kitty's command that deletes the chart's image, made once, before any handler can need it.
const std::string kittyDeleteCommand = kittyDelete(kKittyImageId);

// A crash, an uncaught exception (which ends in abort) or Ctrl-\ must not leave the terminal
// in curses mode (platform/signals.h), nor the chart's image on it.
void giveTerminalBackAtFatalSignal() {
  if (kittyImageOnTerminal) {
    kittyImageOnTerminal = 0;
    // One write, as far as it goes: the handler can wait on nothing.
    [[maybe_unused]] const ssize_t written =
        ::write(STDOUT_FILENO, kittyDeleteCommand.data(), kittyDeleteCommand.size());
  }
  if (cursesActive) {
    cursesActive = 0;
    curses::endwin();
  }
}

// Set when the program continues after a stop (Ctrl-Z, fg): curses has then
// cleared the terminal to what it believes, blank cells, and the frame must
// be drawn whole again.
volatile std::sig_atomic_t continued = 0;

extern "C" void onContinue(int) { continued = 1; }

// The SIGCONT handler found when the terminal screen started, put back when it ends.
struct sigaction continueBefore {};

void installContinueHandler() {
  struct sigaction action {};
  action.sa_handler = onContinue;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, &continueBefore);
}

void restoreContinueHandler() { sigaction(SIGCONT, &continueBefore, nullptr); }

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::string_view(codeset) == "UTF-8";
}

// A string capability of the terminal, empty when it has none.
std::string capability(const char* name) {
  const char* value = curses::tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

// A capability of one number filled in, or nothing when the terminal lacks it.
std::function<std::string(int)> withNumber(const char* name) {
  const char* format = curses::tigetstr(name);
  if (format == nullptr || format == reinterpret_cast<const char*>(-1)) return {};
  return [format](int number) {
    const char* filled = curses::tiparm(format, number);
    return filled != nullptr ? std::string(filled) : std::string();
  };
}

// The terminal's strings, once curses has read its description and started its colours.
TerminalStrings terminalStrings() {
  TerminalStrings strings;
  const char* cursorAddress = curses::tigetstr("cup");
  strings.cursorAddress = [cursorAddress](int row, int column) {
    const char* filled = curses::tiparm(cursorAddress, row, column);
    return filled != nullptr ? std::string(filled) : std::string();
  };
  strings.columnAddress = withNumber("hpa");
  strings.rowAddress = withNumber("vpa");
  strings.cursorRight = withNumber("cuf");
  strings.cursorDown = capability("cud1");
  // Curses' screen takes the tty's translation of a line feed away (-onlcr),
  // so that a line feed goes straight down; asked of the tty rather than assumed.
  termios modes{};
  strings.cursorDownKeepsColumn = strings.cursorDown != "\n" ||
                                  (tcgetattr(STDOUT_FILENO, &modes) == 0 &&
                                   ((modes.c_oflag & OPOST) == 0 || (modes.c_oflag & ONLCR) == 0));
  strings.cursorRightOne = capability("cuf1");
  strings.cursorLeftOne = capability("cub1");
  strings.foreground = withNumber("setaf");
  strings.background = withNumber("setab");
  strings.reset = capability("sgr0");
  strings.bold = capability("bold");
  strings.reverse = capability("rev");
  strings.clear = capability("clear");
  if (curses::has_colors() && strings.foreground && strings.background)
    strings.colours = curses::colours();
  strings.autoMargins = curses::tigetflag("am") > 0;
  strings.wrapsAtOnce = strings.autoMargins && curses::tigetflag("xenl") <= 0;
  return strings;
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
    writer_.emplace(terminalStrings());
    // Curses clears the terminal once, to blank cells of white on black (its
    // colour pair 0, or no attributes), and is then left with nothing to draw,
    // so that it never writes over the frames the writer sends. Without bce it
    // clears by writing every cell; a terminal of the screen's size gets every
    // cell from the writer's first frame anyway, so curses is only told that
    // the terminal is blank.
    const bool framesCoverTerminal =
        curses::columns() == kColumns && curses::lines() >= kShownRows && curses::lines() <= kRows;
    if (framesCoverTerminal) {
      curses::clearok(curses::currentScreen(), FALSE);
      curses::clearok(curses::nextScreen(), FALSE);
      curses::clearok(curses::standardScreen(), FALSE);
    }
    curses::erase();
    curses::refresh();
    terminalBlank_ = !framesCoverTerminal;
    // The blank terminal counts as the first frame, so that the program's
    // first screen comes whole rather than after a frame of its clearing.
    lastPresent_ = Clock::now();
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
    restoreContinueHandler();
    cursesActive = 0;
    handOverToCurses();
    // A terminal without a screen of its own for programs would keep the image.
    if (imageOnTerminal_) {
      kittyImageOnTerminal = 0;
      if (kittyImageSent_) writeAll(STDOUT_FILENO, kittyDeleteCommand);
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
    // Kitty's images are PNGs: without libpng the chart goes on in sixel or cells.
    if (kitty && !pngUnavailable().empty()) {
      kitty = false;
      sixel = askSixel && answers_.answers().sixel;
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
    // A terminal that knows neither query may have shown a part of one as
    // text: the next refresh paints the whole screen.
    curses::clearok(curses::currentScreen(), TRUE);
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
    if (continued) {
      continued = 0;
      writer_->forget();
      terminalBlank_ = false;
      shownValid_ = false;
      dirty_ = true;
    }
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
        // Curses clears the terminal at the next call, after its new size.
        writer_->forget();
        terminalBlank_ = false;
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
    // The request goes with the frame, drawn whole over it.
    tooSmall_ = false;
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
    std::string bytes;
    if (terminalBlank_) {
      terminalBlank_ = false;
      shown_.resize(rows, frame_.columns());
      shownValid_ = true;
    } else if (shown_.rows() != rows || shown_.columns() != frame_.columns()) {
      // What lies outside the new frame, of a larger chart before, goes.
      writer_->clear(bytes);
      shown_.resize(rows, frame_.columns());
      shownValid_ = false;
    }
    writer_->draw(frame_, top, shown_, shownValid_, curses::lines(), curses::columns(),
                  {cursor.row - top, cursor.column}, bytes);
    shownValid_ = true;
    writeAll(STDOUT_FILENO, bytes);
  }

  // Curses believes the terminal to be as its last refresh left it: the
  // attributes reset and the cursor where that refresh put it. It is told the
  // truth (a clear) before it draws again, and the writer forgets.
  void handOverToCurses() {
    terminalBlank_ = false;
    std::string bytes;
    writer_->handOver(cursesCursor_.row, cursesCursor_.column, bytes);
    writeAll(STDOUT_FILENO, bytes);
    writer_->forget();
  }

  // The graphics screen as one image, written again whenever it or the
  // terminal's size changed; the terminal is cleared first after anything
  // else was shown, and curses is left believing in a blank screen with the
  // cursor at the top left, which is where the image's bytes leave it. A
  // kitty image replaces the one shown before, which is deleted first.
  void presentImage(Machine& machine) {
    if (!imageOnTerminal_ || !shownValid_) {
      handOverToCurses();
      cursesCursor_ = {0, 0};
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
    if (kittyImageSent_) imageBytes_ += kittyDeleteCommand;
    imageBytes_ += "\x1b[1;" + std::to_string(layout.column + 1) + "H";
    if (protocol_ == Protocol::Kitty) {
      encodeKitty(encodePng(imagePixels_.data(), layout.size.width, layout.size.height),
                  kKittyImageId, imageBytes_);
      kittyImageSent_ = true;
      kittyImageOnTerminal = 1;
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

  // A sixel image on the terminal goes with a clear, after which the cells
  // are drawn again; a kitty image lies above the text and is deleted.
  void forgetImage() {
    if (!imageOnTerminal_) return;
    imageOnTerminal_ = false;
    shownValid_ = false;
    if (kittyImageSent_) {
      kittyImageOnTerminal = 0;
      writeAll(STDOUT_FILENO, kittyDeleteCommand);
      kittyImageSent_ = false;
    }
    writer_->forget();
    std::string bytes;
    writer_->clear(bytes);
    writeAll(STDOUT_FILENO, bytes);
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
    // Curses draws the request; from a frame of the writer's, on a cleared terminal.
    if (!tooSmall_) {
      handOverToCurses();
      curses::clearok(curses::currentScreen(), TRUE);
    }
    tooSmall_ = true;
    shownValid_ = false;
    curses::erase();
    curses::attr_set(A_NORMAL, 0, nullptr);
    char request[96];
    const int length = std::snprintf(request, sizeof request,
                                     "Please enlarge the terminal to %d x %d (now %d x %d)",
                                     kColumns, kShownRows, curses::columns(), curses::lines());
    const int columns = std::max(curses::columns(), 1);
    curses::mvaddnstr(0, 0, request, columns);
    cursesCursor_ = {0, std::min(length, columns - 1)};
    curses::move(cursesCursor_.row, cursesCursor_.column);
    curses::refresh();
  }

  SCREEN* screen_;
  bool utf8_;
  ChartChoice chart_;
  bool ended_ = false;
  bool dirty_ = true;
  bool hungUp_ = false;
  bool tooSmall_ = false;
  bool shownValid_ = false;
  // The terminal shows only blank cells as curses cleared it at the start.
  bool terminalBlank_ = false;
  bool windowFailed_ = false;
  std::string windowFailure_;
  int emptyReads_ = 0;
  std::deque<std::string> heldKeys_;
  Clock::time_point lastPresent_{};
  CellGrid frame_{};
  CellGrid shown_{};
  std::optional<TerminalWriter> writer_;
  // Where curses last left the cursor.
  CellPlace cursesCursor_{0, 0};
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
  installContinueHandler();
  cursesActive = 1;
  return std::make_unique<TerminalDriver>(screen, chart);
}

}  // namespace platform
