#pragma once

#include <QString>
#include <iosfwd>

// Writes a QString to a standard stream as UTF-8, without a line end.
std::ostream& operator<<(std::ostream& stream, const QString& text);
