#pragma once
// Replacing a file the way a careful editor saves it, so a failure at any point leaves the old
// file whole and nothing else behind:
//  - a symlink is followed and its target replaced (the link stays a link);
//  - a read-only target is refused, not replaced behind the user's back;
//  - the new text goes to a temporary file of a unique name made with O_EXCL in the target's own
//    folder (an existing file or link of that name is never followed or shared with a second
//    editor), which gets the target's mode and owner;
//  - file and folder are fsync'ed around the rename, so a crash leaves the old or the new file;
//  - the temporary is removed on every failure (a full disk, a failed rename).
#include <string>
#include <string_view>

namespace wk {

// False with `error` ("<path>: ...") when the file was not replaced.
bool ReplaceFileSafely(const std::string& path, std::string_view text, std::string& error);

}  // namespace wk
