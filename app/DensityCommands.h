// The window's density view: "Плотность…" (Ctrl+Shift+D, also in the context
// menus of the editor and of the results table) opens DensityView, a window
// of its own beside the main one, on the result of the last check with the
// limits chosen in "Проверки…". A check that ends while it is open redraws
// it. A click on the plot leads to the interval's timecode in the editor,
// marked as a finding's double click marks it; after an edit the timecode is
// searched for instead, as the table does.
#pragma once

#include <QObject>
#include <functional>

#include "tavrik/checks.h"

class QAction;

namespace tavrik::app {

class DensityView;
class SourceEditor;
class TForm1;

class DensityCommands : public QObject {
    Q_OBJECT
  public:
    // `limits` gives the density limits of the moment.
    DensityCommands(TForm1& form, SourceEditor& editor, std::function<DensityLimits()> limits);

    QAction* densityAction() const { return density_; }

    // The command: the view shown on the last check, or a box asking for a
    // check first.
    void openView();
    // The view once opened, or null.
    DensityView* view() const { return view_; }

  private:
    void checkFinished();
    void navigate(qint64 byteOffset);

    TForm1& form_;
    SourceEditor& editor_;
    std::function<DensityLimits()> limits_;
    QAction* density_ = nullptr;
    DensityView* view_ = nullptr;
};

}  // namespace tavrik::app
