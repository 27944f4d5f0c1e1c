/*
 * Follows the pointer through one event filter on the application and emits hintChanged() when the
 * hint under it changes. Pointer events and refresh() lead to update(), which finds the widget;
 * hintOf() gets its text and setHint() drops repeats.
 */
#include "HintRouter.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tavrik::app {

HintRouter::HintRouter(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

// qApp is null once the application object is gone, which can happen before this destructor runs.
HintRouter::~HintRouter() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

QString HintRouter::hintOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (!widget->statusTip().isEmpty()) {
            return widget->statusTip();
        }
        // Stops at the window: a dialog without a hint does not borrow the one of its parent
        // window.
        if (widget->isWindow()) {
            break;
        }
    }
    return {};
}

void HintRouter::refresh() {
    update(QCursor::pos());
}

bool HintRouter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            // Returning true ends the event here; an object with the property set still gets it.
            return !watched->property(kShowsToolTips).toBool();
        case QEvent::StatusTip:
        case QEvent::WhatsThis:
            return true;
        case QEvent::MouseMove:
            // Every move reaches the top-level QWindow first, whether or not a
            // widget tracks the mouse; look once per move, there.
            if (watched->isWindowType()) {
                update(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            }
            break;
        case QEvent::Enter:
            if (watched->isWindowType()) {
                update(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
            }
            break;
        case QEvent::Leave:
            if (watched->isWindowType()) {
                // The pointer left a window: what is under it now, if anything.
                update(QCursor::pos());
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void HintRouter::update(const QPoint& globalPos) {
    const QWidget* widget = QApplication::widgetAt(globalPos);
    // With no widget of this application under the pointer, the hint is cleared.
    setHint(widget != nullptr && widget->isVisible() ? hintOf(widget) : QString());
}

void HintRouter::setHint(const QString& hint) {
    // known_ lets the first hint through even if it is empty, as hint_ is from the start.
    if (known_ && hint == hint_) {
        return;
    }
    known_ = true;
    hint_ = hint;
    emit hintChanged(hint_);
}

}  // namespace tavrik::app
