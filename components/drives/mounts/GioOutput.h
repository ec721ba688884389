#pragma once

#include <QString>

// What "gio mount" says when a mount fails, made something a user can act on: its common
// failures each have a Japanese sentence, and its own words, less the warnings of its file-system
// layer (GVFS) that have nothing to do with the mount, are kept for the details.
namespace GioOutput {

// The sentence for the failure gio described; empty when it is none of the common ones.
QString sentenceFor(const QString& said);
// gio's lines without the GVFS warnings and blank lines, trimmed.
QString withoutWarnings(const QString& said);

} // namespace GioOutput
