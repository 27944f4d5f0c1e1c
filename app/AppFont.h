// The application-wide font: Tahoma at 11 pixels.
#pragma once

namespace tavrik::app {

// Registers the Tahoma face shipped with the system's wine fonts (when it is
// there) and makes Tahoma 11 px the application's font. Without the file the
// font family falls back quietly to whatever the font configuration offers.
// Call after the QApplication exists; further calls change nothing.
void installApplicationFont();

}  // namespace tavrik::app
