#pragma once

#include <QFont>

#include <future>

// The type of the folder trees, the target list and the option dialog: "ＭＳ Ｐゴシック" 9 pt,
// which Qt resolves along the families to an installed Japanese gothic.
QFont uiFont();

// Reads the system's font configuration (fontconfig's files and caches, some milliseconds) on a
// thread of its own. Started before the application object, which takes longer to make, it spares
// the first text measured that wait; that text waits for the result instead.
std::shared_future<void> readFontConfiguration();

// Has Qt list the system's fonts (its font database, shared by all threads, which the first text
// measured would otherwise fill on the window's thread) on a thread of its own, once
// `configuration` is read. Needs the application object; the first text waits for the list where it
// is not done.
std::future<void> listFonts(std::shared_future<void> configuration);
