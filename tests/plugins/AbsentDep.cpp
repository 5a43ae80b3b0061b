// A library that is built but never put where the loader looks.
extern "C" int vltAbsentDependency() { return 42; }
