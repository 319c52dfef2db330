// For the laboratory's tests: a machine with a key script, a folder of records kept in memory,
// and the screens of a page read back.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

#include "frontends/headless/Png.h"
#include "lab/Laboratory.h"
#include "platform/Renderer.h"
#include "records/RecordKeeper.h"
#include "records/RecordStore.h"
#include "tests/support/GameMachine.h"

namespace testing_support {

// A records folder in memory.
class MemoryRecordStore : public records::RecordStore {
 public:
  records::Creation Create(const std::string& name, std::string_view bytes, std::string*) override {
    return files.emplace(name, std::string(bytes)).second ? records::Creation::Made : records::Creation::NameTaken;
  }
  std::optional<std::vector<std::string>> List(std::string*) override {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
  }
  std::optional<std::string> Read(const std::string& name, std::string* error) override {
    const auto at = files.find(name);
    if (at == files.end()) {
      *error = name + ": non c'è";
      return std::nullopt;
    }
    return at->second;
  }
  bool Remove(const std::string& name, std::string*) override { return files.erase(name) == 1; }
  std::map<std::string, std::string> files;
};

struct LabMachine : GameMachine {
  explicit LabMachine(const std::string& script) : GameMachine(script) {
    services.keeper = &keeper;
    services.store = &store;
    services.now = [] { return records::DateTime{2026, 12, 24, 15, 4, 22}; };
    state.poles = lab::LessonPoles();
  }
  // The record files kept, in the order of their names.
  std::vector<std::string> Records() const {
    std::vector<std::string> bytes;
    for (const auto& [name, text] : store.files) bytes.push_back(text);
    return bytes;
  }
  // Row of the text screen at the nth typed line (from 0), trimmed at the right.
  std::string RowAt(std::size_t typed, int row) const {
    EXPECT_LT(typed, frontend.typed.size());
    if (typed >= frontend.typed.size()) return "";
    std::string text = TextOf(frontend.typed[typed].screen, row, 1, 40);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  MemoryRecordStore store;
  std::string errors;
  records::RecordKeeper keeper{store, [this](std::string_view line) { errors += std::string(line) + "\n"; }};
  lab::LabServices services;
  lab::LabState state;
};

// Saves a screen as a picture to look at, under /work/shots/lab when it exists.
inline void SaveShot(const pc::Screen& screen, const std::string& name) {
  const std::filesystem::path folder = "/work/shots/lab";
  if (!std::filesystem::is_directory(folder)) return;
  std::string error;
  EXPECT_TRUE(pc::WritePng((folder / (name + ".png")).string(), pc::RenderScreen(screen), &error)) << error;
}

}  // namespace testing_support
