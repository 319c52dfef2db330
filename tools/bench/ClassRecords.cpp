// Writes verified game records for the class server's load tool: count games of distinct
// players and distinct typed forces, each falling, as NNNN-NAME.csv in the folder given.
//   palindreto_class_records FOLDER COUNT
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/PlayedGames.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: palindreto_class_records CARTELLA NUMERO\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const int count = std::atoi(argv[2]);
  std::filesystem::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    // A name of letters only, as the game takes: "Aab", "Aac", ...
    std::string name = "A";
    for (int rest = i, k = 0; k < 3; ++k, rest /= 26) name += static_cast<char>('a' + rest % 26);
    // Forces of 0.0001 to 0.9999 kgp typed as they are: each game's texts differ from the others'.
    char force[16];
    std::snprintf(force, sizeof force, "0.%04d", i % 9999 + 1);
    char file[32];
    std::snprintf(file, sizeof file, "%04d-", i);
    std::ofstream out(folder / (std::string(file) + name + ".csv"), std::ios::binary);
    out << testing_support::FallenGame(name, force);
    if (!out) {
      std::cerr << "file \"" << (folder / file).string() << "\": non si scrive\n";
      return 1;
    }
  }
  return 0;
}
