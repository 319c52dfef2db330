// The folder of records on the host's store of files.
#include "app/FolderRecordStore.h"

#include "platform/Errors.h"
#include "texts/Texts.h"

namespace app {
namespace {

// Plain names only: a record never leaves its folder, and hidden files are not records.
bool IsRecordFileName(const std::string& name) { return pc::IsPlainFileName(name) && name.front() != '.'; }

std::string BadName(const std::string& name) { return pc::FileMessage(name, texts::String(texts::Msg::FilesBadName)); }

}  // namespace

// NameTaken leaves error untouched, so a caller reads the message only after Failed.
records::Creation FolderRecordStore::Create(const std::string& name, std::string_view bytes, std::string* error) {
  if (!IsRecordFileName(name)) {
    *error = BadName(name);
    return records::Creation::Failed;
  }
  try {
    if (!files_.Create(PathOf(name), bytes)) return records::Creation::NameTaken;
  } catch (const pc::PlatformError& failure) {
    *error = failure.what();
    return records::Creation::Failed;
  }
  // Told only once the file is in place, and given the bare name without its folder, so the
  // callback can read the record back. It runs outside the try block: a PlatformError it throws
  // goes on to the caller instead of becoming Failed.
  if (written_) written_(name);
  return records::Creation::Made;
}

std::optional<std::vector<std::string>> FolderRecordStore::List(std::string* error) {
  try {
    std::vector<std::string> names;
    for (std::string& name : files_.List(folder_)) {
      // The listed names belong to this loop's own vector, so they can be moved out.
      if (name.front() != '.') names.push_back(std::move(name));
    }
    // An empty folder gives an empty list; nullopt is kept for a listing that failed.
    return names;
  } catch (const pc::PlatformError& failure) {
    *error = failure.what();
    return std::nullopt;
  }
}

std::optional<std::string> FolderRecordStore::Read(const std::string& name, std::string* error) {
  if (!IsRecordFileName(name)) {
    *error = BadName(name);
    return std::nullopt;
  }
  // Goes through the free function below with the folder in the name, so its size message shows
  // the folder as well.
  return ReadRecordBytes(files_, PathOf(name), error);
}

std::optional<std::string> FolderRecordStore::ReadStart(const std::string& name, std::size_t maxBytes,
                                                        std::string* error) {
  if (!IsRecordFileName(name)) {
    *error = BadName(name);
    return std::nullopt;
  }
  try {
    // A file longer than maxBytes is no error here: only its first bytes come back, and unlike
    // Read nothing tells the caller there was more.
    return files_.Read(PathOf(name), maxBytes).bytes;
  } catch (const pc::PlatformError& failure) {
    *error = failure.what();
    return std::nullopt;
  }
}

bool FolderRecordStore::Remove(const std::string& name, std::string* error) {
  if (!IsRecordFileName(name)) {
    *error = BadName(name);
    return false;
  }
  try {
    files_.Remove(PathOf(name));
  } catch (const pc::PlatformError& failure) {
    *error = failure.what();
    return false;
  }
  return true;
}

std::optional<std::string> ReadRecordBytes(pc::FileStore& files, const std::string& name, std::string* error) {
  try {
    pc::FileStart start = files.Read(name, records::kMaxRecordBytes);
    // The store says whether bytes remain past the limit, so a file of exactly kMaxRecordBytes is
    // accepted and one byte more is refused. The shift by 20 turns bytes into MiB for the message:
    // 3145728 would show as 3.
    if (start.more) {
      *error = pc::FileMessage(
          name, texts::Format(texts::Msg::RecordsTooBig, {std::to_string(records::kMaxRecordBytes >> 20)}));
      return std::nullopt;
    }
    // A member of a local is not moved by a plain return, so the move spares a copy of the whole
    // record.
    return std::move(start.bytes);
  } catch (const pc::PlatformError& failure) {
    *error = failure.what();
    return std::nullopt;
  }
}

}  // namespace app
