// Names of the home-screen designer shared by its model, its layers and its windows.
#pragma once

namespace glx::designer {}  // namespace glx::designer
