// The toolkit's text drawing for programs without a window (the command line's page pictures).
//
// Titles are drawn with the system's fonts, which the toolkit only reaches once it is started,
// and on the desktops the program runs on that needs a display. The start is therefore made
// only by the commands that draw text, and a missing display is said in one line.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TextPainter.h"

namespace glx::designer {

class ToolkitText {
public:
    ToolkitText() = default;
    ~ToolkitText();
    ToolkitText(const ToolkitText&) = delete;
    ToolkitText& operator=(const ToolkitText&) = delete;

    // Null on success, else the reason in one line.
    std::optional<std::string> Start();
    TextPainter& Painter() { return *m_painter; }

private:
    bool m_started = false;
    std::unique_ptr<TextPainter> m_painter;
};

}  // namespace glx::designer
