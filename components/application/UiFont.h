#pragma once

#include <QFont>

#include <future>

// The type of the folder trees, the target list and the option dialog: "ＭＳ Ｐゴシック" 9 pt,
// which Qt resolves along the families to an installed Japanese gothic.
QFont uiFont();

// Reads the system's font configuration (fontconfig's files and caches, some milliseconds) on a
// thread of its own. Started before the application object, which takes longer to make, it spares
// the first text measured that wait; that text waits for the result instead.
std::future<void> readFontConfiguration();
