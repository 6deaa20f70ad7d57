#pragma once

// The one place that includes SDL. The program has its own main, so SDL must
// not replace it.
#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED 1
#endif
#include <SDL.h>
