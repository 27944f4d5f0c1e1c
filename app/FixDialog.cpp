/*
 * Builds the preview window around a FixModel and turns the activation of a row into
 * navigateRequested(). The dialog itself changes no text: ticks go from the view straight into the
 * model, where the caller reads them after accept().
 */
#include "FixDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "FixDelegate.h"
#include "FixModel.h"

namespace tavrik::app {

FixDialog::FixDialog(FixModel* model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("FixDialog"));
    setWindowTitle(QStringLiteral("Исправить"));
    // A view does not own its model, so the dialog does, and the model goes when the dialog goes.
    model_->setParent(this);

    auto* caption =
        new QLabel(QStringLiteral("Предлагаемые исправления: %1. Будут применены отмеченные.")
                       .arg(model_->fixCount()));
    caption->setObjectName(QStringLiteral("FixCaption"));

    list_ = new QTreeView;
    list_->setObjectName(QStringLiteral("FixList"));
    list_->setHeaderHidden(true);
    // One row height serves for all, which keeps a very long list quick to lay out.
    list_->setUniformRowHeights(true);
    // setItemDelegate() takes no ownership, hence the parent.
    list_->setItemDelegate(new FixDelegate(list_));
    list_->setModel(model_);
    // Otherwise a double click on a kind's row would also fold it.
    list_->setExpandsOnDoubleClick(false);
    list_->expandAll();
    list_->header()->setStretchLastSection(true);
    // A double click and Enter both activate a row.
    connect(list_, &QTreeView::activated, this, &FixDialog::requestNavigation);

    auto* buttons = new QDialogButtonBox;
    apply_ = buttons->addButton(QStringLiteral("Применить"), QDialogButtonBox::AcceptRole);
    apply_->setObjectName(QStringLiteral("ApplyFixes"));
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelFixes"));
    apply_->setDefault(false);
    apply_->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(720, 480);
}

// A kind's row has no proposal, so activating one does nothing. The signal passes a reference into
// the model, valid only while the model lives.
void FixDialog::requestNavigation(const QModelIndex& index) {
    if (const Fix* fix = model_->fixAt(index)) {
        emit navigateRequested(*fix);
    }
}

}  // namespace tavrik::app
