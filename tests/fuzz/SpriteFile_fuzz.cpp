// Fuzz target: any bytes as a sprite file, read with the game's reader and put on the screen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Resources.h"
#include "platform/Errors.h"

namespace {

// The folder of the runs' files: PALINDRETO_FUZZ_FOLDER, or one of its own in memory when the
// machine has /dev/shm. libFuzzer ends without running exit handlers, so whoever names the
// folder removes it.
std::filesystem::path Folder() {
  if (const char* named = std::getenv("PALINDRETO_FUZZ_FOLDER"); named != nullptr && *named != '\0') return named;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  return base / ("palindreto-fuzz-" + std::to_string(getpid()));
}

struct Machine {
  Machine() : folder(Folder()), files(folder) {
    std::filesystem::create_directories(folder);
    std::string error;
    if (!frontend.Open({}, &error)) std::abort();
    pc = std::make_unique<pc::Pc>(frontend, files);
    pc->SelectGraphicsScreen();
  }
  std::filesystem::path folder;
  pc::posix::PosixFileStore files;
  pc::headless::HeadlessFrontend frontend;
  std::unique_ptr<pc::Pc> pc;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Machine machine;
  {
    std::ofstream out(machine.folder / "SPRITE", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The three counts the game reads, chosen by the length so that every input tries one.
  const int counts[] = {game::kFlagFrameValues, game::kPodiumFigureValues, game::kMouthValues};
  const int count = counts[size % 3];
  pc::SpriteImage image = {1, 2, 3};
  try {
    game::ReadSpriteFile(*machine.pc, "SPRITE", image, count);
  } catch (const pc::PlatformError&) {
    // A bad file is reported, and the image is left as it was.
    if (image != pc::SpriteImage{1, 2, 3}) std::abort();
    return 0;
  }
  if (image.size() != static_cast<std::size_t>(count) + 1 || image.back() != 0) std::abort();
  // Whatever the file holds, a put either draws inside the screen or is reported.
  for (const pc::PutAction action : {pc::PutAction::Xor, pc::PutAction::Pset}) {
    try {
      machine.pc->PutImage(0, 0, image, action);
    } catch (const pc::PlatformError&) {}
  }
  return 0;
}
