#pragma once
// Saving what was drawn: the bound framebuffer's colour as a PNG file.
#include <string>

namespace wk {

// Reads `width` × `height` pixels of the current read buffer and writes them to `path` (folders
// are not created). False with a logged error when the file cannot be written.
bool SaveFramebufferPng(const std::string& path, int width, int height);

}  // namespace wk
