/*
 * Builds the status bar's child widgets once at fixed pixel positions; afterwards panel text is
 * written and read straight on the labels, which hold the only copy.
 */
#include "StatusBar.h"

#include <QFont>
#include <QLabel>
#include <QProgressBar>

namespace tavrik::app {

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    setFixedHeight(kHeight);

    int left = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment((i == 1 || i == 2 ? Qt::AlignHCenter : Qt::AlignLeft) |
                            Qt::AlignVCenter);
        label->setGeometry(left, 0, kPanelWidths[i], kHeight);
        // Running left edge: the panels start at 0, 380, 600 and 820.
        left += kPanelWidths[i];
        panels_[i] = label;
    }

    // Laid over panel 0: covers it exactly whenever it is shown.
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    // Created after the panel labels, so it stacks above panel 0; text set there meanwhile is kept
    // and reappears once the bar hides.
    progress_->setGeometry(0, 0, kPanelWidths[0], kHeight);
    progress_->hide();

    // Never shown and never given a text.
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    label1_->setFont(font);
    label1_->setGeometry(0, 2, kPanelWidths[0], kHeight - 2);
    label1_->hide();
}

void StatusBar::setPanelText(int panel, const QString& text) {
    // A negative index turns into a huge std::size_t, so at() throws std::out_of_range for it just
    // as for 4 and above.
    panels_.at(static_cast<std::size_t>(panel))->setText(text);
}

QString StatusBar::panelText(int panel) const {
    return panels_.at(static_cast<std::size_t>(panel))->text();
}

}  // namespace tavrik::app
