// The program's folder on the page, saved to the browser's store after each change.
#include "frontends/web/WebFileStore.h"

#include <emscripten.h>

namespace pc::web {
namespace {

EM_ASYNC_JS(void, palindreto_save_files, (const char* name),
            { await Module.palindreto.saveFiles(UTF8ToString(name)); });

}  // namespace

void WebFileStore::Replace(const std::string& name, std::string_view bytes) {
  PosixFileStore::Replace(name, bytes);
  palindreto_save_files(name.c_str());
}

bool WebFileStore::Create(const std::string& name, std::string_view bytes) {
  if (!PosixFileStore::Create(name, bytes)) return false;
  palindreto_save_files(name.c_str());
  return true;
}

void WebFileStore::Remove(const std::string& name) {
  PosixFileStore::Remove(name);
  palindreto_save_files(name.c_str());
}

}  // namespace pc::web
