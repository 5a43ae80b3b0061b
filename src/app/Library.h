#pragma once

#include <QString>

// One process library file, opened with the dynamic loader.
class Library {
public:
  explicit Library(const QString& path);
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Binds every symbol now and makes them global, so libraries loaded later can use them.
  bool load();
  bool unload();
  bool isLoaded() const { return _handle != nullptr; }

  const QString& path() const { return _path; }
  // "No Error" after a successful load or unload, else the loader's text.
  const QString& error() const { return _error; }

  // Whether the name ends in ".so", in any case.
  static bool isLibrary(const QString& path);

private:
  QString _path;
  QString _error;
  void* _handle = nullptr;
};
