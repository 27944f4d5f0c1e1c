// Where the window opens: the place and size kept in Settings.ini, made to fit
// the screens there are now.
//
// A hand-edited or stale file can hold any 32-bit numbers. A size larger than
// the screen is cut to the available area of the screen the window opens on
// (never below the window's minimum size), and a place that leaves the window
// wholly off every screen moves it to the top-left corner of the primary
// screen's available area. A window that shows at least in part stays where
// it was put.
#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tavrik::app {

struct ScreenArea {
    QRect geometry;   // the whole screen
    QRect available;  // without task bars and docks
};

struct WindowPlace {
    QPoint position;
    QSize size;
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// `screens` in the platform's order; `primary` indexes the primary one. With
// no screens at all the stored values are kept, raised to `minimum`. `size`
// is the window's inside; `frame` what the window manager's frame adds
// around it, which must fit on the screen as well (else the status bar at
// the bottom is off it).
WindowPlace fitToScreens(QPoint position, QSize size, QSize minimum,
                         const QList<ScreenArea>& screens, qsizetype primary, QMargins frame = {});

// The frame to count before the window is shown, when the window manager
// has not told it yet: a title bar and thin borders.
inline constexpr QMargins kFrameEstimate{4, 30, 4, 4};

// The screens of the running application, the primary one at index 0.
QList<ScreenArea> currentScreens();

}  // namespace tavrik::app
