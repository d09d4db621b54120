#pragma once

class QCoreApplication;

namespace varnel {

// Makes the user's locale (userLocale()) Qt's default, so that what Qt writes itself (the
// calendar's month and day names) follows it, and installs Qt's own translations for it (the
// buttons of message boxes, the print, file and preview dialogs). Call once, before the first
// window. Answers false when Qt has no translation for the language: its texts stay English.
bool installQtTranslations(QCoreApplication& application);

} // namespace varnel
