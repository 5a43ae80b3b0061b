/*
 * Runs the executable's tests under a QApplication, leaving QT_QPA_PLATFORM as the environment has
 * it.
 */
#include "TestMain.h"

int main(int argc, char** argv) { return vlt::test::runTests(argc, argv, vlt::test::TestApp::Display); }
