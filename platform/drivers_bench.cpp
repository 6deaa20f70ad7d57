/*
 * Times how long one chart-like picture takes to become terminal cells or to appear in a window.
 * Each benchmark builds its ChartLikeScreen before the timed loop, so the drawing of the picture
 * is not counted. The goal of 16.7 ms is only a label on the result; nothing fails when it is
 * missed.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/cells_renderer.h"
#include "platform/graphics_screen.h"
#include "platform/text_screen.h"
#include "platform/window_presenter.h"

namespace platform {
namespace {

// A screen like the chart's: the frame, three data lines across it and text
// in the margins.
struct ChartLikeScreen {
  std::unique_ptr<GraphicsScreen> graphics = std::make_unique<GraphicsScreen>();
  std::unique_ptr<TextScreen> text = std::make_unique<TextScreen>();

  ChartLikeScreen() {
    const float frame[][4] = {{40, 300, 560, 300}, {40, 1, 40, 300},    {170, 1, 170, 300},
                              {300, 1, 300, 300},  {430, 1, 430, 300},  {40, 150, 560, 150},
                              {40, 30, 560, 30},   {40, 270, 560, 270}, {40, 1, 560, 1},
                              {560, 1, 560, 300}};
    for (const auto& l : frame) graphics->line(l[0], l[1], l[2], l[3], 7);
    // The 100 steps of 5.2 pixels span 520, from the frame's left edge at 40 to its right edge at
    // 560. The remainders give the same jagged lines on each run, and each segment starts where
    // the last one ended: for i = 3 the first line goes from 150 + 111 = 261 to 150 + 8 = 158, and
    // i = 4 starts at 158.
    for (int i = 0; i < 100; ++i) {
      const float x1 = 40 + i * 5.2f, x2 = x1 + 5.2f;
      graphics->line(x1, 150 + (i * 37 % 140), x2, 150 + ((i + 1) * 37 % 140), 12);
      graphics->line(x1, 100 + (i * 53 % 90), x2, 100 + ((i + 1) * 53 % 90), 10);
      graphics->line(x1, i * 71 % 300, x2, (i + 1) * 71 % 300, 14);
    }
    // Each character goes to the text screen and, at the same cell and in the same colour, into
    // the pixels, so both inputs of the renderer agree. Rows 2 to 22 give the letters C to W.
    for (int row = 2; row <= 22; ++row) {
      for (int column : {1, 2, 3, 72, 75, 78}) {
        text->setColours(row % 2 ? 12 : 10, 0);
        text->setCursor(row, column);
        const unsigned char ch = static_cast<unsigned char>('A' + row);
        text->put(ch);
        graphics->drawGlyph(row, column, ch, text->fg(), 0);
      }
    }
  }
};

void cellsRendererOnAChart(benchmark::State& state) {
  state.SetLabel("goal: at most 16.7 ms (60 frames a second)");
  ChartLikeScreen screen;
  auto cells = std::make_unique<CellGrid>();
  for (auto _ : state) {
    renderCells(*screen.graphics, *screen.text, state.range(0) != 0, *cells);
    // Reading a result this way keeps the compiler from dropping the rendering as unused work.
    benchmark::DoNotOptimize((*cells)[0]);
  }
}
// The argument becomes the third parameter of renderCells, so the two modes, 1 for true and 0 for
// false, are timed apart.
BENCHMARK(cellsRendererOnAChart)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The chart across a terminal of 160 x 50, four times the dots of 80 x 25.
void cellsRendererOnALargeTerminal(benchmark::State& state) {
  state.SetLabel("goal: at most 16.7 ms (60 frames a second)");
  ChartLikeScreen screen;
  CellGrid cells(50, 160);
  for (auto _ : state) {
    renderCells(*screen.graphics, *screen.text, true, cells);
    benchmark::DoNotOptimize(cells[0]);
  }
}
BENCHMARK(cellsRendererOnALargeTerminal)->Unit(benchmark::kMicrosecond);

void windowPresent(benchmark::State& state) {
  state.SetLabel("goal: at most 16.7 ms (60 frames a second)");
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no display");
    return;
  }
  // Opened before the loop, so that the cost of opening is not part of the time per frame.
  std::unique_ptr<WindowPresenter> window = WindowPresenter::open();
  if (!window) {
    state.SkipWithError("the window could not be opened");
    return;
  }
  ChartLikeScreen screen;
  for (auto _ : state) {
    // A changed pixel makes every present a full redraw.
    screen.graphics->setPixel(0, 349, static_cast<std::uint8_t>(state.iterations() & 1));
    // setPixel raises the generation whatever colour it writes, and that number is how a presenter
    // can tell that something changed.
    window->present(*screen.graphics);
  }
}
BENCHMARK(windowPresent)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
