// The corrections preview ("Исправить"): the proposals grouped by kind with
// their counts and tick boxes, each with its line and the change marked.
// "Применить" accepts the dialog: the caller applies modelFixes()'s
// ticked proposals. A double click (or Enter) on a proposal asks for it in
// the editor.
#pragma once

#include <QDialog>

#include "tavrik/fixes.h"

class QPushButton;
class QTreeView;

namespace tavrik::app {

class FixModel;

class FixDialog : public QDialog {
    Q_OBJECT
  public:
    // Takes the model over.
    explicit FixDialog(FixModel* model, QWidget* parent = nullptr);

    FixModel* model() const { return model_; }
    QTreeView* list() const { return list_; }
    QPushButton* applyButton() const { return apply_; }

  signals:
    void navigateRequested(const tavrik::Fix& fix);

  private:
    void requestNavigation(const QModelIndex& index);

    FixModel* model_ = nullptr;
    QTreeView* list_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace tavrik::app
