#pragma once

// The interface is Japanese whatever the user's locale, and so are Qt's own texts: the standard
// buttons of message boxes and dialogs ("はい", "いいえ", "キャンセル").
// Loads Qt's Japanese catalogue once for the running application; false when it is missing
// (package qt6-translations-l10n), in which case Qt's English texts stay.
bool installJapaneseTranslations();
