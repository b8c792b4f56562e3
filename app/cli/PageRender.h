// Pages of a loaded configuration drawn to PNG files, by the designer's own renderer.
//
// The command line builds the screen model and the renderer exactly as the designer does, but
// without a window: each page is composited off-screen at the panel's pixel size and written
// out, together with a listing of where every item was drawn, so a page can be checked without
// opening the designer.
#pragma once

#include <optional>
#include <string>

#include "CliSession.h"
#include "TextPainter.h"

namespace glx::cli {

// The PNG file of a page (1-based), inside the output folder.
std::string PageFileName(int page);

// Renders the configuration `session` has loaded into `outDir`: pageN.png for each of the pages
// the designer reaches (only `page` when given, 1-based) and render.json. Warnings (icons drawn
// as the unknown icon, a wallpaper that could not be placed) go to `warn`.
StepErrors RenderPages(CliSession& session, designer::TextPainter& painter, const std::string& outDir,
                       std::optional<int> page, std::FILE* warn);

}  // namespace glx::cli
