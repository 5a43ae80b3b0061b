#pragma once

// Runs the GoogleTest cases of one executable inside the given application object, from a
// fresh temporary working folder (the macro log and viewer state files are relative to it).
namespace vlt::test {
enum class TestApp { Core, Offscreen, Display };
int runTests(int argc, char** argv, TestApp kind);
}
