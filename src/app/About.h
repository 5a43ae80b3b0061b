#pragma once

#include <QString>

// The rich text of the About box.
QString aboutText();
// The line the window writes when it starts.
QString introText();
