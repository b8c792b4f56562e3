// Carries the precompiled headers of the test targets (see tests/CMakeLists.txt); no code.
