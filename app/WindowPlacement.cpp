/*
 * Fits a stored window rectangle to the present screens: the size is raised to the minimum, the
 * screen with the largest overlap is chosen, and its available area bounds the size. Overlap is
 * measured against whole screens, so a window lying only under a task bar still keeps its place.
 * currentScreens() builds a list in the form that fitToScreens() takes.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdint>

namespace tavrik::app {

namespace {

// Rectangles in 64-bit arithmetic: a stored place plus a stored size can run
// past the range of int.
struct Span {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

Span spanOf(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

std::int64_t overlapArea(const Span& a, const Span& b) {
    const std::int64_t width =
        std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const std::int64_t height =
        std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    // Both sides are tested because two negative ones, from spans apart in both directions, would
    // multiply to a positive area.
    return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

WindowPlace fitToScreens(QPoint position, QSize size, QSize minimum,
                         const QList<ScreenArea>& screens, qsizetype primary, QMargins frame) {
    WindowPlace place{position, size.expandedTo(minimum)};
    if (screens.isEmpty()) {
        return place;
    }
    // The empty list has returned above, so the upper bound is at least 0, as std::clamp needs.
    primary = std::clamp<qsizetype>(primary, 0, screens.size() - 1);

    // The screen that shows the most of the window; none: the primary one,
    // and the window goes to its corner.
    const Span window{position.x(), position.y(), place.size.width(), place.size.height()};
    qsizetype chosen = -1;
    std::int64_t best = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const std::int64_t area = overlapArea(window, spanOf(screens[i].geometry));
        // Strictly greater: equal overlaps keep the earlier screen, and an area of 0 chooses none.
        if (area > best) {
            best = area;
            chosen = i;
        }
    }
    if (chosen < 0) {
        chosen = primary;
        place.position = screens[chosen].available.topLeft();
    }
    const QRect available = screens[chosen].available;
    const QSize inside = available.size().shrunkBy(frame);
    // The minimum comes last, so it wins on a screen too small for it. An available 1920x1040 with
    // the frame 4, 30, 4, 4 bounds the size to 1912x1006.
    place.size = place.size.boundedTo(inside).expandedTo(minimum);
    return place;
}

QList<ScreenArea> currentScreens() {
    QList<ScreenArea> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) {
        areas.append({primary->geometry(), primary->availableGeometry()});
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) {
            areas.append({screen->geometry(), screen->availableGeometry()});
        }
    }
    return areas;
}

}  // namespace tavrik::app
