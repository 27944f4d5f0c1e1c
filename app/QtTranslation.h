// Qt's own texts in Russian: the standard context menus of the editor and the
// threshold entry (Отменить, Вырезать, Копировать, Вставить, …), the buttons of
// the message boxes and dialogs.
#pragma once

namespace tavrik::app {

// Loads Qt's Russian translation (Debian's qt6-translations-l10n) from Qt's
// translations folder and installs it. False, and Qt keeps its English texts,
// when the file is not there. Call after the QApplication exists; further
// calls change nothing.
bool installQtTranslation();

}  // namespace tavrik::app
