// A process library that needs a library the loader cannot find.
extern "C" int vltAbsentDependency();

extern "C" int vltNeedsAbsent() { return vltAbsentDependency(); }
