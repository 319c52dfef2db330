// The floor the desktop window is measured against: the least an SDL2 program does to show a
// picture and wait for a key, with the sound device a game keeps open. It opens a window full
// screen (or of the size given), fills it black and shows it, opens the default audio device
// (48 kHz, mono, 16 bits, buffers of 1024 samples, playing silence), then sleeps on the event
// queue until a key or a close. tools/bench-side-by-side.sh builds it with the system's compiler
// and runs it beside the program.
//
//   palindreto_minimal_window [--window WIDTHxHEIGHT] [--no-audio]
// PALINDRETO_TRACE=FILE notes the times (seconds since 1970) of the first frame shown and of the
// start of the key wait, as the program does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

namespace {

void Trace(std::FILE* trace, const char* event) {
  if (trace == nullptr) return;
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(trace, "%s %.6f\n", event, std::chrono::duration<double>(sinceEpoch).count());
  std::fflush(trace);
}

void Silence(void* /*userdata*/, Uint8* stream, int bytes) { std::memset(stream, 0, static_cast<std::size_t>(bytes)); }

}  // namespace

int main(int argc, char** argv) {
  bool fullScreen = true, audio = true;
  int width = 640, height = 480;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc &&
        std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2) {
      fullScreen = false;
      ++i;
    } else if (std::strcmp(argv[i], "--no-audio") == 0) {
      audio = false;
    } else {
      std::fprintf(stderr, "usage: palindreto_minimal_window [--window WIDTHxHEIGHT] [--no-audio]\n");
      return 2;
    }
  }
  const char* tracePath = std::getenv("PALINDRETO_TRACE");
  std::FILE* trace = tracePath != nullptr ? std::fopen(tracePath, "w") : nullptr;

  // The window's own pixels, as the program draws into them, not a GPU renderer's texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "palindreto_minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  const Uint32 flags = fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  SDL_Window* window =
      SDL_CreateWindow("Minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::fprintf(stderr, "palindreto_minimal_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  Trace(trace, "first-frame");

  SDL_AudioDeviceID device = 0;
  if (audio && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = &Silence;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device != 0) SDL_PauseAudioDevice(device, 0);
  }
  if (audio && device == 0) std::fprintf(stderr, "palindreto_minimal_window: no audio: %s\n", SDL_GetError());
  Trace(trace, "first-key-wait");

  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0) {
    if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) break;
  }
  if (device != 0) SDL_CloseAudioDevice(device);
  SDL_DestroyWindow(window);
  SDL_Quit();
  if (trace != nullptr) std::fclose(trace);
  return 0;
}
