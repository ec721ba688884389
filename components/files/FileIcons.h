#pragma once

#include <QIcon>

// The icons of the file types (components/files/paths/FileTypes.h): the theme's icon for the type,
// else its family's, else the generic file or folder icon; made once per type and shared by every
// row of that type. GUI thread only.
namespace FileIcons {

QIcon icon(int typeId);      // as the theme gives it
QIcon largeIcon(int typeId); // 32 px
QIcon smallIcon(int typeId); // 16 px

} // namespace FileIcons
