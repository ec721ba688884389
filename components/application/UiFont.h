#pragma once

#include <QFont>

// The type of the folder trees, the target list and the option dialog: "ＭＳ Ｐゴシック" 9 pt,
// which Qt resolves along the families to an installed Japanese gothic.
QFont uiFont();
