// The right-hand panel "Panel2": the results table at its top and, below it,
// the summary: seven rows of a caption label and a number label, separated by
// bevel lines, at fixed positions. Green for nothing found, red otherwise.
#pragma once

#include <QFrame>
#include <array>
#include <memory>

#include "tavrik/engine.h"

class QLabel;
class QResizeEvent;

namespace tavrik::ui {

class ResultsTable;

class ResultsPanel : public QFrame {
    Q_OBJECT
  public:
    static constexpr int kWidth = 225;  // at start

    explicit ResultsPanel(QWidget* parent = nullptr);

    // Destroys the current table and builds a new, empty, hidden one named
    // "StringGrid1" at the panel's top. Returns it.
    ResultsTable* rebuildTable();
    ResultsTable* table() const { return table_; }

    // Writes every caption, number and colour for a completed check.
    void showSummary(const CheckResult& result);

    // After an edit of the checked text the summary describes a text that
    // is no more: its labels greyed until the next check (showSummary).
    void setStale(bool stale);
    bool isStale() const { return stale_; }

    // The caption and number labels of summary row i (tavrik::SummaryRowIndex).
    QLabel* captionLabel(std::size_t row) const { return captions_[row]; }
    QLabel* numberLabel(std::size_t row) const { return numbers_[row]; }

  signals:
    void tableRebuilt(tavrik::ui::ResultsTable* table);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeTable();

    ResultsTable* table_ = nullptr;
    std::array<QLabel*, kSummaryRowCount> captions_{};
    std::array<QLabel*, kSummaryRowCount> numbers_{};
    std::array<bool, kSummaryRowCount> red_{};
    bool stale_ = false;
};

}  // namespace tavrik::ui
