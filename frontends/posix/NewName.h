// A written file given a name that nothing has yet, in its own folder: whatever has the name
// already (a file, a folder, a symbolic link, even one that leads nowhere) is never replaced nor
// followed, so that two programs naming files in one folder at once never take the same name.
#pragma once

#include <filesystem>

namespace pc::posix {

// The ways of taking a name, in the order they are tried: a second name of the written file (a
// hard link), then its first removed; a rename that never replaces; an empty file created
// exclusively under the name, then replaced by the written one. A disk without hard links or a
// system without the second way goes on to the next.
enum class NamingWay { HardLink, RenameNoReplace, Placeholder };

// Gives the written file the name target in the same folder: 0 when it has it (and written is
// gone); EEXIST when something has the name already (written stays); otherwise the system's
// error number (written stays, the name stays free).
int GiveNewName(const std::filesystem::path& written, const std::filesystem::path& target);
// The same by one way only, which may be one the disk cannot do (ENOSYS, EPERM, EINVAL...).
int GiveNewName(const std::filesystem::path& written, const std::filesystem::path& target, NamingWay way);

}  // namespace pc::posix
